/*
 * Builds the Atom 0.3 analyzer. The channel record is created even without a tree. The cursor then
 * moves from the root to "feed", and each "entry" child becomes an entry record; without "feed"
 * the list stays empty.
 */
#include "FeedAnalyzerAtom03.h"

#include "ChannelInfoAtom03.h"
#include "EntryInfoAtom03.h"
#include "FeedTypeCode.h"

FeedAnalyzerAtom03::FeedAnalyzerAtom03(std::shared_ptr<FeedCache> feedCache)
    : BasicFeedAnalyzer(std::move(feedCache))
{
    mChannelInfo = std::make_unique<ChannelInfoAtom03>(mFeedCache.get());
    if (!mFeedCache)
        return;
    mFeedCache->moveCurrentNodeToRoot();
    if (mFeedCache->moveCurrentNodeToChild(QStringLiteral("feed")))
        addEntriesUnderCursor<EntryInfoAtom03>(QStringLiteral("entry"));
}

int FeedAnalyzerAtom03::type() const { return FeedTypeAtom03; }
