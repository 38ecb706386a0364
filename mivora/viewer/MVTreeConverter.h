#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

class KTree;
class MVOutlineState;

// The subscription tree to and from its dictionary form, the contents of the
// tree file. A feed keeps only "rdf_uri", "base_title" and "custom_title";
// a folder or the search node keeps its titles and "expanded", and a folder
// its children under "child" (an empty array for an empty folder).
class MVTreeConverter {
public:
    // Nodes nested deeper than this are not read: each level is a dictionary
    // and an array in the file, and the property-list reader stops at 256.
    static constexpr int maxNodeDepth = 127;

    // The number of node levels of a tree, the root being the first.
    static int depthOf(const KTree *tree);

    // A new tree from the dictionary form, or null (the reason in *error)
    // when "child" is not an array of dictionaries somewhere or the nodes are
    // nested past the cap. Values of the wrong type are dropped from their
    // node with a log line; the rest of the tree loads.
    std::unique_ptr<KTree> treeFromPlist(const QVariantMap &plist, QString *error = nullptr) const;

    // The dictionary form of the tree, with the outline's expansion state
    // when an outline is given.
    QVariantMap plistFromTree(const KTree *tree, const MVOutlineState *outline = nullptr) const;

private:
    QVariantMap dictionaryFromTree(const KTree *node, const MVOutlineState *outline) const;
    std::unique_ptr<KTree> treeFromDictionary(const QVariantMap &dictionary, int depth, QString *error) const;
};
