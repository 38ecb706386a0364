#pragma once

#include "BasicFeedAnalyzer.h"

class FeedAnalyzerAtom03 : public BasicFeedAnalyzer
{
public:
    explicit FeedAnalyzerAtom03(std::shared_ptr<FeedCache> feedCache);

    int type() const override;
};
