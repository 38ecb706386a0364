#include <gtest/gtest.h>

#include "LogCapture.h"
#include "SyndrillLimits.h"
#include "TagCache.h"
#include "XML2NSDictionary.h"
#include "XMLEventParser.h"
#include "XMLTranscoder.h"
#include "XMLtoNSDictionary.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <dlfcn.h>
#include <iconv.h>
#include <locale.h>

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(SYNDRILL_FIXTURES "/") + QLatin1String(name);
}

std::unique_ptr<XMLtoNSDictionary> libraryTree(const QByteArray& xml)
{
    auto tree = std::make_unique<XMLtoNSDictionary>();
    tree->doParseWithData(xml);
    return tree;
}

// The event-driven tree reads from a URL: write the document to a file.
class EventTree
{
public:
    explicit EventTree(const QByteArray& xml)
    {
        const QString path = mDir.filePath(QStringLiteral("doc.xml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
        file.close();
        tree = std::make_unique<XML2NSDictionary>(QUrl::fromLocalFile(path));
        result = tree->doParse();
    }
    XMLParseResult result;
    std::unique_ptr<XML2NSDictionary> tree;

private:
    QTemporaryDir mDir;
};

const QString kSlash = QStringLiteral("/");

// How deep the elements of a tree nest, the document element at 1; 0 for an
// empty tree. Walked without recursion.
int depthOf(const FeedCache& tree)
{
    int deepest = 0;
    std::vector<std::pair<const XMLNode*, int>> open;
    if (const XMLNode* root = tree.documentElement())
        open.emplace_back(root, 1);
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto& child : node->child)
            open.emplace_back(child.get(), depth + 1);
    }
    return deepest;
}

// The ASCII text `ascii` in UTF-16 or UTF-32 (`width` 2 or 4), with or
// without a byte order mark.
QByteArray widened(const QByteArray& ascii, int width, bool bigEndian, bool mark)
{
    QByteArray out;
    out.reserve((ascii.size() + 1) * width);
    const auto unit = [&](char32_t c) {
        for (int b = 0; b < width; ++b) {
            const int shift = 8 * (bigEndian ? width - 1 - b : b);
            out.append(static_cast<char>((c >> shift) & 0xFF));
        }
    };
    if (mark)
        unit(0xFEFF);
    for (const char c : ascii)
        unit(static_cast<unsigned char>(c));
    return out;
}

// Calls into iconv, counted for the test of how often the transcoder asks
// for a conversion.
std::atomic<long> gIconvCalls{0};

} // namespace

// Every call goes on to the C library's iconv.
extern "C" size_t iconv(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft)
{
    using Iconv = size_t (*)(iconv_t, char**, size_t*, char**, size_t*);
    static const auto next = reinterpret_cast<Iconv>(dlsym(RTLD_NEXT, "iconv"));
    ++gIconvCalls;
    return next(cd, in, inLeft, out, outLeft);
}

TEST(FeedCache, PathQueriesFindTextAndAttributes)
{
    XMLtoNSDictionary tree;
    EXPECT_EQ(tree.doParseWithFile(fixture("rss20.xml")), XMLParseResult::Parsed);
    EXPECT_EQ(tree.contentWithPath(QStringLiteral("rss/channel/title"), kSlash), "Kiln Weekly");
    EXPECT_EQ(tree.attributeWithPath(QStringLiteral("rss"), kSlash, QStringLiteral("version")),
              "2.0");
    EXPECT_EQ(tree.currentNode()->tag, "rss");
    EXPECT_EQ(tree.encodingType(), XMLEncodingUTF8);

    XMLtoNSDictionary rdf;
    rdf.doParseWithFile(fixture("rss10.rdf"));
    EXPECT_TRUE(rdf.contentWithPath(QStringLiteral("rss/channel/title"), kSlash).isNull());
}

TEST(FeedCache, PathWalkSkipsComponentsThatMatchNothing)
{
    auto tree = libraryTree("<a><b><c>deep</c></b><c>shallow</c><d/></a>");
    // The missing middle step leaves the cursor on "a": "c" is then found there.
    EXPECT_EQ(tree->contentWithPath(QStringLiteral("a/zzz/c"), kSlash), "shallow");
    EXPECT_EQ(tree->contentWithPath(QStringLiteral("a/b/c"), kSlash), "deep");
    // The last step decides: no match there is null, even with the cursor moved.
    EXPECT_TRUE(tree->contentWithPath(QStringLiteral("a/b/zzz"), kSlash).isNull());
    EXPECT_EQ(tree->currentNode()->tag, "b");
    // An element without text has none; attributes are there, empty.
    EXPECT_TRUE(tree->contentWithPath(QStringLiteral("a/d"), kSlash).isNull());
    ASSERT_NE(tree->attributesWithPath(QStringLiteral("a/d"), kSlash), nullptr);
    EXPECT_TRUE(tree->attributesWithPath(QStringLiteral("a/d"), kSlash)->isEmpty());
    // Other separators; an empty one makes the path a single step.
    EXPECT_EQ(tree->contentWithPath(QStringLiteral("a::b::c"), QStringLiteral("::")), "deep");
    EXPECT_TRUE(tree->contentWithPath(QStringLiteral("a/b"), QString()).isNull());
}

TEST(FeedCache, CursorMovesAndStopsAboveThePseudoNode)
{
    auto tree = libraryTree("<a><b/></a>");
    EXPECT_EQ(tree->moveCurrentNodeToRoot()->tag, "root");
    EXPECT_EQ(tree->moveCurrentNodeToChild(QStringLiteral("a"))->tag, "a");
    EXPECT_EQ(tree->moveCurrentNodeToChild(QStringLiteral("nope")), nullptr);
    EXPECT_EQ(tree->currentNode()->tag, "a");
    EXPECT_EQ(tree->moveCurrentNodeToParent()->tag, "root");
    EXPECT_EQ(tree->moveCurrentNodeToParent(), nullptr);
    EXPECT_EQ(tree->currentNode(), nullptr);
    // A null cursor answers null until it is put back.
    EXPECT_EQ(tree->moveCurrentNodeToChild(QStringLiteral("a")), nullptr);
    EXPECT_EQ(tree->moveCurrentNodeToParent(), nullptr);
    EXPECT_EQ(tree->contentWithPath(QStringLiteral("a/b"), kSlash), QString());
    EXPECT_EQ(tree->currentNode()->tag, "b");
}

TEST(FeedCache, TheTwoTreesKeepDifferentTextRuns)
{
    const QByteArray xml = "<a>first<b>inner</b>second</a>";
    EXPECT_EQ(libraryTree(xml)->contentWithPath(QStringLiteral("a"), kSlash), "second");
    EventTree events(xml);
    EXPECT_EQ(events.tree->contentWithPath(QStringLiteral("a"), kSlash), "first");
    EXPECT_EQ(events.tree->contentWithPath(QStringLiteral("a/b"), kSlash), "inner");
}

