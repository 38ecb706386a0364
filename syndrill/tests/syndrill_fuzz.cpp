// A bounded, seeded mutation run over everything that reads outside bytes:
// the two XML trees, format detection, the analyzers with every getter, the
// OPML reader, the date readers and the CDATA step. Built with
// AddressSanitizer and UndefinedBehaviorSanitizer; any fault aborts the run.
// The seed, iteration count and time budget can be given on the command line
// (seed iterations seconds) to dig further by hand.

#include "CdataSection.h"
#include "FeedAnalyzerFactory.h"
#include "FeedDateParser.h"
#include "OPMLAnalyzer.h"
#include "OPMLOutlineFolder.h"
#include "XMLDepthScanner.h"
#include "XMLtoNSDictionary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class Random
{
public:
    explicit Random(quint64 seed) : mState(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    quint64 next()
    {
        mState ^= mState << 13;
        mState ^= mState >> 7;
        mState ^= mState << 17;
        return mState;
    }
    qsizetype below(qsizetype n) { return n > 0 ? static_cast<qsizetype>(next() % quint64(n)) : 0; }

private:
    quint64 mState;
};

const char* const kTokens[] = {
    "<", ">", "</", "/>", "<![CDATA[", "]]>", "<!--", "-->", "<!DOCTYPE x [<!ENTITY e 'v'>]>",
    "&", "&#", "&#x", ";", "&amp;", "&lt;", "&#0;", "&#xD800;", "&#x110000;", "&#99999999999;",
    "\"", "'", "=", " ", "\n", "\t", "\xEF\xBB\xBF", "\xFF", "\xC3", "\xE3\x81", "\xF0\x9F",
    "<?xml version=\"1.0\" encoding=\"euc-jp\"?>", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>",
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>", "<?xml version='1.0' encoding='utf-8'?>",
    "<?xml", "?>", "<rss version=\"2.0\">", "<rss version=\"0.91\">", "<feed version=\"0.3\">",
    "<rdf:RDF>", "<channel>", "</channel>", "<item>", "</item>", "<entry>", "</entry>",
    "<title>", "</title>", "<link href=\"", "<link>", "<author><name>", "</name></author>",
    "<dc:date>", "2004-05-06T07:08:09+09:00", "2004-05-06T07:08:09.999Z", "</dc:date>",
    "<modified>2006-01-02T03:04:05Z</modified>", "Mon, 01 Mar 2004 12:00:00 GMT",
    "<lastBuildDate>", "<outline text=\"", "\" xmlUrl=\"", "<body>", "<opml version=\"1.0\">",
};

QByteArray mutate(const QByteArray& input, const std::vector<QByteArray>& seeds, Random& rng)
{
    QByteArray out = input;
    const int rounds = 1 + static_cast<int>(rng.below(8));
    for (int r = 0; r < rounds; ++r) {
        const qsizetype at = rng.below(out.size() + 1);
        switch (rng.below(8)) {
        case 0:
            if (!out.isEmpty())
                out[rng.below(out.size())] = static_cast<char>(rng.next());
            break;
        case 1:
        case 2:
            out.insert(at, kTokens[rng.below(std::size(kTokens))]);
            break;
        case 3:
            out.remove(at, rng.below(64));
            break;
        case 4: {
            const QByteArray piece = out.mid(rng.below(out.size()), rng.below(256));
            out.insert(at, piece);
            break;
        }
        case 5:
            out.truncate(at);
            break;
        case 6: {
            const QByteArray& other = seeds[rng.below(static_cast<qsizetype>(seeds.size()))];
            out = out.left(at) + other.mid(rng.below(other.size()));
            break;
        }
        default: {
            // Deep or wide nesting around a random point.
            const QByteArray open = kTokens[rng.below(std::size(kTokens))];
            out.insert(at, open.repeated(1 + rng.below(700)));
            break;
        }
        }
    }
    // Keep inputs small enough for many rounds.
    if (out.size() > 256 * 1024)
        out.truncate(256 * 1024);
    return out;
}

quint64 checksum = 0;

void consume(const QString& text)
{
    checksum += static_cast<quint64>(text.size());
}

void consume(const QDateTime& date)
{
    checksum += date.isValid() ? 1 : 0;
}

void analyze(const QByteArray& data)
{
    auto tree = std::make_shared<XMLtoNSDictionary>();
    tree->doParseWithData(data);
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

void readPieces(const QByteArray& data, Random& rng)
{
    const QByteArray piece = data.mid(rng.below(data.size()), rng.below(40));
    const QString text = QString::fromUtf8(piece);
    consume(FeedDateParser::fromRFC822(text));
    consume(FeedDateParser::fromAtom(text));
    consume(FeedDateParser::fromW3C(text));
    checksum += CdataSection::decode(data.mid(rng.below(data.size()), 512).toStdString()).size();
    checksum += static_cast<quint64>(XMLDepthScanner::maxDepth(data, 512));
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

} // namespace

int main(int argc, char** argv)
{
    const quint64 seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20240601;
    const long iterations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 20000;
    const long seconds = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 25;
    qInstallMessageHandler(quiet);

    std::vector<QByteArray> seeds;
    const QDir fixtures(QStringLiteral(SYNDRILL_FIXTURES));
    for (const QString& name : fixtures.entryList(QDir::Files, QDir::Name)) {
        QFile file(fixtures.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            seeds.push_back(file.readAll());
    }
    seeds.push_back("<rss version=\"0.92\"><channel><item><title>t</title></item></channel></rss>");
    seeds.push_back("<feed version=\"0.3\"><entry><link href=\"a\"/><author><name>n</name></author>"
                    "</entry></feed>");
    seeds.push_back(QByteArray());

    QTemporaryDir dir;
    const QString opmlPath = dir.filePath(QStringLiteral("fuzz.opml"));
    Random rng(seed);
    QElapsedTimer clock;
    clock.start();
    long done = 0;
    for (; done < iterations && clock.elapsed() < seconds * 1000; ++done) {
        const QByteArray& base = seeds[rng.below(static_cast<qsizetype>(seeds.size()))];
        const QByteArray input = mutate(base, seeds, rng);
        analyze(input);
        if (done % 4 == 0)
            readOPML(input, opmlPath);
        readPieces(input, rng);
    }
    std::printf("syndrill_fuzz: seed %llu, %ld inputs in %lld ms (checksum %llu)\n",
                static_cast<unsigned long long>(seed), done,
                static_cast<long long>(clock.elapsed()), static_cast<unsigned long long>(checksum));
    return done > 0 ? 0 : 1;
}
