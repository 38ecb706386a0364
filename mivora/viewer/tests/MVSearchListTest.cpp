/*
 * Tests MVSearchList: how a search text splits into keywords, how the scope and recent searches
 * are saved in UserDefaults and come back in a fresh list, and, against a database set up in a
 * temporary data folder, which entries a search finds, how hits are marked, that results re-read
 * the store, and that a text giving no keywords counts as an empty search.
 */
#include "MVSearchList.h"

#include "DatabaseTool.h"
#include "FakeRecords.h"
#include "MivoraKeys.h"
#include "NotificationCenter.h"
#include "OutlineViewNotifications.h"
#include "SupportFolder.h"
#include "UserDefaults.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char *text;
    QStringList keywords;
    bool isAND;
};

TEST(MVSearchListTest, SplitsAtBlanksWithAndElseAtCommasWithOr)
{
    // Blanks split with AND whenever the text has one, so "alpha, beta" keeps the comma in
    // "alpha,"; commas split with OR only in a text without blanks, dropping empty pieces; a
    // single word is OR, and blanks alone give no keyword with AND. Characters such as + and (
    // stay in the words.
    const SplitCase cases[] = {
        {"gamma", {"gamma"}, false},
        {"alpha beta", {"alpha", "beta"}, true},
        {"alpha,,beta", {"alpha", "beta"}, false},
        {"alpha, beta", {"alpha,", "beta"}, true},
        {"c++ (x", {"c++", "(x"}, true},
        {"  ", {}, true},
    };
    for (const SplitCase &c : cases) {
        // Starts opposite to the expected value, so the check proves the call wrote the flag.
        bool isAND = !c.isAND;
        EXPECT_EQ(MVSearchList::splitSearchText(QString::fromUtf8(c.text), &isAND), c.keywords) << c.text;
        EXPECT_EQ(isAND, c.isAND) << c.text;
    }
}

QStringList menuTitles(const QMenu *menu)
{
    QStringList titles;
    for (const QAction *item : menu->actions())
        titles << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return titles;
}

TEST(MVSearchListTest, ScopeAndRecentSearchesSurviveARestart)
{
    // Both keys are removed so the test starts with the first scope and no recents, whatever an
    // earlier run saved.
    UserDefaults::standard().remove(SearchIndex);
    UserDefaults::standard().remove(MVSearchList::recentsKey);

    MVSearchList *first = MVSearchList::create();
    first->awakeFromNib();
    EXPECT_EQ(first->searchIndex(), 0);
    EXPECT_EQ(menuTitles(first->searchMenu()), QStringList({"All Sites", "Selected Sites"}));

    first->selectSearchMenu("Selected Sites");
    for (int i = 0; i < 12; ++i)
        first->doSearch(QStringLiteral("word%1").arg(i));
    first->doSearch("word5"); // already there: stays where it is

    MVSearchList *second = MVSearchList::create();
    second->awakeFromNib();
    EXPECT_EQ(second->searchIndex(), 1);
    const QStringList recents = second->recentSearches();
    ASSERT_EQ(recents.size(), MVSearchList::maxRecents);
    EXPECT_EQ(recents.first(), "word11");
    EXPECT_EQ(recents.last(), "word2");

    const QList<QAction *> items = second->searchMenu()->actions();
    // Sixteen items: the two scopes, one item before the "Recents" title, the title, ten recents,
    // one item after them and "Clear Recents"; the saved second scope is the checked one.
    ASSERT_EQ(items.size(), 2 + 1 + 1 + 10 + 1 + 1);
    EXPECT_TRUE(items.at(1)->isChecked());
    EXPECT_FALSE(items.at(0)->isChecked());
    EXPECT_EQ(items.at(3)->text(), "Recents");
    EXPECT_EQ(items.at(3)->data().toInt(), MVSearchList::recentsTag);
    EXPECT_EQ(items.last()->text(), "Clear Recents");
    EXPECT_EQ(items.last()->data().toInt(), MVSearchList::clearRecentsTag);

    // Clearing removes the saved recents, so the next list shows the scopes alone.
    items.last()->trigger();
    MVSearchList *third = MVSearchList::create();
    third->awakeFromNib();
    EXPECT_TRUE(third->recentSearches().isEmpty());
    EXPECT_EQ(menuTitles(third->searchMenu()), QStringList({"All Sites", "Selected Sites"}));
}

class MVSearchListStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old value is kept for TearDown; the support folders and the database are made while
        // the variable points at the temporary folder.
        mOldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(mData.path()));
        for (const QString &folder : SupportFolder::folders())
            QDir().mkpath(folder);
        ASSERT_NE(DatabaseTool::initializeDatabase(), nullptr);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Entry a is ten seconds newer than b; where both match, the results list a first.
        add("a", now.addSecs(-10), "Gamma news", "the <a href='http://x/delta'>beta</a> release");
        add("b", now.addSecs(-20), "C++ (and more)", "alpha done");
    }
    void TearDown() override
    {
        // The database is closed before the environment variable is restored.
        DatabaseTool::finalizeDatabase();
        UserDefaults::standard().remove(MVSearchList::recentsKey);
        qputenv("XDG_DATA_HOME", mOldData);
    }
    void add(const char *link, const QDateTime &date, const char *title, const char *description)
    {
        FakeEntry entry = makeEntry(QStringLiteral("http://example.org/") + link, date, title);
        entry.mDescription = description;
        ASSERT_TRUE(DatabaseTool::defaultDatabase()->setEntry(&entry, QStringLiteral("http://example.org/rss")));
    }
    static QStringList links(const QList<QVariantMap> &rows)
    {
        QStringList out;
        for (const QVariantMap &row : rows)
            out << row.value("entry.link").toString().mid(19);
        return out;
    }

    QTemporaryDir mData;
    QByteArray mOldData;
};

TEST_F(MVSearchListStoreTest, SearchesMarksAndRefreshes)
{
    struct Case {
        const char *text;
        QStringList links;
    };
    // Matching ignores case, OR on commas finds both entries, AND needs every word in one entry,
    // and "delta" appears only in a tag's href, which is not searched.
    const Case cases[] = {
        {"gamma", {"a"}},
        {"GAMMA,,alpha", {"a", "b"}},
        {"gamma alpha", {}},
        {"c++ (and", {"b"}},
        {"delta", {}}, // only inside a tag
    };
    MVSearchList *list = MVSearchList::create();
    for (const Case &c : cases) {
        list->doSearch(c.text);
        EXPECT_EQ(links(list->getList()), c.links) << c.text;
    }

    list->doSearch("gamma");
    QList<QVariantMap> rows = list->getList();
    ASSERT_EQ(rows.size(), 1);
    // The hit is wrapped in a search span that keeps the stored case, and read_status 1 comes with
    // the row.
    EXPECT_EQ(rows.at(0).value("entry.title"), "<span class='search'>Gamma</span> news");
    EXPECT_EQ(rows.at(0).value("entry.read_status"), 1);

    DatabaseTool *store = DatabaseTool::defaultDatabase();
    store->performQuery({"UPDATE entry SET read_status=0, flag=1 WHERE link=?", {"http://example.org/a"}});
    // getList reads the store again: read status and flag follow the update, while the title keeps
    // its mark.
    rows = list->getList();
    EXPECT_EQ(rows.at(0).value("entry.read_status"), 0);
    EXPECT_EQ(rows.at(0).value("entry.flag"), 1);
    EXPECT_EQ(rows.at(0).value("entry.title"), "<span class='search'>Gamma</span> news");

    list->doSearch("");
    EXPECT_TRUE(list->getList().isEmpty());
}

// A text that gives no keyword (blanks only, commas only) is an empty one: with nothing shown it runs
// no statement, posts nothing and is not kept; with results shown it empties
// them.
TEST_F(MVSearchListStoreTest, ATextWithoutKeywordsIsAnEmptySearch)
{
    // queriesPerformed shows that no statement runs; the selection-change notification counts what
    // the list posts.
    UserDefaults::standard().remove(MVSearchList::recentsKey);
    int posted = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, [&posted](const Notification &) { ++posted; },
                                                    NSOutlineViewSelectionDidChangeNotification);
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    MVSearchList *list = MVSearchList::create();
    list->awakeFromNib();

    for (const char *text : {"", "   ", ",", ",,,"}) {
        SCOPED_TRACE(text);
        const int queries = store->queriesPerformed();
        list->doSearch(QString::fromUtf8(text));
        EXPECT_EQ(store->queriesPerformed(), queries);
        EXPECT_EQ(posted, 0);
        EXPECT_TRUE(list->recentSearches().isEmpty());
        EXPECT_FALSE(UserDefaults::standard().contains(MVSearchList::recentsKey));
        EXPECT_EQ(menuTitles(list->searchMenu()), QStringList({"All Sites", "Selected Sites"}));
    }

    list->doSearch("gamma");
    EXPECT_EQ(posted, 1);
    ASSERT_EQ(links(list->getList()), QStringList{"a"});
    // With results shown, an empty text clears them and posts once more, while the recents still
    // hold "gamma" alone.
    list->doSearch("  ");
    EXPECT_EQ(posted, 2);
    EXPECT_TRUE(list->getList().isEmpty());
    EXPECT_EQ(list->recentSearches(), QStringList{"gamma"});
    // The center outlives the test, so the local observer is removed before it goes away.
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

} // namespace
