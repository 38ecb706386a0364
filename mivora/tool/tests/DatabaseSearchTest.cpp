/*
 * Checks DatabaseTool::search on four entries spread over two feeds, in a fresh temporary database
 * for each test. SetUp stores entries a to d on days 1 to 4, so newest-first results list them as
 * d, c, b, a. The first test runs a table of keyword, feed and mode cases and compares the links
 * found. The others check the marks put around matches and the statement that re-reads read status
 * and flag.
 */
#include "DatabaseTool.h"
#include "FakeRecords.h"
#include "SearchMarker.h"

#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString kFeed = QStringLiteral("http://example.org/rss.xml");
const QString kOther = QStringLiteral("http://example.net/atom.xml");

class DatabaseSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mStore = DatabaseTool::initWithPath(mDir.filePath("Mivora.db"));
        ASSERT_NE(mStore, nullptr);
        add(kFeed, "a", 1, "Alpha news", "the <b>beta</b> release");
        add(kFeed, "b", 2, "Gamma ray", "C++ (and more) 100% done");
        // Entry c holds delta only inside a tag's attribute, which the marked delta cases rely on.
        add(kOther, "c", 3, "Other alpha", "<a href='http://x/delta'>link</a>");
        // The underscore lets the _ cases tell a literal match from a single-character wildcard.
        add(kOther, "d", 4, "Under_score", "plain");
    }

    void add(const QString &feed, const char *link, int day, const char *title, const char *description)
    {
        FakeEntry entry = makeEntry(QStringLiteral("http://example.org/") + link,
                                    QDateTime(QDate(2024, 5, day), QTime(12, 0), Qt::UTC), title);
        entry.mDescription = description;
        ASSERT_TRUE(mStore->setEntry(&entry, feed));
    }

    static QString links(const QList<QVariantMap> &rows)
    {
        QStringList out;
        for (const QVariantMap &row : rows)
            out << row.value("entry.link").toString().mid(19);
        return out.join(u',');
    }

    QTemporaryDir mDir;
    std::unique_ptr<DatabaseTool> mStore;
};

} // namespace

TEST_F(DatabaseSearchTest, FindsEntriesByKeywords)
{
    struct Case {
        QStringList keywords;
        QStringList feeds;
        bool isAND;
        bool marked;
        const char *found; // links, newest first
    };
    // ALPHA finds c and a, so case is ignored. Under AND, alpha with beta finds only a, whose
    // title and description hold one each. OR over alpha, empty and gamma does not reach d, so
    // empty keywords are skipped. a_p misses Alpha and % finds only b, so _ and % match only
    // themselves.
    const Case cases[] = {
        {{}, {}, true, false, ""},
        {{"", ""}, {}, false, false, ""},
        {{"ALPHA"}, {}, true, false, "c,a"},
        {{"alpha", "beta"}, {}, true, false, "a"},
        {{"alpha", "", "gamma"}, {}, false, false, "c,b,a"},
        {{"alpha"}, {kFeed}, true, false, "a"},
        {{"alpha"}, {"http://nowhere/"}, true, false, ""},
        {{"c++ (and"}, {}, true, true, "b"},
        {{"100%"}, {}, true, false, "b"},
        {{"%"}, {}, true, false, "b"},
        {{"a_p"}, {}, true, false, ""},
        {{"_"}, {}, true, false, "d"},
        // Found by the statement, but only inside a tag: no mark, no row.
        {{"delta"}, {}, true, false, "c"},
        {{"delta"}, {}, true, true, ""},
        {{"beta"}, {}, true, true, "a"},
    };
    SearchMarker marker;
    for (const Case &c : cases) {
        // Without a marker, rows are not filtered by where the match lies, which is why delta
        // finds c only in the unmarked case.
        const QList<QVariantMap> rows = mStore->search(c.keywords, c.feeds, c.marked ? &marker : nullptr, c.isAND);
        EXPECT_EQ(links(rows), QString::fromUtf8(c.found)) << c.keywords.join(u'|').toStdString();
    }
}

TEST_F(DatabaseSearchTest, MarksEachMatchInItsOwnCase)
{
    SearchMarker marker;
    // The keywords' case differs from the text's; by newest-first order, rows[1] is entry a and
    // rows[0] is entry c.
    const QList<QVariantMap> rows = mStore->search({"alpha", "BETA"}, {}, &marker, false);
    ASSERT_EQ(links(rows), "c,a");
    EXPECT_EQ(rows[1].value("entry.title"), QVariant("<span class='search'>Alpha</span> news"));
    EXPECT_EQ(rows[1].value("entry.description"),
              QVariant("the <b><span class='search'>beta</span></b> release"));
    EXPECT_EQ(rows[0].value("entry.title"), QVariant("Other <span class='search'>alpha</span>"));
    EXPECT_EQ(rows[0].value("entry.description"), QVariant("<a href='http://x/delta'>link</a>"));

    // The whole keyword, punctuation included, is wrapped as one run in the text's own case.
    const QList<QVariantMap> literal = mStore->search({"c++ (and"}, {}, &marker, true);
    ASSERT_EQ(literal.size(), 1);
    EXPECT_EQ(literal[0].value("entry.description"),
              QVariant("<span class='search'>C++ (and</span> more) 100% done"));
}

TEST_F(DatabaseSearchTest, RefreshStatementGivesReadAndFlag)
{
    // Entry a is made read and flagged; c keeps the unread status and zero flag it got when
    // stored.
    ASSERT_TRUE(mStore->setRowValues({{"entry.link", "http://example.org/a"}, {"entry.rdf_uri", kFeed},
                                      {"entry.read_status", 0}, {"entry.flag", 1}},
                                     true));
    const QList<QVariantMap> rows = mStore->performQuery(
        DatabaseTool::searchRefreshQuery({"http://example.org/a", "http://example.org/c", "http://none/"}));
    ASSERT_EQ(rows.size(), 2);
    for (const QVariantMap &row : rows) {
        const bool a = row.value("entry.link") == QVariant("http://example.org/a");
        EXPECT_EQ(row.value("entry.read_status").toInt(), a ? 0 : 1);
        EXPECT_EQ(row.value("entry.flag").toInt(), a ? 1 : 0);
        EXPECT_EQ(row.size(), 3);
    }
    EXPECT_TRUE(mStore->performQuery(DatabaseTool::searchRefreshQuery({})).isEmpty());
}