TEST(FeedCache, EventTreeTextAndAttributeRules)
{
    EventTree events("<r x=\"1\">\n<t>  padded\t\n</t><e></e><s>a<s>b</s></s><p:q>v</p:q></r>");
    auto& tree = *events.tree;
    // Trailing newlines and tabs go, leading white space stays.
    EXPECT_EQ(tree.contentWithPath(QStringLiteral("r/t"), kSlash), "  padded");
    // An element without text gets an empty one, not none.
    const QString empty = tree.contentWithPath(QStringLiteral("r/e"), kSlash);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    // A same-named child takes the outer element's record with it.
    EXPECT_TRUE(tree.contentWithPath(QStringLiteral("r/s"), kSlash).isNull());
    EXPECT_EQ(tree.contentWithPath(QStringLiteral("r/s/s"), kSlash), "b");
    // Undeclared prefixes are fine; names keep them.
    EXPECT_EQ(tree.contentWithPath(QStringLiteral("r/p:q"), kSlash), "v");
    // Attributes only where there are some.
    EXPECT_EQ(tree.attributeWithPath(QStringLiteral("r"), kSlash, QStringLiteral("x")), "1");
    EXPECT_EQ(tree.attributesWithPath(QStringLiteral("r/t"), kSlash), nullptr);
}

TEST(FeedCache, EventTreeWithoutADocument)
{
    XML2NSDictionary unreadable(QUrl::fromLocalFile(QStringLiteral("/nonexistent/doc.opml")));
    EXPECT_FALSE(unreadable.hasParser());
    EXPECT_EQ(unreadable.doParse(), XMLParseResult::Unreadable);

    XML2NSDictionary empty;
    EXPECT_EQ(empty.doParse(), XMLParseResult::Unreadable);
    EXPECT_EQ(empty.documentElement(), nullptr);

    // A parse error keeps what came before it.
    EventTree broken("<a><b>kept</b><c>");
    EXPECT_EQ(broken.tree->contentWithPath(QStringLiteral("a/b"), kSlash), "kept");
}

TEST(FeedCache, CdataReadsLikeElementText)
{
    auto tree = libraryTree("<r>"
                            "<amp><![CDATA[fish &amp; chips]]></amp>"
                            "<tag><![CDATA[<b>bold</b>]]></tag>"
                            "<space><![CDATA[\n   lots \t of\n\n space  ]]></space>"
                            "<refs><![CDATA[&#65;&#x42;&lt;&bogus; & &#xZZ;]]></refs>"
                            "<open><![CDATA[never closed");
    EXPECT_EQ(tree->contentWithPath(QStringLiteral("r/amp"), kSlash), "fish & chips");
    EXPECT_EQ(tree->contentWithPath(QStringLiteral("r/tag"), kSlash), "<b>bold</b>");
    EXPECT_EQ(tree->contentWithPath(QStringLiteral("r/space"), kSlash), "lots of space");
    EXPECT_EQ(tree->contentWithPath(QStringLiteral("r/refs"), kSlash), "AB<&bogus; & &#xZZ;");
    EXPECT_EQ(tree->contentWithPath(QStringLiteral("r/open"), kSlash), "never closed");
}

TEST(FeedCache, DeclaredEncodingsAreDecoded)
{
    XMLtoNSDictionary eucjp;
    eucjp.doParseWithFile(fixture("eucjp.xml"));
    EXPECT_EQ(eucjp.encodingType(), XMLEncodingEUCJP);
    EXPECT_EQ(eucjp.contentWithPath(QStringLiteral("rss/channel/title"), kSlash),
              QString::fromUtf8("日本語のフィード"));
    EXPECT_EQ(eucjp.contentWithPath(QStringLiteral("rss/channel/item/title"), kSlash),
              QString::fromUtf8("漢字とかな"));
    // Character references survive the transcoding.
    EXPECT_EQ(eucjp.contentWithPath(QStringLiteral("rss/channel/item/description"), kSlash),
              QString::fromUtf8("☃ snow"));

    struct Case { QByteArray xml; XMLEncodingType type; const char* text; const char* attr; };
    const Case cases[] = {
        {"<?xml version='1.0' encoding='ISO-8859-1'?><a n=\"caf\xE9\">caf\xE9</a>",
         XMLEncodingISO88591, "café", "café"},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a n=\"\x93\xfa\">\x93\xfa\x96\x7b</a>",
         XMLEncodingShiftJIS, "日本", "日"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a n=\"&#xE9;\">&#233;&#x263A;</a>",
         XMLEncodingUTF8, "é☺", "é"},
        // Bytes that are no UTF-8 become replacement characters, nothing more.
        {"<a n=\"\xC3\">ok\xFF\xC3</a>", XMLEncodingNone, "ok\uFFFD\uFFFD", "\uFFFD"},
        {"<?xml version=\"1.0\" encoding=\"koi8-r\"?><a n=\"x\">plain</a>", XMLEncodingNone,
         "plain", "x"},
        // Text already in the form it is read in, and what only looks like it.
        {"<?xml version='1.0' encoding =\t'iso-8859-1'?><a n=\"x\">plain &amp; ascii</a>",
         XMLEncodingISO88591, "plain & ascii", "x"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF<a n=\"x\">two marks</a>", XMLEncodingNone, "two marks", "x"},
        {"<a n=\"\xED\xA0\x80\">\xC0\xAF\xF4\x90\x80\x80</a>", XMLEncodingNone,
         "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        auto tree = libraryTree(c.xml);
        EXPECT_EQ(tree->encodingType(), c.type);
        EXPECT_EQ(tree->contentWithPath(QStringLiteral("a"), kSlash), QString::fromUtf8(c.text));
        EXPECT_EQ(tree->attributeWithPath(QStringLiteral("a"), kSlash, QStringLiteral("n")),
                  QString::fromUtf8(c.attr));
    }

    // UTF-16 and UTF-32, with a byte order mark or without (told by where
    // the NUL bytes of the first characters sit), in both trees.
    const QString wide = QString::fromUtf8("<a n=\"Café\">Café 日本 \U0001F600</a>");
    const QString declared =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + wide;
    // Code units of `width` bytes, most significant first or last.
    const auto encode = [](const QString& text, int width, bool bigEndian, bool mark) {
        QList<uint> units;
        if (mark)
            units << 0xFEFF;
        if (width == 2) {
            for (const QChar c : text)
                units << c.unicode();
        } else {
            for (const char32_t c : text.toUcs4())
                units << c;
        }
        QByteArray bytes;
        for (const uint unit : units) {
            for (int i = 0; i < width; ++i) {
                const int shift = 8 * (bigEndian ? width - 1 - i : i);
                bytes.append(char((unit >> shift) & 0xFF));
            }
        }
        return bytes;
    };
    for (const int width : {2, 4}) {
        for (const QString& text : {wide, declared, QStringLiteral("\n ") + wide}) {
            for (const int form : {0, 1, 2, 3}) {
                const QByteArray xml = encode(text, width, form & 1, form & 2);
                SCOPED_TRACE(xml.toHex().left(16).toStdString());
                auto tree = libraryTree(xml);
                EXPECT_EQ(tree->contentWithPath(QStringLiteral("a"), kSlash),
                          QString::fromUtf8("Café 日本 \U0001F600"));
                EXPECT_EQ(tree->attributeWithPath(QStringLiteral("a"), kSlash,
                                                  QStringLiteral("n")),
                          QString::fromUtf8("Café"));
                EventTree events(xml);
                EXPECT_EQ(events.tree->contentWithPath(QStringLiteral("a"), kSlash),
                          QString::fromUtf8("Café 日本 \U0001F600"));
            }
        }
    }
    // A lone surrogate and a value beyond U+10FFFF decode to U+FFFD.
    const QByteArray lone = encode(QStringLiteral("<a>x"), 2, false, false)
        + QByteArray("\x00\xD8", 2) + encode(QStringLiteral("y</a>"), 2, false, false);
    const QByteArray beyond = encode(QStringLiteral("<a>x"), 4, true, false)
        + QByteArray("\x00\x11\x00\x00", 4) + encode(QStringLiteral("y</a>"), 4, true, false);
    for (const QByteArray& xml : {lone, beyond}) {
        EXPECT_EQ(libraryTree(xml)->contentWithPath(QStringLiteral("a"), kSlash),
                  QStringLiteral("x\uFFFDy"));
    }
}

