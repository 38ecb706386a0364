/*
 * Checks the feed analyzers end to end. Fixtures and inline documents go through XMLtoNSDictionary
 * and FeedAnalyzerFactory, and the channel and entries that come out are compared field by field
 * through Record. The tests cover each supported format, format detection and refusal, and how
 * ampersands and broken references survive the source repair. They also cover large generated
 * feeds near the size cap, unreadable sources, and how often unreadable dates are logged, which is
 * watched through LogCapture.
 */
#include <gtest/gtest.h>

#include "FeedAnalyzerFactory.h"
#include "FeedDateParser.h"
#include "LogCapture.h"
#include "RealShapedFeeds.h"
#include "SyndrillLimits.h"
#include "XMLDepthScanner.h"
#include "XMLtoNSDictionary.h"

#include <QStringList>

#include <functional>

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(SYNDRILL_FIXTURES "/") + QLatin1String(name);
}

// Returns null when the file cannot be read or holds no known feed, so callers assert before using
// it.
std::unique_ptr<FeedAnalyzer> analyze(const char* name)
{
    return FeedAnalyzerFactory::defaultFeedAnalyzerFactory()->createFeedAnalyzerForFile(fixture(name));
}

// Built in UTC so expected dates compare as instants, whatever the machine's time zone.
QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Every value of one record, in getter order; a null text stays null.
struct Record
{
    QString title, link, creator;
    // An invalid QDateTime stands for no date.
    QDateTime date;
    QString description, content, category;
};

// Link and description are compared by value only. Title, creator, content and category are also
// compared by nullness, since QString's == makes null and empty equal. Dates are compared by
// validity, then as milliseconds since the epoch, so a local-time expectation matches any result
// naming the same instant.
void expectRecord(const Record& got, const Record& want)
{
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.title.isNull(), want.title.isNull());
    EXPECT_EQ(got.link, want.link);
    EXPECT_EQ(got.creator, want.creator);
    EXPECT_EQ(got.creator.isNull(), want.creator.isNull());
    EXPECT_EQ(got.date.isValid(), want.date.isValid());
    if (want.date.isValid()) {
        EXPECT_EQ(got.date.toMSecsSinceEpoch(), want.date.toMSecsSinceEpoch());
    }
    EXPECT_EQ(got.description, want.description);
    EXPECT_EQ(got.content, want.content);
    EXPECT_EQ(got.content.isNull(), want.content.isNull());
    EXPECT_EQ(got.category, want.category);
    EXPECT_EQ(got.category.isNull(), want.category.isNull());
}

// A channel has no content or category: both stay null, matching expectations written as {}.
Record channelOf(const FeedAnalyzer& analyzer)
{
    ChannelInfo* c = analyzer.channelInfo();
    return {c->title(), c->link(), c->creator(), c->date(), c->description(), {}, {}};
}

Record entryOf(const FeedAnalyzer& analyzer, size_t index)
{
    // at() throws on a bad index, so a short entry list fails the test instead of reading past the
    // end.
    const EntryInfo& e = *analyzer.entryInfos().at(index);
    return {e.title(), e.link(), e.creator(), e.date(), e.description(), e.content(), e.category()};
}

// Turns UTF-8 literals, non-ASCII ones included, into QString.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(FeedAnalyzer, RSS091)
{
    auto feed = analyze("rss091.xml");
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->type(), FeedTypeRSS091);
    expectRecord(channelOf(*feed), {s("Harbour Notes"), s("http://harbour.example/"), {},
                                    utc(2004, 2, 7, 0, 30, 0), s("Tides & boats"), {}, {}});
    ASSERT_EQ(feed->entryInfos().size(), 2u);
    expectRecord(entryOf(*feed, 0), {s("Low tide"), s("http://harbour.example/1"), {}, {},
                                     s("The water went out."), {}, {}});
    // The second of two links wins; creators are not read in this format.
    expectRecord(entryOf(*feed, 1), {s("High tide"), s("http://harbour.example/2"), {}, {},
                                     s("And came back."), {}, {}});
}

