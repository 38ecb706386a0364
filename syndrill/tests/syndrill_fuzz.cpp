// A bounded, seeded mutation run over everything that reads outside bytes:
// the two XML trees, format detection, the analyzers with every getter, the
// OPML reader, the date readers, the CDATA step and the depth scanner; then
// a shorter one over OPML lists alone. Every document either parser reads
// must have been measured no smaller than it reads it, in depth, elements,
// attributes and, for the library, nodes of every kind and their depths.
// Each input is also read by the library with nesting past the depth cap
// appended, so a prefix that hides structure from the scan shows up. The
// kept inputs of tests/fuzz/regress/feed/ and tests/fuzz/regress/opml/ are
// replayed first.
// Command line: [seed] [inputs] [seconds].

#include "CdataSection.h"
#include "FeedAnalyzerFactory.h"
#include "FeedDateParser.h"
#include "MutationRun.h"
#include "OPMLAnalyzer.h"
#include "OPMLOutlineFolder.h"
#include "SyndrillLimits.h"
#include "XMLDepthScanner.h"
#include "XMLEventParser.h"
#include "XMLEventParserDelegate.h"
#include "XMLSourceRepair.h"
#include "XMLTranscoder.h"
#include "XMLtoNSDictionary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>

namespace {

const char* const kTokens[] = {
    "<", ">", "</", "/>", "<![CDATA[", "]]>", "<!--", "-->", "<!DOCTYPE x [<!ENTITY e 'v'>]>",
    "<!DOCTYPE rss [", "]>", "&e;", "&eacute;", "&#X41;", "AT&T", "?a=1&b=2", "\x01", "\x0B",
    "&#1;", "&#x1F;",
    "&", "&#", "&#x", ";", "&amp;", "&lt;", "&#0;", "&#xD800;", "&#x110000;", "&#99999999999;",
    "&#123 ", "&#top", "&#xFFFE;", "<!doctype rss [", "\xFF\xFE", "\xFE\xFF",
    "\"", "'", "=", " ", "\n", "\t", "\xEF\xBB\xBF", "\xFF", "\xC3", "\xE3\x81", "\xF0\x9F",
    "<?xml version=\"1.0\" encoding=\"euc-jp\"?>", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>",
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>", "<?xml version='1.0' encoding='utf-8'?>",
    "<?xml", "?>", "<rss version=\"2.0\">", "<rss version=\"0.91\">", "<rss version=\"0.94\">",
    "<rss>", "<feed version=\"0.3\">",
    "<rdf:RDF>", "<channel>", "</channel>", "<item>", "</item>", "<entry>", "</entry>",
    "<title>", "</title>", "<link href=\"", "<link>", "<author><name>", "</name></author>",
    "<dc:date>", "2004-05-06T07:08:09+09:00", "2004-05-06T07:08:09.999Z", "</dc:date>",
    "<modified>2006-01-02T03:04:05Z</modified>", "Mon, 01 Mar 2004 12:00:00 GMT",
    "<lastBuildDate>", "<outline text=\"", "\" xmlUrl=\"", "<body>", "<opml version=\"1.0\">",
    "<?xml version=\"", "<?XML encoding='", " standalone=", "<?pi ", " a=\"\"", " b='>'", "=",
    "<?pi > ", "<?xml VERSION='1>", "<!-->", "<!x ", "< ", "&#<!--#1;", "&#\" b='#1;\"", "?",
    "<? ?>", "<?pi <? > ?>",
};

quint64 checksum = 0;

void consume(const QString& text)
{
    checksum += static_cast<quint64>(text.size());
}

void consume(const QDateTime& date)
{
    checksum += date.isValid() ? 1 : 0;
}

// How deep a parser nested the elements it read, how many and the most
// attributes of one.
struct ReadShape
{
    int depth = 0;
    int elements = 0;
    int attributes = 0;

    void startElement(int atDepth, qsizetype attributeCount)
    {
        depth = std::max(depth, atDepth);
        ++elements;
        attributes = std::max(attributes, static_cast<int>(attributeCount));
    }
};

void shapeOf(const XMLNode& node, int depth, ReadShape& shape)
{
    shape.startElement(depth, node.attribute ? node.attribute->size() : 0);
    for (const auto& child : node.child)
        shapeOf(*child, depth + 1, shape);
}

class ShapeDelegate : public XMLEventParserDelegate
{
public:
    ReadShape shape;

