// OPML import and export: a 2,000-feed list in 100 folders read and turned
// into subscription nodes (flat and with folders), then the tree written back
// as OPML.

#include "KTree.h"
#include "MVOPMLConverter.h"
#include "OPMLAnalyzer.h"
#include "OPMLDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

// Builds the OPML file, then times three steps (import with folders, flat import, export), and
// exits with 1 if the counts or the save come out wrong.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString source = dir.filePath(QStringLiteral("feeds.opml"));
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\"><head><title>bench</title>"
                         "</head><body>\n";
        // 100 folder outlines of 20 feed outlines each gives the 2,000 feeds, nested one level so
        // that the folder import has folders to keep.
        for (int f = 0; f < 100; ++f) {
            xml += QStringLiteral("<outline text=\"Folder %1\" title=\"Folder %1\">\n").arg(f).toUtf8();
            for (int i = 0; i < 20; ++i) {
                xml += QStringLiteral("  <outline text=\"Feed %1.%2\" title=\"Feed %1.%2\" type=\"rss\" "
                                      "xmlUrl=\"http://example.org/%1/%2/feed.xml\" htmlUrl=\"http://example.org/%1/\"/>\n")
                           .arg(f)
                           .arg(i)
                           .toUtf8();
            }
            xml += "</outline>\n";
        }
        xml += "</body></opml>\n";
        QFile file(source);
        // A short write is treated as a failure, so the import never runs on a truncated file.
        if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
            return 1;
    }

    OPMLAnalyzer *analyzer = OPMLAnalyzer::defaultOPMLAnalyzer();
    QElapsedTimer clock;
    clock.start();
    analyzer->analyze(source);
    auto withFolders = MVOPMLConverter::importNodes(analyzer->opmlTree().get(), true);
    // Each import is timed together with its own call to analyze, because restart() returns the
    // time since the last start and begins the next interval.
    const qint64 importMs = clock.restart();
    analyzer->analyze(source);
    const auto flat = MVOPMLConverter::importNodes(analyzer->opmlTree().get(), false);
    const qint64 flatMs = clock.restart();

    KTree root;
    int feeds = 0;
    // allLeafCount is read before release() gives the node to root; a folder node counts its 20
    // feeds, so 100 folders must add up to 2,000.
    for (auto &node : withFolders) {
        feeds += node->allLeafCount();
        root.appendChild(node.release());
    }
    // This restart drops the time spent building root, so exportMs covers only the export and the
    // save.
    clock.restart();
    OPMLDocument document;
    for (const OPMLOutlinePtr &outline : MVOPMLConverter::exportTree(&root, true))
        document.addOPMLOutline(outline);
    const bool saved = document.saveToFile(dir.filePath(QStringLiteral("export.opml")));
    const qint64 exportMs = clock.restart();

    // Both imports must yield 2,000 feeds and the save must succeed; otherwise no timings are
    // printed.
    if (feeds != 2000 || flat.size() != 2000 || !saved) {
        std::fprintf(stderr, "opml_import: unexpected result (%d feeds, %zu flat)\n", feeds, flat.size());
        return 1;
    }
    std::printf("opml_import: 2000 feeds in 100 folders\n");
    std::printf("  import with folders: %lld ms\n", static_cast<long long>(importMs));
    std::printf("  import flat:         %lld ms\n", static_cast<long long>(flatMs));
    std::printf("  export with folders: %lld ms\n", static_cast<long long>(exportMs));
    return 0;
}