TEST(FeedAnalyzer, RSS092SharesTheReaderOf091)
{
    XMLtoNSDictionary tree;
    tree.doParseWithFile(fixture("rss092.xml"));
    // The tree alone is typed RSS 0.92, yet the analyzer built from the same file reports the 0.91
    // type, as the Detection table also expects.
    EXPECT_EQ(FeedAnalyzerFactory::checkTypeOfFeed(&tree), FeedTypeRSS092);

    auto feed = analyze("rss092.xml");
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->type(), FeedTypeRSS091);
    expectRecord(channelOf(*feed), {s("Quarry Log"), s("http://quarry.example/"), {},
                                    utc(2004, 3, 1, 12, 0, 0), s("Stones"), {}, {}});
    ASSERT_EQ(feed->entryInfos().size(), 1u);
    expectRecord(entryOf(*feed, 0), {s("Granite"), {}, {}, {}, s("Grey."), {}, {}});
}

TEST(FeedAnalyzer, RSS10)
{
    auto feed = analyze("rss10.rdf");
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->type(), FeedTypeRSS10);
    expectRecord(channelOf(*feed), {s("Orchard Diary"), s("http://orchard.example/"), s("Mira"),
                                    utc(2004, 5, 5, 22, 8, 9), s("Apples and pears"), {}, {}});
    ASSERT_EQ(feed->entryInfos().size(), 2u);
    expectRecord(entryOf(*feed, 0),
                 {s("Blossom"), s("http://orchard.example/a"), s("Jun"), utc(2004, 5, 1, 1, 0, 0),
                  s("White <b>petals</b>"), s("<p>First <b>blossom</b></p>"), s("spring")});
    expectRecord(entryOf(*feed, 1), {s("Fruit"), s("http://orchard.example/b"), {}, {}, {}, {}, {}});
}

TEST(FeedAnalyzer, RSS20)
{
    auto feed = analyze("rss20.xml");
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->type(), FeedTypeRSS20);
    expectRecord(channelOf(*feed), {s("Kiln Weekly"), s("http://kiln.example/"), s("Ada"),
                                    utc(2005, 11, 12, 13, 14, 15), s("Pots, glazes & firings"),
                                    {}, {}});
    ASSERT_EQ(feed->entryInfos().size(), 2u);
    expectRecord(entryOf(*feed, 0),
                 {s("Celadon"), s("http://kiln.example/celadon"), s("Ben"),
                  QDateTime(QDate(2005, 11, 10), QTime(0, 0), Qt::LocalTime), s("A green glaze."),
                  s("<p>Iron & ash.</p>"), s("glazes")});
    // Publication date, author, category and guid are not read.
    expectRecord(entryOf(*feed, 1),
                 {s("Raku"), s("http://kiln.example/raku"), {}, {}, {}, {}, {}});
}

TEST(FeedAnalyzer, Atom03)
{
    auto feed = analyze("atom03.xml");
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->type(), FeedTypeAtom03);
    // The feed's author has no text of its own: the first entry's name stands in.
    expectRecord(channelOf(*feed), {s("Loom Journal"), s("http://loom.example/"), s("Iris"),
                                    utc(2006, 1, 2, 3, 4, 5), s("Threads, warps and wefts"),
                                    {}, {}});
    ASSERT_EQ(feed->entryInfos().size(), 2u);
    expectRecord(entryOf(*feed, 0),
                 {s("Warp"), s("http://loom.example/warp"), s("Iris"), utc(2006, 1, 1, 23, 0, 0),
                  s("Lengthwise threads."), s("<p>Set the warp first.</p>"), s("weaving")});
    expectRecord(entryOf(*feed, 1), {s("Weft"), s("http://loom.example/weft"), {}, {}, {}, {}, {}});
}

TEST(FeedAnalyzer, DeclaredEUCJPFeed)
{
    auto feed = analyze("eucjp.xml");
    ASSERT_NE(feed, nullptr);
    // The Japanese text must come out intact after the fixture's bytes are transcoded to UTF-8.
    EXPECT_EQ(feed->channelInfo()->title(), s("日本語のフィード"));
    ASSERT_EQ(feed->entryInfos().size(), 1u);
    EXPECT_EQ(feed->entryInfos()[0]->title(), s("漢字とかな"));
}