// Each byte that does not decode becomes U+FFFD, exactly as a conversion
// restarted after every such byte would have it, for every pair of bytes;
// but a run of them is passed over without a call into iconv for each.
TEST(FeedCache, BytesThatDoNotDecodeAreMarkedWithoutAConversionEach)
{
    // The conversion restarted after every byte that does not decode.
    const auto restartedAtEveryByte = [](const QByteArray& data, const char* charset) {
        iconv_t cd = iconv_open("UTF-8", charset);
        QByteArray out;
        char* in = const_cast<char*>(data.constData());
        size_t inLeft = size_t(data.size());
        while (inLeft > 0) {
            char buffer[4096];
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, qsizetype(sizeof buffer - outLeft));
            if (rc != size_t(-1) || errno == E2BIG)
                continue;
            out.append("\xEF\xBF\xBD");
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        iconv_close(cd);
        return out;
    };
    const struct
    {
        const char* declared;
        const char* charset;
    } encodings[] = {{"EUC-JP", "EUC-JP"}, {"Shift_JIS", "CP932"}};
    for (const auto& e : encodings) {
        SCOPED_TRACE(e.declared);
        const QByteArray declaration = QByteArray("<?xml version=\"1.0\" encoding=\"") + e.declared + "\"?>";
        QByteArray pairs = declaration;
        for (int lead = 0; lead < 256; ++lead) {
            for (int trail = 0; trail < 256; ++trail) {
                pairs += char(lead);
                pairs += char(trail);
                pairs += '\n';
            }
        }
        EXPECT_EQ(XMLTranscoder::toUTF8(pairs).utf8, restartedAtEveryByte(pairs, e.charset));

        const QByteArray runs[] = {
            QByteArray(100000, '\xFF'),
            QByteArray("\xA0" "a").repeated(50000),
            QByteArray("\xFD\xFE\xFF\xA0 \xFF").repeated(20000),
        };
        for (const QByteArray& run : runs) {
            const QByteArray xml = declaration + "<a>" + run + "</a>";
            gIconvCalls = 0;
            const QByteArray utf8 = XMLTranscoder::toUTF8(xml).utf8;
            const long calls = gIconvCalls;
            EXPECT_EQ(utf8, restartedAtEveryByte(xml, e.charset));
            EXPECT_LT(calls, 100);
        }
    }
}

TEST(FeedCache, EachParseStartsAfresh)
{
    XMLtoNSDictionary tree;
    tree.doParseWithData("<?xml version=\"1.0\" encoding=\"euc-jp\"?><one>1</one>");
    tree.doParseWithData("<two>2</two>");
    EXPECT_EQ(tree.encodingType(), XMLEncodingNone);
    EXPECT_TRUE(tree.contentWithPath(QStringLiteral("one"), kSlash).isNull());
    EXPECT_EQ(tree.contentWithPath(QStringLiteral("two"), kSlash), "2");
}

TEST(FeedCache, RefusesDeepNestingAndOversizedInput)
{
    const auto nested = [](int depth) {
        return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
    };
    XMLtoNSDictionary tree;
    EXPECT_EQ(tree.doParseWithData(nested(512)), XMLParseResult::Parsed);
    EXPECT_NE(tree.documentElement(), nullptr);
    EXPECT_EQ(tree.doParseWithData(nested(513)), XMLParseResult::Refused);
    EXPECT_EQ(tree.documentElement(), nullptr);
    // Unclosed start tags count as much as closed ones; self-closed and
    // quoted look-alikes do not.
    EXPECT_EQ(tree.doParseWithData(QByteArray("<a>").repeated(100000)), XMLParseResult::Refused);
    EXPECT_EQ(tree.doParseWithData("<r>" + QByteArray("<a x='<b>'/>").repeated(2000) + "</r>"),
              XMLParseResult::Parsed);
    EXPECT_EQ(tree.documentElement()->child.size(), 2000u);

    EventTree events(nested(513));
    EXPECT_EQ(events.result, XMLParseResult::Refused);
    EXPECT_NE(events.tree->documentElement(), nullptr);
    // The event-driven parse stops at the limit, keeping what it built.
    const XMLNode* node = events.tree->documentElement();
    int depth = 1;
    while (!node->child.empty()) {
        node = node->child.front().get();
        ++depth;
    }
    EXPECT_EQ(depth, 512);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xml"));
    QFile big(path);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("<a>");
    big.write(QByteArray(16 * 1024 * 1024, 'x'));
    big.write("</a>");
    big.close();
    EXPECT_EQ(tree.doParseWithFile(path), XMLParseResult::Unreadable);
    EXPECT_EQ(tree.documentElement(), nullptr);
    EXPECT_EQ(tree.doParseWithData("<a>" + QByteArray(16 * 1024 * 1024, 'x') + "</a>"),
              XMLParseResult::Refused);
}

TEST(FeedCache, RefusesMoreElementsThanTheCap)
{
    constexpr int kCap = SyndrillLimits::kMaxElementCount;
    // A document element holding `elements - 1` empty elements.
    const auto flat = [](int elements) {
        return "<r>" + QByteArray("<a/>").repeated(elements - 1) + "</r>";
    };

    XMLtoNSDictionary tree;
    EXPECT_EQ(tree.doParseWithData(flat(kCap + 1)), XMLParseResult::Refused);
    EXPECT_EQ(tree.documentElement(), nullptr);
    // The library's node budget is below the element cap: at its floor, a
    // document of nothing but empty elements is read up to it.
    const int budget = static_cast<int>(SyndrillLimits::kMinNodeBudget);
    EXPECT_EQ(tree.doParseWithData(flat(budget)), XMLParseResult::Parsed);
    ASSERT_NE(tree.documentElement(), nullptr);
    EXPECT_EQ(tree.documentElement()->child.size(), static_cast<size_t>(budget - 1));
    EXPECT_EQ(tree.doParseWithData(flat(budget + 1)), XMLParseResult::Refused);
    // A document of nothing but empty elements up to the size cap.
    const QByteArray filled = flat(static_cast<int>(SyndrillLimits::kMaxDocumentBytes / 4) - 1);
    ASSERT_LE(filled.size(), SyndrillLimits::kMaxDocumentBytes);
    EXPECT_EQ(tree.doParseWithData(filled), XMLParseResult::Refused);
    EXPECT_EQ(tree.documentElement(), nullptr);

    // The event-driven parser refuses before it reports any element. Its
    // node budget admits as many elements only near the size cap: sixteen
    // bytes each.
    const auto spaced = [](int elements) {
        return "<r>" + QByteArray("<a/>            ").repeated(elements - 1) + QByteArray(64, ' ') + "</r>";
    };
    ASSERT_LE(spaced(kCap + 1).size(), SyndrillLimits::kMaxDocumentBytes);
    XMLEventParser over(spaced(kCap + 1));
    EXPECT_FALSE(over.parse());
    EXPECT_EQ(over.errorString(), QStringLiteral("more than %1 elements").arg(kCap));
    EventTree refused(spaced(kCap + 1));
    EXPECT_EQ(refused.result, XMLParseResult::Refused);
    EXPECT_EQ(refused.tree->documentElement(), nullptr);
    EventTree kept(spaced(kCap));
    ASSERT_NE(kept.tree->documentElement(), nullptr);
    EXPECT_EQ(kept.tree->documentElement()->child.size(), static_cast<size_t>(kCap - 1));

    // Entity references could multiply elements past what the text shows;
    // declared entities are never expanded, so they stay text.
    const QByteArray expanding = "<!DOCTYPE r [<!ENTITY e \"" + QByteArray("<a/>").repeated(1000)
        + "\">]><r>" + QByteArray("&e;").repeated(kCap / 1000 + 1) + "</r>";
    EventTree unexpanded(expanding);
    EXPECT_EQ(unexpanded.result, XMLParseResult::Parsed);
    EXPECT_TRUE(unexpanded.tree->documentElement()->child.empty());
    EXPECT_EQ(unexpanded.tree->documentElement()->content,
              QString("&e;").repeated(kCap / 1000 + 1));
}

