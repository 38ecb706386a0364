// The mutation run over what the reader takes from outside for its commands:
// OPML files through the import conversion, version lists through the
// version checker's reader, and icon bytes through the site-icon loader.
// Each must give a result or nothing, never a crash or a hang.

#include "KTree.h"
#include "MVFavicon.h"
#include "MVOPMLConverter.h"
#include "MVTree.h"
#include "MVVersionChecker.h"
#include "OPMLAnalyzer.h"

#include "MutationRun.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Drops every Qt message but a fatal one, which is printed to standard error and ends the process
// with abort, so warnings from mutated input produce no output.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

// Encodes a size-by-size square filled with one half-transparent colour in the named Qt image
// format and returns the encoded bytes as a well-formed starting input for that format.
testkit::Bytes imageBytes(const char *format, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40, 180));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// Covers a folder holding a feed, a feed two levels down, an escaped entity in a title, an outline
// with neither children nor URL, and a feed at the top level outside any folder.
const char *const kOPML =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\"><head><title>t</title></head><body>\n"
    "<outline text=\"News\" title=\"News\">\n"
    "  <outline text=\"A\" title=\"A &amp; B\" type=\"rss\" xmlUrl=\"http://a.example/rss\" htmlUrl=\"http://a.example/\"/>\n"
    "  <outline text=\"Deep\"><outline title=\"C\" xmlUrl=\"https://c.example/feed\"/></outline>\n"
    "  <outline text=\"Empty\"/>\n"
    "</outline>\n"
    "<outline title=\"Top\" xmlUrl=\"http://top.example/rss\"/>\n"
    "</body></opml>\n";

const char *const kVersionList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>date</key><string>2024-05-01 12:00:00 +0900</string><key>version</key><string>2.0</string>"
    "<key>download</key><string>https://example.com/get</string><key>info</key><string>https://example.com/</string>"
    "</dict></plist>\n";

// Counts the node itself plus all its descendants by recursion: a root with two children, one of
// which has one child, gives 1 + 1 + (1 + 1) = 4.
int countNodes(const KTree *node)
{
    int count = 1;
    for (const KTree *child : node->children())
        count += countNodes(child);
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    // Installed before the application object exists, so messages from its construction are
    // filtered too.
    qInstallMessageHandler(quiet);
    QGuiApplication app(argc, argv);
    // The analyzer reads from a path, so each OPML input goes through one file in this folder;
    // without the folder the program exits with 2 before any run.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QString path = dir.filePath(QStringLiteral("list.opml"));
    const long seconds = 9; // three runs within half a minute

    testkit::MutationRun opml;
    opml.name = "mivora.fuzz.import.opml";
    opml.regressFolder = MIVORA_OPML_REGRESS;
    opml.seeds = {kOPML};
    opml.tokens = {"<outline ", "</outline>", "xmlUrl=\"http://x/\"", "title=\"t\"", "<body>", "</body>", "/>",
                   "&amp;", "<![CDATA[", "&#1;"};
    opml.maxInputs = 3000;
    opml.maxSeconds = seconds;
    // The file is truncated on each open, so no bytes of a longer earlier input remain; failing to
    // open it aborts, since nothing could be tested.
    opml.target = [&](const testkit::Bytes &input) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(input.data(), static_cast<qint64>(input.size()));
        file.close();
        // One shared analyzer serves every input; importNodes reads the tree it built from the
        // latest analyze call.
        OPMLAnalyzer *analyzer = OPMLAnalyzer::defaultOPMLAnalyzer();
        analyzer->analyze(path);
        // Each input is converted twice, without and with folders, and each result is exported
        // back in the same mode.
        for (const bool withFolders : {false, true}) {
            KTree root;
            for (auto &node : MVOPMLConverter::importNodes(analyzer->opmlTree().get(), withFolders)) {
                // Every imported feed can be loaded.
                for (const KTree *leaf : node->allLeaves()) {
                    // The test is a prefix test, so both http and https URIs pass; any feed leaf
                    // whose URI lacks that prefix aborts.
                    if (MVTree::isFeed(leaf) &&
                        !MVTree::treeObjectForKey(leaf, MVTree::RdfUri).toString().startsWith(QLatin1String("http")))
                        std::abort();
                }
                // release hands the node from its unique pointer to root, which the export and the
                // count then walk as one tree.
                root.appendChild(node.release());
            }
            (void)MVOPMLConverter::exportTree(&root, withFolders);
            (void)countNodes(&root);
        }
        // Every input that gets here counts as passed; a failure shows only as an abort.
        return true;
    };

    testkit::MutationRun versions;
    versions.name = "mivora.fuzz.import.versionlist";
    versions.regressFolder = MIVORA_NETWORK_REGRESS "/versionlist";
    versions.seeds = {kVersionList};
    versions.tokens = {"<dict>", "</dict>", "<date>2030-01-01T00:00:00Z</date>", "<key>date</key>", "<string>",
                       "</string>", "<array>", "+9999", "<!DOCTYPE x [<!ENTITY a \"b\">]>"};
    versions.maxInputs = 5000;
    versions.maxSeconds = seconds;
    versions.target = [](const testkit::Bytes &input) {
        // The raw mutated bytes are read, then compared with the current time, so dates taken from
        // broken lists are used as well as parsed.
        const MVVersionChecker::VersionList list =
            MVVersionChecker::readVersionList(QByteArray::fromStdString(input));
        (void)MVVersionChecker::isNewer(list, QDateTime::currentDateTime());
        return true;
    };

    testkit::MutationRun icons;
    icons.name = "mivora.fuzz.import.favicon";
    icons.regressFolder = MIVORA_NETWORK_REGRESS "/favicon";
    // The three starting images are encoded at start-up by imageBytes: 16-pixel PNG and ICO and an
    // 8-pixel GIF.
    icons.seeds = {imageBytes("PNG", 16), imageBytes("ICO", 16), imageBytes("GIF", 8)};
    icons.tokens = {"\x89PNG\r\n\x1a\n", "IHDR", "IDAT", "GIF89a", std::string("\0\0\1\0\1\0", 6),
                    std::string("\xff\xff\xff\x7f", 4)};
    icons.maxInputs = 3000;
    icons.maxSeconds = seconds;
    icons.target = [](const testkit::Bytes &input) {
        const QImage image = MVFavicon::imageFromBytes(QByteArray::fromStdString(input));
        // A null image is an accepted result; a non-null one must have positive width and height.
        if (!image.isNull() && (image.width() <= 0 || image.height() <= 0))
            std::abort();
        return true;
    };

    // Runs go in order opml, versions, icons, each given the arguments after the program name; the
    // first non-zero result is returned at once and later runs are skipped.
    for (testkit::MutationRun *run : {&opml, &versions, &icons}) {
        const int result = testkit::runMutation(*run, argc - 1, argv + 1);
        if (result != 0)
            return result;
    }
    return 0;
}
