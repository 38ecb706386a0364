#include "ChannelInfoRSS091.h"

#include "FeedDateParser.h"

QString ChannelInfoRSS091::title() { return textAt(QStringLiteral("rss/channel/title")); }
QString ChannelInfoRSS091::link() { return textAt(QStringLiteral("rss/channel/link")); }
QString ChannelInfoRSS091::creator() { return QString(); }

QDateTime ChannelInfoRSS091::date()
{
    const QString text = textAt(QStringLiteral("rss/channel/lastBuildDate"));
    return text.isNull() ? QDateTime() : FeedDateParser::fromRFC822(text);
}

QString ChannelInfoRSS091::description()
{
    return textAt(QStringLiteral("rss/channel/description"));
}