// The quoted values of a declaration may hold "<" and ">": what follows it
// is still measured, wherever the declaration stands, so the nesting and the
// elements after it meet their caps.
TEST(FeedCache, DeclarationsHideNoStructureFromTheCaps)
{
    const QByteArray declarations[] = {
        "<?xml version=\"1><x y='\" ?>",
        "<?XML Encoding='><x y=\"' ?>",
        "<?xml standalone=\"><x y='\"?>",
        "<?xml versions = \"><x y='\"?>",
        // The library passes over a byte order mark between its words.
        "<?xml \xEF\xBB\xBFversion=\"><x y='\"?>",
    };
    const QByteArray deep = QByteArray("<x>").repeated(SyndrillLimits::kMaxElementDepth + 1);
    const QByteArray many = QByteArray("<a/>").repeated(SyndrillLimits::kMaxElementCount);
    const struct
    {
        const char* name;
        QByteArray before, after;
        const char* logged;
    } shapes[] = {
        {"too deep, at the start", "", deep, "nested deeper"},
        {"too deep, inside an element", "<r>", deep + "</r>", "nested deeper"},
        {"too many elements, at the start", "", "<r>" + many + "</r>", "nodes refused"},
        {"too many elements, inside an element", "<r>", many + "</r>", "nodes refused"},
    };
    XMLtoNSDictionary tree;
    for (const QByteArray& declaration : declarations) {
        for (const auto& shape : shapes) {
            SCOPED_TRACE(declaration.toStdString() + ", " + shape.name);
            LogCapture log;
            EXPECT_EQ(tree.doParseWithData(shape.before + declaration + shape.after),
                      XMLParseResult::Refused);
            EXPECT_EQ(tree.documentElement(), nullptr);
            EXPECT_TRUE(log.lines().join('\n').contains(QLatin1String(shape.logged)))
                << log.lines().join('\n').toStdString();
        }
    }

    // The stream reader ends every processing instruction at "?>": the scan
    // before it refuses what is behind a quote in one, before any element.
    EventTree events("<?pi a>b<x y='?><r>" + many + "</r>");
    EXPECT_EQ(events.result, XMLParseResult::Refused);
    EXPECT_EQ(events.tree->documentElement(), nullptr);
}

// Both parsers compare each attribute of a start tag with every earlier one:
// a tag with more than the cap is refused with a log line before either
// reads it.
TEST(FeedCache, RefusesStartTagsWithMoreAttributesThanTheCap)
{
    constexpr int kCap = SyndrillLimits::kMaxAttributesPerElement;
    const auto tag = [](int attributes) {
        QByteArray out = "<e";
        for (int i = 0; i < attributes; ++i)
            out += " a" + QByteArray::number(i) + "=\"v\"";
        return out + "/>";
    };
    const struct
    {
        const char* name;
        QByteArray xml;
        bool libraryRefuses, streamRefuses;
    } cases[] = {
        {"at the cap", "<r>" + tag(kCap) + "</r>", false, false},
        {"one over the cap", "<r>" + tag(kCap + 1) + "</r>", true, true},
        {"the document element over the cap", tag(kCap + 1), true, true},
        {"100,000 attributes", "<r>" + tag(100000) + "</r>", true, true},
        {"every '=' in a quoted value", "<r><e a=\"" + QByteArray("k=v&amp;").repeated(2 * kCap)
             + "\"/>" + QByteArray("x=y ").repeated(2 * kCap) + "</r>",
         false, false},
        {"behind a declaration's quoted value",
         "<?xml version=\"1.0><x y='\"?><r>" + tag(kCap + 1) + "</r>", true, true},
        {"behind a quote in a processing instruction",
         "<?pi a>b<x y='?><r>" + tag(kCap + 1) + "</r>", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            LogCapture log;
            XMLtoNSDictionary tree;
            const XMLParseResult result = tree.doParseWithData(c.xml);
            const bool logged = log.lines().join('\n').contains(
                QStringLiteral("more than %1 attributes in one element refused").arg(kCap));
            EXPECT_EQ(result == XMLParseResult::Refused, c.libraryRefuses);
            EXPECT_EQ(logged, c.libraryRefuses);
            if (!c.libraryRefuses && result == XMLParseResult::Parsed) {
                EXPECT_NE(tree.documentElement(), nullptr);
            }
        }
        {
            LogCapture log;
            EventTree events(c.xml);
            const bool logged = log.lines().join('\n').contains(
                QStringLiteral("more than %1 attributes in one element").arg(kCap));
            EXPECT_EQ(events.result == XMLParseResult::Refused, c.streamRefuses);
            EXPECT_EQ(logged, c.streamRefuses);
            if (c.streamRefuses) {
                EXPECT_EQ(events.tree->documentElement(), nullptr);
            }
        }
    }

    // A tag at the cap keeps every attribute in both trees.
    const QByteArray atCap = "<r>" + tag(kCap) + "</r>";
    EXPECT_EQ(libraryTree(atCap)->attributesWithPath(QStringLiteral("r/e"), kSlash)->size(),
              static_cast<qsizetype>(kCap));
    EventTree events(atCap);
    EXPECT_EQ(events.tree->attributesWithPath(QStringLiteral("r/e"), kSlash)->size(),
              static_cast<qsizetype>(kCap));
}

// A processing instruction in a DOCTYPE's internal subset may hold a lone
// quote or "]": it is stepped over like a comment, so the DOCTYPE ends where
// it does and the document after it is read.
TEST(FeedCache, ProcessingInstructionsInADoctypeSubsetAreSteppedOver)
{
    const QByteArray subsets[] = {
        "<?pi don't ?>",
        "<?pi a \" b?>",
        "<?pi ]> ?>",
        "<?pi ] ' \" ?><!ENTITY x 'y'><!-- ' -->",
        "<!ENTITY x '<?pi'><?pi '?>",
    };
    for (const QByteArray& subset : subsets) {
        SCOPED_TRACE(subset.toStdString());
        const QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n" + subset
            + "\n]>\n<r><e>one</e><e>two &x;</e></r>";
        const auto texts = [](const FeedCache& tree) {
            QStringList out;
            if (const XMLNode* root = tree.documentElement()) {
                for (const auto& child : root->child)
                    out << child->content;
            }
            return out;
        };
        EXPECT_EQ(texts(*libraryTree(xml)), QStringList({"one", "two &x;"}));
        EventTree events(xml);
        EXPECT_EQ(events.result, XMLParseResult::Parsed);
        EXPECT_EQ(texts(*events.tree), QStringList({"one", "two &x;"}));
    }
}

