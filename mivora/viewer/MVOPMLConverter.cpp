/*
 * Converts OPML outline trees into subscription nodes for import, and subscription nodes into OPML
 * outlines for export. Both directions walk trees with explicit stacks instead of recursion.
 * Import caps folder depth at maxLevels by moving deeper folders' feeds into the last allowed
 * folder through appendFeedsBelow, and it drops feeds without a loadable xmlUrl. Export passes
 * every text through cleanText. importNodes, exportTree and exportSelection each choose between a
 * flat list of leaves and top-level subtrees.
 */
#include "MVOPMLConverter.h"

#include "KTree.h"
#include "Log.h"
#include "MVTree.h"
#include "OPMLOutline.h"
#include "OPMLOutlineFolder.h"
#include "UrlPolicy.h"

#include <QCoreApplication>

#include <algorithm>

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

// An OPML node counts as a folder when it has children or its empty-child mark is set. An empty
// folder outline therefore stays a folder instead of becoming a feed without an xmlUrl.
bool IsOPMLFolder(const KTree *node)
{
    return node->childCount() > 0 || node->isEmptyChild();
}

// Feeds become feed outlines, and every other node becomes a folder outline with its subtree.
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
        // Example: "A", U+0001, "B", tab gives "AB" followed by the tab, because U+0001 is dropped
        // and the tab kept.
        const bool control = (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7f ||
                             (u >= 0x80 && u < 0xa0) || u == 0xfffe || u == 0xffff;
        if (!control)
            clean.append(c);
    }
    return clean;
}

std::unique_ptr<KTree> MVOPMLConverter::createTreeFromOPMLTree(const KTree *opmlNode, int maxLevels)
{
    if (!opmlNode)
        return nullptr;
    const OPMLOutlinePtr outline = opmlNode->object().value<OPMLOutlinePtr>();
    if (!outline)
        return nullptr;
    const QString title = TitleOr(outline->title());

    if (!IsOPMLFolder(opmlNode)) {
        const QString xmlUrl = outline->attributes().value(QStringLiteral("xmlUrl"));
        // A feed whose xmlUrl is empty or is refused by UrlPolicy::loadableUrl yields null, and
        // every caller leaves it out.
        if (xmlUrl.isEmpty() || UrlPolicy::loadableUrl(xmlUrl).isEmpty())
            return nullptr;
        return std::make_unique<KTree>(QVariantMap{
            {MVTree::Title, title}, {MVTree::BaseTitle, title}, {MVTree::RdfUri, xmlUrl}});
    }

    // Depth first with an explicit stack of (OPML node, new node, its level)
    // triples. A folder whose children would lie deeper than maxLevels is
    // not made: its feeds go into the folder above it, in their order.
    maxLevels = std::max(maxLevels, 2);
    // The root is level 1, and maxLevels has just been raised to at least 2 so the root can always
    // hold feeds. The empty-child mark keeps it a folder even when no child survives.
    auto root = std::make_unique<KTree>(QVariantMap{{MVTree::Title, title}, {MVTree::BaseTitle, title}});
    root->setEmptyChild(true);
    bool flattened = false;
    struct Pending {
        const KTree *from;
        KTree *to;
        int level;
    };
    // With maxLevels 3, the root is level 1 and its subfolder is made at level 2. A folder inside
    // that one (2 + 1 >= 3) is flattened, and its feeds go into the level-2 folder.
    std::vector<Pending> stack{{opmlNode, root.get(), 1}};
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        // A folder is appended when it is met and filled later when it is popped, so each parent's
        // children keep document order even though the stack pops the last pushed first.
        for (const KTree *child : pending.from->children()) {
            const OPMLOutlinePtr childOutline = child->object().value<OPMLOutlinePtr>();
            if (!childOutline)
                continue;
            if (!IsOPMLFolder(child)) {
                // A feed goes through the same function, where the level limit applies only to
                // folders.
                if (std::unique_ptr<KTree> feed = createTreeFromOPMLTree(child))
                    pending.to->appendChild(feed.release());
                continue;
            }
            if (pending.level + 1 >= maxLevels) {
                appendFeedsBelow(child, pending.to);
                flattened = true;
                continue;
            }
            const QString childTitle = TitleOr(childOutline->title());
            auto *folder = new KTree(QVariantMap{{MVTree::Title, childTitle}, {MVTree::BaseTitle, childTitle}});
            folder->setEmptyChild(true);
            pending.to->appendChild(folder);
            stack.push_back({child, folder, pending.level + 1});
        }
    }
    if (flattened)
        Log::write("OPML import: folders nested deeper than %d levels were flattened, their feeds kept", maxLevels);
    return root;
}

// Every feed below an OPML folder, in document order, appended to a node.
void MVOPMLConverter::appendFeedsBelow(const KTree *opmlFolder, KTree *to)
{
    // Children are pushed in reverse, so the first child pops first. A folder [a, sub[b], c] gives
    // its feeds as a, b, c.
    std::vector<const KTree *> stack;
    const QList<KTree *> top = opmlFolder->children();
    for (auto it = top.crbegin(); it != top.crend(); ++it)
        stack.push_back(*it);
    while (!stack.empty()) {
        const KTree *node = stack.back();
        stack.pop_back();
        // A node without an outline is skipped together with its subtree.
        if (!node->object().value<OPMLOutlinePtr>())
            continue;
        if (!IsOPMLFolder(node)) {
            if (std::unique_ptr<KTree> feed = createTreeFromOPMLTree(node))
                to->appendChild(feed.release());
            continue;
        }
        const QList<KTree *> children = node->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.push_back(*it);
    }
}

OPMLOutlinePtr MVOPMLConverter::feedOutline(const KTree *node)
{
    // The title, html URL and feed URL come from base_title, uri and rdf_uri, each passed through
    // cleanText.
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
        // The pair is copied before pop_back, which would invalidate any reference into the
        // vector.
        const auto [from, to] = stack.back();
        stack.pop_back();
        for (const KTree *child : from->children()) {
            // Any non-feed child becomes a folder outline, which is filled when its stack entry
            // pops.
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
    // A flat import takes each leaf of the OPML tree, while a folder import takes each top-level
    // outline with its subtree. Sources that convert to null are dropped.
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
    // Without folders the hierarchy is dropped, and every leaf becomes a feed outline.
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
        // A selected feed is exported as itself, whatever withFolders says.
        if (MVTree::isFeed(node)) {
            outlines.push_back(feedOutline(node));
            continue;
        }
        if (!withFolders) {
            for (const KTree *leaf : node->allLeaves())
                outlines.push_back(feedOutline(leaf));
            continue;
        }
        // A selected folder adds its children, not itself, so its own title does not appear in the
        // export.
        for (const KTree *child : node->children())
            outlines.push_back(OutlineForNode(child));
    }
    return outlines;
}