TEST(FeedAnalyzer, Detection)
{
    struct Case
    {
        const char* name;
        // The binary case gives an explicit length, so the bytes after its leading NUL are kept
        // rather than cut at it.
        QByteArray xml;
        FeedTypeCode code;
        // Compared with feed->type(); it can differ from code, as with RSS 0.92.
        int analyzerType;  // 0: no analyzer
        size_t entries;
    };
    const QByteArray item = "<item><title>t</title></item>";
    // The table keeps detection apart from reading. RSS 0.92 is detected as such but read by the
    // 0.91 analyzer, and any other rss version, or none, goes to the RSS 2.0 reader. Atom other
    // than 0.3 is unknown. An entity whose value is "<item/>" adds no item, since the expected
    // count stays at one. 600 unclosed nested elements, with or without a DOCTYPE subset, give no
    // feed at all.
    const Case cases[] = {
        {"rss 0.91", "<rss version=\"0.91\"><channel>" + item + "</channel></rss>",
         FeedTypeRSS091, FeedTypeRSS091, 1},
        {"rss 0.92", "<rss version=\"0.92\"><channel>" + item + "</channel></rss>",
         FeedTypeRSS092, FeedTypeRSS091, 1},
        {"rss 2.0", "<rss version=\"2.0\"><channel>" + item + item + "</channel></rss>",
         FeedTypeRSS20, FeedTypeRSS20, 2},
        {"rdf", "<rdf:RDF><channel/>" + item + "</rdf:RDF>", FeedTypeRSS10, FeedTypeRSS10, 1},
        {"atom 0.3", "<feed version=\"0.3\"><entry/></feed>", FeedTypeAtom03, FeedTypeAtom03, 1},
        // Other versions of "rss", or none, read with the RSS 2.0 rules.
        {"rss without version", "<rss><channel>" + item + "</channel></rss>",
         FeedTypeRSS20, FeedTypeRSS20, 1},
        {"rss 0.93", "<rss version=\"0.93\"><channel>" + item + "</channel></rss>",
         FeedTypeRSS20, FeedTypeRSS20, 1},
        {"rss 0.94", "<rss version=\"0.94\"><channel>" + item + item + "</channel></rss>",
         FeedTypeRSS20, FeedTypeRSS20, 2},
        {"rss 2.01", "<rss version=\"2.01\"><channel>" + item + "</channel></rss>",
         FeedTypeRSS20, FeedTypeRSS20, 1},
        {"doctype with an internal subset",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [\n<!ENTITY x \"y\">\n<!ENTITY i \"<item/>\">]>\n"
         "<rss version=\"2.0\"><channel>" + item + "&i;</channel></rss>",
         FeedTypeRSS20, FeedTypeRSS20, 1},
        {"lower-case doctype with an internal subset",
         "<!doctype rss [\n<!ENTITY x \"y\">\n]>\n<rss version=\"2.0\"><channel>" + item + "&x;"
             + item + "</channel></rss>",
         FeedTypeRSS20, FeedTypeRSS20, 2},
        {"mixed-case doctype", "<!DocType rss [<!ENTITY x \"]>\">]><rss version=\"2.0\"><channel>"
             + item + "</channel></rss>",
         FeedTypeRSS20, FeedTypeRSS20, 1},
        {"processing instruction with a quote in a doctype subset",
         "<!DOCTYPE rss [ <?pi don't ?> ]><rss version=\"2.0\"><channel>" + item
             + "</channel></rss>",
         FeedTypeRSS20, FeedTypeRSS20, 1},
        {"doctype with a subset, too deep",
         "<!DOCTYPE rss [<!ENTITY x \"y\">]><rss version=\"2.0\">" + QByteArray("<x>").repeated(600)
             + "</rss>",
         FeedTypeUnknown, 0, 0},
        {"atom 1.0", "<feed version=\"1.0\"><entry/></feed>", FeedTypeUnknown, 0, 0},
        {"atom without version", "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry/></feed>",
         FeedTypeUnknown, 0, 0},
        {"utf-8 byte-order mark",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>"
             + item + "</channel></rss>",
         FeedTypeRSS20, FeedTypeRSS20, 1},
        {"html", "<html><head><title>Not a feed</title></head><body><p>hi</p></body></html>",
         FeedTypeUnknown, 0, 0},
        {"other xml", "<?xml version=\"1.0\"?><opml version=\"1.0\"><body/></opml>",
         FeedTypeUnknown, 0, 0},
        {"not xml", "Just some text, no markup.", FeedTypeUnknown, 0, 0},
        {"empty", "", FeedTypeUnknown, 0, 0},
        {"declaration only", "<?xml version=\"1.0\"?>", FeedTypeUnknown, 0, 0},
        {"binary", QByteArray("\x00\x01\x02\xFF<rss version=\"2.0\"/>", 25), FeedTypeUnknown, 0, 0},
        {"too deep", "<rss version=\"2.0\">" + QByteArray("<x>").repeated(600) + "</rss>",
         FeedTypeUnknown, 0, 0},
    };
    // Each case gets a fresh tree, so a refused or unreadable document must still come out as
    // FeedTypeUnknown with no analyzer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = std::make_shared<XMLtoNSDictionary>();
        tree->doParseWithData(c.xml);
        EXPECT_EQ(FeedAnalyzerFactory::checkTypeOfFeed(tree.get()), c.code);
        auto feed = FeedAnalyzerFactory::defaultFeedAnalyzerFactory()->createFeedAnalyzer(tree);
        if (c.analyzerType == 0) {
            EXPECT_EQ(feed, nullptr);
            continue;
        }
        ASSERT_NE(feed, nullptr);
        EXPECT_EQ(feed->type(), c.analyzerType);
        EXPECT_EQ(feed->entryInfos().size(), c.entries);
    }
    // A null tree is unknown too.
    EXPECT_EQ(FeedAnalyzerFactory::checkTypeOfFeed(nullptr), FeedTypeUnknown);
}

