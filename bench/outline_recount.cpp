// On a generated support folder of 2,000 feeds in 100 folders and 100,000
// entries, half unread: the milliseconds of a full recount of the tree, and
// the microseconds for one feed's change to climb through its two folders
// to the root.

#include "DatabaseTool.h"
#include "KTree.h"
#include "MVTree.h"
#include "RSSViewer.h"
#include "ReaderData.h"
#include "ViewerOutline.h"


#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    ReaderData::prepareProcess(home.path());
    QApplication app(argc, argv);

    const ReaderData data;
    if (!data.generate(home.filePath("data")) || !DatabaseTool::initializeDatabase()) {
        std::fprintf(stderr, "the support folder could not be generated\n");
        return 1;
    }
    {
        RSSViewer viewer;
        ViewerOutline *outline = viewer.viewerOutline();
        outline->loadTreeDataFromFile(home.filePath("data/Mivora/MivoraTree.plist"));

        // The load recounted once; clear and count again from zero.
        outline->clearAllReadStatus();
        QElapsedTimer clock;
        clock.start();
        const int total = outline->updateOutlineReadStatus();
        std::printf("full recount of %d feeds (%d unread): %.1f ms\n", data.feeds, total, clock.nsecsElapsed() / 1e6);

        KTree *feed = outline->treeWithURI(data.feedAddresses().first());
        constexpr int kChanges = 10000;
        clock.restart();
        for (int i = 0; i < kChanges; ++i)
            outline->incrementUnreadCount(i % 2 ? -1 : 1, feed);
        std::printf("one feed's change through two folders: %.2f us\n", clock.nsecsElapsed() / 1e3 / kChanges);
    }
    DatabaseTool::finalizeDatabase();
    return 0;
}
