/*
 * Converts the subscription tree to and from the nested dictionary that the tree file holds.
 * Reading walks the dictionary recursively, one depth level per node. It drops values of the wrong
 * type and fails the whole read on a malformed "child" or on nesting past maxNodeDepth. Writing
 * walks the tree recursively and takes the expansion state from an outline when one is given.
 * depthOf counts levels with an explicit stack, so a caller can check a tree before writing it:
 * only trees within the cap can be read back.
 */
#include "MVTreeConverter.h"

#include "KTree.h"
#include "Log.h"
#include "MVOutlineState.h"
#include "MVTree.h"

#include <QMetaType>

#include <algorithm>
#include <vector>

namespace {

bool IsText(const QVariant &value)
{
    // True only for a QString value; a byte array or a number under a text key counts as wrong.
    return value.typeId() == QMetaType::QString;
}

bool IsBooleanOrNumber(const QVariant &value)
{
    // Every integer width, a double and a boolean are all accepted, so "expanded" survives
    // whichever of them the property-list reader produced.
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// A hand-edited or foreign file may hold anything under our keys; a wrong
// type would mislead every reader of the node, so the value goes.
void DropWrongTypes(QVariantMap &dictionary)
{
    // Each of the three text keys is checked on its own; a key that is missing stays missing.
    for (const QString &key : {MVTree::RdfUri, MVTree::BaseTitle, MVTree::CustomTitle}) {
        const auto it = dictionary.constFind(key);
        if (it != dictionary.cend() && !IsText(it.value())) {
            Log::write("Tree file: dropped %@, which is not text", key);
            dictionary.remove(key);
        }
    }
    const auto it = dictionary.constFind(MVTree::Expanded);
    if (it != dictionary.cend() && !IsBooleanOrNumber(it.value())) {
        Log::write("Tree file: dropped %@, which is neither a boolean nor a number", MVTree::Expanded);
        dictionary.remove(MVTree::Expanded);
    }
}

} // namespace

int MVTreeConverter::depthOf(const KTree *tree)
{
    if (!tree)
        return 0;
    int deepest = 0;
    // Each entry pairs a node with its level, the root being level 1: a root whose one child has
    // one child gives 3. A loop rather than recursion, so a very deep tree is measured without a
    // deep call stack; a null tree is 0.
    std::vector<std::pair<const KTree *, int>> stack{{tree, 1}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        for (const KTree *child : node->children())
            stack.emplace_back(child, depth + 1);
    }
    return deepest;
}

std::unique_ptr<KTree> MVTreeConverter::treeFromPlist(const QVariantMap &plist, QString *error) const
{
    // The root starts at level 1, so with a cap of 127 a root plus 126 nested levels loads and a
    // 128th level fails the read.
    return treeFromDictionary(plist, 1, error);
}

QVariantMap MVTreeConverter::plistFromTree(const KTree *tree, const MVOutlineState *outline) const
{
    return tree ? dictionaryFromTree(tree, outline) : QVariantMap();
}

QVariantMap MVTreeConverter::dictionaryFromTree(const KTree *node, const MVOutlineState *outline) const
{
    QVariantMap form;
    // A node with an rdf_uri is written as a feed: only the three text keys, with no expansion
    // state and no "child" even if it has children.
    const QVariant rdfUri = MVTree::treeObjectForKey(node, MVTree::RdfUri);
    const auto copy = [&](const QString &key) {
        const QVariant value = MVTree::treeObjectForKey(node, key);
        if (value.isValid())
            form.insert(key, value);
    };
    if (rdfUri.isValid()) {
        form.insert(MVTree::RdfUri, rdfUri);
        copy(MVTree::BaseTitle);
        copy(MVTree::CustomTitle);
        return form;
    }
    copy(MVTree::BaseTitle);
    copy(MVTree::CustomTitle);
    // The outline's live state takes precedence over the stored value, so the file records what
    // the user sees now.
    if (outline)
        form.insert(MVTree::Expanded, outline->isItemExpanded(node));
    else
        copy(MVTree::Expanded);

    // Children are written in order. A childless node marked as an empty folder gets an empty
    // array, so it reads back as a folder. A node with neither gets no "child" key.
    if (node->childCount() > 0) {
        QVariantList children;
        for (const KTree *child : node->children())
            children << dictionaryFromTree(child, outline);
        form.insert(MVTree::Child, children);
    } else if (node->isEmptyChild()) {
        form.insert(MVTree::Child, QVariantList());
    }
    return form;
}

std::unique_ptr<KTree> MVTreeConverter::treeFromDictionary(const QVariantMap &dictionary, int depth,
                                                           QString *error) const
{
    if (depth > maxNodeDepth) {
        if (error)
            *error = QStringLiteral("folders nested deeper than %1 levels").arg(maxNodeDepth);
        return nullptr;
    }
    auto node = std::make_unique<KTree>();
    // A copy, because wrong types are removed from it and "child" is taken out before the rest
    // becomes the node's object.
    QVariantMap own = dictionary;
    DropWrongTypes(own);
    const auto child = own.constFind(MVTree::Child);
    // No "child" key: a leaf whose object keeps every remaining key, unknown ones included.
    if (child == own.cend()) {
        node->setObject(own);
        return node;
    }
    if (child.value().typeId() != QMetaType::QVariantList) {
        if (error)
            *error = QStringLiteral("\"child\" is not an array");
        return nullptr;
    }
    const QVariantList elements = child.value().toList();
    own.remove(MVTree::Child);
    node->setObject(own);
    // Set whenever "child" is an array, so an empty array reads back as an empty folder and
    // plistFromTree writes an empty array for it again.
    node->setEmptyChild(true);
    for (const QVariant &element : elements) {
        if (element.typeId() != QMetaType::QVariantMap) {
            if (error)
                *error = QStringLiteral("an element of \"child\" is not a dictionary");
            return nullptr;
        }
        // A failure anywhere below fails the whole tree: the partly built node is freed by its
        // unique_ptr, and *error keeps the innermost reason.
        std::unique_ptr<KTree> sub = treeFromDictionary(element.toMap(), depth + 1, error);
        if (!sub)
            return nullptr;
        node->appendChild(sub.release());
    }
    return node;
}
