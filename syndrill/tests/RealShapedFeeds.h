#pragma once

// Items in the shapes real feeds come in, as dense as the feeds they stand
// for (22 to 31 bytes a node): shared by the tests that every such feed is
// read whole and by the bench that weighs costly shapes against them.

#include <QByteArray>
#include <QLatin1Char>
#include <QString>

namespace RealShapedFeeds {

inline const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" "
                                "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\"><channel>"
                                "<title>Shapes</title><link>https://shapes.example/</link>\n";
inline const QByteArray kTail = "</channel></rss>\n";

inline QString twoDigits(int i)
{
    return QStringLiteral("%1").arg(i % 60, 2, 10, QLatin1Char('0'));
}

// A headline: title, link, guid with isPermaLink, pubDate, category.
inline QByteArray headlineItem(int i)
{
    return QStringLiteral("<item><title>Markets close higher as investors weigh report %1</title>"
                          "<link>https://news.example.com/2024/05/06/markets-%1.html</link>"
                          "<guid isPermaLink=\"false\">urn:news:%1</guid>"
                          "<pubDate>Mon, 06 May 2024 12:%2:00 +0000</pubDate>"
                          "<category>Business</category></item>\n")
        .arg(i)
        .arg(twoDigits(i))
        .toUtf8();
}

// A podcast episode: a one-line description, an enclosure and four
// itunes: elements.
inline QByteArray podcastItem(int i)
{
    return QStringLiteral("<item><title>Episode %1</title><link>https://pod.example/%1</link>"
                          "<guid>https://pod.example/e/%1</guid><pubDate>Tue, 07 May 2024 09:00:00 GMT</pubDate>"
                          "<description>Talk number %1.</description>"
                          "<enclosure url=\"https://cdn.pod.example/%1.mp3\" length=\"3%1\" type=\"audio/mpeg\"/>"
                          "<itunes:duration>41:%2</itunes:duration><itunes:explicit>no</itunes:explicit>"
                          "<itunes:episode>%1</itunes:episode><itunes:image href=\"https://pod.example/i/%1.jpg\"/>"
                          "</item>\n")
        .arg(i)
        .arg(twoDigits(i))
        .toUtf8();
}

// An ordinary RSS 2.0 item with a short description.
inline QByteArray ordinaryItem(int i)
{
    return QStringLiteral("<item><title>Notes on item %1</title><link>https://blog.example/p/%1</link>"
                          "<description>A short description of item %1.</description>"
                          "<pubDate>Wed, 08 May 2024 10:%2:00 GMT</pubDate></item>\n")
        .arg(i)
        .arg(twoDigits(i))
        .toUtf8();
}

} // namespace RealShapedFeeds
