/*
 * Exercises the viewer's entry list against a freshly created store. The fixture builds a real
 * RSSViewer and points its ViewerTable at FakeOutline, which loads a feed's stored entries into
 * the table whenever a feed is selected. Page openings and preference requests are recorded in
 * lists instead of acting. Tests drive the table through row selection, key presses, context-menu
 * events and posted menu actions. They then read the outcome back from the store, the sort proxy,
 * the menus and those recordings. Later tests check the store's compact rows and unread-feed
 * lookup directly, and a standalone test checks the sort proxy's column ordering.
 */
#include "Browser.h"
#include "DatabaseTool.h"
#include "EntryPanesRecorder.h"
#include "GetProtocol.h"
#include "KOutlineView.h"
#include "KTree.h"
#include "MVEntryModel.h"
#include "MVEntryOutline.h"
#include "MVEntrySortProxy.h"
#include "MVFeedInfo.h"
#include "MVHtmlView.h"
#include "MVOutlineView.h"
#include "MVTableView.h"
#include "MVWebView.h"
#include "MainMenu.h"
#include "MenuManager.h"
#include "MivoraKeys.h"
#include "MivoraComponent.h"
#include "MivoraNotifications.h"
#include "PreferenceManager.h"
#include "RSSViewer.h"
#include "SearchMarker.h"
#include "UserDefaults.h"
#include "ValueTransformers.h"
#include "ViewerTable.h"
#include "ViewerWeb4Pane2.h"
#include "ViewerWeb4Pane3.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMainWindow>
#include <QKeySequence>
#include <QMenu>
#include <QTest>
#include <QTimeZone>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Feed addresses shared by every test; the entries of each are built with Entry below and tied to
// the feed through entry.rdf_uri.
const QString A = QStringLiteral("http://a.example/feed");
const QString B = QStringLiteral("http://b.example/feed");
// C has row -1 in FakeOutline, so it counts as not visible and cannot be selected.
const QString C = QStringLiteral("http://c.example/feed"); // inside a collapsed folder

// The outline as the entry list sees it: feeds at fixed rows, selecting one
// hands its stored entries to the table at once.
struct FakeOutline : MVEntryOutline {
    // Set by the fixture before any select call; select dereferences it without a check.
    ViewerTable *table = nullptr;
    // Outline row of each feed; -1 (also the default for unknown addresses) means hidden, which
    // both visibleFeedURIs and selectItemWithURI honour.
    QHash<QString, int> rows{{A, 1}, {B, 2}, {C, -1}};
    QString selected;
    // Every unread-count change the table reports, in call order, as (amount, feed) pairs, so a
    // test can count the writes as well as check them.
    QList<QPair<int, QString>> increments;
    // Owns one KTree per address, created on first request, so repeated lookups of one address
    // return the same pointer for the life of the outline.
    std::map<QString, std::unique_ptr<KTree>> nodes;

    KTree *treeWithURI(const QString &uri) override
    {
        // operator[] inserts an empty pointer for a new address, which the check below then fills.
        auto &node = nodes[uri];
        if (!node)
            node = std::make_unique<KTree>(QVariantMap{{"rdf_uri", uri}});
        return node.get();
    }
    void incrementUnreadCountOfURI(int amount, const QString &uri) override { increments << qMakePair(amount, uri); }
    // At most one feed is ever selected here; an empty selection yields an empty list rather than
    // a list holding an empty string.
    QStringList selectedURIs() override { return selected.isEmpty() ? QStringList() : QStringList{selected}; }
    int treeItemIndexWithURI(const QString &uri) override { return rows.value(uri, -1); }
    // Walks the feeds in the fixed order A, B, C and keeps those with a row of zero or more, so
    // with the default rows it returns A and B only.
    QStringList visibleFeedURIs() override
    {
        QStringList visible;
        for (const QString &uri : {A, B, C}) {
            if (rows.value(uri, -1) >= 0)
                visible << uri;
        }
        return visible;
    }
    // Refuses hidden feeds without touching the selection, which is how a next-unread target
    // inside a collapsed folder ends up changing nothing.
    bool selectItemWithURI(const QString &uri) override
    {
        if (rows.value(uri, -1) < 0)
            return false;
        select(uri);
        return true;
    }
    // The outline hands over compact rows, as the real one does; maps as
    // the search list's rows come.
    bool compact = false;
    // Records the selection first and then hands the whole feed to the table at once, either as
    // compact rows or as full maps depending on compact; PreviousAndNextUnread runs every case
    // both ways.
    void select(const QString &uri)
    {
        selected = uri;
        if (compact)
            table->setCEntryRows(DatabaseTool::defaultDatabase()->entryRows({uri}));
        else
            table->setCEntryArray(DatabaseTool::defaultDatabase()->entriesWithURI(uri));
    }
};

// The preference manager: what it was asked to watch and to show.
struct FakePreferences : MivoraComponent, PreferenceManager {
    // Keys passed to addObserveKey, in order; SetUpWatchesTheTemplatesAndSizesTheRows expects
    // exactly the template array key.
    QStringList watched;
    // Panel identifiers requested, in order.
    QStringList shown;
    void setup() override {}
    void finalize() override {}
    void showPrefPanelWithIdentifier(const QString &identifier) override { shown << identifier; }
    void addObserveKey(const QString &key) override { watched << key; }
};

