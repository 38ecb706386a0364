#pragma once

#include "BasicFeedAnalyzer.h"

class FeedAnalyzerRSS20 : public BasicFeedAnalyzer
{
public:
    explicit FeedAnalyzerRSS20(std::shared_ptr<FeedCache> feedCache);

    int type() const override;
};
