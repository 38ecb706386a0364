// The parse CPU time and peak memory of documents of one size in many
// shapes, beside a real-shaped feed (or OPML list) of the same size: the
// shapes of real feeds (headlines, a podcast archive, ordinary items with
// short descriptions), and the shapes that cost most per byte within the
// caps: padding of bare "&", long runs of one character or of bytes that do
// not decode, elements, attributes and text runs packed to the node budget,
// and OPML lists of many small outlines. Each shape is read in a child
// process of its own, so its peak resident size is its own.
//
// For each it prints the CPU seconds and the peak memory above the
// document's own bytes, each with its ratio to the reference of the same
// size (the ordinary feed for feeds, a real-shaped list for OPML), and
// whether it was read or refused.
//
//   syndrill_shapes [megabytes] [shape]     defaults: 16 MiB, every shape

#include "FeedAnalyzerFactory.h"
#include "OPMLAnalyzer.h"
#include "OPMLOutlineFolder.h"
#include "RealShapedFeeds.h"
#include "SyndrillLimits.h"
#include "XMLtoNSDictionary.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace RealShapedFeeds;

// `unit(i)` repeated until `bytes` would be passed, between `head` and
// `tail`.
QByteArray filled(qint64 bytes, const QByteArray& head, const QByteArray& tail,
                  const std::function<QByteArray(int)>& unit)
{
    QByteArray out;
    out.reserve(bytes);
    out += head;
    for (int i = 0;; ++i) {
        const QByteArray next = unit(i);
        if (out.size() + next.size() + tail.size() > bytes)
            break;
        out += next;
    }
    out += tail;
    return out;
}

// A document of `bytes` bytes: `head`, `fill` repeated, `tail`.
QByteArray padded(qint64 bytes, const QByteArray& head, char fill, const QByteArray& tail)
{
    QByteArray out = head;
    out += QByteArray(std::max<qint64>(0, bytes - head.size() - tail.size()), fill);
    out += tail;
    return out;
}

const QByteArray kOpmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\"><head>"
                             "<title>Shapes</title></head><body>\n";
const QByteArray kOpmlTail = "</body></opml>\n";

QByteArray realOutlines(int i)
{
    QByteArray out = QStringLiteral("<outline text=\"Folder %1\" title=\"Folder %1\">\n").arg(i).toUtf8();
    for (int f = 0; f < 20; ++f) {
        out += QStringLiteral("  <outline text=\"Feed %1.%2\" title=\"Feed %1.%2\" type=\"rss\" "
                              "xmlUrl=\"https://site%1.example/%2/feed.xml\" htmlUrl=\"https://site%1.example/\"/>\n")
                   .arg(i)
                   .arg(f)
                   .toUtf8();
    }
    return out + "</outline>\n";
}

enum class Kind { Feed, Opml };

struct Shape
{
    const char* name;
    Kind kind;
    std::function<QByteArray(qint64)> make;
};

// Units repeated as densely as they come, up to the node budget of a
// document of `bytes` bytes, then white space to fill it.
QByteArray atBudget(qint64 bytes, const QByteArray& unit, int nodesPerUnit)
{
    const QByteArray head = "<r>";
    const QByteArray tail = "</r>";
    qint64 units = std::min<qint64>((SyndrillLimits::maxNodesFor(bytes) - 1) / nodesPerUnit,
                                    (bytes - 7) / unit.size());
    if (unit.startsWith("<a"))
        units = std::min<qint64>(units, SyndrillLimits::kMaxElementCount - 1);
    QByteArray out = head + unit.repeated(units);
    out += QByteArray(std::max<qint64>(0, bytes - out.size() - tail.size()), ' ');
    return out + tail;
}

// `unit` and white space up to `bytes` bytes: as many nodes as the node
// budget lets a document hold at 16 bytes a node.
QByteArray spacedTo(qsizetype bytes, const QByteArray& unit)
{
    return unit + QByteArray(std::max<qsizetype>(0, bytes - unit.size()), ' ');
}

// As many bare "&" as the node budget of a document of `bytes` bytes lets
// it hold beside a few nodes.
QByteArray ampersandsAtBudget(qint64 bytes)
{
    return QByteArray((SyndrillLimits::maxNodesFor(bytes) - 16) * SyndrillLimits::kEscapedAmpersandsPerNode, '&');
}

