// KTree's serialised forms: the dictionary form, the archive form and the
// pasteboard form built on it.

#include "KTree.h"

#include "Pasteboard.h"
#include "PropertyList.h"

namespace {

const QString sgChildKey = QStringLiteral("child");

// The archive is a property list {"version": 1, "tree": <dictionary form>}.
const QString sgVersionKey = QStringLiteral("version");
const QString sgTreeKey = QStringLiteral("tree");
// Kept as a 64-bit integer so the version is written as the type that treeFromArchive checks for
// when reading.
constexpr qint64 kArchiveVersion = 1;

// Checks the whole form before anything is filled, so treeFromDictionary can leave the node
// untouched on failure. Depth starts at 1 for the top dictionary: a form nested 1000 levels deep
// passes, and one nested 1001 levels does not.
bool isDictionaryForm(const QVariantMap &dictionary, int depth)
{
    if (depth > KTree::maxDictionaryDepth)
        return false;
    auto child = dictionary.constFind(sgChildKey);
    if (child == dictionary.cend())
        return true;
    if (child->typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList elements = child->toList();
    for (const QVariant &element : elements) {
        if (element.typeId() != QMetaType::QVariantMap || !isDictionaryForm(element.toMap(), depth + 1))
            return false;
    }
    return true;
}

// Expects a form that isDictionaryForm has accepted, so each element converts to a map without
// checks. Without "child", the dictionary becomes the object and the folder flag keeps its value;
// with it, the key is dropped from the object and the flag is set.
void fill(KTree *node, const QVariantMap &dictionary)
{
    auto child = dictionary.constFind(sgChildKey);
    if (child == dictionary.cend()) {
        node->setObject(dictionary);
        return;
    }
    QVariantMap object = dictionary;
    object.remove(sgChildKey);
    node->setObject(object);
    node->setEmptyChild(true);
    const QVariantList elements = child->toList();
    for (const QVariant &element : elements) {
        auto newChild = std::make_unique<KTree>();
        fill(newChild.get(), element.toMap());
        // Appending a new parentless node always succeeds, so the released node is always owned.
        node->appendChild(newChild.release());
    }
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

// An invalid object adds no entries. Example: a childless folder whose object is {"name": "a"}
// gives {"name": "a", "child": []}, so reading it back restores the flag; a childless non-folder
// gives no "child" key.
std::optional<QVariantMap> KTree::dictionaryFromTree() const
{
    QVariantMap dictionary;
    if (mObj.isValid()) {
        if (mObj.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        dictionary = mObj.toMap();
    }
    if (!mChildren.empty()) {
        QVariantList children;
        children.reserve(static_cast<qsizetype>(mChildren.size()));
        for (const KTree *child : mChildren) {
            std::optional<QVariantMap> form = child->dictionaryFromTree();
            if (!form)
                return std::nullopt;
            children.append(*form);
        }
        dictionary.insert(sgChildKey, children);
    } else if (mIsEmptyChild) {
        dictionary.insert(sgChildKey, QVariantList());
    }
    return dictionary;
}

KTree *KTree::treeFromDictionary(const QVariantMap &dictionary)
{
    if (!isDictionaryForm(dictionary, 1))
        return nullptr;
    fill(this, dictionary);
    return this;
}

QByteArray KTree::archivedData() const
{
    const std::optional<QVariantMap> form = dictionaryFromTree();
    if (!form)
        return {};
    return PropertyList::write(QVariantMap{{sgVersionKey, kArchiveVersion}, {sgTreeKey, *form}});
}

std::unique_ptr<KTree> KTree::treeFromArchive(const QByteArray &archive, QString *error)
{
    QString reason;
    const QVariant root = PropertyList::read(archive, &reason);
    if (!root.isValid()) {
        setError(error, reason);
        return nullptr;
    }
    const QVariantMap map = root.toMap();
    // Exactly two entries are allowed. A missing version reads as an invalid value, whose type is
    // not LongLong, so it fails here; two entries without "tree" pass here and fail at the tree
    // check below.
    if (root.typeId() != QMetaType::QVariantMap || map.size() != 2
        || map.value(sgVersionKey).typeId() != QMetaType::LongLong) {
        setError(error, QStringLiteral("not a tree archive"));
        return nullptr;
    }
    if (map.value(sgVersionKey).toLongLong() != kArchiveVersion) {
        setError(error, QStringLiteral("tree archive version %1 is not known").arg(map.value(sgVersionKey).toLongLong()));
        return nullptr;
    }
    const QVariant tree = map.value(sgTreeKey);
    auto node = std::make_unique<KTree>();
    if (tree.typeId() != QMetaType::QVariantMap || !node->treeFromDictionary(tree.toMap())) {
        setError(error, QStringLiteral("the tree archive holds no tree"));
        return nullptr;
    }
    // On success the error is set to null, so one string can be reused across calls.
    setError(error, QString());
    return node;
}

bool KTree::writeToPasteboard(QMimeData *pasteboard) const
{
    return writeToPasteboard(pasteboard, {this});
}

bool KTree::writeToPasteboard(QMimeData *pasteboard, const QList<const KTree *> &trees)
{
    QVariantList archives;
    for (const KTree *tree : trees) {
        // A null tree or a tree without a form stops the loop before the pasteboard is touched; an
        // empty list of trees passes an empty array on.
        const QByteArray archive = tree ? tree->archivedData() : QByteArray();
        if (archive.isEmpty())
            return false;
        archives.append(archive);
    }
    return Pasteboard::setPropertyList(pasteboard, archives, QString::fromLatin1(KTreePboardType));
}

QList<QByteArray> KTree::archivesFromPasteboard(const QMimeData *pasteboard)
{
    const QVariant plist = Pasteboard::propertyList(pasteboard, QString::fromLatin1(KTreePboardType));
    // A lone byte array is taken as an array of one; one element that is not bytes rejects the
    // whole list.
    if (plist.typeId() == QMetaType::QByteArray)
        return {plist.toByteArray()};
    if (plist.typeId() != QMetaType::QVariantList)
        return {};
    QList<QByteArray> archives;
    const QVariantList list = plist.toList();
    for (const QVariant &element : list) {
        if (element.typeId() != QMetaType::QByteArray)
            return {};
        archives.append(element.toByteArray());
    }
    return archives;
}

std::vector<std::unique_ptr<KTree>> KTree::treesFromPasteboard(const QMimeData *pasteboard)
{
    std::vector<std::unique_ptr<KTree>> trees;
    const QList<QByteArray> archives = archivesFromPasteboard(pasteboard);
    // All or nothing: the first archive that fails to decode drops the trees already decoded.
    for (const QByteArray &archive : archives) {
        std::unique_ptr<KTree> tree = treeFromArchive(archive);
        if (!tree)
            return {};
        trees.push_back(std::move(tree));
    }
    return trees;
}

std::unique_ptr<KTree> KTree::treeFromPasteboard(const QMimeData *pasteboard)
{
    // Every archive is decoded, so one bad later archive makes this null even when the first
    // archive is good.
    std::vector<std::unique_ptr<KTree>> trees = treesFromPasteboard(pasteboard);
    if (trees.empty())
        return nullptr;
    return std::move(trees.front());
}
