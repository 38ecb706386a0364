// The entry list over a store of 2,000 feeds and 100,000 entries (half of
// them unread) in one folder: the time to select the folder (read its rows
// and show them in the table) beside a bare sqlite3 loop reading the same
// rows into a vector ("ratio entry_list_select", printed last), the list's memory per
// entry beyond its titles, the time to sort by date, to take one
// next-unread step that wraps round to the first feed, and to build and
// load a two-pane page of 2,000 entries.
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
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QWebEngineView>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kFeeds = 2000;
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
    void incrementUnreadCountOfURI(int, const QString &) override {}
    QStringList order;
    QStringList selectedURIs() override { return uris; }
    int treeItemIndexWithURI(const QString &uri) override { return rows.value(uri, -1); }
    QStringList visibleFeedURIs() override { return order; }
    // As the outline selects: the store's compact rows.
    bool selectItemWithURI(const QString &uri) override
    {
        if (!rows.contains(uri))
            return false;
        uris = {uri};
        table->setCEntryRows(DatabaseTool::defaultDatabase()->entryRows(uris));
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

// The same rows as the list's read, with sqlite3 alone: each row's columns
// copied into a vector, its feed named by its place in the selection (as
// the list's rows name theirs), newest first and equal dates by row id.
// There is more than one plain way there; each is timed, and the fastest is
// the baseline of the ratio.
struct BareRow {
    sqlite3_int64 rowId;
    int feed;
    std::string title;
    std::string date;
    sqlite3_int64 readStatus;
    sqlite3_int64 flag;
};

struct BareWay {
    const char *name;
    const char *statement;
    bool feedByAddress; // column 1 is the address, not the feed's place
    bool sortHere;      // the rows come unordered and are sorted in memory
};

// The selection's addresses are bound as one JSON array; a way that reads
// the whole table picks the selected rows by their address itself.
const BareWay kBareWays[] = {
    {"address index join, ORDER BY",
     "SELECT entry.ROWID,feeds.key,entry.title,entry.date,entry.read_status,entry.flag FROM json_each(?) AS feeds "
     "JOIN entry ON entry.rdf_uri=feeds.value ORDER BY entry.date DESC, entry.ROWID ASC;",
     false, false},
    {"address index join, sorted in memory",
     "SELECT entry.ROWID,feeds.key,entry.title,entry.date,entry.read_status,entry.flag FROM json_each(?) AS feeds "
     "JOIN entry ON entry.rdf_uri=feeds.value;",
     false, true},
    {"table order with IN, ORDER BY",
     "SELECT entry.ROWID,entry.rdf_uri,entry.title,entry.date,entry.read_status,entry.flag FROM entry "
     "WHERE +entry.rdf_uri IN (SELECT value FROM json_each(?)) ORDER BY entry.date DESC, entry.ROWID ASC;",
     true, false},
    {"table order with IN, sorted in memory",
     "SELECT entry.ROWID,entry.rdf_uri,entry.title,entry.date,entry.read_status,entry.flag FROM entry "
     "WHERE +entry.rdf_uri IN (SELECT value FROM json_each(?));",
     true, true},
    {"whole table, selected and sorted in memory",
     "SELECT entry.ROWID,entry.rdf_uri,entry.title,entry.date,entry.read_status,entry.flag FROM entry;", true, true},
};
constexpr int kBareWayCount = static_cast<int>(std::size(kBareWays));

// The rows of the selection read the bare way over the open connection;
// with "sorted" false they stay in the order they came (no sort in memory).
std::vector<BareRow> BareRead(sqlite3 *db, const QStringList &uris, const BareWay &way, bool sorted = true)
{
    std::vector<BareRow> rows;
    std::vector<std::string> addresses;
    addresses.reserve(static_cast<size_t>(uris.size()));
    for (const QString &uri : uris)
        addresses.push_back(uri.toStdString());
    std::unordered_map<std::string_view, int> feedOfAddress;
    if (way.feedByAddress) {
        for (size_t i = 0; i < addresses.size(); ++i)
            feedOfAddress.emplace(addresses[i], static_cast<int>(i));
    }
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(uris)).toJson(QJsonDocument::Compact);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, way.statement, -1, &stmt, nullptr) != SQLITE_OK)
        return rows;
    if (sqlite3_bind_parameter_count(stmt) > 0)
        sqlite3_bind_text(stmt, 1, json.constData(), static_cast<int>(json.size()), SQLITE_STATIC);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto text = [&](int column) {
            const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
            return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
        };
        int feed = -1;
        if (way.feedByAddress) {
            const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1));
            const auto found = bytes ? feedOfAddress.find(std::string_view(
                                           bytes, static_cast<size_t>(sqlite3_column_bytes(stmt, 1))))
                                     : feedOfAddress.end();
            if (found == feedOfAddress.end())
                continue; // not selected
            feed = found->second;
        } else {
            feed = sqlite3_column_int(stmt, 1);
        }
        rows.push_back({sqlite3_column_int64(stmt, 0), feed, text(2), text(3), sqlite3_column_int64(stmt, 4),
                        sqlite3_column_int64(stmt, 5)});
    }
    sqlite3_finalize(stmt);
    if (way.sortHere && sorted) {
        // The stored dates share one form, so their bytes sort as the dates.
        std::sort(rows.begin(), rows.end(), [](const BareRow &a, const BareRow &b) {
            const int byDate = a.date.compare(b.date);
            return byDate != 0 ? byDate > 0 : a.rowId < b.rowId;
        });
    }
    return rows;
}

