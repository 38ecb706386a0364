// Parses a generated corpus of feeds in all five formats and prints the
// throughput of full analysis (transcoding, the TinyXml tree, conversion,
// detection, the analyzer and every getter) beside TinyXml's bare parse of
// the same bytes; last, "ratio syndrill_full", the bare parse's time over
// the full analysis's (higher is better).
//
//   syndrill_parse [feeds] [passes]      defaults: 4000 feeds, 5 passes

#include "FeedAnalyzerFactory.h"
#include "XMLtoNSDictionary.h"

#include <QElapsedTimer>
#include <QString>

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QByteArray itemBody(int feed, int item)
{
    return QStringLiteral("<title>Entry %1 of feed %2 &amp; friends</title>"
                          "<link>http://feed%2.example/entries/%1</link>"
                          "<description>A short summary of entry %1 with &lt;b&gt;markup&lt;/b&gt; "
                          "and some words to read through, caf\u00E9 na\u00EFve \u65E5\u672C.</description>")
        .arg(item)
        .arg(feed)
        .toUtf8();
}

// Each date field is zero-padded to two digits and kept in range, so the date is always
// well-formed ISO 8601: item 13 gives month 1+13%12=2, day 1+13%28=14 and minute 13, so
// "2005-02-14T10:13:00+09:00", with subject topic6. The CDATA section carries raw markup that
// needs no unescaping.
QByteArray dublinCore(int item)
{
    return QStringLiteral("<dc:creator>Author %1</dc:creator><dc:subject>topic%2</dc:subject>"
                          "<dc:date>2005-%3-%4T10:%5:00+09:00</dc:date>"
                          "<content:encoded><![CDATA[<p>Body of entry %1 &amp; more text "
                          "in a CDATA section.</p>]]></content:encoded>")
        .arg(item)
        .arg(item % 7)
        .arg(1 + item % 12, 2, 10, QLatin1Char('0'))
        .arg(1 + item % 28, 2, 10, QLatin1Char('0'))
        .arg(item % 60, 2, 10, QLatin1Char('0'))
        .toUtf8();
}

// feed % 5 picks the format: 0 is RSS 0.91, 1 is RSS 0.92, 2 is RSS 1.0 (RDF), 3 is RSS 2.0 with
// Dublin Core, and 4 is Atom 0.3. Consecutive feed numbers therefore cycle through all five
// formats in near-equal shares.
QByteArray makeFeed(int feed, int items)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    // The title, link and description shared by the three RSS-family cases; the Atom case builds
    // its own head with a tagline instead.
    const QByteArray channel = QStringLiteral("<title>Feed %1</title><link>http://feed%1.example/</link>"
                                              "<description>Feed number %1</description>")
                                   .arg(feed)
                                   .toUtf8();
    switch (feed % 5) {
    case 0:
    case 1:
        out += feed % 5 == 0 ? "<rss version=\"0.91\"><channel>" : "<rss version=\"0.92\"><channel>";
        out += channel + "<lastBuildDate>Mon, 01 Mar 2004 12:00:00 GMT</lastBuildDate>\n";
        for (int i = 0; i < items; ++i)
            out += "<item>" + itemBody(feed, i) + "</item>\n";
        out += "</channel></rss>\n";
        break;
    case 2:
        // In RDF the channel closes before the items, which sit beside it as siblings; in the RSS
        // 0.9x and 2.0 cases the items sit inside the channel.
        out += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
               "xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
               "<channel>" + channel + "<dc:date>2005-01-01T00:00:00Z</dc:date></channel>\n";
        for (int i = 0; i < items; ++i)
            out += "<item rdf:about=\"x\">" + itemBody(feed, i) + dublinCore(i) + "</item>\n";
        out += "</rdf:RDF>\n";
        break;
    case 3:
        out += "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel>" + channel
            + "<dc:creator>Owner</dc:creator><dc:date>2005-01-01</dc:date>\n";
        for (int i = 0; i < items; ++i)
            out += "<item>" + itemBody(feed, i) + dublinCore(i) + "<pubDate>x</pubDate></item>\n";
        out += "</channel></rss>\n";
        break;
    default:
        out += QStringLiteral("<feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\">"
                              "<title>Feed %1</title><link rel=\"alternate\" href=\"http://feed%1.example/\"/>"
                              "<tagline>Feed number %1</tagline><modified>2006-01-02T03:04:05Z</modified>\n")
                   .arg(feed)
                   .toUtf8();
        for (int i = 0; i < items; ++i) {
            out += QStringLiteral("<entry><title>Entry %1</title>"
                                  "<link rel=\"alternate\" href=\"http://feed%2.example/%1\"/>"
                                  "<author><name>Author %1</name></author>"
                                  "<modified>2006-01-02T03:04:05Z</modified>"
                                  "<summary>Summary of entry %1 with a few words.</summary>"
                                  "<content type=\"text/html\" mode=\"escaped\">&lt;p&gt;Body %1&lt;/p&gt;</content>"
                                  "</entry>\n")
                       .arg(i)
                       .arg(feed)
                       .toUtf8();
        }
        out += "</feed>\n";
        break;
    }
    return out;
}