class ViewerTableTest : public ::testing::Test {
protected:
    // Builds each test's world in dependency order: an empty store, cleared defaults, the menu
    // manager, the preference component, then the viewer that uses them all.
    void SetUp() override
    {
        // Closes any store left open so that its files can be deleted below.
        DatabaseTool::finalizeDatabase();
        QDir().mkpath(QFileInfo(DatabaseTool::defaultPath()).path());
        // The write-ahead log and shared-memory files are deleted as well, so no rows from an
        // earlier test can come back when the store is reopened.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(DatabaseTool::defaultPath() + suffix);
        ASSERT_TRUE(DatabaseTool::initializeDatabase());
        // Clears cached feed information, which could otherwise outlive the deleted store.
        MVFeedInfo::defaultMVFeedInfo().flush();
        // These keys are removed so each test starts with the default pane layout, no copy
        // templates and the default web-page setting.
        UserDefaults::standard().remove(cIs3Pane);
        UserDefaults::standard().remove(cSnipvaneArray);
        UserDefaults::standard().remove(cShowWebPage);
        // The main menu is built against mManager before the manager is installed globally.
        mMainMenu = std::make_unique<MainMenu>(mManager);
        SetMenuManager(&mManager);
        auto preferences = std::make_unique<FakePreferences>();
        // A raw pointer is kept for assertions; ownership passes to the component list, which
        // TearDown empties.
        mPreferences = preferences.get();
        AppendMVComponent(std::move(preferences));
        mViewer = std::make_unique<RSSViewer>();
        mViewer->setup();
        // Only valid after setup(); the fixture relies on the table belonging to the viewer rather
        // than owning it.
        mTable = mViewer->viewerTable();
        // The outline stand-in below feeds the table; the window's own
        // outline hands its selections elsewhere.
        mViewer->setEntryPanes(&mPanes);
        mOutline.table = mTable;
        mTable->setOutline(&mOutline);
        // Warning mode makes model contract violations print messages rather than abort the test,
        // while still checking every change the table makes to its proxy.
        mTester = std::make_unique<QAbstractItemModelTester>(mTable->arrangedObjects(),
                                                             QAbstractItemModelTester::FailureReportingMode::Warning);
        // Key clicks and focus checks need the viewer's window to be the active one.
        QApplication::setActiveWindow(mViewer->window());
        // Every page-open request is recorded with its background flag and reported as handled, so
        // no browser is launched.
        Browser::setOpener([this](const QUrl &url, bool background) {
            mOpened << qMakePair(url, background);
            return true;
        });
    }

    // Undoes SetUp in reverse: the opener first, then the tester (it watches the viewer's model),
    // then the viewer, then the components and the menu manager, and the store last.
    void TearDown() override
    {
        Browser::setOpener({});
        mTester.reset();
        if (mViewer)
            mViewer->finalize();
        mViewer.reset();
        // TakeLastMVComponent is called until it reports nothing left, which empties the component
        // list.
        while (TakeLastMVComponent()) {
        }
        SetMenuManager(nullptr);
        DatabaseTool::finalizeDatabase();
    }

    // Entry "<feed letter><n>" of the feed, newer for smaller n.
    static QVariantMap Entry(const QString &feed, const QString &name, int readStatus, const QVariant &flag = 0)
    {
        const int n = name.mid(1).toInt();
        return {{"entry.link", "http://e.example/" + name},
                {"entry.rdf_uri", feed},
                {"entry.title", "Title " + name},
                {"entry.description", "Description " + name},
                {"entry.date", QDateTime(QDate(2024, 1, 10 - n), QTime(12, 0), QTimeZone::utc())},
                {"entry.read_status", readStatus},
                {"entry.flag", flag}};
    }

    // Writes all rows in one transaction. An ASSERT failure here only returns from this helper, so
    // the calling test goes on running.
    static void Store(const QList<QVariantMap> &rows)
    {
        DatabaseTool *store = DatabaseTool::defaultDatabase();
        DatabaseTool::Transaction transaction(store);
        for (const QVariantMap &row : rows)
            ASSERT_TRUE(store->setRowValues(row, true));
        ASSERT_TRUE(transaction.commit());
    }

    // Reads an entry back by its link; when no row matches, value(0) yields an empty map, whose
    // read status then reads as 0.
    static QVariantMap Stored(const QString &name)
    {
        const QList<QVariantMap> rows = DatabaseTool::defaultDatabase()->select(
            "entry", {{"entry.link", "http://e.example/" + name}}, {});
        return rows.value(0);
    }

    MVTableView *table() const { return mViewer->tableView(); }