// EXPLAIN QUERY PLAN of the statement, its steps joined by "; ".
std::string QueryPlan(sqlite3 *db, const char *statement)
{
    std::string plan;
    sqlite3_stmt *stmt = nullptr;
    const std::string explain = std::string("EXPLAIN QUERY PLAN ") + statement;
    if (sqlite3_prepare_v2(db, explain.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return "(no plan)";
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (!plan.empty())
            plan += "; ";
        plan += reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3));
    }
    sqlite3_finalize(stmt);
    return plan;
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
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
        outline.order << FeedUri(feed);
        outline.rows.insert(FeedUri(feed), feed + 1);
    }
    outline.uris = outline.order;
    table->setOutline(&outline);
    viewer->window()->show();
    QCoreApplication::processEvents();

    // The bare reads share one connection opened here, as the store's is
    // open before any selection.
    sqlite3 *bareDb = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(DatabaseTool::defaultPath()).constData(), &bareDb, SQLITE_OPEN_READONLY,
                        nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "entry_list: the store cannot be opened with sqlite3\n");
        return 1;
    }
    const BareWay &unorderedWay = kBareWays[3];

    // Selecting the folder: its rows read and shown, best of three (each
    // selection replaces the last); each bare way in turn after it.
    double select = 1e9;
    double storeRead = 1e9;
    double bareUnordered = 1e9;
    double bareBest[kBareWayCount];
    std::fill(std::begin(bareBest), std::end(bareBest), 1e9);
    bool sameOrder[kBareWayCount];
    std::fill(std::begin(sameOrder), std::end(sameOrder), true);
    double perEntry = 0;
    size_t bareRows = 0;
    QElapsedTimer timer;
    for (int run = 0; run < 3; ++run) {
        table->clear();
        QCoreApplication::processEvents();
        malloc_trim(0);
        const size_t before = HeapInUse();
        timer.start();
        QList<EntryRow> read = store->entryRows(outline.order);
        storeRead = std::min(storeRead, Ms(timer));
        table->setCEntryRows(std::move(read));
        viewer->tableView()->repaint();
        QCoreApplication::processEvents();
        select = std::min(select, Ms(timer));
        const size_t after = HeapInUse();
        // The titles' characters are the texts shown; everything else the
        // list holds is its own cost.
        qint64 titles = 0;
        for (int i = 0; i < table->model()->rowCount(); ++i)
            titles += table->model()->entryRow(i).title.size() * qint64(sizeof(QChar));
        const int n = std::max(1, table->model()->rowCount());
        perEntry = (static_cast<double>(after) - static_cast<double>(before) - static_cast<double>(titles)) / n;

        for (int way = 0; way < kBareWayCount; ++way) {
            timer.restart();
            const std::vector<BareRow> rows = BareRead(bareDb, outline.order, kBareWays[way]);
            bareBest[way] = std::min(bareBest[way], Ms(timer));
            bareRows = rows.size();
            // The same rows in the list's order, each of the same feed.
            bool same = rows.size() == static_cast<size_t>(table->model()->rowCount());
            for (size_t i = 0; same && i < rows.size(); ++i) {
                const EntryRow &shown = table->model()->entryRow(static_cast<int>(i));
                same = rows[i].rowId == shown.rowId && outline.order.value(rows[i].feed) == shown.rdfUri;
            }
            sameOrder[way] = sameOrder[way] && same;
        }
        timer.restart();
        BareRead(bareDb, outline.order, unorderedWay, false);
        bareUnordered = std::min(bareUnordered, Ms(timer));
    }
    int fastest = -1;
    for (int way = 0; way < kBareWayCount; ++way) {
        std::printf("bare sqlite3, %s: %.1f ms%s\n  plan: %s\n", kBareWays[way].name, bareBest[way],
                    sameOrder[way] ? "" : " (NOT the list's rows in its order: left out)",
                    QueryPlan(bareDb, kBareWays[way].statement).c_str());
        if (sameOrder[way] && (fastest < 0 || bareBest[way] < bareBest[fastest]))
            fastest = way;
    }
    sqlite3_close(bareDb);
    const double bare = fastest >= 0 ? bareBest[fastest] : 0;
    std::printf("of the selection, the store's read and sort: %.1f ms; bare sqlite3 loop in table order, "
                "unsorted: %.1f ms\n",
                storeRead, bareUnordered);
    std::printf("select folder (%d entries): %.1f ms; fastest bare sqlite3 way to the same rows in the same order "
                "(%s, %zu rows): %.1f ms\n",
                table->model()->rowCount(), select, fastest >= 0 ? kBareWays[fastest].name : "none", bareRows, bare);
    std::printf("entry list memory beyond the titles: %.0f bytes per entry\n", perEntry);
    // Printed last, as every benchmark prints its ratio.
    const double selectRatio = bare > 0 ? select / bare : 0.0;

    timer.restart();
    viewer->tableView()->sortByColumn(MVEntryModel::Date, Qt::AscendingOrder);
    QCoreApplication::processEvents();
    std::printf("sort by date: %.1f ms\n", Ms(timer));

    // The oldest unread entry of the last feed, shown; the next unread one
    // is the newest unread entry of the first feed.
    viewer->tableView()->sortByColumn(-1, Qt::DescendingOrder);
    viewer->tableView()->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    outline.selectItemWithURI(FeedUri(kFeeds - 1));
    MVEntrySortProxy *rows = table->arrangedObjects();
    int last = -1;
    for (int i = rows->rowCount() - 1; i >= 0 && last < 0; --i) {
        if (rows->rowAt(i).value("entry.read_status").toInt() == 1)
            last = i;
    }
    int unread = 0;
    {
        const QList<EntryRow> all = store->entryRows(outline.order, true);
        unread = static_cast<int>(all.size());
    }
    viewer->tableView()->setFocus();
    viewer->tableView()->selectionModel()->select(rows->index(last, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    timer.restart();
    PostMenuAction(MenuAction::SelectNextUnread);

    const QString landed = rows->rowAt(viewer->tableView()->selectionModel()->selectedRows().value(0).row())
                               .value("entry.rdf_uri")
                               .toString();
    std::printf("next unread, wrapping over %d unread entries: %.1f ms (%s)\n", unread, Ms(timer),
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
    std::printf("ratio entry_list_select %.2f\n", selectRatio);
    return ok ? 0 : 1;
}
