#include "MVOPMLConverter.h"

#include "KTree.h"
#include "MVTree.h"
#include "OPMLOutline.h"
#include "OPMLOutlineFolder.h"
#include "UrlPolicy.h"

#include <QCoreApplication>

namespace {

QString Untitled()
{
    return QCoreApplication::translate("ViewerOutline", "untitled");
}

QString TitleOr(const QString &title)
{
    return title.isEmpty() ? Untitled() : title;
}

QString Text(const KTree *node, const QString &key)
{
    return MVOPMLConverter::cleanText(MVTree::treeObjectForKey(node, key).toString());
}

bool IsOPMLFolder(const KTree *node)
{
    return node->childCount() > 0 || node->isEmptyChild();
}

OPMLOutlinePtr OutlineForNode(const KTree *node)
{
    if (MVTree::isFeed(node))
        return MVOPMLConverter::feedOutline(node);
    return MVOPMLConverter::createOPMLOutline(node);
}

} // namespace

QString MVOPMLConverter::cleanText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7f ||
                             (u >= 0x80 && u < 0xa0) || u == 0xfffe || u == 0xffff;
        if (!control)
            clean.append(c);
    }
    return clean;
}

std::unique_ptr<KTree> MVOPMLConverter::createTreeFromOPMLTree(const KTree *opmlNode)
{
    if (!opmlNode)
        return nullptr;
    const OPMLOutlinePtr outline = opmlNode->object().value<OPMLOutlinePtr>();
    if (!outline)
        return nullptr;
    const QString title = TitleOr(outline->title());

    if (!IsOPMLFolder(opmlNode)) {
        const QString xmlUrl = outline->attributes().value(QStringLiteral("xmlUrl"));
        if (xmlUrl.isEmpty() || UrlPolicy::loadableUrl(xmlUrl).isEmpty())
            return nullptr;
        return std::make_unique<KTree>(QVariantMap{
            {MVTree::Title, title}, {MVTree::BaseTitle, title}, {MVTree::RdfUri, xmlUrl}});
    }

    // Depth first with an explicit stack of (OPML node, new node) pairs.
    auto root = std::make_unique<KTree>(QVariantMap{{MVTree::Title, title}, {MVTree::BaseTitle, title}});
    root->setEmptyChild(true);
    std::vector<std::pair<const KTree *, KTree *>> stack{{opmlNode, root.get()}};
    while (!stack.empty()) {
        const auto [from, to] = stack.back();
        stack.pop_back();
        for (const KTree *child : from->children()) {
            const OPMLOutlinePtr childOutline = child->object().value<OPMLOutlinePtr>();
            if (!childOutline)
                continue;
            if (!IsOPMLFolder(child)) {
                if (std::unique_ptr<KTree> feed = createTreeFromOPMLTree(child))
                    to->appendChild(feed.release());
                continue;
            }
            const QString childTitle = TitleOr(childOutline->title());
            auto *folder = new KTree(QVariantMap{{MVTree::Title, childTitle}, {MVTree::BaseTitle, childTitle}});
            folder->setEmptyChild(true);
            to->appendChild(folder);
            stack.emplace_back(child, folder);
        }
    }
    return root;
}

OPMLOutlinePtr MVOPMLConverter::feedOutline(const KTree *node)
{
    return OPMLOutline::initWithTitle(Text(node, MVTree::BaseTitle), Text(node, MVTree::Uri),
                                      Text(node, MVTree::RdfUri));
}

std::shared_ptr<OPMLOutlineFolder> MVOPMLConverter::createOPMLOutline(const KTree *node)
{
    if (!node)
        return nullptr;
    // An explicit stack: a deep tree must not exhaust the call stack.
    std::shared_ptr<OPMLOutlineFolder> top = OPMLOutlineFolder::initWithTitle(Text(node, MVTree::BaseTitle));
    std::vector<std::pair<const KTree *, std::shared_ptr<OPMLOutlineFolder>>> stack{{node, top}};
    while (!stack.empty()) {
        const auto [from, to] = stack.back();
        stack.pop_back();
        for (const KTree *child : from->children()) {
            if (MVTree::isFeed(child)) {
                to->addChild(feedOutline(child));
                continue;
            }
            std::shared_ptr<OPMLOutlineFolder> folder = OPMLOutlineFolder::initWithTitle(Text(child, MVTree::BaseTitle));
            to->addChild(folder);
            stack.emplace_back(child, folder);
        }
    }
    return top;
}

std::vector<std::unique_ptr<KTree>> MVOPMLConverter::importNodes(const KTree *opmlRoot, bool withFolders)
{
    std::vector<std::unique_ptr<KTree>> nodes;
    if (!opmlRoot)
        return nodes;
    const QList<KTree *> sources = withFolders ? opmlRoot->children() : opmlRoot->allLeaves();
    for (const KTree *source : sources) {
        if (std::unique_ptr<KTree> node = createTreeFromOPMLTree(source))
            nodes.push_back(std::move(node));
    }
    return nodes;
}

std::vector<OPMLOutlinePtr> MVOPMLConverter::exportTree(const KTree *root, bool withFolders)
{
    std::vector<OPMLOutlinePtr> outlines;
    if (!root)
        return outlines;
    if (!withFolders) {
        for (const KTree *leaf : root->allLeaves())
            outlines.push_back(feedOutline(leaf));
        return outlines;
    }
    for (const KTree *child : root->children())
        outlines.push_back(OutlineForNode(child));
    return outlines;
}

std::vector<OPMLOutlinePtr> MVOPMLConverter::exportSelection(const QList<KTree *> &nodes, bool withFolders)
{
    std::vector<OPMLOutlinePtr> outlines;
    for (const KTree *node : nodes) {
        if (!node)
            continue;
        if (MVTree::isFeed(node)) {
            outlines.push_back(feedOutline(node));
            continue;
        }
        if (!withFolders) {
            for (const KTree *leaf : node->allLeaves())
                outlines.push_back(feedOutline(leaf));
            continue;
        }
        for (const KTree *child : node->children())
            outlines.push_back(OutlineForNode(child));
    }
    return outlines;
}
