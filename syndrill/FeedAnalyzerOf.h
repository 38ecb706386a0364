#pragma once

#include "BasicFeedAnalyzer.h"
#include "FeedDateParser.h"
#include "FeedTypeCode.h"

#include <QString>

// An analyzer of one format: its channel record class, its entry record
// class and its format code; the entries are the children tagged `entryTag`
// of the element `entriesPath` leads to ("/" separated, walked as a path
// query: a missing step is passed over, a missing last step means no entries).
template <typename Channel, typename Entry, FeedTypeCode Code>
class FeedAnalyzerOf : public BasicFeedAnalyzer
{
public:
    int type() const override { return Code; }

protected:
    FeedAnalyzerOf(std::shared_ptr<FeedCache> feedCache, const QString& entriesPath,
                   const QString& entryTag)
        : BasicFeedAnalyzer(std::move(feedCache))
    {
        mChannelInfo = std::make_unique<Channel>(mFeedCache.get());
        // Every entry's date is read here: one feed, one summary of them.
        const FeedDateParser::LogSummary dates;
        if (mFeedCache && mFeedCache->walkPath(entriesPath, QStringLiteral("/")))
            addEntriesUnderCursor<Entry>(entryTag);
    }
};
