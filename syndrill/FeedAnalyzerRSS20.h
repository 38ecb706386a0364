/*
 * RSS 2.0 analyzer: its entries are the "item" children reached by walking "rss/channel", and its
 * channel record reads Dublin Core fields.
 */
#pragma once

#include "ChannelInfoRSS20.h"
#include "EntryInfoRSS20.h"
#include "FeedAnalyzerOf.h"

class FeedAnalyzerRSS20 : public FeedAnalyzerOf<ChannelInfoRSS20, EntryInfoRSS20, FeedTypeRSS20>
{
public:
    explicit FeedAnalyzerRSS20(std::shared_ptr<FeedCache> feedCache)
        : FeedAnalyzerOf(std::move(feedCache), QStringLiteral("rss/channel"), QStringLiteral("item"))
    {
    }
};
