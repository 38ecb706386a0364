#pragma once

#include "BasicFeedAnalyzer.h"

class FeedAnalyzerRSS10 : public BasicFeedAnalyzer
{
public:
    explicit FeedAnalyzerRSS10(std::shared_ptr<FeedCache> feedCache);

    int type() const override;
};
