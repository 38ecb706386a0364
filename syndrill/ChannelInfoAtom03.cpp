#include "ChannelInfoAtom03.h"

#include "FeedDateParser.h"

QString ChannelInfoAtom03::title() { return textAt(QStringLiteral("feed/title")); }

QString ChannelInfoAtom03::link()
{
    return attributeAt(QStringLiteral("feed/link"), QStringLiteral("href"));
}

QString ChannelInfoAtom03::creator()
{
    // The feed's own author element rarely carries text of its own; the
    // first entry's author name stands in for it then.
    const QString author = textAt(QStringLiteral("feed/author"));
    if (!author.isEmpty())
        return author;
    return textAt(QStringLiteral("feed/entry/author/name"));
}

QDateTime ChannelInfoAtom03::date()
{
    const QString text = textAt(QStringLiteral("feed/modified"));
    return text.isNull() ? QDateTime() : FeedDateParser::fromAtom(text);
}

QString ChannelInfoAtom03::description() { return textAt(QStringLiteral("feed/tagline")); }