std::vector<Shape> shapes()
{
    const QByteArray sjisHead = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<rss version=\"2.0\"><channel><title>";
    const QByteArray eucHead = "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\n<rss version=\"2.0\"><channel><title>";
    const QByteArray titleTail = "</title></channel></rss>\n";
    return {
        {"feed: ordinary items (reference)", Kind::Feed,
         [](qint64 b) { return filled(b, kHead, kTail, ordinaryItem); }},
        {"feed: headline items", Kind::Feed, [](qint64 b) { return filled(b, kHead, kTail, headlineItem); }},
        {"feed: podcast episodes", Kind::Feed, [](qint64 b) { return filled(b, kHead, kTail, podcastItem); }},
        // Padding of bare "&" in front of as many small nodes as the rest
        // holds.
        {"bare '&' padding, then <a/>", Kind::Feed,
         [](qint64 b) {
             const qint64 amps = b * 6 / 10;
             return "<rss version=\"2.0\"><channel><title>" + QByteArray(amps, '&') + "</title>"
                 + QByteArray("<a/>").repeated((b - amps - 60) / 4) + kTail;
         }},
        {"bare '&' padding, then <a b='1' c='2'/>", Kind::Feed,
         [](qint64 b) {
             const qint64 amps = b * 6 / 10;
             return "<rss version=\"2.0\"><channel><title>" + QByteArray(amps, '&') + "</title>"
                 + QByteArray("<a b='1' c='2'/>").repeated((b - amps - 60) / 16) + kTail;
         }},
        // One long run of text.
        {"one title of bare '&'", Kind::Feed,
         [=](qint64 b) { return padded(b, "<rss version=\"2.0\"><channel><title>", '&', titleTail); }},
        {"one title of bare '&' at the budget, then 'x'", Kind::Feed,
         [=](qint64 b) {
             const QByteArray head = "<rss version=\"2.0\"><channel><title>" + ampersandsAtBudget(b);
             return padded(b, head, 'x', titleTail);
         }},
        {"one title of 'x'", Kind::Feed,
         [=](qint64 b) { return padded(b, "<rss version=\"2.0\"><channel><title>", 'x', titleTail); }},
        {"Shift_JIS title of bytes that do not decode", Kind::Feed,
         [=](qint64 b) { return padded(b, sjisHead, '\xFF', titleTail); }},
        {"EUC-JP title of bytes that do not decode", Kind::Feed,
         [=](qint64 b) { return padded(b, eucHead, '\xFF', titleTail); }},
        {"EUC-JP title of bad bytes between letters", Kind::Feed,
         [=](qint64 b) {
             const QByteArray unit = "\xA0\xA4\xA2";  // a byte that never decodes, then a kana
             return eucHead + unit.repeated((b - eucHead.size() - titleTail.size()) / unit.size()) + titleTail;
         }},
        {"Shift_JIS title of bad bytes between letters", Kind::Feed,
         [=](qint64 b) {
             const QByteArray unit = "\xFF\x82\xA0";
             return sjisHead + unit.repeated((b - sjisHead.size() - titleTail.size()) / unit.size()) + titleTail;
         }},
        // Packed to the node budget.
        {"empty elements at the budget", Kind::Feed, [](qint64 b) { return atBudget(b, "<a/>", 1); }},
        {"elements with text at the budget", Kind::Feed, [](qint64 b) { return atBudget(b, "<a>x</a>", 2); }},
        {"attributes at the budget", Kind::Feed,
         [](qint64 b) { return atBudget(b, "<a b='1' c='2' d='3' e='4' f='5' g='6' h='7'/>", 8); }},
        {"other markup at the budget", Kind::Feed, [](qint64 b) { return atBudget(b, "<>", 1); }},
        // OPML lists.
        {"opml: folders of feeds (reference)", Kind::Opml,
         [](qint64 b) { return filled(b, kOpmlHead, kOpmlTail, realOutlines); }},
        {"opml: one-attribute outlines", Kind::Opml,
         [](qint64 b) { return filled(b, kOpmlHead, kOpmlTail, [](int) { return QByteArray("<outline text=\"Feed\"/>\n"); }); }},
        {"opml: seven-attribute outlines", Kind::Opml,
         [](qint64 b) {
             return filled(b, kOpmlHead, kOpmlTail,
                           [](int) { return QByteArray("<outline a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\"/>"); });
         }},
        {"opml: one-attribute outlines at the budget", Kind::Opml,
         [](qint64 b) { return filled(b, kOpmlHead, kOpmlTail, [](int) { return spacedTo(32, "<outline text=\"Feed\"/>"); }); }},
        {"opml: seven-attribute outlines at the budget", Kind::Opml,
         [](qint64 b) {
             return filled(b, kOpmlHead, kOpmlTail, [](int) {
                 return spacedTo(128, "<outline a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\"/>");
             });
         }},
        {"opml: empty outlines at the budget", Kind::Opml,
         [](qint64 b) { return filled(b, kOpmlHead, kOpmlTail, [](int) { return spacedTo(17, "<o/>"); }); }},
        {"opml: empty outlines", Kind::Opml,
         [](qint64 b) { return filled(b, kOpmlHead, kOpmlTail, [](int) { return QByteArray("<o/>"); }); }},
        {"opml: one outline's text of bare '&'", Kind::Opml,
         [](qint64 b) { return padded(b, kOpmlHead + "<outline xmlUrl=\"u\" text=\"", '&', "\"/>" + kOpmlTail); }},
        {"opml: one outline's text of bare '&' at the budget, then 'x'", Kind::Opml,
         [](qint64 b) {
             return padded(b, kOpmlHead + "<outline xmlUrl=\"u\" text=\"" + ampersandsAtBudget(b), 'x',
                           "\"/>" + kOpmlTail);
         }},
        {"opml: one outline's text of 'x'", Kind::Opml,
         [](qint64 b) { return padded(b, kOpmlHead + "<outline xmlUrl=\"u\" text=\"", 'x', "\"/>" + kOpmlTail); }},
    };
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The resident size now, in kilobytes.
long residentKB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return 0;
}