    void parserDidStartDocument(XMLEventParser*) override {}
    void parserDidEndDocument(XMLEventParser*) override {}
    void parserDidStartElement(XMLEventParser*, const QString&, const XMLAttributes& attributes) override
    {
        shape.startElement(++mDepth, attributes.size());
    }
    void parserFoundCharacters(XMLEventParser*, const QString&) override {}
    void parserDidEndElement(XMLEventParser*, const QString&) override { --mDepth; }

private:
    int mDepth = 0;
};

// The nodes the library builds below `node`, attributes included, and the
// sum of their depths (the document's own children at 1).
void countLibraryNodes(const TiXmlNode* node, int depth, qint64& nodes, qint64& depths)
{
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        ++nodes;
        depths += depth;
        if (const TiXmlElement* element = child->ToElement()) {
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
                ++nodes;
        }
        countLibraryNodes(child, depth + 1, nodes, depths);
    }
}

// The input being read, written beside the build when a check fails, to be
// kept under regress/ with its fix.
const QByteArray* gInput = nullptr;

[[noreturn]] void readMore(const char* reader, const char* what, qint64 read, qint64 scanned)
{
    std::fprintf(stderr, "the %s read more %s than the scan measured: %lld > %lld\n", reader, what,
                 static_cast<long long>(read), static_cast<long long>(scanned));
    if (gInput) {
        QFile file(QStringLiteral("syndrill.fuzz-differs"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(*gInput);
        std::fprintf(stderr, "the input was written to syndrill.fuzz-differs\n");
    }
    std::fflush(stdout);
    std::abort();
}

// The caps hold only while the scan before a parser sees at least what the
// parser then reads. The scan's depth counts the elements left open, so a
// self-closed one may lie one deeper.
void checkScanCovers(const QByteArray& data, const ReadShape& read, XMLDepthScanner::Reader reader)
{
    constexpr int kNone = std::numeric_limits<int>::max();
    const XMLSourceRepair::Source source = XMLSourceRepair::repair(XMLTranscoder::toUTF8(data).utf8, reader);
    const XMLDepthScanner::Shape scanned =
        XMLDepthScanner::measure(source.parsed(), {kNone, kNone, kNone}, reader);
    const char* name = reader == XMLDepthScanner::Reader::Library ? "library" : "stream reader";
    if (read.depth > scanned.depth + 1)
        readMore(name, "levels", read.depth, scanned.depth);
    if (read.elements > scanned.elements)
        readMore(name, "elements", read.elements, scanned.elements);
    if (read.attributes > scanned.attributes)
        readMore(name, "attributes in one element", read.attributes, scanned.attributes);
    if (reader == XMLDepthScanner::Reader::Library) {
        // The very bytes the tree was read from: within the caps, so the
        // library can read them again here.
        TiXmlDocument document;
        document.Parse(source.data(), nullptr, TIXML_ENCODING_UTF8);
        qint64 nodes = 0;
        qint64 depths = 0;
        countLibraryNodes(&document, 1, nodes, depths);
        if (nodes > scanned.nodes)
            readMore(name, "nodes", nodes, scanned.nodes);
        if (depths > scanned.nodeDepths)
            readMore(name, "node depths", depths, scanned.nodeDepths);
    }
}

// Reads `data` into the library's tree; a tree it built must have been
// measured no smaller.
void checkLibrary(const QByteArray& data, const std::shared_ptr<XMLtoNSDictionary>& tree)
{
    tree->doParseWithData(data);
    if (const XMLNode* root = tree->documentElement()) {
        ReadShape read;
        shapeOf(*root, 1, read);
        checkScanCovers(data, read, XMLDepthScanner::Reader::Library);
    }
}

void checkStreamReader(const QByteArray& data)
{
    XMLEventParser parser(data);
    ShapeDelegate delegate;
    parser.setDelegate(&delegate);
    parser.parse();
    checkScanCovers(data, delegate.shape, XMLDepthScanner::Reader::Stream);
}

void analyze(const QByteArray& data)
{
    // Nesting past the cap behind the input: refused, unless the library too
    // takes it for the inside of something, or stops before it.
    static const QByteArray kDeepTail = QByteArray("<a>").repeated(SyndrillLimits::kMaxElementDepth + 8);
    checkLibrary(data + kDeepTail, std::make_shared<XMLtoNSDictionary>());

    auto tree = std::make_shared<XMLtoNSDictionary>();
    checkLibrary(data, tree);
    checkStreamReader(data);
    const FeedTypeCode code = FeedAnalyzerFactory::checkTypeOfFeed(tree.get());
    auto feed = FeedAnalyzerFactory::defaultFeedAnalyzerFactory()->createFeedAnalyzer(tree);
    if ((code == FeedTypeUnknown) != (feed == nullptr)) {
        std::fprintf(stderr, "detection and analyzer disagree (code %d)\n", code);
        std::abort();
    }
    if (!feed)
        return;
    ChannelInfo* channel = feed->channelInfo();
    consume(channel->title());
    consume(channel->link());
    consume(channel->creator());
    consume(channel->date());
    consume(channel->description());
    for (const auto& entry : feed->entryInfos()) {
        consume(entry->title());
        consume(entry->link());
        consume(entry->creator());
        consume(entry->date());
        consume(entry->description());
        consume(entry->content());
        consume(entry->category());
    }
}

void readOPML(const QByteArray& data, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(data);
    file.close();
    OPMLAnalyzer analyzer;
    checksum += static_cast<quint64>(analyzer.analyze(path)->numOfChild());
    consume(analyzer.title());
    checksum += static_cast<quint64>(analyzer.version());
}

// Dates, CDATA text and the depth scan over pieces of the input chosen by
// its own bytes, so a replayed input takes the same path again.
void readPieces(const QByteArray& data)
{
    testkit::Random rng(qHash(data) + 1);
    const auto below = [&rng](qsizetype n) { return static_cast<qsizetype>(rng.below(static_cast<size_t>(n))); };
    const QByteArray piece = data.mid(below(data.size()), below(40));
    const QString text = QString::fromUtf8(piece);
    consume(FeedDateParser::fromRFC822(text));
    consume(FeedDateParser::fromAtom(text));
    consume(FeedDateParser::fromW3C(text));
    checksum += CdataSection::decode(data.mid(below(data.size()), 512).toStdString()).size();
    checksum += static_cast<quint64>(XMLDepthScanner::maxDepth(data, 512));
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(quiet);

    testkit::MutationRun run;
    run.name = "syndrill.fuzz.feed";
    run.regressFolder = SYNDRILL_FUZZ_REGRESS;
    run.maxSeconds = 20;
    const QDir fixtures(QStringLiteral(SYNDRILL_FIXTURES));
    for (const QString& name : fixtures.entryList(QDir::Files, QDir::Name)) {
        QFile file(fixtures.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            run.seeds.push_back(file.readAll().toStdString());
    }
    run.seeds.push_back("<rss version=\"0.92\"><channel><item><title>t</title></item></channel></rss>");
    run.seeds.push_back("<feed version=\"0.3\"><entry><link href=\"a\"/><author><name>n</name></author>"
                        "</entry></feed>");
    run.seeds.push_back(std::string());
    for (const char* token : kTokens)
        run.tokens.push_back(token);
    // NUL bytes make UTF-16 and UTF-32 look-alikes.
    run.tokens.push_back(std::string(1, '\0'));

    QTemporaryDir dir;
    const QString opmlPath = dir.filePath(QStringLiteral("fuzz.opml"));
    long inputs = 0;
    run.target = [&](const testkit::Bytes& bytes) {
        const QByteArray input = QByteArray::fromStdString(bytes);
        gInput = &input;
        analyze(input);
        // The OPML reader goes through a file: every fourth input.
        if (inputs++ % 4 == 0)
            readOPML(input, opmlPath);
        readPieces(input);
        return true;
    };
    int status = testkit::runMutation(run, argc - 1, argv + 1);

    // OPML lists alone, each through the whole import.
    testkit::MutationRun opml;
    opml.name = "syndrill.fuzz.opml";
    opml.regressFolder = SYNDRILL_FUZZ_REGRESS_OPML;
    opml.maxSeconds = 8;
    for (const QString& name : fixtures.entryList({QStringLiteral("*.opml")}, QDir::Files, QDir::Name)) {
        QFile file(fixtures.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            opml.seeds.push_back(file.readAll().toStdString());
    }
    opml.tokens = run.tokens;
    opml.target = [&](const testkit::Bytes& bytes) {
        const QByteArray input = QByteArray::fromStdString(bytes);
        gInput = &input;
        readOPML(input, opmlPath);
        checkStreamReader(input);
        return true;
    };
    status |= testkit::runMutation(opml, argc - 1, argv + 1);
    std::printf("syndrill.fuzz.feed: checksum %llu\n", static_cast<unsigned long long>(checksum));
    return status;
}
