#pragma once

#include "FeedAnalyzer.h"
#include "FeedCache.h"

#include <memory>
#include <vector>

// What every analyzer keeps: the feed's tree (shared with whoever built
// it), the channel record answering from that tree and the entry records.
class BasicFeedAnalyzer : public FeedAnalyzer
{
public:
    ChannelInfo* channelInfo() const override { return mChannelInfo.get(); }
    const std::vector<std::unique_ptr<EntryInfo>>& entryInfos() const override
    {
        return mEntryInfos;
    }

protected:
    explicit BasicFeedAnalyzer(std::shared_ptr<FeedCache> feedCache)
        : mFeedCache(std::move(feedCache))
    {
    }

    // Makes one `Entry` of every child of the cursor tagged `tag`.
    template <typename Entry>
    void addEntriesUnderCursor(const QString& tag)
    {
        const XMLNode* parent = mFeedCache ? mFeedCache->currentNode() : nullptr;
        if (!parent)
            return;
        for (const auto& child : parent->child) {
            if (child->tag == tag)
                mEntryInfos.push_back(std::make_unique<Entry>(*child));
        }
    }

    std::shared_ptr<FeedCache> mFeedCache;
    std::unique_ptr<ChannelInfo> mChannelInfo;
    std::vector<std::unique_ptr<EntryInfo>> mEntryInfos;
};
