#pragma once

#include "ChannelInfo.h"
#include "EntryInfo.h"

#include <memory>
#include <vector>

// One parsed feed: its format code, its channel and its entries in document
// order. The analyzer owns its channel and entries.
class FeedAnalyzer
{
public:
    virtual ~FeedAnalyzer() = default;

    virtual int type() const = 0;
    virtual ChannelInfo* channelInfo() const = 0;
    virtual const std::vector<std::unique_ptr<EntryInfo>>& entryInfos() const = 0;
};
