#pragma once

#include "BasicChannelInfo.h"

class ChannelInfoRSS10 : public BasicChannelInfo
{
public:
    explicit ChannelInfoRSS10(FeedCache* feedCache) : BasicChannelInfo(feedCache) {}

    QString title() override;
    QString link() override;
    QString creator() override;
    QDateTime date() override;
    QString description() override;
};
