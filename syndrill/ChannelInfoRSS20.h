#pragma once

#include "ChannelInfoDublinCore.h"

class ChannelInfoRSS20 : public ChannelInfoDublinCore
{
public:
    explicit ChannelInfoRSS20(FeedCache* feedCache)
        : ChannelInfoDublinCore(feedCache, QStringLiteral("rss/channel/"))
    {
    }
};
