/*
 * Builds the RSS 1.0 analyzer. It creates the channel record and then collects each "item" child
 * of the "rdf:RDF" element as an entry record.
 */
#include "FeedAnalyzerRSS10.h"

#include "ChannelInfoRSS10.h"
#include "EntryInfoRSS10.h"
#include "FeedTypeCode.h"

FeedAnalyzerRSS10::FeedAnalyzerRSS10(std::shared_ptr<FeedCache> feedCache)
    : BasicFeedAnalyzer(std::move(feedCache))
{
    mChannelInfo = std::make_unique<ChannelInfoRSS10>(mFeedCache.get());
    if (!mFeedCache)
        return;
    // RSS 1.0 items are siblings of the channel, under the document element.
    mFeedCache->moveCurrentNodeToRoot();
    // Without "rdf:RDF" under the root, no entries are added and the channel record alone remains.
    if (mFeedCache->moveCurrentNodeToChild(QStringLiteral("rdf:RDF")))
        addEntriesUnderCursor<EntryInfoRSS10>(QStringLiteral("item"));
}

int FeedAnalyzerRSS10::type() const { return FeedTypeRSS10; }