// Sizes and flags from every getter are summed here so the work cannot be skipped as unused; main
// returns 1 when it stays zero.
size_t sink = 0;

void analyzeAll(const std::vector<QByteArray>& corpus)
{
    for (const QByteArray& bytes : corpus) {
        // A fresh tree is built for each feed, so the measured time includes building the tree as
        // well as analysing it.
        auto tree = std::make_shared<XMLtoNSDictionary>();
        tree->doParseWithData(bytes);
        // A null result means no analyzer matched. Every generated feed is in a known format, so
        // the run stops with status 1 rather than timing only part of the corpus.
        auto feed = FeedAnalyzerFactory::defaultFeedAnalyzerFactory()->createFeedAnalyzer(tree);
        if (!feed) {
            std::fprintf(stderr, "a generated feed gave no analyzer\n");
            std::exit(1);
        }
        ChannelInfo* channel = feed->channelInfo();
        sink += static_cast<size_t>(channel->title().size() + channel->link().size()
                                    + channel->creator().size() + channel->description().size());
        sink += channel->date().isValid();
        for (const auto& entry : feed->entryInfos()) {
            sink += static_cast<size_t>(entry->title().size() + entry->link().size()
                                        + entry->creator().size() + entry->description().size()
                                        + entry->content().size() + entry->category().size());
            sink += entry->date().isValid();
        }
    }
}

void parseAllBare(const std::vector<QByteArray>& corpus)
{
    for (const QByteArray& bytes : corpus) {
        TiXmlDocument document;
        // The same bytes are parsed as UTF-8 with no transcoding, conversion or analysis; only
        // whether a root element exists is kept.
        document.Parse(bytes.constData(), nullptr, TIXML_ENCODING_UTF8);
        sink += document.RootElement() != nullptr;
    }
}

// Measures wall-clock time from nsecsElapsed, converted to seconds, for one whole sweep of the
// corpus.
double secondsOf(void (*work)(const std::vector<QByteArray>&), const std::vector<QByteArray>& corpus)
{
    QElapsedTimer timer;
    timer.start();
    work(corpus);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    // A non-numeric argument makes atoi return 0, which is raised to 1; a missing argument takes
    // the default.
    const int feeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4000;
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // The analyzers log what they cannot read; the corpus should give nothing.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    std::vector<QByteArray> corpus;
    corpus.reserve(static_cast<size_t>(feeds));
    qint64 bytes = 0;
    for (int f = 0; f < feeds; ++f) {
        // Each feed gets 2 + f % 6 items, from 2 to 7: feed 8 is RSS 2.0 (8 % 5 = 3) with 4 items.
        corpus.push_back(makeFeed(f, 2 + f % 6));
        bytes += corpus.back().size();
    }
    // A megabyte here is 1024 × 1024 bytes.
    const double megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
    std::printf("corpus: %d feeds, %.2f MB, 5 formats\n", feeds, megabytes);

    // The two are timed in turns, so a slow spell on a shared machine falls
    // on both; the best pass of each counts.
    double full = 1e30;
    // Starting far above any real time means the first pass always replaces this value.
    double bare = 1e30;
    for (int p = 0; p < passes; ++p) {
        // Only the fastest pass of each measurement is kept.
        full = std::min(full, secondsOf(analyzeAll, corpus));
        bare = std::min(bare, secondsOf(parseAllBare, corpus));
    }
    std::printf("full analysis:      %8.1f MB/s %10.0f feeds/s\n", megabytes / full, feeds / full);
    std::printf("TinyXml bare parse: %8.1f MB/s %10.0f feeds/s\n", megabytes / bare, feeds / bare);
    // A value above 1 means the full analysis is slower than the bare parse.
    std::printf("full analysis takes %.2fx the bare parse's time (best of %d passes)\n", full / bare,
                passes);
    // The inverse of the figure above: 0.25 means the full analysis takes four times as long as
    // the bare parse.
    std::printf("ratio syndrill_full %.2f\n", bare / full);
    return sink == 0 ? 1 : 0;
}
