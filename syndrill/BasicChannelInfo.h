#pragma once

#include "ChannelInfo.h"

class FeedCache;

// A channel record answering from its analyzer's tree, which outlives it.
class BasicChannelInfo : public ChannelInfo
{
protected:
    explicit BasicChannelInfo(FeedCache* feedCache) : mFeedCache(feedCache) {}

    // The text at `path` ("/" separated), or null.
    QString textAt(const QString& path);
    // The attribute `name` of the element at `path`, or null.
    QString attributeAt(const QString& path, const QString& name);

    FeedCache* mFeedCache;
};
