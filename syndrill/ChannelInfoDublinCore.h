#pragma once

#include "BasicChannelInfo.h"

// The channel rules shared by RSS 1.0 and 2.0: title, link and description
// of the channel element, creator and W3C date from its Dublin Core
// elements. The formats differ only in the document element above it.
class ChannelInfoDublinCore : public BasicChannelInfo
{
public:
    QString title() override;
    QString link() override;
    QString creator() override;
    QDateTime date() override;
    QString description() override;

protected:
    // `channelPath`: the channel element's path, ending in "/".
    ChannelInfoDublinCore(FeedCache* feedCache, const QString& channelPath)
        : BasicChannelInfo(feedCache), mChannelPath(channelPath)
    {
    }

private:
    QString mChannelPath;
};