    // Selects the rows (display order) with the focus in the table or not.
    void selectRows(const QList<int> &rows, bool tableFocused = true)
    {
        if (tableFocused)
            table()->setFocus();
        else
            mViewer->outlineView()->setFocus();
        // Clears first so that rows given to earlier calls do not stay selected alongside the new
        // ones.
        table()->clearSelection();
        for (const int row : rows)
            table()->selectionModel()->select(mTable->arrangedObjects()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Linear search over the proxy's display order; returns -1 when the entry is not listed, and
    // selecting row -1 gives an invalid index.
    int rowOf(const QString &name) const
    {
        const MVEntrySortProxy *rows = mTable->arrangedObjects();
        for (int i = 0; i < rows->rowCount(); ++i) {
            if (rows->rowAt(i).value("entry.link") == "http://e.example/" + name)
                return i;
        }
        return -1;
    }

    QString selectedName() const
    {
        const QModelIndexList selected = table()->selectionModel()->selectedRows();
        if (selected.size() != 1)
            return QString::number(selected.size()) + " rows";
        return mTable->arrangedObjects()->rowAt(selected.first().row()).value("entry.link").toString().section('/', -1);
    }

    QString rowNameAt(int row) const
    {
        return mTable->arrangedObjects()->rowAt(row).value("entry.link").toString().section('/', -1);
    }

    QString shownHtml() const { return mViewer->webView()->currentHtml(); }

    MenuManager mManager;
    FakePreferences *mPreferences = nullptr;
    std::unique_ptr<MainMenu> mMainMenu;
    // Before the viewer, which may reach them until it is gone.
    EntryPanesRecorder mPanes;
    std::unique_ptr<RSSViewer> mViewer;
    ViewerTable *mTable = nullptr;
    // Declared after mViewer, so it is destroyed before the viewer; TearDown therefore finalizes
    // and resets the viewer explicitly.
    FakeOutline mOutline;
    std::unique_ptr<QAbstractItemModelTester> mTester;
    QList<QPair<QUrl, bool>> mOpened;
};

// Read status 1 is unread, 0 is read and -1 is a third state that showing leaves alone. Marking
// read must happen once, in the store, in the listed row and in the outline's count.
TEST_F(ViewerTableTest, SelectingAnUnreadEntryInTheTableMarksItReadOnce)
{
    Store({Entry(A, "a1", 1), Entry(A, "a2", -1), Entry(A, "a3", 1)});
    mOutline.select(A);
    ASSERT_EQ(mTable->arrangedObjects()->rowCount(), 3);

    // With the outline focused, the pane is only cleared.
    selectRows({rowOf("a1")}, false);
    EXPECT_TRUE(shownHtml().isEmpty());
    // cSelectEntry reports whether menu items that act on a selected entry are enabled.
    EXPECT_FALSE(mManager.cSelectEntry());
    EXPECT_EQ(Stored("a1").value("entry.read_status").toInt(), 1);

    selectRows({rowOf("a1")});
    EXPECT_TRUE(shownHtml().contains("Description a1"));
    EXPECT_TRUE(mManager.cSelectEntry());
    EXPECT_EQ(Stored("a1").value("entry.read_status").toInt(), 0);
    EXPECT_EQ(mTable->arrangedObjects()->rowAt(rowOf("a1")).value("entry.read_status").toInt(), 0);
    // A read title is drawn in black.
    EXPECT_EQ(mTable->arrangedObjects()->index(rowOf("a1"), MVEntryModel::Title).data(Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::black));
    EXPECT_EQ(mOutline.increments, (QList<QPair<int, QString>>{{-1, A}}));
    // The same row again (the table re-posts its selection) changes nothing.
    MVTableView::postSelectionDidChange();
    EXPECT_EQ(mOutline.increments.size(), 1);

    // Read status -1 is shown and kept.
    selectRows({rowOf("a2")});
    EXPECT_TRUE(shownHtml().contains("Description a2"));
    EXPECT_EQ(Stored("a2").value("entry.read_status").toInt(), -1);
    EXPECT_EQ(mOutline.increments.size(), 1);
}

// The first template gives the custom submenu an entry, so that the disabled check below also
// covers a template item.
TEST_F(ViewerTableTest, TwoSelectedRowsShowNothingAndCopyNothing)
{
    UserDefaults::standard().setValue(
        cSnipvaneArray, QVariantList{QVariantMap{{"cSnipvaneTitle", "T"}, {"cSnipvaneTemplate", "x"}}});
    PostMVNotification(MVUserDefaultsDidChangeNotification, nullptr, cSnipvaneArray);
    Store({Entry(A, "a1", 0), Entry(A, "a2", 0)});
    mOutline.select(A);
    selectRows({0});
    ASSERT_FALSE(shownHtml().isEmpty());
    selectRows({0, 1});
    EXPECT_TRUE(shownHtml().isEmpty());
    EXPECT_FALSE(mManager.cSelectEntry());
    mTable->mvTableViewWillDisplayMenu(table(), table()->menu());
    QList<QAction *> items = mTable->copyMenu()->actions() + mTable->customMenu()->actions();
    // Eight items in the copy and custom menus together. The check then skips separators, submenu
    // items and the settings item, which stays enabled regardless of the selection.
    ASSERT_EQ(items.size(), 8);
    for (QAction *item : items) {
        if (!item->isSeparator() && !item->menu() && item->text() != "Custom Pasteboard Setting...") {
            EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
        }
    }
}

// The template with a numeric title is dropped, which leaves three items. An item's data holds the
// text that it would copy, and %%_name_%% placeholders are filled from the selected entry and its
// feed.
TEST_F(ViewerTableTest, CopyItemsAndTemplates)
{
    const QVariantList templates{
        QVariantMap{{"cSnipvaneTitle", "Both"}, {"cSnipvaneTemplate", "%%_entry.title_%% %%_feed.title_%%"}},
        QVariantMap{{"cSnipvaneTitle", "Plain"}, {"cSnipvaneTemplate", "as it is"}},
        QVariantMap{{"cSnipvaneTitle", "Empty"}, {"cSnipvaneTemplate", "%%_feed.nothing_%%"}},
        QVariantMap{{"cSnipvaneTitle", 3}, {"cSnipvaneTemplate", "skipped"}},
    };
    UserDefaults::standard().setValue(cSnipvaneArray, templates);
    PostMVNotification(MVUserDefaultsDidChangeNotification, nullptr, cSnipvaneArray);
    QList<QAction *> custom = mTable->customMenu()->actions();
    // Three of the four templates remain, because the one whose title is not a string is skipped.
    ASSERT_EQ(custom.size(), 3);
    // The same array again leaves the submenu as it is.
    PostMVNotification(MVUserDefaultsDidChangeNotification, nullptr, cSnipvaneArray);
    EXPECT_EQ(mTable->customMenu()->actions(), custom);

    DatabaseTool *store = DatabaseTool::defaultDatabase();
    ASSERT_TRUE(store->setRowValues({{"feed.rdf_uri", A}, {"feed.title", "Feed A"}, {"feed.link", "http://a/"}}, true));
    QVariantMap row = Entry(A, "a1", 0);
    // A null content makes the Content item unusable, so it is absent from the enabled items
    // gathered below.
    row.insert("entry.content", QVariant());
    Store({row});
    mOutline.select(A);
    selectRows({0});
    mTable->mvTableViewWillDisplayMenu(table(), table()->menu());
    QHash<QString, QString> copied;
    // Only enabled items are gathered. The "Empty" template, whose placeholder names no stored
    // value, does not appear, so it is disabled.
    for (QAction *item : mTable->copyMenu()->actions() + custom) {
        if (item->isEnabled() && !item->menu() && !item->isSeparator())
            copied.insert(item->text(), item->data().toString());
    }
    const QHash<QString, QString> expected{{"URI", "http://e.example/a1"},
                                           {"Title", "Title a1"},
                                           {"Description", "Description a1"},
                                           {"Both", "Title a1 Feed A"},
                                           {"Plain", "as it is"},
                                           {"Custom Pasteboard Setting...", ""}};
    EXPECT_EQ(copied, expected);
    // Triggering a template item puts the filled text on the clipboard.
    custom[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Title a1 Feed A");

    // A new array with one template rebuilds the submenu from it.
    UserDefaults::standard().setValue(cSnipvaneArray, QVariantList{templates[1]});
    PostMVNotification(MVUserDefaultsDidChangeNotification, nullptr, cSnipvaneArray);
    ASSERT_EQ(mTable->customMenu()->actions().size(), 1);
    EXPECT_EQ(mTable->customMenu()->actions().first()->text(), "Plain");
}

TEST_F(ViewerTableTest, SetUpWatchesTheTemplatesAndSizesTheRows)
{
    EXPECT_EQ(mPreferences->watched, QStringList{cSnipvaneArray});
    // The row font size is the vertical header's default row height minus 5, truncated to an int.
    EXPECT_EQ(mViewer->cRowFontSize(), static_cast<int>(table()->verticalHeader()->defaultSectionSize() - 5.0));
    // The settings item is the last item of the copy menu, and it stays enabled with no entry
    // selected.
    QAction *setting = mTable->copyMenu()->actions().last();
    ASSERT_EQ(setting->text(), "Custom Pasteboard Setting...");
    EXPECT_TRUE(setting->isEnabled());
    setting->trigger();
    EXPECT_EQ(mPreferences->shown, QStringList{"Snipvane"});
    // The table's context menu holds the copy submenu.
    QStringList titles;
    for (QAction *item : table()->menu()->actions())
        titles << item->text();
    EXPECT_TRUE(titles.contains("Copy to Pasteboard"));
}

// In the two-pane layout the page lists the unread entries of the given rows, and Mark All as Read
// writes each of them read once. In the three-pane layout the same action neither shows a page nor
// writes anything.
TEST_F(ViewerTableTest, TwoPaneMarkAllAsReadWritesOnce)
{
    Store({Entry(A, "a1", 1), Entry(A, "a2", 0), Entry(B, "b1", 1)});
    // A's entries followed by B's, so the page holds a1, a2 and b1, and two of them are unread.
    QList<QVariantMap> rows = DatabaseTool::defaultDatabase()->entriesWithURI(A);
    rows += DatabaseTool::defaultDatabase()->entriesWithURI(B);
    ViewerWeb4Pane2 *pane = mViewer->viewerWeb4Pane2();

    // Three panes: no page, nothing written.
    mViewer->setCIs3Pane(true);
    pane->setEntries(rows);
    PostMenuAction(MenuAction::MarkAllAsRead);
    EXPECT_EQ(Stored("a1").value("entry.read_status").toInt(), 1);
    EXPECT_TRUE(mViewer->htmlView()->currentHtml().isEmpty());

    mViewer->setCIs3Pane(false);
    pane->setEntries(rows);
    EXPECT_TRUE(mViewer->htmlView()->currentHtml().contains("Title b1"));
    EXPECT_EQ(pane->unreadEntries().size(), 2);
    // Showing the page marks nothing.
    EXPECT_EQ(Stored("a1").value("entry.read_status").toInt(), 1);
    // The Right key on the page marks every listed unread entry read, both in the store and in the
    // pane's list.
    QTest::keyClick(mViewer->htmlView()->inputWidget(), Qt::Key_Right);
    EXPECT_EQ(Stored("a1").value("entry.read_status").toInt(), 0);
    EXPECT_EQ(Stored("b1").value("entry.read_status").toInt(), 0);
    EXPECT_TRUE(pane->unreadEntries().isEmpty());
    // A second time finds nothing to write.
    Store({Entry(A, "a1", 1)});
    PostMenuAction(MenuAction::MarkAllAsRead);
    EXPECT_EQ(Stored("a1").value("entry.read_status").toInt(), 1);
}

// a1 starts with a null flag and a2 with 1, so each toggle starts from a different state. Each
// loop pass toggles twice and checks the store, the menu check mark and the listed row after each
// toggle.
TEST_F(ViewerTableTest, FlagToggles)
{
    Store({Entry(A, "a1", 0, QVariant()), Entry(A, "a2", 0, 1)});
    mOutline.select(A);
    // Each pass starts from the stored flag and, after two toggles, must return to it, which
    // leaves the next pass unaffected.
    for (const QString name : {"a1", "a2"}) {
        SCOPED_TRACE(name.toStdString());
        const bool stored = ViewerTable::checkFlag(Stored(name));
        selectRows({rowOf(name)});
        EXPECT_EQ(mManager.cFlagChecked(), stored);
        PostMenuAction(MenuAction::Flag);
        EXPECT_EQ(ViewerTable::checkFlag(Stored(name)), !stored);
        EXPECT_EQ(mManager.cFlagChecked(), !stored);
        EXPECT_EQ(ViewerTable::checkFlag(mTable->arrangedObjects()->rowAt(rowOf(name))), !stored);
        // With the flag now cleared the transformer yields a null value, and with it set a
        // non-null one; so isNull matches the state before the toggle.
        EXPECT_EQ(FlagTransformer(mTable->arrangedObjects()->rowAt(rowOf(name)).value("entry.flag")).isNull(), stored);
        PostMenuAction(MenuAction::Flag);
        EXPECT_EQ(ViewerTable::checkFlag(Stored(name)), stored);
        EXPECT_EQ(mManager.cFlagChecked(), stored);
    }
}

// A search hit shows its keyword marked, but the marks are for display
// only: reading it (in the list or on the two-pane page), flagging it and
// copying from it act on the stored values, and each write stores only the
// read status or the flag.
TEST_F(ViewerTableTest, SearchHitsAreReadFlaggedAndCopiedAsStored)
{
    UserDefaults::standard().setValue(
        cSnipvaneArray, QVariantList{QVariantMap{{"cSnipvaneTitle", "T"}, {"cSnipvaneTemplate", "%%_entry.title_%%"}}});
    PostMVNotification(MVUserDefaultsDidChangeNotification, nullptr, cSnipvaneArray);
    // Gives each entry content that names it, e.g. "<p>Content a1</p>", so that the Content copy
    // item has something to compare.
    const auto withContent = [](QVariantMap row) {
        row.insert("entry.content", "<p>Content " + row.value("entry.link").toString().section('/', -1) + "</p>");
        return row;
    };
    const QVariantMap a1 = withContent(Entry(A, "a1", 1));
    const QVariantMap a2 = withContent(Entry(A, "a2", 1));
    Store({a1, a2});
    // The marker supplies the highlighting that the search puts into the texts of the rows it
    // returns.
    SearchMarker marker;
    const auto search = [&marker] {
        DatabaseTool *store = DatabaseTool::defaultDatabase();
        DatabaseTool::Transaction transaction(store);
        // Both entries are found by keyword. The transaction is not committed, which leaves the
        // store as it was.
        return store->search({"a1", "a2"}, {}, &marker, false);
    };
    // Checks that the three marked fields in the store still hold exactly the values that were
    // stored.
    const auto unmarked = [&](const QString &name, const QVariantMap &original) {
        const QVariantMap stored = Stored(name);
        for (const char *key : {"entry.title", "entry.description", "entry.content"})
            EXPECT_EQ(stored.value(key), original.value(key)) << name.toStdString() << " " << key;
    };
    const QList<QVariantMap> hits = search();
    ASSERT_EQ(hits.size(), 2);
    ASSERT_TRUE(hits.first().value("entry.title").toString().contains("<span class='search'>"));

    // The list: selecting a hit reads it, the flag toggles, the copy items
    // and the templates give the stored texts.
    mTable->setCEntryArray(hits);
    selectRows({rowOf("a1")});
    EXPECT_EQ(Stored("a1").value("entry.read_status").toInt(), 0);
    PostMenuAction(MenuAction::Flag);
    EXPECT_TRUE(ViewerTable::checkFlag(Stored("a1")));
    unmarked("a1", a1);
    // The list goes on showing the marks.
    EXPECT_TRUE(mTable->arrangedObjects()->rowAt(rowOf("a1")).value("entry.title").toString().contains("search"));
    mTable->mvTableViewWillDisplayMenu(table(), table()->menu());
    QHash<QString, QString> copied;
    for (QAction *item : mTable->copyMenu()->actions() + mTable->customMenu()->actions()) {
        // Items with empty data are left out as well, which drops the settings item from the
        // comparison.
        if (item->isEnabled() && !item->menu() && !item->isSeparator() && !item->data().toString().isEmpty())
            copied.insert(item->text(), item->data().toString());
    }
    const QHash<QString, QString> expected{{"URI", "http://e.example/a1"},
                                           {"Title", "Title a1"},
                                           {"Description", "Description a1"},
                                           {"Content", "<p>Content a1</p>"},
                                           {"T", "Title a1"}};
    EXPECT_EQ(copied, expected);

    // The two-pane page of the hits: Mark All as Read writes the read
    // status alone.
    mViewer->setCIs3Pane(false);
    // A fresh search: a1 was read above, so only a2 is listed as unread on the page.
    mViewer->viewerWeb4Pane2()->setEntries(search());
    ASSERT_EQ(mViewer->viewerWeb4Pane2()->unreadEntries().size(), 1);
    PostMenuAction(MenuAction::MarkAllAsRead);
    EXPECT_EQ(Stored("a2").value("entry.read_status").toInt(), 0);
    unmarked("a2", a2);
    unmarked("a1", a1);
}

// A right click acts on the row under the pointer, wherever in the row it
// lands, with the column header shown above the rows.
TEST_F(ViewerTableTest, TheContextMenuActsOnTheRowClicked)
{
    mViewer->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mViewer->window()));
    ASSERT_TRUE(table()->horizontalHeader()->isVisible());
    const QStringList names{"a1", "a2", "a3", "a4"};
    // The click point is tried twice, the middle of the cell and one pixel below its top, to show
    // that either point within the row picks the same row.
    for (const bool nearTheTop : {false, true}) {
        SCOPED_TRACE(nearTheTop ? "one pixel below the row's top" : "the row's middle");
        {
            // clearHistory empties the stored entries, so the second pass starts from four unread
            // entries again.
            DatabaseTool *store = DatabaseTool::defaultDatabase();
            DatabaseTool::Transaction transaction(store);
            store->clearHistory();
            transaction.commit();
        }
        QList<QVariantMap> rows;
        for (const QString &name : names)
            rows << Entry(A, name, 1);
        Store(rows);
        mOutline.select(A);
        // Row 0 is selected first with the table focused, so it is shown and read before the right
        // click.
        selectRows({0});
        const QString clicked = rowNameAt(2);
        const QRect cell = table()->visualRect(mTable->arrangedObjects()->index(2, MVEntryModel::Title));
        const QPoint at = nearTheTop ? QPoint(cell.center().x(), cell.top() + 1) : cell.center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, table()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table()->viewport(), &click);
        // The menu is hidden at once; the test checks only the selection change that the click
        // caused.
        table()->menu()->hide();
        EXPECT_EQ(selectedName(), clicked);
        PostMenuAction(MenuAction::Flag);
        for (const QString &name : names) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(ViewerTable::checkFlag(Stored(name)), name == clicked);
            // Only the clicked row was shown, and read.
            EXPECT_EQ(Stored(name).value("entry.read_status").toInt(), name == clicked || name == rowNameAt(0) ? 0 : 1);
        }
    }
}

