#pragma once

#include "ChannelInfoRSS091.h"
#include "EntryInfoRSS091.h"
#include "FeedAnalyzerOf.h"

// RSS 0.91 and 0.92 share one reader, whose type is 0.91's.
class FeedAnalyzerRSS091
    : public FeedAnalyzerOf<ChannelInfoRSS091, EntryInfoRSS091, FeedTypeRSS091>
{
public:
    explicit FeedAnalyzerRSS091(std::shared_ptr<FeedCache> feedCache)
        : FeedAnalyzerOf(std::move(feedCache), QStringLiteral("rss/channel"), QStringLiteral("item"))
    {
    }
};
