/*
 * Tests the HTML the entry views get. EntryPage::entryPage picks content, description or a web
 * page for one row; twoPanePage joins rows into one page; ViewerTable's expandTemplate and
 * templatesFromValue turn stored templates into text. The last test renders pages in a
 * QTextDocument under each style sheet and checks that a span of class search gets a background
 * while the same span under another class gets none.
 */
#include "EntryPage.h"
#include "PreferencePaneBundle.h"
#include "ViewerTable.h"
#include "ViewerWeb4Pane3.h"
#include "WebPane.h"

#include <QDateTime>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimeZone>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Gives every case an http link, a title and a feed URI; each key in values overrides or adds to
// them, and a null QVariant is inserted as it is.
QVariantMap Entry(const QVariantMap &values)
{
    QVariantMap row{{"entry.link", "http://e.example/1"}, {"entry.title", "T"}, {"entry.rdf_uri", "http://f/"}};
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

TEST(EntryPageTest, EntryPages)
{
    const QVariant none;
    const struct {
        const char *name;
        QVariantMap row;
        bool showWebPage;
        QString html;
        QString webUrl;
    } cases[] = {
        {"content", Entry({{"entry.content", "<b>C</b>"}, {"entry.description", "D"}}), false,
         "<h2><a href='http://e.example/1'>T</a></h2>\n<b>C</b>", ""},
        {"description only", Entry({{"entry.content", ""}, {"entry.description", "D"}}), true,
         "<h2><a href='http://e.example/1'>T</a></h2>\n<p>D</p>", ""},
        {"neither, no web page", Entry({{"entry.content", none}}), false,
         "<h2><a href='http://e.example/1'>T</a></h2>\n<p>no description</p>", ""},
        {"neither, web page", Entry({}), true, "", "http://e.example/1"},
        {"a link that makes no URL", Entry({{"entry.link", "::nothing"}}), true, "<h2>T</h2>\n<p>no web page</p>",
         ""},
        {"no link at all", Entry({{"entry.link", none}}), false, "<h2>T</h2>\n<p>no description</p>", ""},
        // Hostile links and titles: the quote cannot leave the attribute, other
        // schemes make no anchor and no page, markup stays the feed's HTML.
        {"quote in a link", Entry({{"entry.link", "http://e.example/a'onmouseover='x"}, {"entry.content", "C"}}),
         false, "<h2><a href='http://e.example/a&#39;onmouseover=&#39;x'>T</a></h2>\nC", ""},
        {"javascript link", Entry({{"entry.link", "javascript:alert(1)"}}), true,
         "<h2>T</h2>\n<p>no web page</p>", ""},
        {"file link", Entry({{"entry.link", "file:///etc/passwd"}, {"entry.description", "D"}}), false,
         "<h2>T</h2>\n<p>D</p>", ""},
        {"markup in a title", Entry({{"entry.title", "<i>%1 & %2</i>"}, {"entry.content", "%1"}}), false,
         "<h2><a href='http://e.example/1'><i>%1 & %2</i></a></h2>\n%1", ""},
    };
    // Content beats description; an empty content falls to the description; with neither, a
    // showWebPage row yields no HTML and the link as webUrl, otherwise the "no description" text.
    // Javascript, file and unparsable links make no anchor and no web page, and a single quote in
    // a link is written as &#39; inside the single-quoted href.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const EntryPage::Result page = EntryPage::entryPage(c.row, c.showWebPage);
        EXPECT_EQ(page.html, c.html);
        EXPECT_EQ(page.webUrl.toString(), c.webUrl);
    }
}

