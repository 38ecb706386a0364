/*
 * Builds the RSS 0.91/0.92 analyzer. The cursor goes from the root to "rss" and then to "channel",
 * and each "item" child of the channel becomes an entry record.
 */
#include "FeedAnalyzerRSS091.h"

#include "ChannelInfoRSS091.h"
#include "EntryInfoRSS091.h"
#include "FeedTypeCode.h"

FeedAnalyzerRSS091::FeedAnalyzerRSS091(std::shared_ptr<FeedCache> feedCache)
    : BasicFeedAnalyzer(std::move(feedCache))
{
    mChannelInfo = std::make_unique<ChannelInfoRSS091>(mFeedCache.get());
    if (!mFeedCache)
        return;
    mFeedCache->moveCurrentNodeToRoot();
    // The result is ignored. If "rss" is missing, the cursor stays at the root and "channel" is
    // looked for there.
    mFeedCache->moveCurrentNodeToChild(QStringLiteral("rss"));
    if (mFeedCache->moveCurrentNodeToChild(QStringLiteral("channel")))
        addEntriesUnderCursor<EntryInfoRSS091>(QStringLiteral("item"));
}

// 0.91 and 0.92 share one reader.
int FeedAnalyzerRSS091::type() const { return FeedTypeRSS091; }
