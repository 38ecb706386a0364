/*
 * Reads and writes a text form of KTree outlines for tests. treeFromText parses names with
 * parenthesised children into nodes whose object is a map holding a title, textOfTree writes the
 * same form back, and findNode searches depth-first with an occurrence count. RecordingDelegate
 * answers drops with fixed nodes when told to and logs each removal and drop hook as text, which
 * the tests compare.
 */
#include "OutlineFixture.h"

#include "KTree.h"

namespace {

std::unique_ptr<KTree> leaf(const QString &title)
{
    return std::make_unique<KTree>(QVariantMap{{QStringLiteral("title"), title}});
}

// Reads names and parenthesised children from text[at] on, until a ")" or
// the end.
void parseChildren(KTree *parent, const QString &text, qsizetype &at)
{
    while (at < text.size()) {
        const QChar c = text.at(at);
        if (c == u' ') {
            ++at;
        } else if (c == u')') {
            ++at;
            return;
        } else {
            const qsizetype start = at;
            // A name runs until a space, a parenthesis or the end of text.
            while (at < text.size() && text.at(at) != u' ' && text.at(at) != u'(' && text.at(at) != u')')
                ++at;
            auto node = leaf(text.mid(start, at - start));
            if (at < text.size() && text.at(at) == u'(') {
                ++at;
                // "(" marks a folder: flagging it keeps an empty "B()" apart from a plain leaf, so
                // it prints back as "B()".
                node->setEmptyChild(true);
                parseChildren(node.get(), text, at);
            }
            // The parent takes ownership of the released node.
            parent->appendChild(node.release());
        }
    }
}

QString textOfNode(const KTree *node)
{
    QString text = titleOf(node);
    // Same rule as parsing: children or the empty-child flag add parentheses.
    if (node->childCount() > 0 || node->isEmptyChild())
        text += u'(' + textOfTree(node) + u')';
    return text;
}

} // namespace

std::unique_ptr<KTree> treeFromText(const QString &text)
{
    auto root = std::make_unique<KTree>();
    // The root is flagged as a folder, so it can hold children.
    root->setEmptyChild(true);
    qsizetype at = 0;
    parseChildren(root.get(), text, at);
    return root;
}

QString titleOf(const KTree *node)
{
    const QVariantMap object = node->object().toMap();
    if (object.contains(QStringLiteral("title")))
        return object.value(QStringLiteral("title")).toString();
    // A node without a title prints as "uri:" plus its rdf_uri value, e.g. "uri:x".
    return QStringLiteral("uri:") + object.value(QStringLiteral("rdf_uri")).toString();
}

QString textOfTree(const KTree *root)
{
    QStringList parts;
    const QList<KTree *> children = root->children();
    for (const KTree *child : children)
        parts.append(textOfNode(child));
    return parts.join(u' ');
}

KTree *findNode(const KTree *root, const QString &title, int occurrence)
{
    QList<KTree *> pending = root->children();
    while (!pending.isEmpty()) {
        KTree *node = pending.takeFirst();
        // occurrence counts down only on matching titles: occurrence 1 returns the second match.
        if (titleOf(node) == title && occurrence-- == 0)
            return node;
        // Children go before the rest, so the search runs depth-first in pre-order.
        pending = node->children() + pending;
    }
    return nullptr;
}

std::optional<std::vector<std::unique_ptr<KTree>>> RecordingDelegate::outlineDataSourceShouldAcceptDrop(
    const KDraggingInfo &)
{
    // Without answers the delegate gives no nodes and leaves the drop to the source.
    if (!answers)
        return std::nullopt;
    std::vector<std::unique_ptr<KTree>> nodes;
    for (const QString &title : std::as_const(answer))
        nodes.push_back(leaf(title));
    return nodes;
}

void RecordingDelegate::outlineDataSourceWillRemoveFromParent(KTree *node)
{
    hooks.append(QStringLiteral("remove:") + titleOf(node));
}

void RecordingDelegate::outlineDataSourceDidDrop(KTree *node, bool fromExternal)
{
    // Nodes from an external drop get "(external)" after their title.
    hooks.append(QStringLiteral("drop:") + titleOf(node) + (fromExternal ? QStringLiteral("(external)") : QString()));
}