TEST(EntryPageTest, TwoPanePage)
{
    const QDateTime date = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    // The expected date is the UTC time shown in the local zone, so the test holds wherever it
    // runs.
    const QString local = date.toLocalTime().toString("yyyy/MM/dd HH:mm:ss");
    const QList<QVariantMap> rows{
        {{"entry.title", "A"}, {"entry.link", "http://a/"}, {"entry.date", date}, {"entry.rdf_uri", "http://site/"},
         {"entry.description", "da"}},
        {{"entry.title", "B"}, {"entry.link", "http://b/"}, {"entry.date", date}, {"entry.rdf_uri", "http://nosite/"}},
        {{"entry.link", "http://c/"}, {"entry.description", "dc"}},
        {{"entry.title", "D"}, {"entry.rdf_uri", "http://site/"}},
        {{"entry.title", "E"}, {"entry.link", "javascript:x()"}},
    };
    const QString page = EntryPage::twoPanePage(rows, [](const QString &uri) {
        return uri == "http://site/" ? QStringLiteral("Site") : QString();
    });
    // Each row ends in hr; the h3 has an anchor only for an http link; the date line reads "(site
    // : date)", "(date)" when the feed has no short title, "(site)" without a date, and is left
    // out with neither, as in the third and fifth rows; a description adds a desc paragraph.
    EXPECT_EQ(page, "<html><body><div class='mivora'>"
                    "<h3><a href='http://a/'>A</a></h3><p class='date'>(Site : " + local + ")</p><p class='desc'>da</p><hr>"
                    "<h3><a href='http://b/'>B</a></h3><p class='date'>(" + local + ")</p><hr>"
                    "<p class='desc'>dc</p><hr>"
                    "<h3>D</h3><p class='date'>(Site)</p><hr>"
                    "<h3>E</h3><hr>"
                    "</div></body></html>");
    // No rows give the bare wrapper.
    EXPECT_EQ(EntryPage::twoPanePage({}, {}), "<html><body><div class='mivora'></div></body></html>");
}

TEST(EntryPageTest, TemplateExpansion)
{
    const QDateTime date = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    const QVariantMap row{{"entry.title", "Entry"}, {"entry.rdf_uri", "http://f/"}, {"entry.date", date},
                          {"entry.flag", 1}, {"entry.description", QVariant()}};
    // Feed lookup by key and feed URI; for entry.description it supplies the fallback used when
    // the row's value is null.
    const auto feed = [](const QString &key, const QString &uri) -> QVariant {
        if (uri == "http://f/" && key == "feed.title")
            return "Feed";
        if (uri == "http://f/" && key == "entry.description")
            return "from feed info";
        return {};
    };
    const struct {
        const char *text;
        QString expected;
    } cases[] = {
        {"%%_entry.title_%% %%_feed.title_%%", "Entry Feed"},
        {"[%%_feed.unknown_%%]", "[]"},
        {"no placeholders %% _x_ %%", "no placeholders %% _x_ %%"},
        {"%%_entry.date_%%", date.toLocalTime().toString("yyyy/MM/dd HH:mm:ss")},
        {"%%_entry.flag_%%", "1"},
        {"%%_entry.description_%%", "from feed info"},
        // One pass, no nesting: a value holding a placeholder stays as it is.
        {"%%_%%_entry.title_%%_%%", "%%_Entry_%%"},
        {"%%_entry.title_%%%%_entry.title_%%", "EntryEntry"},
        {"", ""},
    };
    // Unknown keys give nothing, text without a complete placeholder stays, a date is shown in
    // local time, a number as its digits, and a null entry value falls to the feed lookup.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ViewerTable::expandTemplate(c.text, row, feed), c.expected);
    }
    // Without a feed lookup a feed key expands to nothing.
    EXPECT_EQ(ViewerTable::expandTemplate("%%_feed.title_%%", row, {}), "");
    const QVariantMap sneaky{{"entry.title", "%%_feed.title_%%"}, {"entry.rdf_uri", "http://f/"}};
    EXPECT_EQ(ViewerTable::expandTemplate("%%_entry.title_%%", sneaky, feed), "%%_feed.title_%%");
}

