#include "ChannelInfoDublinCore.h"

#include "FeedDateParser.h"

QString ChannelInfoDublinCore::title() { return textAt(mChannelPath + QStringLiteral("title")); }
QString ChannelInfoDublinCore::link() { return textAt(mChannelPath + QStringLiteral("link")); }

QString ChannelInfoDublinCore::creator()
{
    return textAt(mChannelPath + QStringLiteral("dc:creator"));
}

QDateTime ChannelInfoDublinCore::date()
{
    const QString text = textAt(mChannelPath + QStringLiteral("dc:date"));
    return text.isNull() ? QDateTime() : FeedDateParser::fromW3C(text);
}

QString ChannelInfoDublinCore::description()
{
    return textAt(mChannelPath + QStringLiteral("description"));
}