TEST(FeedAnalyzer, TextKeepsAmpersandsAndUnexpandedEntities)
{
    // The subset declares x, yet the expectations keep "&x;" as written. A bare "&" in text and in
    // a URL, and the undeclared "&eacute;", survive unchanged, while "&amp;" becomes "&". The
    // control byte \x01 in the description disappears along with the space before it.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!DOCTYPE rss [<!ENTITY x \"y\">]>\n"
        "<rss version=\"2.0\"><channel><title>AT&T caf&eacute; &amp; more</title>"
        "<link>http://e.example/?a=1&b=2</link><description>&x; \x01</description>"
        "<item><title>Q&A</title><link>http://e.example/?a=1&b=2</link></item>"
        "</channel></rss>";
    auto tree = std::make_shared<XMLtoNSDictionary>();
    // Parsed is required, so bare ampersands must not end in a parse error.
    ASSERT_EQ(tree->doParseWithData(xml), XMLParseResult::Parsed);
    auto feed = FeedAnalyzerFactory::defaultFeedAnalyzerFactory()->createFeedAnalyzer(tree);
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->type(), FeedTypeRSS20);
    EXPECT_EQ(feed->channelInfo()->title(), s("AT&T caf&eacute; & more"));
    EXPECT_EQ(feed->channelInfo()->link(), s("http://e.example/?a=1&b=2"));
    EXPECT_EQ(feed->channelInfo()->description(), s("&x;"));
    ASSERT_EQ(feed->entryInfos().size(), 1u);
    EXPECT_EQ(feed->entryInfos()[0]->title(), s("Q&A"));
    EXPECT_EQ(feed->entryInfos()[0]->link(), s("http://e.example/?a=1&b=2"));
}

// An "&#" that starts no character reference must not swallow the text up
// to a later reference's ";".
TEST(FeedAnalyzer, MalformedReferencesSwallowNoItems)
{
    auto feed = analyze("references.xml");
    ASSERT_NE(feed, nullptr);
    ASSERT_EQ(feed->entryInfos().size(), 3u);
    // The first title keeps "&#123" as text because no ";" closes it; the third is expected to
    // hold U+2019, so a later reference in the same feed is still decoded.
    const char* const titles[] = {"Bug &#123 fixed", "Second", "Don\u2019t stop"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(feed->entryInfos()[i]->title(), s(titles[i]));
        // Links are numbered from 1, so each title is checked against its own item and not a
        // neighbour's.
        EXPECT_EQ(feed->entryInfos()[i]->link(), QStringLiteral("http://refs.example/%1").arg(i + 1));
    }
}

