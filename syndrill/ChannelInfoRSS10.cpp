#include "ChannelInfoRSS10.h"

#include "FeedDateParser.h"

QString ChannelInfoRSS10::title() { return textAt(QStringLiteral("rdf:RDF/channel/title")); }
QString ChannelInfoRSS10::link() { return textAt(QStringLiteral("rdf:RDF/channel/link")); }
QString ChannelInfoRSS10::creator() { return textAt(QStringLiteral("rdf:RDF/channel/dc:creator")); }

QDateTime ChannelInfoRSS10::date()
{
    const QString text = textAt(QStringLiteral("rdf:RDF/channel/dc:date"));
    return text.isNull() ? QDateTime() : FeedDateParser::fromW3C(text);
}

QString ChannelInfoRSS10::description()
{
    return textAt(QStringLiteral("rdf:RDF/channel/description"));
}
