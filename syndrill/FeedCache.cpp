#include "FeedCache.h"

#include <QDebug>
#include <QStringList>

namespace {

void logText(const QString& text)
{
    qInfo("%s", qUtf8Printable(text));
}

} // namespace

FeedCache::FeedCache()
{
    mXMLDictRoot.tag = QStringLiteral("root");
    mCurDict = &mXMLDictRoot;
}

FeedCache::~FeedCache() = default;

void FeedCache::resetTree()
{
    mXMLDictRoot.child.clear();
    mCurDict = &mXMLDictRoot;
}

const XMLNode* FeedCache::documentElement() const
{
    return mXMLDictRoot.child.empty() ? nullptr : mXMLDictRoot.child.front().get();
}

XMLNode* FeedCache::moveCurrentNodeToRoot()
{
    mCurDict = &mXMLDictRoot;
    return mCurDict;
}

XMLNode* FeedCache::moveCurrentNodeToChild(const QString& tag)
{
    if (!mCurDict)
        return nullptr;
    XMLNode* found = mCurDict->firstChild(tag);
    if (found)
        mCurDict = found;
    return found;
}

XMLNode* FeedCache::moveCurrentNodeToParent()
{
    if (!mCurDict)
        return nullptr;
    mCurDict = mCurDict->parent;
    return mCurDict;
}

XMLNode* FeedCache::walkPath(const QString& path, const QString& separator)
{
    moveCurrentNodeToRoot();
    // An empty separator names no split point: the path is one component.
    const QStringList components =
        separator.isEmpty() ? QStringList{path} : path.split(separator);
    XMLNode* last = nullptr;
    for (const QString& component : components)
        last = moveCurrentNodeToChild(component);
    return last;
}

QString FeedCache::contentWithPath(const QString& path, const QString& separator)
{
    const XMLNode* node = walkPath(path, separator);
    return node ? node->content : QString();
}

const XMLAttributes* FeedCache::attributesWithPath(const QString& path, const QString& separator)
{
    const XMLNode* node = walkPath(path, separator);
    if (!node || !node->attribute)
        return nullptr;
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
    displayNode(&mXMLDictRoot);
}

void FeedCache::displayNode(const XMLNode* node) const
{
    if (!node)
        return;
    const QByteArray tag = node->tag.toUtf8();
    qInfo(">>> <%s>", tag.constData());
    qInfo(">>> attribute of <%s>", tag.constData());
    const qsizetype count = node->attribute ? node->attribute->size() : 0;
    qInfo("attribute : %d", static_cast<int>(count));
    if (node->attribute) {
        for (auto it = node->attribute->cbegin(); it != node->attribute->cend(); ++it)
            qInfo("%s = %s", qUtf8Printable(it.key()), qUtf8Printable(it.value()));
    }
    qInfo("<<< attribute of <%s>", tag.constData());
    qInfo(">>> content of <%s>", tag.constData());
    logText(node->content);
    qInfo("<<< content of <%s>", tag.constData());
    qInfo(">>> child of <%s>", tag.constData());
    for (const auto& c : node->child)
        displayNode(c.get());
    qInfo("<<< child of <%s>", tag.constData());
    qInfo("<<< </%s>", tag.constData());
}
