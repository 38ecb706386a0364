// On a generated store of 2,000 feeds and 100,000 entries: the milliseconds
// and the number of rows of a keyword search over every feed, with each
// match marked for display, for one keyword, two joined by AND and two
// joined by OR.

#include "DatabaseTool.h"
#include "ReaderData.h"
#include "SearchMarker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
    QCoreApplication app(argc, argv);

    const ReaderData data;
    if (!data.generate(home.filePath("data")) || !DatabaseTool::initializeDatabase()) {
        std::fprintf(stderr, "the store could not be generated\n");
        return 1;
    }
    const struct {
        const char *name;
        QStringList keywords;
        bool isAND;
    } searches[] = {
        {"one word", {"feed 12"}, true},
        {"two words, AND", {"Entry 7", "feed 3"}, true},
        {"two words, OR", {"feed 12", "feed 34"}, false},
    };
    SearchMarker marker;
    for (const auto &s : searches) {
        QElapsedTimer clock;
        clock.start();
        const QList<QVariantMap> rows = DatabaseTool::defaultDatabase()->search(s.keywords, {}, &marker, s.isAND);
        std::printf("%-16s %8.1f ms  %6lld rows\n", s.name, clock.nsecsElapsed() / 1e6, static_cast<long long>(rows.size()));
    }
    DatabaseTool::finalizeDatabase();
    return 0;
}
