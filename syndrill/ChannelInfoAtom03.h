#pragma once

#include "BasicChannelInfo.h"

class ChannelInfoAtom03 : public BasicChannelInfo
{
public:
    explicit ChannelInfoAtom03(FeedCache* feedCache) : BasicChannelInfo(feedCache) {}

    QString title() override;
    QString link() override;
    QString creator() override;
    QDateTime date() override;
    QString description() override;
};