TEST(FeedCache, DeclaredEntitiesAreNeverExpanded)
{
    const QByteArray dtd = "<!DOCTYPE r [<!ENTITY co \"Kiln Co\"><!ENTITY t \""
        + QByteArray(4000, 'x') + "\">]>";
    const QByteArray declared = dtd + "<r><t>&co; &amp; more</t></r>";
    EventTree events(declared);
    EXPECT_EQ(events.tree->contentWithPath(QStringLiteral("r/t"), kSlash), "&co; & more");
    EXPECT_EQ(libraryTree(declared)->contentWithPath(QStringLiteral("r/t"), kSlash),
              "&co; & more");

    // Tens of kilobytes whose references would expand past the largest
    // document read as the text they are.
    const int references = static_cast<int>(SyndrillLimits::kMaxDocumentBytes / 4000) + 1;
    const QByteArray expanding[] = {
        dtd + "<r>" + QByteArray("&t;").repeated(references) + "</r>",
        dtd + "<r>" + QByteArray("<a v=\"&t;\"/>").repeated(references) + "</r>",
    };
    for (const QByteArray& xml : expanding) {
        SCOPED_TRACE(xml.size());
        XMLEventParser parser(xml);
        EXPECT_TRUE(parser.parse()) << parser.errorString().toStdString();
        EXPECT_EQ(libraryTree(xml)->documentElement()->tag, "r");
    }
}

