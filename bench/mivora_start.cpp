// Starts the reader in process, offscreen, on a generated support folder of
// 2,000 feeds in 100 folders and 100,000 entries, half of them unread, and
// times the launch until the window shows the unread total. Then times its
// parts alone on the same files: opening the store, reading the tree file
// and the recount, each with its share of the launch.

#include "AppMain.h"
#include "DatabaseTool.h"
#include "KTree.h"
#include "MVTreeFile.h"
#include "RSSViewer.h"
#include "ReaderData.h"
#include "GetProtocol.h"
#include "ViewerOutline.h"


#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    ReaderData::prepareProcess(home.path());
    QApplication app(argc, argv);

    const ReaderData data;
    if (!data.generate(home.filePath("data"))) {
        std::fprintf(stderr, "the support folder could not be generated\n");
        return 1;
    }
    const QString support = home.filePath("data/Mivora");

    QElapsedTimer clock;
    clock.start();
    double total = 0;
    {
        AppMain appMain;
        appMain.applicationWillFinishLaunching();
        appMain.applicationDidFinishLaunching();
        RSSViewer *viewer = GetProtocol<RSSViewer>();
        if (!viewer || !QTest::qWaitFor([viewer] { return viewer->window()->windowTitle() != "Mivora"; }, 120000)) {
            std::fprintf(stderr, "the window showed no unread total\n");
            return 1;
        }
        total = clock.nsecsElapsed() / 1e6;
        std::printf("launch until \"%s\": %.1f ms\n", qPrintable(viewer->window()->windowTitle()), total);
        appMain.applicationWillTerminate();
    }

    clock.restart();
    { auto store = DatabaseTool::initWithPath(QDir(support).filePath("Mivora.db")); }
    const double storeMs = clock.nsecsElapsed() / 1e6;

    clock.restart();
    MVTreeFile::ReadResult tree = MVTreeFile::read(QDir(support).filePath("MivoraTree.plist"));
    const double treeMs = clock.nsecsElapsed() / 1e6;

    double recountMs = 0;
    if (DatabaseTool::initializeDatabase()) {
        RSSViewer viewer;
        viewer.viewerOutline()->loadTreeDataFromFile(QDir(support).filePath("MivoraTree.plist"));
        clock.restart();
        viewer.viewerOutline()->updateOutlineReadStatus();
        recountMs = clock.nsecsElapsed() / 1e6;
    }
    DatabaseTool::finalizeDatabase();

    const auto share = [total](double ms) { return total > 0 ? 100.0 * ms / total : 0.0; };
    std::printf("open the store:     %8.1f ms (%4.1f %%)\n", storeMs, share(storeMs));
    std::printf("read the tree file: %8.1f ms (%4.1f %%)\n", treeMs, share(treeMs));
    std::printf("recount:            %8.1f ms (%4.1f %%)\n", recountMs, share(recountMs));
    return 0;
}
