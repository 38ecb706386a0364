#pragma once

#include <QString>

class KTree;

// How the feed-info cache finds the node of a feed URL: the outline
// controller answers with the first feed of its tree that has it.
class MVFeedInfoLookup {
public:
    virtual ~MVFeedInfoLookup() = default;
    virtual KTree *treeWithURI(const QString &uri) = 0;
};
