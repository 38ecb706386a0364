#pragma once

#include "XMLNode.h"

#include <QString>

// A document as a tree of XMLNode with a cursor, answering path queries such
// as "rss/channel/title". The tree hangs under a pseudo-node tagged "root"
// whose only child is the document element, so every path starts with the
// document element's name. Every query moves the cursor, so one object
// serves one thread at a time.
class FeedCache
{
public:
    FeedCache();
    virtual ~FeedCache();
    FeedCache(const FeedCache&) = delete;
    FeedCache& operator=(const FeedCache&) = delete;

    XMLNode* currentNode() const { return mCurDict; }
    XMLNode* moveCurrentNodeToRoot();
    // The first child of the cursor tagged `tag` becomes the cursor; when no
    // child matches, the cursor stays and null comes back.
    XMLNode* moveCurrentNodeToChild(const QString& tag);
    XMLNode* moveCurrentNodeToChild(QStringView tag);
    // At the pseudo-node this leaves the cursor null.
    XMLNode* moveCurrentNodeToParent();

    // A path component that matches nothing leaves the cursor where it is and
    // the walk goes on from there; the result is what the last step found.
    // The cursor stays where the walk left it.
    XMLNode* walkPath(const QString& path, const QString& separator);
    QString contentWithPath(const QString& path, const QString& separator);
    const XMLAttributes* attributesWithPath(const QString& path, const QString& separator);
    QString attributeWithPath(const QString& path, const QString& separator,
                              const QString& name);

    void displayAllNode() const;
    void displayNode(const XMLNode* node) const;

    // The document element, or null when nothing was parsed.
    const XMLNode* documentElement() const;

protected:
    // Drops the parsed tree, leaving the pseudo-node alone under the cursor.
    void resetTree();

    XMLNode mXMLDictRoot;
    XMLNode* mCurDict = nullptr;
};