// Each case selects a current entry in a feed and posts a step. It then checks which feed the
// outline ends on, which row is selected, that the target is stored read and that its description
// is shown.
TEST_F(ViewerTableTest, PreviousAndNextUnread)
{
    const struct {
        const char *name;
        QList<QVariantMap> rows;
        QString feed;
        QString current;
        bool shown; // the current entry was shown (and read) before the step
        // The menu action posted for the step.
        MenuActionType code;
        // Feed the outline must end on.
        QString feedAfter;
        // Entry selected after the step.
        QString target;
    } cases[] = {
        {"an unread current entry is the next one itself",
         {Entry(A, "a1", 1), Entry(A, "a2", 1), Entry(B, "b1", 1)}, A, "a1", false, MenuAction::SelectNextUnread, A,
         "a1"},
        {"next within the feed", {Entry(A, "a1", 0), Entry(A, "a2", 1), Entry(B, "b1", 1)}, A, "a1", true,
         MenuAction::SelectNextUnread, A, "a2"},
        {"previous within the feed", {Entry(A, "a1", 1), Entry(A, "a2", 0), Entry(B, "b1", 1)}, A, "a2", true,
         MenuAction::SelectPreviousUnread, A, "a1"},
        {"next wraps to the first feed", {Entry(A, "a1", 1), Entry(A, "a2", 0), Entry(B, "b1", 0), Entry(B, "b2", 0)},
         B, "b2", true, MenuAction::SelectNextUnread, A, "a1"},
        {"previous wraps to the last feed", {Entry(A, "a1", 0), Entry(B, "b1", 0), Entry(B, "b2", 1)}, A, "a1", true,
         MenuAction::SelectPreviousUnread, B, "b2"},
        {"next goes on to the next feed", {Entry(A, "a1", 0), Entry(B, "b1", 1), Entry(B, "b2", 1)}, A, "a1", true,
         MenuAction::SelectNextUnread, B, "b1"},
        {"no other unread entry", {Entry(A, "a1", 0), Entry(A, "a2", 0), Entry(B, "b1", 0)}, A, "a1", true,
         MenuAction::SelectNextUnread, A, "a1"},
        {"a target in a collapsed folder changes nothing",
         {Entry(A, "a1", 0), Entry(B, "b1", 0), Entry(C, "c1", 1)}, B, "b1", true, MenuAction::SelectNextUnread, B,
         "b1"},
    };
    // Every case runs twice, once for each of FakeOutline's ways of loading a feed into the table.
    for (const bool compact : {false, true})
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(compact ? "compact rows" : "rows as maps");
        mOutline.compact = compact;
        DatabaseTool *store = DatabaseTool::defaultDatabase();
        {
            DatabaseTool::Transaction transaction(store);
            // Clears the entries left by the previous case, so each case sees only its own rows.
            store->clearHistory();
            transaction.commit();
        }
        Store(c.rows);
        mOutline.select(c.feed);
        // With shown false the outline keeps the focus, so the current entry is selected without
        // being read.
        selectRows({rowOf(c.current)}, c.shown);
        // The focus moves back to the table before the step, whatever focus the selection used.
        table()->setFocus();
        PostMenuAction(c.code);
        EXPECT_EQ(mOutline.selected, c.feedAfter);
        EXPECT_EQ(selectedName(), c.target);
        EXPECT_EQ(Stored(c.target).value("entry.read_status").toInt(), 0);
        EXPECT_TRUE(shownHtml().contains("Description " + c.target));
    }
}

