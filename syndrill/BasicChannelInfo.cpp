/*
 * Channel lookups read the shared FeedCache by "/"-separated path; without a cache each gives a
 * null QString.
 */
#include "BasicChannelInfo.h"

#include "FeedCache.h"

QString BasicChannelInfo::textAt(const QString& path)
{
    return mFeedCache ? mFeedCache->contentWithPath(path, QStringLiteral("/")) : QString();
}

QString BasicChannelInfo::attributeAt(const QString& path, const QString& name)
{
    return mFeedCache ? mFeedCache->attributeWithPath(path, QStringLiteral("/"), name) : QString();
}