// Ampersands that start no predefined entity or character reference are
// text as written, in both trees, in text and in attribute values.
TEST(FeedCache, BareAmpersandsAndUnknownEntitiesStayAsWritten)
{
    struct Case
    {
        QByteArray xml;
        const char* text;
        const char* attr;
    };
    const Case cases[] = {
        {"<a n=\"x\">AT&T caf&eacute; &amp; more</a>", "AT&T caf&eacute; & more", "x"},
        {"<a n=\"http://e.example/?a=1&b=2\">http://e.example/?a=1&b=2</a>",
         "http://e.example/?a=1&b=2", "http://e.example/?a=1&b=2"},
        {"<a n=\"&\">& &; &unknown &lt&gt;</a>", "& &; &unknown &lt>", "&"},
        {"<a n=\"&lt;&#65;&#x42;&quot;&apos;\">&lt;b&gt; &#65;&#x42; &quot;&apos;</a>",
         "<b> AB \"'", "<AB\"'"},
        // "&#" that starts no character reference, before one that does: the
        // parsers must not read on to its ";".
        {"<a n=\"Bug &#123 fixed &#8217;\">Bug &#123 fixed &#8217;</a>",
         "Bug &#123 fixed \u2019", "Bug &#123 fixed \u2019"},
        {"<a n=\"&#top;\">&#top &#x; &#; &#xZZ; &#X41; &#12a; &#x41</a>",
         "&#top &#x; &#; &#xZZ; &#X41; &#12a; &#x41", "&#top;"},
        {"<a n=\"&#00065;&#x0041;&#x10FFFF;\">&#00065;&#x0041;&#x10FFFF;&#</a>",
         "AA\U0010FFFF&#", "AA\U0010FFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        auto library = libraryTree(c.xml);
        EXPECT_EQ(library->contentWithPath(QStringLiteral("a"), kSlash), QString::fromUtf8(c.text));
        EXPECT_EQ(library->attributeWithPath(QStringLiteral("a"), kSlash, QStringLiteral("n")),
                  QString::fromUtf8(c.attr));
        EventTree events(c.xml);
        EXPECT_EQ(events.result, XMLParseResult::Parsed);
        EXPECT_EQ(events.tree->contentWithPath(QStringLiteral("a"), kSlash),
                  QString::fromUtf8(c.text));
        EXPECT_EQ(events.tree->attributeWithPath(QStringLiteral("a"), kSlash, QStringLiteral("n")),
                  QString::fromUtf8(c.attr));
    }
}

// What looks like something to repair but sits where nothing is repaired.
TEST(FeedCache, CommentsCdataAndExclamationMarksAreLeftAsWritten)
{
    const struct
    {
        QByteArray xml;
        const char* text;
        const char* attr;
    } cases[] = {
        {"<a n=\"Hi!\">Hi! <b/>there!</a>", "there!", "Hi!"},
        {"<a n=\"x\"><![CDATA[AT&T]]></a>", "AT&T", "x"},
        {"<a n=\"x\"><!-- AT&T <!DOCTYPE a> -->ok</a>", "ok", "x"},
        {"<a n=\"&amp;&lt;&gt;&quot;&apos;&#33;\">&amp;&lt;&gt;&quot;&apos;&#33;</a>",
         "&<>\"'!", "&<>\"'!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        auto tree = libraryTree(c.xml);
        EXPECT_EQ(tree->contentWithPath(QStringLiteral("a"), kSlash), QString::fromUtf8(c.text));
        EXPECT_EQ(tree->attributeWithPath(QStringLiteral("a"), kSlash, QStringLiteral("n")),
                  QString::fromUtf8(c.attr));
    }
}

TEST(FeedCache, ParseErrorPartWayKeepsWhatWasReadAndLogsItsLine)
{
    // The document type declaration spans lines; the error stays on line 6.
    const QByteArray xml = "<!DOCTYPE r [\n<!ENTITY x \"y\">\n]>\n<r>\n<a>kept</a>\n"
                           "<b>mismatched</bb>\n<c>lost</c>\n</r>";
    {
        LogCapture log;
        auto library = libraryTree(xml);
        EXPECT_EQ(library->contentWithPath(QStringLiteral("r/a"), kSlash), "kept");
        EXPECT_TRUE(library->contentWithPath(QStringLiteral("r/c"), kSlash).isNull());
        EXPECT_TRUE(log.lines().filter(QStringLiteral("XML parse error on line 6")).size() == 1)
            << log.lines().join(u'\n').toStdString();
    }
    {
        LogCapture log;
        EventTree events(xml);
        EXPECT_EQ(events.result, XMLParseResult::Parsed);
        EXPECT_EQ(events.tree->contentWithPath(QStringLiteral("r/a"), kSlash), "kept");
        EXPECT_TRUE(events.tree->contentWithPath(QStringLiteral("r/c"), kSlash).isNull());
        EXPECT_TRUE(log.lines().filter(QStringLiteral("XML parse error on line 6")).size() == 1)
            << log.lines().join(u'\n').toStdString();
    }
    // A declaration over lines, with line breaks of every kind before and
    // in it, the library reading from past it: lines are still counted from
    // the start of the document.
    const struct
    {
        QByteArray xml;
        int line;
    } declared[] = {
        {"\n\r\n<?xml version=\"1.0\"\r?>\n<r>\n<a>kept</a>\n<b>mismatched</bb>\n</r>", 7},
        {"\n\r\n<?xml version=\"1.0\"\r>\n<r>\n<a>kept</a>\n<b>mismatched</bb>\n</r>", 7},
        {"\n\r\n<?xml version=\"1.0\"\r?>\n<r>\n<a>kept</a>\n<b>unclosed</b>\n", 8},
    };
    for (const auto& d : declared) {
        SCOPED_TRACE(d.xml.toStdString());
        LogCapture log;
        auto library = libraryTree(d.xml);
        EXPECT_EQ(library->contentWithPath(QStringLiteral("r/a"), kSlash), "kept");
        EXPECT_EQ(log.lines().filter(QStringLiteral("XML parse error on line %1:").arg(d.line)).size(), 1)
            << log.lines().join(u'\n').toStdString();
    }
}

TEST(FeedCache, CharactersXMLForbidsAreDropped)
{
    // Raw characters, in both trees.
    static const char kRaw[] = "<a n=\"p\x01q\x1Fr\">a\x00" "b\x08" "c\x0B\x0C" "d\x0E\x1F" "e\tf\ng</a>";
    const QByteArray raw(kRaw, sizeof kRaw - 1);
    auto library = libraryTree(raw);
    EXPECT_EQ(library->contentWithPath(QStringLiteral("a"), kSlash), "abcde f g");
    EXPECT_EQ(library->attributeWithPath(QStringLiteral("a"), kSlash, QStringLiteral("n")), "pqr");
    EventTree events(raw);
    EXPECT_EQ(events.tree->contentWithPath(QStringLiteral("a"), kSlash), "abcde\tf\ng");
    EXPECT_EQ(events.tree->attributeWithPath(QStringLiteral("a"), kSlash, QStringLiteral("n")),
              "pqr");

    // Through character references, "&#0;" included, in both trees.
    const QByteArray referenced =
        "<a n=\"p&#1;q&#0;r\">a&#1;b&#x8;c&#11;&#x0C;d&#x1F;e&#9;f&#0;g&#x000;h</a>";
    EXPECT_EQ(libraryTree(referenced)->contentWithPath(QStringLiteral("a"), kSlash), "abcde\tfgh");
    EXPECT_EQ(libraryTree(referenced)->attributeWithPath(QStringLiteral("a"), kSlash,
                                                         QStringLiteral("n")),
              "pqr");
    EventTree referencedEvents(referenced);
    EXPECT_EQ(referencedEvents.result, XMLParseResult::Parsed);
    EXPECT_EQ(referencedEvents.tree->contentWithPath(QStringLiteral("a"), kSlash), "abcde\tfgh");
    EXPECT_EQ(referencedEvents.tree->attributeWithPath(QStringLiteral("a"), kSlash,
                                                       QStringLiteral("n")),
              "pqr");
}

// References to code points that are no characters (surrogates, beyond
// U+10FFFF) read as U+FFFD, with one log line per document however many.
TEST(FeedCache, ReferencesToNoCharacterAreReplacedAndLoggedOnce)
{
    const QByteArray xml = "<a n=\"&#xD800;\">x&#xD800;y&#57343;z&#x110000;&#99999999999;</a>";
    const QString text = QString::fromUtf8("x\uFFFDy\uFFFDz\uFFFD\uFFFD");
    const auto noCharacterLines = [](const LogCapture& log) {
        return log.lines().filter(QStringLiteral("no character")).size();
    };
    {
        LogCapture log;
        auto library = libraryTree(xml);
        EXPECT_EQ(library->contentWithPath(QStringLiteral("a"), kSlash), text);
        EXPECT_EQ(library->attributeWithPath(QStringLiteral("a"), kSlash, QStringLiteral("n")),
                  QString(QChar(0xFFFD)));
        EXPECT_EQ(noCharacterLines(log), 1) << log.lines().join(u'\n').toStdString();
    }
    {
        LogCapture log;
        EventTree events(xml);
        EXPECT_EQ(events.result, XMLParseResult::Parsed);
        EXPECT_EQ(events.tree->contentWithPath(QStringLiteral("a"), kSlash), text);
        EXPECT_EQ(noCharacterLines(log), 1) << log.lines().join(u'\n').toStdString();
    }
    {
        LogCapture log;
        libraryTree("<a>&#xD7FF;&#xE000;&#xFFFD;</a>");
        EXPECT_EQ(noCharacterLines(log), 0);
    }
}

// Every prefix here once made the library read the text otherwise than the
// repair and the scan before it: the scan then missed what followed, and
// 40,000 nested elements behind the prefix ran the library out of stack.
// Whatever follows a prefix is now measured as the library reads it: the
// nesting is refused, or the library too takes it for the inside of a
// comment or a value.
TEST(FeedCache, NoPrefixHidesNestingFromTheLibrary)
{
    const QByteArray rss = "<rss version=\"2.0\"><channel>";
    const QByteArray declaredAs = "<?xml version=\"1.0\">";
    const struct
    {
        const char* name;
        QByteArray prefix;
        bool refused;  // false: the library stops or reads on in a comment or value
    } cases[] = {
        // A reference from "&#" to a later ";" passes over "<!--".
        {"an instruction holding '>'", rss + "<?pi > &#<!--#1; ?>", true},
        {"a declaration closed by '>'", declaredAs + rss + " &#<!--#1;", false},
        {"an instruction closed by '>'", rss + "<?pi x> &#<!--#1;", false},
        {"an attribute value behind a declaration closed by '>'",
         declaredAs + rss + "<item a=\"&#\" b='#1;\">", false},
        // The reference passes over the quote that ends the declaration's value.
        {"a reference in a declaration's value", "<?xml version=\"&#\" standalone='#1;\"?>", true},
        {"a reference in an instruction", "<?pi a=\"&#\" b='#1;\"?><r>", true},
        // Markup the library ends at its first ">" holding what opens a comment.
        {"'<!' holding '<!--'", rss + "<!x <!-- > &#<!--#1;", false},
        {"a stray '<' holding '<!--'", rss + "< <!-- > &#<!--#1;", false},
        // "<!-->" opens a comment without ending it.
        {"'<!-->'", rss + "<!--> <![CDATA[ --> &#<!--#1;", false},
        // Dropping a forbidden character must not make markup of what the
        // repair has read.
        {"'<\\x01?xml'", "<\x01?xml version=\"&#\" standalone='#1;\"?>", true},
    };
    const QByteArray nesting = QByteArray("<a>").repeated(40000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XMLtoNSDictionary tree;
        const XMLParseResult result = tree.doParseWithData(c.prefix + nesting);
        EXPECT_EQ(result == XMLParseResult::Refused, c.refused);
        EXPECT_LE(depthOf(tree), SyndrillLimits::kMaxElementDepth);
    }

    // In UTF-16 and UTF-32, with a byte order mark and without, and with
    // elements enough to pass the node budget in place of the nesting.
    const QByteArray declaration = "<?xml version=\"&#\" standalone='#1;\"?>";
    const QByteArray many =
        "<r>" + QByteArray("<a/>").repeated(SyndrillLimits::kMinNodeBudget) + "</r>";
    XMLtoNSDictionary utf8;
    EXPECT_EQ(utf8.doParseWithData(declaration + many), XMLParseResult::Refused);
    for (const int width : {2, 4}) {
        for (const bool bigEndian : {false, true}) {
            for (const bool mark : {false, true}) {
                SCOPED_TRACE(testing::Message() << "width " << width << (bigEndian ? " BE" : " LE")
                                                << (mark ? " with a mark" : ""));
                XMLtoNSDictionary tree;
                EXPECT_EQ(tree.doParseWithData(widened(declaration + nesting, width, bigEndian, mark)),
                          XMLParseResult::Refused);
                EXPECT_EQ(tree.doParseWithData(widened(declaration + many, width, bigEndian, mark)),
                          XMLParseResult::Refused);
            }
        }
    }
}

// The leak checker's switch, where the build has one: the C library keeps
// the search path a locale is loaded from until the process ends.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace {

// The C library's Turkish locale made current on this thread while it
// lives, where the system has it or can build it (into a temporary folder,
// from the locale sources). Its tolower leaves "I" as it is.
class TurkishLocale
{
public:
    TurkishLocale()
    {
        mLocale = newlocale(LC_ALL_MASK, "tr_TR.UTF-8", locale_t(nullptr));
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (!mLocale && !localedef.isEmpty() && mDir.isValid()
            && QFile::exists(QStringLiteral("/usr/share/i18n/locales/tr_TR"))) {
            const QString path = mDir.filePath(QStringLiteral("tr_TR.UTF-8"));
            const int status = QProcess::execute(localedef, {QStringLiteral("-i"), QStringLiteral("tr_TR"),
                                                             QStringLiteral("-f"), QStringLiteral("UTF-8"), path});
            if (status == 0) {
                const QByteArray previous = qgetenv("LOCPATH");
                qputenv("LOCPATH", QFile::encodeName(mDir.path()));
                if (__lsan_disable)
                    __lsan_disable();
                mLocale = newlocale(LC_ALL_MASK, "tr_TR.UTF-8", locale_t(nullptr));
                if (__lsan_enable)
                    __lsan_enable();
                if (previous.isNull())
                    qunsetenv("LOCPATH");
                else
                    qputenv("LOCPATH", previous);
            }
        }
        if (mLocale && tolower_l('I', mLocale) == 'i') {
            freelocale(mLocale);
            mLocale = locale_t(nullptr);
        }
        if (mLocale)
            mPrevious = uselocale(mLocale);
    }
    ~TurkishLocale()
    {
        if (mLocale) {
            uselocale(mPrevious);
            freelocale(mLocale);
        }
    }
    bool active() const { return mLocale != locale_t(nullptr); }

private:
    QTemporaryDir mDir;
    locale_t mLocale = locale_t(nullptr);
    locale_t mPrevious = locale_t(nullptr);
};

} // namespace

// In a Turkish locale the library's tolower leaves "I" as it is, so it does
// not take "VERSION" for the declaration's word: what it reads next must not
// depend on how the scan folds case.
TEST(FeedCache, TheLocaleHidesNoNestingFromTheLibrary)
{
    TurkishLocale turkish;
    if (!turkish.active())
        GTEST_SKIP() << "the system has no Turkish locale and cannot build one";
    const QByteArray prefixes[] = {"<?xml VERSION='1>", "<?xml version='1' ENCODING='>"};
    for (const QByteArray& prefix : prefixes) {
        SCOPED_TRACE(prefix.toStdString());
        XMLtoNSDictionary tree;
        EXPECT_EQ(tree.doParseWithData(prefix + QByteArray("<a>").repeated(40000)),
                  XMLParseResult::Refused);
    }
    // A declared encoding is still read, in capitals too.
    XMLtoNSDictionary tree;
    EXPECT_EQ(tree.doParseWithData("<?xml version=\"1.0\" encoding=\"EUC-JP\"?><r>\xC6\xFC</r>"),
              XMLParseResult::Parsed);
    EXPECT_EQ(tree.contentWithPath(QStringLiteral("r"), kSlash), QString::fromUtf8("\u65E5"));
}

// The library builds a node for every element, attribute, text run,
// comment, CDATA section and other markup, each costing it a hundred bytes
// and more, and walks up from each to the document: nodes of every kind
// count against the budget, and their depths against their own cap.
TEST(FeedCache, NodesOfEveryKindAndTheirDepthsAreCapped)
{
    const int budget = static_cast<int>(SyndrillLimits::kMinNodeBudget);
    const struct
    {
        const char* name;
        QByteArray unit;
        int nodes;  // per unit
    } kinds[] = {
        {"other markup", "<>", 1},
        {"'<!' markup", "<!x>", 1},
        {"comments", "<!---->", 1},
        {"CDATA sections", "<![CDATA[x]]>", 1},
        {"empty elements", "<a/>", 1},
        {"elements and text", "<a/>x", 2},
        {"elements and white space", "<a/>\n ", 1},
        {"attributes", "<a b='1' c=\"2\"/>", 3},
        {"instructions, blanked", "<?pi?><a/>", 1},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // The document element and its content: at the budget, then past it.
        const int units = (budget - 1) / kind.nodes;
        const auto document = [&](int n) { return "<r>" + kind.unit.repeated(n) + "</r>"; };
        const int over = units + 1;
        XMLtoNSDictionary tree;
        EXPECT_EQ(tree.doParseWithData(document(units)), XMLParseResult::Parsed);
        LogCapture log;
        EXPECT_EQ(tree.doParseWithData(document(over)), XMLParseResult::Refused);
        EXPECT_TRUE(log.lines().join('\n').contains(QLatin1String("nodes refused")))
            << log.lines().join('\n').toStdString();
    }

    // The budget grows with the document: 8.3 million "<>" in 16.6 MB.
    const QByteArray unknowns = "<r>" + QByteArray("<>").repeated(8300000) + "</r>";
    ASSERT_LE(unknowns.size(), SyndrillLimits::kMaxDocumentBytes);
    XMLtoNSDictionary large;
    EXPECT_EQ(large.doParseWithData(unknowns), XMLParseResult::Refused);

    // Few nodes, each below 505 open elements: refused once the depths of
    // all pass their cap, whatever the kind.
    const int depth = 505;
    const auto below = [depth](const QByteArray& unit, qint64 n) {
        return QByteArray("<d>").repeated(depth) + unit.repeated(n) + QByteArray("</d>").repeated(depth);
    };
    // The open elements' own depths, then one more for each unit below them.
    const qint64 above = qint64(depth) * (depth + 1) / 2;
    const qint64 fits = (SyndrillLimits::kMaxNodeDepthTotal - above) / (depth + 1);
    for (const QByteArray& unit : {QByteArray("<a/>"), QByteArray("<>")}) {
        SCOPED_TRACE(unit.toStdString());
        XMLtoNSDictionary tree;
        EXPECT_EQ(tree.doParseWithData(below(unit, fits)), XMLParseResult::Parsed);
        LogCapture log;
        EXPECT_EQ(tree.doParseWithData(below(unit, fits + 1)), XMLParseResult::Refused);
        EXPECT_TRUE(log.lines().join('\n').contains(QLatin1String("in all refused")))
            << log.lines().join('\n').toStdString();
    }
    XMLtoNSDictionary deep;
    EXPECT_EQ(deep.doParseWithData(below("<a/>", 990000)), XMLParseResult::Refused);
}

// A declaration or instruction closed by ">" rather than "?>" ends there,
// and one holding ">" ends at "?>": the text after either is repaired and
// read, every item with it.
TEST(FeedCache, TextAroundDeclarationsAndInstructionsIsRead)
{
    const QByteArray items = "<item><title>AT&T news</title></item>"
                             "<item><title>Bug &#123 fixed</title></item>"
                             "<item><title>Don&#8217;t stop</title></item>";
    const QByteArray rss = "<rss version=\"2.0\"><channel>";
    const QByteArray end = "</channel></rss>";
    const QByteArray documents[] = {
        "<?xml version=\"1.0\" encoding=\"utf-8\">\n" + rss + items + end,
        "<?xml version=\"1.0\"?>\n<?pi closed>\n" + rss + items + end,
        "<?xml version=\"1.0\">\n<?xml-stylesheet href=\"s.xsl\" type=\"text/xsl\"?>\n" + rss + items + end,
        "<?xml-stylesheet href=\"a>b\" type=\"text/xsl\"?>\n" + rss + items + end,
        rss + "<?pi > &#<!--#1; ?>" + items + end,
        rss + "<?pi closed>" + items + end,
        // An instruction in a CDATA section is text.
        "<?xml version=\"1.0\">" + rss + items + "<item><title><![CDATA[<?php ?>]]></title></item>" + end,
    };
    for (const QByteArray& xml : documents) {
        SCOPED_TRACE(xml.toStdString());
        auto tree = libraryTree(xml);
        QStringList titles;
        tree->walkPath(QStringLiteral("rss/channel"), kSlash);
        if (const XMLNode* channel = tree->currentNode()) {
            for (const auto& item : channel->child) {
                if (!item->child.empty())
                    titles << item->child.front()->content;
            }
        }
        QStringList expected = {"AT&T news", "Bug &#123 fixed", QString::fromUtf8("Don\u2019t stop")};
        if (xml.contains("CDATA"))
            expected << "<?php ?>";
        EXPECT_EQ(titles, expected);
    }
}

// The node budget is counted on the document's own bytes: neither bare "&"
// (which the repair writes out five times longer) nor bytes that do not
// decode (three times longer in UTF-8) widen it, and a document whose own
// bytes are too few for its nodes is refused with a log line.
TEST(FeedCache, NoPaddingWidensTheNodeBudget)
{
    constexpr int kUnits = 100000;
    const QByteArray sjis = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>";
    const struct
    {
        const char* name;
        QByteArray head;
        char padding;
        int paddingPerUnit;
        QByteArray unit;
    } cases[] = {
        {"bare '&' before empty elements", "", '&', 6, "<a/>"},
        {"bare '&' before attributes", "", '&', 20, "<a b='1' c='2'/>"},
        {"bytes that do not decode before empty elements", sjis, '\xFF', 10, "<a/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray xml = c.head + "<r><t>" + QByteArray(qsizetype(c.paddingPerUnit) * kUnits, c.padding)
            + "</t>" + c.unit.repeated(kUnits) + "</r>";
        LogCapture log;
        XMLtoNSDictionary tree;
        EXPECT_EQ(tree.doParseWithData(xml), XMLParseResult::Refused);
        EXPECT_EQ(tree.documentElement(), nullptr);
        EXPECT_EQ(log.lines().filter(QStringLiteral("nodes refused")).size(), 1)
            << log.lines().join(u'\n').toStdString();
        // The same nodes behind white space three times as long are read.
        const QByteArray spaced = c.head + "<r><t>" + QByteArray(qsizetype(c.paddingPerUnit) * kUnits * 3, ' ')
            + "</t>" + c.unit.repeated(kUnits) + "</r>";
        EXPECT_EQ(tree.doParseWithData(spaced), XMLParseResult::Parsed);
    }

    // UTF-16 and UTF-32 are counted on their UTF-8, where that is shorter:
    // four bytes a character do not make room for four times the nodes.
    const QByteArray dense = "<r>" + QByteArray("<a/>      ").repeated(kUnits) + "</r>";
    for (const int width : {2, 4}) {
        SCOPED_TRACE(width);
        XMLtoNSDictionary tree;
        EXPECT_EQ(tree.doParseWithData(widened(dense, width, false, true)), XMLParseResult::Refused);
    }

    // Each bare "&" takes an eighth of a node: a text of nothing else is
    // refused once they pass the budget, in both trees.
    constexpr qint64 kPerNode = SyndrillLimits::kEscapedAmpersandsPerNode;
    const auto ampersands = [](qint64 n) { return "<r><t>" + QByteArray(n, '&') + "</t></r>"; };
    const qint64 most = (SyndrillLimits::kMinNodeBudget - 3) * kPerNode;  // besides r, t and its text
    for (const qint64 n : {most, most + kPerNode}) {
        SCOPED_TRACE(n);
        const XMLParseResult expected = n == most ? XMLParseResult::Parsed : XMLParseResult::Refused;
        XMLtoNSDictionary tree;
        EXPECT_EQ(tree.doParseWithData(ampersands(n)), expected);
        EventTree events(ampersands(n));
        EXPECT_EQ(events.result, expected);
        if (expected == XMLParseResult::Parsed) {
            EXPECT_EQ(tree.contentWithPath(QStringLiteral("r/t"), kSlash).size(), n);
            EXPECT_EQ(events.tree->contentWithPath(QStringLiteral("r/t"), kSlash).size(), n);
        }
    }
}

// A processing instruction ends at its first "?>", as XML has it, whatever
// it holds; the text after a malformed declaration closed by ">" alone is
// still read (see TextAroundDeclarationsAndInstructionsIsRead).
TEST(FeedCache, InstructionsHoldingMarkupEndAtTheirClose)
{
    const QByteArray rss = "<rss version=\"2.0\"><channel>";
    const QByteArray item = "<item><title>Real</title></item>";
    const QByteArray end = "</channel></rss>";
    const struct
    {
        const char* name;
        QByteArray xml;
        QStringList titles;     // of the channel's items
        const char* libraryTitle;  // of the channel
        const char* eventTitle;
    } cases[] = {
        {"before the document element", "<?pi > x <? ?>" + rss + "<title>T</title>" + item + end,
         {"Real"}, "T", "T"},
        {"holding an item", rss + "<title>T</title><?pi > <item><title>Injected</title></item> <? ?>" + item + end,
         {"Real"}, "T", "T"},
        {"inside text", rss + "<title>A<?pi > B <? ?>C</title>" + item + end, {"Real"}, "A C", "AC"},
        {"behind the declaration", "<?xml version=\"1.0\"?><?pi <? > ?>" + rss + "<title>T</title>" + item + end,
         {"Real"}, "T", "T"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = libraryTree(c.xml);
        EXPECT_EQ(tree->contentWithPath(QStringLiteral("rss/channel/title"), kSlash), c.libraryTitle);
        QStringList titles;
        tree->walkPath(QStringLiteral("rss/channel"), kSlash);
        if (const XMLNode* channel = tree->currentNode()) {
            for (const auto& child : channel->child) {
                if (child->tag == QLatin1String("item") && !child->child.empty())
                    titles << child->child.front()->content;
            }
        }
        EXPECT_EQ(titles, c.titles);
        EventTree events(c.xml);
        EXPECT_EQ(events.result, XMLParseResult::Parsed);
        EXPECT_EQ(events.tree->contentWithPath(QStringLiteral("rss/channel/title"), kSlash), c.eventTitle);
    }
}

TEST(TagCache, KeepsTheRecordOfOpenElements)
{
    TagCache cache;
    cache.didStartElement(QStringLiteral("item"), {{QStringLiteral("id"), QStringLiteral("7")}});
    cache.foundCharacters(QStringLiteral("one\n\t"));
    cache.foundCharacters(QStringLiteral("\n"));
    cache.foundCharacters(QStringLiteral(" two"));
    EXPECT_EQ(cache.content(QStringLiteral("item")), QStringLiteral("one two"));
    EXPECT_EQ(cache.attribute(QStringLiteral("id"), QStringLiteral("item")), "7");
    cache.didEndElement(QStringLiteral("item"));
    EXPECT_FALSE(cache.content(QStringLiteral("item")).has_value());
    cache.foundCharacters(QStringLiteral("stray"));
    EXPECT_FALSE(cache.content(QStringLiteral("item")).has_value());
}
