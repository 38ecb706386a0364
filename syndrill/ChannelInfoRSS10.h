#pragma once

#include "ChannelInfoDublinCore.h"

class ChannelInfoRSS10 : public ChannelInfoDublinCore
{
public:
    explicit ChannelInfoRSS10(FeedCache* feedCache)
        : ChannelInfoDublinCore(feedCache, QStringLiteral("rdf:RDF/channel/"))
    {
    }
};