// Whichever way the store reads a selection (through the address index, or
// the whole table for a large share of it, sorted afterwards), its compact
// rows come in the order of the store's own ORDER BY: newest first, equal
// dates by row id, undated last; a date not in the stored form leaves the
// order to the store.
TEST_F(ViewerTableTest, CompactRowsOfManyFeedsComeInTheStoresOrder)
{
    QStringList small;
    // Forty small feeds get four entries each (i below 160, taken as i % 40) and the big feed gets
    // the other 600, a share large enough for the table path that the comment above describes.
    for (int f = 0; f < 40; ++f)
        small << QStringLiteral("http://f%1.example/").arg(f);
    const QString big = QStringLiteral("http://big.example/");
    const QDateTime base(QDate(2024, 3, 1), QTime(0, 0), QTimeZone::utc());
    QList<QVariantMap> rows;
    for (int i = 0; i < 760; ++i) {
        QVariantMap row{{"entry.link", QStringLiteral("http://e.example/m%1").arg(i)},
                        {"entry.rdf_uri", i < 160 ? small[i % 40] : big},
                        {"entry.title", QStringLiteral("T%1").arg(i)},
                        // Few distinct dates: many ties across feeds.
                        {"entry.date", base.addSecs(3600 * ((i * 7) % 13))},
                        {"entry.read_status", i % 3 ? 1 : 0},
                        {"entry.flag", 0}};
        // The entries at i = 5, 42, 79, and every 37th after, up to 745, have no date, which gives
        // 21 undated entries.
        if (i % 37 == 5)
            row.remove("entry.date");
        rows << row;
    }
    Store(rows);
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    QStringList all = small;
    all << big;
    // Every feed twice: all feeds in reverse order, then all in the given order, 82 names in
    // total.
    QStringList twice = all;
    std::reverse(twice.begin(), twice.end());
    twice += all;

    // Compares the compact rows with the full query, row by row, on row id, feed and title. The
    // first mismatch stops the check and reports its index.
    const auto check = [&] {
        const struct {
            const char *name;
            QStringList feeds;
            bool unread;
        } cases[] = {
            {"the small feeds, through the index", small, false},
            {"every feed, by the table", all, false},
            {"every unread entry, by the table", all, true},
            {"every feed named twice, backwards", twice, false},
            {"one feed", {small[3]}, false},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            const QList<EntryRow> compact = store->entryRows(c.feeds, c.unread);
            const QList<QVariantMap> maps = store->performQuery(DatabaseTool::entriesQuery(c.feeds, c.unread));
            ASSERT_EQ(compact.size(), maps.size());
            ASSERT_FALSE(compact.isEmpty());
            for (qsizetype i = 0; i < compact.size(); ++i) {
                ASSERT_EQ(compact[i].rowId, maps[i].value("entry.ROWID").toLongLong()) << i;
                ASSERT_EQ(compact[i].rdfUri, maps[i].value("entry.rdf_uri").toString()) << i;
                ASSERT_EQ(compact[i].title, maps[i].value("entry.title").toString()) << i;
            }
        }
    };
    check();
    {
        SCOPED_TRACE("with a date not in the stored form");
        // A date string that is not in the stored form, added on top of the rows above, and the
        // same cases must still agree.
        QVariantMap odd = Entry(small[1], "x1", 1);
        odd.insert("entry.date", QStringLiteral("last Tuesday"));
        Store({odd});
        check();
    }
}

