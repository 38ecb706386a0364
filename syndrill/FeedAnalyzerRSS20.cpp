/*
 * Builds the RSS 2.0 analyzer. The cursor goes from the root to "rss" and then to "channel", and
 * each "item" child of the channel becomes an entry record.
 */
#include "FeedAnalyzerRSS20.h"

#include "ChannelInfoRSS20.h"
#include "EntryInfoRSS20.h"
#include "FeedTypeCode.h"

FeedAnalyzerRSS20::FeedAnalyzerRSS20(std::shared_ptr<FeedCache> feedCache)
    : BasicFeedAnalyzer(std::move(feedCache))
{
    mChannelInfo = std::make_unique<ChannelInfoRSS20>(mFeedCache.get());
    if (!mFeedCache)
        return;
    mFeedCache->moveCurrentNodeToRoot();
    // The result is ignored. If "rss" is missing, the cursor stays at the root and "channel" is
    // searched for there.
    mFeedCache->moveCurrentNodeToChild(QStringLiteral("rss"));
    if (mFeedCache->moveCurrentNodeToChild(QStringLiteral("channel")))
        addEntriesUnderCursor<EntryInfoRSS20>(QStringLiteral("item"));
}

int FeedAnalyzerRSS20::type() const { return FeedTypeRSS20; }
