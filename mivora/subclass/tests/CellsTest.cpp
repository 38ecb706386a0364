/*
 * Tests the cells by calling their draw methods on transparent images and by reading what they
 * return. The outline test wires the reader's lookups into the cell, registers two smart lists,
 * and for each case checks createTitle's text, boldness and colour, then the painted icon square
 * and title pixels. The table tests check read-status colours, that nothing is painted past the
 * column or in the 5-pixel inset, that markup is cut to fit, that resources are never loaded, and
 * that the icon header keeps its first size.
 */
#include "MVOutlineIconCell.h"
#include "MVSmartList.h"
#include "ViewerOutline.h"
#include "MVTableFlagHeaderCell.h"
#include "MVTableIconCell.h"
#include "MVTableIconHeaderCell.h"
#include "MVFeedInfo.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Row height for every canvas and frame; it gives 15-pixel titles and 20-by-20 icons.
constexpr int kRow = 20;

// A list with a keyword and rows, as a search leaves it.
class KeywordList : public MVSmartList {
public:
    QString mKeyword;
    // Two rows, so a search with a keyword shows a count of 2.
    QList<QVariantMap> getList() override { return {{}, {}}; }
    QString keyword() const override { return mKeyword; }
};

QImage Canvas(int width = 300)
{
    QImage image(width, kRow, QImage::Format_ARGB32);
    // Transparent, so any pixel with alpha was painted by the cell.
    image.fill(Qt::transparent);
    return image;
}

// How many pixels are close to the colour.
int PixelsNear(const QImage &image, const QColor &colour, int tolerance = 60)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Alpha over 200 leaves out anti-aliased edges; each channel must be within the
            // tolerance.
            if (c.alpha() > 200 && std::abs(c.red() - colour.red()) < tolerance
                && std::abs(c.green() - colour.green()) < tolerance && std::abs(c.blue() - colour.blue()) < tolerance)
                ++n;
        }
    }
    return n;
}

// The rightmost column with any paint.
int RightmostInk(const QImage &image)
{
    // Scans from the right; -1 means the image is untouched.
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y).alpha() > 0)
                return x;
        }
    }
    return -1;
}

QImage IconImage(const QIcon &icon)
{
    QImage image(kRow, kRow, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The icon alone at 20 by 20, the size the cell fixes from the first row, for a pixel
    // comparison.
    icon.paint(&painter, QRect(0, 0, kRow, kRow));
    return image;
}

} // namespace

TEST(MVOutlineIconCell, IconsTitlesAndColours)
{
    MVOutlineIconCell cell;
    // The expected feed icons and smart-list titles below come from MVFeedInfo and MVSmartList
    // through these lookups.
    ViewerOutline::giveCellItsLookups(&cell);
    auto list = std::make_unique<KeywordList>();
    KeywordList *searched = list.get();
    searched->mKeyword = QStringLiteral("qt");
    // "kw" has keyword "qt" and two rows; "no-kw" has no keyword and so shows its plain title.
    MVSmartList::setListObj(std::move(list), QStringLiteral("kw"));
    MVSmartList::setListObj(std::make_unique<KeywordList>(), QStringLiteral("no-kw"));
    const QString feed = QStringLiteral("http://cell.test/feed");

    const struct {
        const char *name;
        QVariantMap node;
        bool focused;
        QIcon icon;
        QString text;
        bool bold;
        QColor colour;
    } cases[] = {
        {"loading", {{"rdf_uri", feed}, {"base_title", "T"}, {"loading", 1}, {"unread_count", 3}}, false,
         MVOutlineIconCell::image("feed_update"), "T", false, Qt::gray},
        {"waiting", {{"rdf_uri", feed}, {"base_title", "T"}, {"loading", -1}}, false,
         MVOutlineIconCell::image("feed_waiting"), "T", false, Qt::gray},
        {"error with unread", {{"rdf_uri", feed}, {"base_title", "T"}, {"loading", -2}, {"unread_count", 3}}, false,
         MVOutlineIconCell::image("feed_error"), "T (3)", true, Qt::black},
        {"idle, none unread", {{"rdf_uri", feed}, {"base_title", "T"}, {"loading", 0}, {"unread_count", 0}}, false,
         MVFeedInfo::defaultMVFeedInfo().iconForURI(feed), "T", false, Qt::black},
        {"idle, 3 unread", {{"rdf_uri", feed}, {"custom_title", "Mine"}, {"base_title", "T"}, {"unread_count", 3}},
         false, MVFeedInfo::defaultMVFeedInfo().iconForURI(feed), "Mine (3)", true, Qt::black},
        {"search with keyword", {{"smart_list", "kw"}, {"base_title", "Search"}}, false,
         MVOutlineIconCell::image("search"), "Search (qt : 2)", false, Qt::black},
        {"search without keyword", {{"smart_list", "no-kw"}, {"base_title", "Search"}}, false,
         MVOutlineIconCell::image("search"), "Search", false, Qt::black},
        {"folder without titles", {{"expanded", true}}, false, MVOutlineIconCell::image("folder"), "untitled", false,
         Qt::black},
        {"empty custom title", {{"custom_title", ""}, {"base_title", "T"}}, false, MVOutlineIconCell::image("folder"),
         "", false, Qt::black},
        {"focused selection", {{"rdf_uri", feed}, {"base_title", "T"}, {"unread_count", 3}}, true,
         MVFeedInfo::defaultMVFeedInfo().iconForURI(feed), "T (3)", true, Qt::white},
        {"title with a placeholder", {{"base_title", "%1 %2"}, {"unread_count", 1}, {"rdf_uri", feed}}, false,
         MVFeedInfo::defaultMVFeedInfo().iconForURI(feed), "%1 %2 (1)", true, Qt::black},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A 20-pixel frame 300 wide, the same as in the paint below.
        const MVOutlineIconCell::Title title = cell.createTitle(c.node, QRectF(0, 0, 300, kRow), c.focused);
        EXPECT_EQ(title.text, c.text);
        EXPECT_EQ(title.font.bold(), c.bold);
        EXPECT_EQ(title.color, c.colour);

        // Painted: the icon at x + 5, then the title in its colour.
        QImage image = Canvas();
        {
            QPainter painter(&image);
            cell.drawInteriorWithFrame(&painter, QRectF(0, 0, 300, kRow), c.node, c.focused);
        }
        // The square from x = 5 to 24 must equal the expected icon painted alone.
        EXPECT_EQ(image.copy(5, 0, kRow, kRow), IconImage(c.icon));
        // Title area: after 5 + 20 + 5 pixels, up to the right edge, 270 wide.
        const QImage text = image.copy(5 + kRow + 5, 0, 300 - kRow - 10, kRow);
        // An empty title leaves the area untouched.
        if (c.text.isEmpty())
            EXPECT_EQ(RightmostInk(text), -1);
        else
            EXPECT_GT(PixelsNear(text, c.colour, 40), 5);
    }
    QImage blank = Canvas();
    {
        QPainter painter(&blank);
        // An empty dictionary draws nothing at all.
        cell.drawInteriorWithFrame(&painter, QRectF(0, 0, 300, kRow), {}, false);
    }
    EXPECT_EQ(RightmostInk(blank), -1);
}

