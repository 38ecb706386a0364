/*
 * Holds the parsed document under a made-up node tagged "root", together with a cursor, mCurDict,
 * that the navigation methods move. Path queries always restart at the root and take one step per
 * component. A step with no matching child leaves the cursor where it is, so missing middle
 * components are skipped rather than ending the walk. Every path query moves the shared cursor, so
 * no caller can rely on where the cursor was before a query.
 */
#include "FeedCache.h"

#include "Log.h"

#include <QStringList>

FeedCache::FeedCache()
{
    // With this made-up root, the document element is the root's first child, and moving to the
    // root always succeeds.
    mXMLDictRoot.tag = QStringLiteral("root");
    mCurDict = &mXMLDictRoot;
}

FeedCache::~FeedCache() = default;

void FeedCache::resetTree()
{
    mXMLDictRoot.child.clear();
    // The cursor goes back to the root so that it does not point into the removed children.
    mCurDict = &mXMLDictRoot;
}

const XMLNode* FeedCache::documentElement() const
{
    // Only the first top-level child counts; any later top-level children are ignored.
    return mXMLDictRoot.child.empty() ? nullptr : mXMLDictRoot.child.front().get();
}

XMLNode* FeedCache::moveCurrentNodeToRoot()
{
    mCurDict = &mXMLDictRoot;
    return mCurDict;
}

XMLNode* FeedCache::moveCurrentNodeToChild(const QString& tag)
{
    return moveCurrentNodeToChild(QStringView(tag));
}

XMLNode* FeedCache::moveCurrentNodeToChild(QStringView tag)
{
    if (!mCurDict)
        return nullptr;
    // When several children share the tag, the first one is taken. When none matches, the cursor
    // stays put and null is returned.
    XMLNode* found = mCurDict->firstChild(tag);
    if (found)
        mCurDict = found;
    return found;
}

XMLNode* FeedCache::moveCurrentNodeToParent()
{
    if (!mCurDict)
        return nullptr;
    // If the parent pointer is null, the cursor becomes null. Moves to a child then return null
    // until moveCurrentNodeToRoot is called.
    mCurDict = mCurDict->parent;
    return mCurDict;
}

XMLNode* FeedCache::walkPath(const QString& path, const QString& separator)
{
    moveCurrentNodeToRoot();
    // An empty separator names no split point: the path is one component.
    // The components are walked in place, without building a list of them.
    if (separator.isEmpty())
        return moveCurrentNodeToChild(QStringView(path));
    const QStringView whole(path);
    qsizetype from = 0;
    // Example "rss/channel": the first pass steps to "rss", then from is 4 and the remaining
    // "channel" is the last step. Only the last step decides the return value.
    for (qsizetype at; (at = whole.indexOf(separator, from)) >= 0; from = at + separator.size())
        moveCurrentNodeToChild(whole.mid(from, at - from));
    return moveCurrentNodeToChild(whole.mid(from));
}

QString FeedCache::contentWithPath(const QString& path, const QString& separator)
{
    const XMLNode* node = walkPath(path, separator);
    // A missing last component gives a null string. A missing middle component may let a shallower
    // element of the same name answer.
    return node ? node->content : QString();
}

const XMLAttributes* FeedCache::attributesWithPath(const QString& path, const QString& separator)
{
    const XMLNode* node = walkPath(path, separator);
    if (!node || !node->attribute)
        return nullptr;
    // Points into the node's own attributes, so it is valid only while the tree keeps that node.
    return &*node->attribute;
}

QString FeedCache::attributeWithPath(const QString& path, const QString& separator,
                                     const QString& name)
{
    const XMLAttributes* attributes = attributesWithPath(path, separator);
    if (!attributes)
        return QString();
    return attributes->value(name);
}

void FeedCache::displayAllNode() const
{
    // Logs the whole tree depth-first, starting at the made-up root, so the document element
    // appears as its child.
    displayNode(&mXMLDictRoot);
}

void FeedCache::displayNode(const XMLNode* node) const
{
    if (!node)
        return;
    const QString& tag = node->tag;
    Log::write(">>> <%@>", tag);
    Log::write(">>> attribute of <%@>", tag);
    const qsizetype count = node->attribute ? node->attribute->size() : 0;
    Log::write("attribute : %d", count);
    if (node->attribute) {
        for (auto it = node->attribute->cbegin(); it != node->attribute->cend(); ++it)
            Log::write("%@ = %@", it.key(), it.value());
    }
    Log::write("<<< attribute of <%@>", tag);
    Log::write(">>> content of <%@>", tag);
    Log::write("%@", node->content);
    Log::write("<<< content of <%@>", tag);
    Log::write(">>> child of <%@>", tag);
    // One level of recursion per tree level, so the call depth grows with the document's nesting.
    for (const auto& c : node->child)
        displayNode(c.get());
    Log::write("<<< child of <%@>", tag);
    Log::write("<<< </%@>", tag);
}