// The store's compact rows show, sort and hand over exactly what the same
// rows as whole maps do, and come in the same order.
TEST_F(ViewerTableTest, CompactRowsShowWhatTheirMapsShow)
{
    // An undated entry, and one with a flag, read status -1 and a title mixing escaped characters
    // with markup, so that the comparison covers unusual values.
    QVariantMap undated = Entry(B, "b3", 1, QVariant());
    undated.remove("entry.date");
    QVariantMap odd = Entry(A, "a4", -1, 1);
    odd.insert("entry.title", QString::fromUtf8("Caf\u00e9 \xf0\x9f\x93\xb0 <b>bold</b>"));
    Store({Entry(A, "a1", 1), Entry(A, "a2", 0, 1), Entry(B, "b1", 1), Entry(B, "b2", 0), undated, odd});
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    // A feed named twice is read once.
    const QList<EntryRow> rows = store->entryRows({A, B, A});
    // The full query names each feed once, while the compact read above names A twice; both must
    // still give the same six rows.
    QList<QVariantMap> maps = store->performQuery(DatabaseTool::entriesQuery({A, B}, false));
    ASSERT_EQ(rows.size(), 6);
    ASSERT_EQ(maps.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rows[i].rowId, maps[i].value("entry.ROWID").toLongLong()) << i;
    // Rows of one feed share its address.
    QList<const QChar *> addresses;
    for (const EntryRow &row : rows) {
        if (row.rdfUri == A)
            addresses << row.rdfUri.constData();
    }
    ASSERT_EQ(addresses.size(), 3);
    // The first and last of A's rows point at the same characters, so one feed's rows share its
    // address rather than each holding a copy.
    EXPECT_EQ(addresses[0], addresses[2]);
    // Unread rows only: a1, b1 and the undated b3 have status 1, while a2, b2 and the odd row do
    // not, which gives 3.
    EXPECT_EQ(store->entryRows({A, B}, true).size(), 3);
    EXPECT_TRUE(store->entryRows({}).isEmpty());

    MVEntryModel compact;
    MVEntryModel whole;
    // Checks the compact model's contract while setEntryRows fills it.
    QAbstractItemModelTester tester(&compact, QAbstractItemModelTester::FailureReportingMode::Warning);
    compact.setEntryRows(rows);
    whole.setRows(maps);
    for (int row = 0; row < 6; ++row) {
        // Every column is compared in the display, tooltip, foreground and sort roles. Icons are
        // compared only on whether one is present.
        for (int column = 0; column < MVEntryModel::ColumnCount; ++column) {
            SCOPED_TRACE(QString("row %1 column %2").arg(row).arg(column).toStdString());
            for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::ForegroundRole),
                                   int(MVEntryModel::SortRole)})
                EXPECT_EQ(compact.index(row, column).data(role), whole.index(row, column).data(role)) << role;
            const QVariant icon = compact.index(row, column).data(Qt::DecorationRole);
            EXPECT_EQ(icon.isNull(), whole.index(row, column).data(Qt::DecorationRole).isNull());
        }
        // rowMap rebuilds a row's full map, which must equal the map from the query.
        EXPECT_EQ(compact.rowMap(row), maps[row]);
    }
    EXPECT_EQ(compact.rows(), maps);

    // A row changed as a whole takes its new values.
    QVariantMap read = maps[0];
    read.insert("entry.read_status", 0);
    // replaceRow takes a whole map; the compact row must then report the new read status and the
    // matching title colour.
    compact.replaceRow(0, read);
    EXPECT_EQ(compact.entryRow(0).readStatus, 0);
    EXPECT_EQ(compact.index(0, MVEntryModel::Title).data(Qt::ForegroundRole), QVariant(ReadStatusTransformer(0)));
    // An entry no longer stored has no row to hand over.
    {
        DatabaseTool::Transaction transaction(store);
        store->clearHistory();
        transaction.commit();
    }
    // rowMap reads from the store: once the entries are cleared, the row yields an empty map.
    EXPECT_TRUE(compact.rowMap(1).isEmpty());
}

