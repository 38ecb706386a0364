#pragma once

#include "MVTreeConverter.h"
#include "OPMLOutlineBase.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class KTree;
class OPMLOutlineFolder;

// Converts between the subscription tree and the outlines of an OPML list,
// for the outline's import and export commands.
//
// Import: a feed outline becomes a feed node ("title" and "base_title" the
// outline's title, or "untitled"; "rdf_uri" its xmlUrl), a folder outline a
// folder node with its children converted in order, as deep as the tree
// file can hold. An outline whose xmlUrl is no http or https URL is skipped.
//
// Export: a feed node becomes a feed outline (text and title "base_title",
// htmlUrl "uri", xmlUrl "rdf_uri"), any other node a folder outline with its
// children. Control characters other than tab, line feed and carriage return
// are dropped from every value, so that the file always reads back.
class MVOPMLConverter {
public:
    // The subscription node for a node of an OPML tree; null for a null
    // node, one without an outline, or a feed outline without a usable
    // xmlUrl. The node and its folders span at most maxLevels levels (the
    // node itself the first), so that the tree file can hold them below
    // the root: deeper folders are flattened into the last folder level,
    // which receives their feeds, with a log line.
    static constexpr int importLevels = MVTreeConverter::maxNodeDepth - 1;
    static std::unique_ptr<KTree> createTreeFromOPMLTree(const KTree *opmlNode, int maxLevels = importLevels);
    // The folder outline of a subscription node and its children.
    static std::shared_ptr<OPMLOutlineFolder> createOPMLOutline(const KTree *node);
    // The feed outline of a node (a leaf that is not a feed gives one with
    // its title only).
    static OPMLOutlinePtr feedOutline(const KTree *node);

    // The nodes an import adds, in order: flat, each leaf of the OPML tree
    // alone; with folders, each top-level outline with its subtree.
    static std::vector<std::unique_ptr<KTree>> importNodes(const KTree *opmlRoot, bool withFolders);

    // The top-level outlines of an export of the whole tree (the root's
    // children) or of selected nodes.
    static std::vector<OPMLOutlinePtr> exportTree(const KTree *root, bool withFolders);
    static std::vector<OPMLOutlinePtr> exportSelection(const QList<KTree *> &nodes, bool withFolders);

    // The text without control characters other than tab, LF and CR.
    static QString cleanText(const QString &text);

private:
    static void appendFeedsBelow(const KTree *opmlFolder, KTree *to);
};