TEST(EntryPageTest, TemplateRecordsOfTheWrongTypeAreSkipped)
{
    const QVariantList value{
        QVariantMap{{"cSnipvaneTitle", "One"}, {"cSnipvaneTemplate", "1"}},
        "not a record",
        QVariantMap{{"cSnipvaneTitle", 5}, {"cSnipvaneTemplate", "x"}},
        QVariantMap{{"cSnipvaneTitle", "No template"}},
        QVariantMap{{"cSnipvaneTitle", "List"}, {"cSnipvaneTemplate", QVariantList{"x"}}},
        QVariantMap{{"cSnipvaneTitle", "Two"}, {"cSnipvaneTemplate", ""}},
    };
    const QList<ViewerTable::Template> expected{{"One", "1"}, {"Two", ""}};
    // Only maps whose cSnipvaneTitle and cSnipvaneTemplate are both strings become templates, in
    // list order; an empty template still counts, while a number title, a missing template or a
    // list template drops the record.
    EXPECT_EQ(ViewerTable::templatesFromValue(value), expected);
    // A value that is no list gives no templates.
    EXPECT_TRUE(ViewerTable::templatesFromValue("text").isEmpty());
    EXPECT_TRUE(ViewerTable::templatesFromValue({}).isEmpty());
}

} // namespace

namespace {

// The look a style sheet gives the word "hit" in the page.
QTextCharFormat HitFormat(const QString &css, const QString &html)
{
    QTextDocument document;
    document.setDefaultStyleSheet(css);
    document.setHtml(html);
    const QTextCursor found = document.find(QStringLiteral("hit"));
    // An invalid default format tells the caller the word was not found.
    if (found.isNull())
        return {};
    QTextCursor inside(&document);
    // QTextCursor::charFormat gives the format of the character before the cursor, so one step
    // past the match's start reads the format of its first letter.
    inside.setPosition(found.selectionStart() + 1);
    return inside.charFormat();
}

QString ReadText(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty text, which the test's ASSERT_FALSE on the sheet catches.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// A search marks its hits; the pages' style sheets make them stand out:
// the two-pane page (style.css), the three-pane entry page (the sheet its
// pane is given) and the list's titles (the Web pane's mivora.css).
TEST(EntryPageTest, SearchHitsAreHighlighted)
{
    // Registers the program's compiled resources so ":/mivora/style.css" can be read in the test
    // binary.
    Q_INIT_RESOURCE(mivora);
    const QString hit = QStringLiteral("a <span class='search'>hit</span> here");
    const QString twoPane = EntryPage::twoPanePage({Entry({{"entry.title", hit}, {"entry.description", "D"}})},
                                                   [](const QString &) { return QStringLiteral("site"); });
    const QString threePane = EntryPage::entryPage(Entry({{"entry.title", hit}, {"entry.description", "D"}}), false).html;
    // The pane's controller gives its pages their style sheet.
    ViewerWeb4Pane3 pane3(nullptr, nullptr);
    // When the Web pane cannot be opened its sheet reads as empty and that case stops at the
    // assert.
    const auto webPane = PreferencePaneBundle::open(QString(MIVORA_PANES) + "/Web.prefPane");
    const struct {
        const char *name;
        QString css;
        QString html;
    } cases[] = {
        {"style.css", ReadText(":/mivora/style.css"), twoPane},
        {"three-pane", WebPane::userStyleSheet(QStringLiteral("Mivora_Pane3")), threePane},
        {"mivora.css", ReadText(webPane ? webPane->pathForResource("mivora.css") : QString()),
         QStringLiteral("<div style='color:black;'>%1</div>").arg(hit)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.css.isEmpty());
        // Renaming the class keeps text and markup but takes the span out of the search rule, so
        // any background must come from that rule.
        const QTextCharFormat plain = HitFormat(c.css, QString(c.html).replace("'search'", "'other'"));
        const QTextCharFormat marked = HitFormat(c.css, c.html);
        ASSERT_TRUE(marked.isValid());
        EXPECT_EQ(plain.background().style(), Qt::NoBrush);
        EXPECT_NE(marked.background().style(), Qt::NoBrush);
        // A white background would not stand out, so it is refused as well.
        EXPECT_NE(marked.background().color(), QColor(Qt::white));
    }
}