struct Measure
{
    double cpu = 0;
    double peakMB = 0;  // above the document's own bytes
    bool read = false;
    long items = 0;
};

size_t sink = 0;

// Reads the document as the reader does; true when it was read whole.
bool readDocument(Kind kind, const QByteArray& bytes, const QString& path, long& items)
{
    if (kind == Kind::Opml) {
        OPMLAnalyzer analyzer;
        const auto root = analyzer.analyze(path);
        items = root ? root->numOfChild() : 0;
        return analyzer.status() == OPMLAnalyzer::Status::Read;
    }
    auto tree = std::make_shared<XMLtoNSDictionary>();
    const XMLParseResult parsed = tree->doParseWithData(bytes);
    auto feed = FeedAnalyzerFactory::defaultFeedAnalyzerFactory()->createFeedAnalyzer(tree);
    if (!feed)
        return parsed == XMLParseResult::Parsed;
    sink += static_cast<size_t>(feed->channelInfo()->title().size());
    for (const auto& entry : feed->entryInfos())
        sink += static_cast<size_t>(entry->title().size() + entry->description().size());
    items = static_cast<long>(feed->entryInfos().size());
    return parsed == XMLParseResult::Parsed;
}

// Measures one shape in a child process.
Measure measureInChild(const Shape& shape, qint64 bytes)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(2);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        const QByteArray document = shape.make(bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shape.opml"));
        if (shape.kind == Kind::Opml) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
                _exit(3);
        }
        const long before = residentKB();
        const double start = cpuSeconds();
        Measure m;
        m.read = readDocument(shape.kind, document, path, m.items);
        m.cpu = cpuSeconds() - start;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        m.peakMB = static_cast<double>(usage.ru_maxrss - before) / 1024.0;
        if (write(pipeEnds[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m))
            _exit(4);
        _exit(sink == 12345 ? 5 : 0);
    }
    close(pipeEnds[1]);
    Measure m;
    const bool got = read(pipeEnds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!got) {
        std::fprintf(stderr, "%s: the child failed (status %d)\n", shape.name, status);
        std::exit(1);
    }
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 16.0;
    const qint64 bytes = std::min<qint64>(static_cast<qint64>(megabytes * 1024 * 1024),
                                          SyndrillLimits::kMaxDocumentBytes);
    const char* only = argc > 2 ? argv[2] : nullptr;
    std::printf("syndrill_shapes: documents of %lld bytes; CPU and peak memory above the document,\n"
                "with their ratios to the reference of the same kind (best of 2 runs)\n",
                static_cast<long long>(bytes));
    std::printf("%-60s %8s %6s %9s %6s %9s %s\n", "shape", "cpu s", "x ref", "peak MB", "x ref", "items",
                "result");
    Measure reference[2];
    for (const Shape& shape : shapes()) {
        const bool isReference = std::strstr(shape.name, "(reference)") != nullptr;
        if (only && !isReference && !std::strstr(shape.name, only))
            continue;
        Measure m = measureInChild(shape, bytes);
        const Measure again = measureInChild(shape, bytes);
        m.cpu = std::min(m.cpu, again.cpu);
        m.peakMB = std::min(m.peakMB, again.peakMB);
        Measure& ref = reference[shape.kind == Kind::Opml ? 1 : 0];
        if (isReference)
            ref = m;
        std::printf("%-60s %8.2f %6.2f %9.1f %6.2f %9ld %s\n", shape.name, m.cpu, m.cpu / ref.cpu, m.peakMB,
                    m.peakMB / ref.peakMB, m.items, m.read ? "read" : "refused");
        std::fflush(stdout);
    }
    return 0;
}