TEST(MVTableIconCell, ReadStatusColoursMarkupAndClipping)
{
    // A run of W's far wider than the 120-pixel column, so it must be clipped or cut.
    const QString plain = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    const QString markup = QStringLiteral("<b>WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW</b>");
    const struct {
        const char *name;
        QString title;
        int status;
        bool focused;
        QColor colour;
    } cases[] = {
        {"unread", plain, 1, false, Qt::red},
        {"read", plain, 0, false, Qt::black},
        {"plain, -1", plain, -1, false, QColor(255, 128, 0)},
        {"markup, -1", markup, -1, false, QColor(128, 0, 128)},
        {"markup, unread", markup, 1, false, Qt::red},
        {"focused selection", plain, 1, true, Qt::white},
        {"markup, focused selection", markup, 1, true, Qt::white},
    };
    MVTableIconCell cell;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = Canvas(200);
        {
            QPainter painter(&image);
            // The column is 120 wide on a 200-wide canvas, so any overflow would show.
            cell.drawInteriorWithFrame(&painter, QRectF(0, 0, 120, kRow),
                                       {{"entry.title", c.title}, {"entry.read_status", c.status}}, c.focused);
        }
        EXPECT_GT(PixelsNear(image, c.colour, 50), 5);
        // Clipped or cut, nothing is drawn beyond the column.
        EXPECT_LT(RightmostInk(image), 120);
        // x = 2 lies in the 5-pixel inset and stays clear.
        EXPECT_EQ(image.pixelColor(2, kRow / 2).alpha(), 0);
    }

    // Markup is cut character by character until it fits; a column narrower
    // than the 5-point inset draws nothing.
    const std::unique_ptr<QTextDocument> cut = MVTableIconCell::markupDocument(markup, "black", 100);
    // The cut document fits, keeps more than three characters and is a prefix of the text without
    // its tags.
    EXPECT_LT(cut->idealWidth(), 100);
    EXPECT_GT(cut->toPlainText().size(), 3);
    EXPECT_TRUE(plain.startsWith(cut->toPlainText()));
    QImage narrow = Canvas(200);
    {
        QPainter painter(&narrow);
        // A 4-wide column and an empty title both leave the canvas clear.
        cell.drawInteriorWithFrame(&painter, QRectF(0, 0, 4, kRow), {{"entry.title", markup}}, false);
        cell.drawInteriorWithFrame(&painter, QRectF(0, 0, 200, kRow), {{"entry.title", ""}}, false);
    }
    EXPECT_EQ(RightmostInk(narrow), -1);
}

TEST(MVTableIconCell, MarkupTitlesLoadNothing)
{
    QTemporaryDir folder;
    // A real image file, so a load would find something if one were allowed.
    const QString path = folder.filePath("pixel.png");
    QImage pixel(4, 4, QImage::Format_ARGB32);
    pixel.fill(Qt::green);
    ASSERT_TRUE(pixel.save(path));
    const QUrl url = QUrl::fromLocalFile(path);
    const std::unique_ptr<QTextDocument> document = MVTableIconCell::markupDocument(
        QStringLiteral("<img src='%1'> <link rel=stylesheet href='%1'>title").arg(url.toString()), "black", 500);
    // Neither the image URL nor the style-sheet URL yields a resource.
    EXPECT_FALSE(document->resource(QTextDocument::ImageResource, url).isValid());
    EXPECT_FALSE(document->resource(QTextDocument::StyleSheetResource, url).isValid());
}

TEST(MVTableHeaderCells, ImagesAtTheHeaderHeight)
{
    MVTableIconHeaderCell icon;
    // The first call fixes 17 by 17; a later 30-pixel header still gets 17.
    EXPECT_EQ(icon.preparedImage(17).size(), QSize(17, 17));
    EXPECT_EQ(icon.iconSize(), QSizeF(17, 17));
    EXPECT_EQ(icon.preparedImage(30).size(), QSize(17, 17)); // kept once set
    EXPECT_FALSE(MVTableFlagHeaderCell::image().isNull());
}
