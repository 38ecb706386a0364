/*
 * Atom 0.3 analyzer: its entries are the "entry" children of the element reached by walking the
 * path "feed".
 */
#pragma once

#include "ChannelInfoAtom03.h"
#include "EntryInfoAtom03.h"
#include "FeedAnalyzerOf.h"

class FeedAnalyzerAtom03
    : public FeedAnalyzerOf<ChannelInfoAtom03, EntryInfoAtom03, FeedTypeAtom03>
{
public:
    explicit FeedAnalyzerAtom03(std::shared_ptr<FeedCache> feedCache)
        : FeedAnalyzerOf(std::move(feedCache), QStringLiteral("feed"), QStringLiteral("entry"))
    {
    }
};
