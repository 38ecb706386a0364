#pragma once

#include "BasicChannelInfo.h"

class ChannelInfoRSS091 : public BasicChannelInfo
{
public:
    explicit ChannelInfoRSS091(FeedCache* feedCache) : BasicChannelInfo(feedCache) {}

    QString title() override;
    QString link() override;
    QString creator() override;
    QDateTime date() override;
    QString description() override;
};
