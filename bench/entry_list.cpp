// The entry list over a store of 500 feeds and 100,000 entries (half of
// them unread) in one folder: the milliseconds to fill the table with the
// folder's entries, to sort them by date, to take one next-unread step that
// wraps round to the first feed, and to build and load a two-pane page of
// 2,000 entries.
#include "DatabaseTool.h"
#include "KTree.h"
#include "MVEntryModel.h"
#include "MVEntryOutline.h"
#include "MVEntrySortProxy.h"
#include "MVHtmlView.h"
#include "MVTableView.h"
#include "MenuActionType.h"
#include "RSSViewer.h"
#include "ReaderData.h"
#include "ViewerTable.h"
#include "ViewerWeb4Pane2.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QWebEngineView>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kFeeds = 500;
constexpr int kEntries = 100000;

QString FeedUri(int feed)
{
    return QStringLiteral("http://feeds.example/%1.xml").arg(feed);
}

// The folder of every feed, each feed on its own outline row below it.
struct FolderOutline : MVEntryOutline {
    ViewerTable *table = nullptr;
    QStringList uris;
    QHash<QString, int> rows;
    std::map<QString, std::unique_ptr<KTree>> nodes;

    KTree *treeWithURI(const QString &uri) override
    {
        auto &node = nodes[uri];
        if (!node)
            node = std::make_unique<KTree>(QVariantMap{{"rdf_uri", uri}});
        return node.get();
    }
    void incrementUnreadCount(int, KTree *) override {}
    QStringList selectedURIs() override { return uris; }
    int treeItemIndexWithURI(const QString &uri) override { return rows.value(uri, -1); }
    bool selectItemWithURI(const QString &uri) override
    {
        if (!rows.contains(uri))
            return false;
        DatabaseTool *store = DatabaseTool::defaultDatabase();
        table->setCEntryArray(store->performQuery(DatabaseTool::entriesQuery({uri}, false)));
        return true;
    }
};

void Generate(DatabaseTool *store)
{
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());
    DatabaseTool::Transaction transaction(store);
    for (int i = 0; i < kEntries; ++i) {
        const int feed = i % kFeeds;
        store->setRowValues({{"entry.link", QStringLiteral("http://feeds.example/%1/%2").arg(feed).arg(i)},
                             {"entry.rdf_uri", FeedUri(feed)},
                             {"entry.title", QStringLiteral("Entry %1 of feed %2").arg(i).arg(feed)},
                             {"entry.description", QStringLiteral("<p>The text of entry %1.</p>").arg(i)},
                             {"entry.date", start.addSecs(i * 60)},
                             {"entry.read_status", (i / kFeeds) % 2},
                             {"entry.flag", 0}},
                            true);
    }
    store->saveIfNeeded();
    transaction.commit();
}

double Ms(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    ReaderData::prepareProcess(home.path());
    QDir().mkpath(home.filePath("data/Mivora"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mivora"));

    DatabaseTool *store = DatabaseTool::initializeDatabase();
    if (!store) {
        std::fprintf(stderr, "entry_list: the store cannot be opened\n");
        return 1;
    }
    Generate(store);

    auto viewer = std::make_unique<RSSViewer>();
    viewer->setup();
    ViewerTable *table = viewer->viewerTable();
    FolderOutline outline;
    outline.table = table;
    for (int feed = 0; feed < kFeeds; ++feed) {
        outline.uris << FeedUri(feed);
        outline.rows.insert(FeedUri(feed), feed + 1);
    }
    table->setOutline(&outline);

    QElapsedTimer timer;
    timer.start();
    table->setCEntryArray(store->performQuery(DatabaseTool::entriesQuery(outline.uris, false)));
    QCoreApplication::processEvents();
    std::printf("select folder (%lld entries): %.1f ms\n", static_cast<long long>(table->cEntryArray().size()),
                Ms(timer));

    timer.restart();
    viewer->tableView()->sortByColumn(MVEntryModel::Date, Qt::AscendingOrder);
    QCoreApplication::processEvents();
    std::printf("sort by date: %.1f ms\n", Ms(timer));

    // The oldest unread entry of the last feed, shown; the next unread one
    // is the newest unread entry of the first feed.
    viewer->tableView()->sortByColumn(-1, Qt::DescendingOrder);
    viewer->tableView()->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    outline.selectItemWithURI(FeedUri(kFeeds - 1));
    outline.uris = {FeedUri(kFeeds - 1)};
    MVEntrySortProxy *rows = table->arrangedObjects();
    int last = -1;
    for (int i = rows->rowCount() - 1; i >= 0 && last < 0; --i) {
        if (rows->rowAt(i).value("entry.read_status").toInt() == 1)
            last = i;
    }
    viewer->tableView()->setFocus();
    viewer->tableView()->selectionModel()->select(rows->index(last, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    timer.restart();
    PostMenuAction(MenuAction::SelectNextUnread);

    const QString landed = rows->rowAt(viewer->tableView()->selectionModel()->selectedRows().value(0).row())
                               .value("entry.rdf_uri")
                               .toString();
    std::printf("next unread, wrapping: %.1f ms (%s)\n", Ms(timer),
                landed == FeedUri(0) ? "to the first feed" : "did not wrap");

    QList<QVariantMap> page = store->performQuery(DatabaseTool::entriesQuery(outline.uris, false));
    for (int feed = 0; page.size() < 2000 && feed < kFeeds; ++feed)
        page += store->performQuery(DatabaseTool::entriesQuery({FeedUri(feed)}, false));
    page = page.mid(0, 2000);
    viewer->setCIs3Pane(false);
    QSignalSpy loaded(viewer->htmlView(), &QWebEngineView::loadFinished);
    // The engine's first page starts its helper process; that is not the
    // page's time.
    viewer->viewerWeb4Pane2()->showHtml(QStringLiteral("<p>start</p>"));
    if (!QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 60000))
        std::fprintf(stderr, "entry_list: the web view did not start\n");
    loaded.clear();
    timer.restart();
    viewer->viewerWeb4Pane2()->setEntries(page);
    const bool ok = QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 60000) && loaded.first().value(0).toBool();
    std::printf("two-pane page of %lld entries: %.1f ms%s\n", static_cast<long long>(page.size()), Ms(timer),
                ok ? "" : " (did not load)");

    viewer->finalize();
    viewer.reset();
    DatabaseTool::finalizeDatabase();
    return ok ? 0 : 1;
}
