#pragma once

#include "BasicFeedAnalyzer.h"

class FeedAnalyzerRSS091 : public BasicFeedAnalyzer
{
public:
    explicit FeedAnalyzerRSS091(std::shared_ptr<FeedCache> feedCache);

    int type() const override;
};