// The store names the next feed in the given order with an unread entry,
// either way, from either end.
TEST_F(ViewerTableTest, FeedWithUnreadEntriesFollowsTheGivenOrder)
{
    // Only B and C have an unread entry; A's entry is read and the last address has no entries at
    // all.
    Store({Entry(A, "a1", 0), Entry(B, "b1", 1), Entry(C, "c1", 1)});
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    const QStringList order{A, B, C, "http://none.example/"};
    const struct {
        int from;
        bool forward;
        int found;
    } cases[] = {{-1, true, 1}, {0, true, 1}, {1, true, 2}, {2, true, -1}, {4, false, 2},
                 {2, false, 1}, {1, false, -1}, {3, false, 2}, {3, true, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.from).arg(c.forward).toStdString());
        EXPECT_EQ(store->feedWithUnreadEntries(order, c.from, c.forward), c.found);
    }
    // An empty order finds nothing.
    EXPECT_EQ(store->feedWithUnreadEntries({}, -1, true), -1);
}

TEST_F(ViewerTableTest, KeysClicksAndOpeningTheLink)
{
    Store({Entry(A, "a1", 0), Entry(A, "a2", 0)});
    mOutline.select(A);
    QList<MenuActionType> codes;
    // The observer's lifetime bounds the subscription; it records each menu action posted while
    // the test runs.
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(
        &observer,
        [&](const Notification &n) {
            // Notifications that carry no action code are ignored.
            if (const auto code = MenuActionCode(n))
                codes << *code;
        },
        MVMenuActionNotification);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Links expected to be opened, all through the opener set in SetUp.
        QList<QUrl> opened; // with Ctrl in the background
        // Widget that must hold the focus after the key, or contain the focused widget.
        QWidget *focusAfter;
    } cases[] = {
        {Qt::Key_Return, {}, {QUrl("http://e.example/a1")}, table()},
        {Qt::Key_Enter, Qt::KeypadModifier, {QUrl("http://e.example/a1")}, table()},
        {Qt::Key_Right, {}, {QUrl("http://e.example/a1")}, table()},
        {Qt::Key_Return, Qt::ControlModifier, {QUrl("http://e.example/a1")}, table()},
        {Qt::Key_Left, {}, {}, mViewer->outlineView()},
        // Space hands the key to the web view; its short page is at its end,
        // so the key goes on to the next unread entry, back in the table.
        {Qt::Key_Space, {}, {}, table()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // Each case starts from row 0 selected in the focused table, with the recordings cleared.
        selectRows({0});
        codes.clear();
        mOpened.clear();
        QTest::keyClick(table(), c.key, c.modifiers);
        // Ctrl turns an open into a background open, both in the posted action and in the flag
        // passed to the opener.
        const bool ctrl = c.modifiers & Qt::ControlModifier;
        if (!c.opened.isEmpty()) {
            EXPECT_EQ(std::vector<MenuActionType>(codes.cbegin(), codes.cend()),
                      std::vector<MenuActionType>{ctrl ? MenuAction::OpenWebPageInBackground : MenuAction::OpenWebPage});
            EXPECT_EQ(mOpened, (QList<QPair<QUrl, bool>>{{c.opened.first(), ctrl}}));
        } else {
            EXPECT_TRUE(mOpened.isEmpty());
            EXPECT_EQ(std::vector<MenuActionType>(codes.cbegin(), codes.cend()),
                      c.key == Qt::Key_Space ? std::vector<MenuActionType>{MenuAction::SelectNextUnread}
                                             : std::vector<MenuActionType>{});
        }
        QWidget *focus = mViewer->window()->focusWidget();
        // The focused widget may be a child of the expected one, as in a view's viewport.
        EXPECT_TRUE(focus == c.focusAfter || c.focusAfter->isAncestorOf(focus));
    }

    // A double click opens the page; Ctrl with it, in the background.
    for (const bool ctrl : {false, true}) {
        selectRows({0});
        mOpened.clear();
        const QRect cell = table()->visualRect(mTable->arrangedObjects()->index(0, 0));
        // The cell's center of row 0 is double-clicked, which opens a1, with Ctrl in the
        // background.
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier,
                           cell.center());
        EXPECT_EQ(mOpened, (QList<QPair<QUrl, bool>>{{QUrl("http://e.example/a1"), ctrl}}));
    }

    // Codes 6 and 7 are the outline's while it has the focus.
    selectRows({0}, false);
    mOpened.clear();
    // With the outline focused, the open action posted here does not reach the table, and nothing
    // is opened.
    PostMenuAction(MenuAction::OpenWebPage);
    EXPECT_TRUE(mOpened.isEmpty());
}

} // namespace