// What looks like a comment, a CDATA section, a processing instruction or a
// DOCTYPE inside a quoted attribute value is text: the repair goes on behind
// it, so a later "&#" without its ";" swallows no items.
TEST(FeedAnalyzer, MarkupInAttributeValuesLeavesTheRepairOn)
{
    // Each one opens something that would run on to a later closer if read outside quotes: a
    // processing instruction, a comment, a CDATA section, a DOCTYPE subset, or a declaration with
    // an open quote.
    const char* const lookalikes[] = {"<?", "<!--", "<![CDATA[", "<!DOCTYPE rss [", "<?xml '"};
    for (const char* lookalike : lookalikes) {
        SCOPED_TRACE(lookalike);
        const QByteArray value = QByteArray("see ") + lookalike + " & more";
        // The lookalike sits in the double-quoted b attribute beside a single-quoted one. It is
        // followed by items holding a bare "&", an unclosed "&#123" and a complete reference.
        const QByteArray xml = "<rss version=\"2.0\"><channel>"
                               "<item><title>One</title><link a='x' b=\"" + value + "\">l</link></item>"
                               "<item><title>AT&T</title></item>"
                               "<item><title>Bug &#123 fixed</title></item>"
                               "<item><title>Don&#8217;t stop</title></item>"
                               "</channel></rss>";
        auto tree = std::make_shared<XMLtoNSDictionary>();
        EXPECT_EQ(tree->doParseWithData(xml), XMLParseResult::Parsed);
        // The attribute must come back byte for byte, its bare "&" included.
        EXPECT_EQ(tree->attributeWithPath(QStringLiteral("rss/channel/item/link"), QStringLiteral("/"),
                                          QStringLiteral("b")),
                  QString::fromUtf8(value));
        auto feed = FeedAnalyzerFactory::defaultFeedAnalyzerFactory()->createFeedAnalyzer(tree);
        // Titles are gathered only when an analyzer exists; without one, the empty list fails the
        // comparison below with a readable difference instead of a crash.
        QStringList titles;
        if (feed) {
            for (const auto& entry : feed->entryInfos())
                titles << entry->title();
        }
        EXPECT_EQ(titles, QStringList({s("One"), s("AT&T"), s("Bug &#123 fixed"), s("Don\u2019t stop")}));
    }
}

// Generated feeds in the shapes real feeds come in, 22 to 30 bytes a node:
// every item is read, however many, up to the size cap.
TEST(FeedAnalyzer, RealShapedFeedsAreReadWholeUpToTheSizeCap)
{
    using namespace RealShapedFeeds;
    // mostBytesPerNode is the highest density, in bytes per node, that each generated feed may
    // show.
    const struct
    {
        const char* name;
        std::function<QByteArray(int)> item;
        int items;  // 0: as many as the size cap holds
        double mostBytesPerNode;
    } shapes[] = {
        {"6,000 headlines", headlineItem, 6000, 30},
        {"12,000 headlines", headlineItem, 12000, 30},
        {"a podcast of 6,000 episodes", podcastItem, 6000, 23},
        {"ordinary items up to the size cap", ordinaryItem, 0, 31},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        QByteArray xml = kHead;
        int items = 0;
        // With items at 0 the loop runs until the cap. It stops before an item that, with the
        // closing tail, would pass kMaxDocumentBytes, so the document never exceeds the cap and
        // items counts exactly what was added.
        for (; shape.items == 0 || items < shape.items; ++items) {
            const QByteArray item = shape.item(items);
            if (xml.size() + item.size() + kTail.size() > SyndrillLimits::kMaxDocumentBytes)
                break;
            xml += item;
        }
        xml += kTail;
        // The fixture is as dense as the feeds it stands for.
        constexpr int kNone = std::numeric_limits<int>::max();
        // Measured with no depth, element or attribute limit, so nodes is the full count. Bytes
        // over nodes gives the density: for example, 300,000 bytes over 12,000 nodes is 25 bytes a
        // node, inside a bound of 30.
        const XMLDepthScanner::Shape measured =
            XMLDepthScanner::measure(xml, {kNone, kNone, kNone}, XMLDepthScanner::Reader::Library);
        EXPECT_LE(double(xml.size()) / double(measured.nodes), shape.mostBytesPerNode)
            << measured.nodes << " nodes in " << xml.size() << " bytes";

        // Opened before the parse, so any "refused" line from the size or shape checks is caught.
        LogCapture log;
        auto tree = std::make_shared<XMLtoNSDictionary>();
        EXPECT_EQ(tree->doParseWithData(xml), XMLParseResult::Parsed);
        auto feed = FeedAnalyzerFactory::defaultFeedAnalyzerFactory()->createFeedAnalyzer(tree);
        EXPECT_TRUE(log.lines().filter(QStringLiteral("refused")).isEmpty())
            << log.lines().join(u'\n').toStdString();
        if (!feed) {
            ADD_FAILURE() << "no analyzer";
            // continue keeps the checks below from dereferencing a null analyzer.
            continue;
        }
        EXPECT_EQ(feed->type(), FeedTypeRSS20);
        EXPECT_EQ(feed->entryInfos().size(), size_t(items));
        if (!feed->entryInfos().empty()) {
            // A last title ending in items - 1 shows the final generated item was read, not merely
            // that the count matches.
            EXPECT_TRUE(feed->entryInfos().back()->title().endsWith(QString::number(items - 1)));
        }
    }
}

