#pragma once

#include "ChannelInfoRSS10.h"
#include "EntryInfoRSS10.h"
#include "FeedAnalyzerOf.h"

// RSS 1.0 items are siblings of the channel, under the document element.
class FeedAnalyzerRSS10 : public FeedAnalyzerOf<ChannelInfoRSS10, EntryInfoRSS10, FeedTypeRSS10>
{
public:
    explicit FeedAnalyzerRSS10(std::shared_ptr<FeedCache> feedCache)
        : FeedAnalyzerOf(std::move(feedCache), QStringLiteral("rdf:RDF"), QStringLiteral("item"))
    {
    }
};
