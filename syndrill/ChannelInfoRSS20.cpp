#include "ChannelInfoRSS20.h"

#include "FeedDateParser.h"

QString ChannelInfoRSS20::title() { return textAt(QStringLiteral("rss/channel/title")); }
QString ChannelInfoRSS20::link() { return textAt(QStringLiteral("rss/channel/link")); }
QString ChannelInfoRSS20::creator() { return textAt(QStringLiteral("rss/channel/dc:creator")); }

QDateTime ChannelInfoRSS20::date()
{
    const QString text = textAt(QStringLiteral("rss/channel/dc:date"));
    return text.isNull() ? QDateTime() : FeedDateParser::fromW3C(text);
}

QString ChannelInfoRSS20::description()
{
    return textAt(QStringLiteral("rss/channel/description"));
}