TEST(FeedAnalyzer, UnreadableSourcesGiveNoAnalyzer)
{
    auto* factory = FeedAnalyzerFactory::defaultFeedAnalyzerFactory();
    // A missing file and an ftp URL give no analyzer, while a file URL passed as a string is read
    // like the file itself.
    EXPECT_EQ(factory->createFeedAnalyzerForFile(QStringLiteral("/nonexistent/feed.xml")), nullptr);
    EXPECT_EQ(factory->createFeedAnalyzerForString(QStringLiteral("ftp://host/feed.xml")), nullptr);
    auto feed = factory->createFeedAnalyzerForString(QUrl::fromLocalFile(fixture("rss20.xml")).toString());
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->entryInfos().size(), 2u);
}

// A feed full of dates that cannot be read logs the first few and then how
// many more, in one line: one feed reloaded all day must not fill the log.
TEST(FeedAnalyzer, UnreadableDatesOfOneFeedAreLoggedInSummary)
{
    // One valid date first, then badDates items whose dates cannot be parsed; the first entry's
    // date must stay valid throughout.
    const auto feed = [](int badDates) {
        QByteArray xml = "<rss version=\"2.0\"><channel>"
                         "<item><dc:date>2004-05-06T07:08:09+09:00</dc:date></item>";
        for (int i = 0; i < badDates; ++i)
            xml += "<item><dc:date>not a date " + QByteArray::number(i) + "</dc:date></item>";
        return xml + "</channel></rss>";
    };
    constexpr int kLogged = FeedDateParser::kLoggedFailures;
    // The cases straddle kLogged: none, one, exactly kLogged (no summary), kLogged + 1 (a summary
    // of 1), and 8,000.
    for (const int bad : {0, 1, kLogged, kLogged + 1, 800000 / 100}) {
        SCOPED_TRACE(bad);
        auto tree = std::make_shared<XMLtoNSDictionary>();
        ASSERT_EQ(tree->doParseWithData(feed(bad)), XMLParseResult::Parsed);
        // The capture starts after the parse, so only lines logged while the analyzer reads the
        // dates are counted.
        LogCapture log;
        auto analyzer = FeedAnalyzerFactory::defaultFeedAnalyzerFactory()->createFeedAnalyzer(tree);
        ASSERT_NE(analyzer, nullptr);
        // One good item plus every bad one: an unreadable date drops no entry.
        EXPECT_EQ(analyzer->entryInfos().size(), static_cast<size_t>(bad + 1));
        EXPECT_TRUE(analyzer->entryInfos().front()->date().isValid());
        // The filter text has to match the logged message exactly, or every count below reads
        // zero.
        const QStringList each = log.lines().filter(QStringLiteral("faild to convert"));
        const QStringList summary = log.lines().filter(QStringLiteral("more dates of this feed"));
        // For example, with bad = kLogged + 1 there are kLogged single lines and one summary line
        // reporting 1 more.
        EXPECT_EQ(each.size(), std::min(bad, kLogged)) << log.lines().join(u'\n').toStdString();
        if (bad > kLogged) {
            ASSERT_EQ(summary.size(), 1);
            EXPECT_EQ(summary.front(), QStringLiteral("%1 more dates of this feed could not be converted.")
                                           .arg(bad - kLogged));
        } else {
            EXPECT_TRUE(summary.isEmpty());
        }
        // Outside a feed's reading, each date is logged.
        FeedDateParser::fromW3C(QStringLiteral("bad"));
        // Once the feed has been read, a lone failed conversion logs its own line again, one more
        // than before.
        EXPECT_EQ(log.lines().filter(QStringLiteral("faild to convert")).size(), each.size() + 1);
    }
}