namespace {

// Sorts by a column without a stored entry: flags compare as numbers and ties keep the source
// order.
TEST(EntrySortTest, ColumnsSortStablyWithFlagsAsNumbers)
{
    MVEntryModel model;
    MVEntrySortProxy proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    const QDateTime day(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc());
    QList<QVariantMap> rows;
    // Flag values of mixed types. Judged by the expected orders below, "yes", null and 0 rank
    // together lowest, then 1 and true, then 2.
    const QVariant flags[] = {1, "yes", QVariant(), 0, true, 2};
    // A null date sorts before every dated row when ascending, and last when descending.
    const QVariant dates[] = {day, day.addDays(1), QVariant(), day, day.addDays(-1), day};
    for (int i = 0; i < 6; ++i)
        rows << QVariantMap{{"entry.title", QString("t%1").arg(i)}, {"entry.flag", flags[i]}, {"entry.date", dates[i]}};
    model.setRows(rows);
    const auto order = [&] {
        QStringList titles;
        for (const QVariantMap &row : proxy.arrangedRows())
            titles << row.value("entry.title").toString();
        return titles;
    };
    const struct {
        int column;
        Qt::SortOrder sortOrder;
        QStringList expected;
    } cases[] = {
        {MVEntryModel::Flag, Qt::AscendingOrder, {"t1", "t2", "t3", "t0", "t4", "t5"}},
        {MVEntryModel::Flag, Qt::DescendingOrder, {"t5", "t0", "t4", "t1", "t2", "t3"}},
        {MVEntryModel::Date, Qt::AscendingOrder, {"t2", "t4", "t0", "t3", "t5", "t1"}},
        {MVEntryModel::Date, Qt::DescendingOrder, {"t1", "t0", "t3", "t5", "t4", "t2"}},
        {MVEntryModel::Title, Qt::DescendingOrder, {"t5", "t4", "t3", "t2", "t1", "t0"}},
        {-1, Qt::AscendingOrder, {"t0", "t1", "t2", "t3", "t4", "t5"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        proxy.sort(c.column, c.sortOrder);
        EXPECT_EQ(order(), c.expected);
    }
    // A changed row takes its new place.
    proxy.sort(MVEntryModel::Flag, Qt::AscendingOrder);
    QVariantMap changed = rows[5];
    changed.insert("entry.flag", 0);
    // t5's flag drops from 2 to 0, so it moves to the end of the zero group, after t3 and before
    // t0.
    model.replaceRow(5, changed);
    EXPECT_EQ(order(), (QStringList{"t1", "t2", "t3", "t5", "t0", "t4"}));
}

} // namespace
