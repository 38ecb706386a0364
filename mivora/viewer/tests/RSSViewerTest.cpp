/*
 * Tests the main viewer window: the unread badge and title, badge throttling, the two- and
 * three-pane layouts with their Tab order, modal sheets, the copy menu, clearing history, and
 * restoring the window frame. Each test builds an RSSViewer, calls setup before use and finalize
 * before it is destroyed. The fixture removes the stored pane setting first, so every test starts
 * from the unset layout.
 */
#include "DatabaseTool.h"
#include "KOutlineView.h"
#include "MVOutlineView.h"
#include "KSplitView.h"
#include "MVHtmlView.h"
#include "MVTableView.h"
#include "MVWebView.h"
#include "MivoraKeys.h"
#include "RSSViewer.h"
#include "RSSViewerProtocol.h"
#include "SheetDelegate.h"
#include "SupportFolder.h"
#include "UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The bounding box of the clearly red pixels.
QRect RedExtent(const QImage &image)
{
    // Unites a 1-by-1 rect for each strongly red pixel; with none the box stays empty, with width
    // 0.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

class RSSViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().remove(cIs3Pane);
        UserDefaults::standard().synchronize();
    }
};

TEST_F(RSSViewerTest, BadgeAndTitleFollowTheUnreadTotal)
{
    RSSViewer viewer;
    viewer.setup();
    // The unbadged icon, in the format every comparison below converts to.
    const QImage plain = viewer.defaultIconImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A total of zero or less shows the plain title and icon; numberOfUnreadEntries still returns
    // the total as given, -3 included.
    const struct {
        int total;
        const char *title;
    } cases[] = {{-3, "Mivora"}, {0, "Mivora"}, {7, "Mivora (7)"}, {42, "Mivora (42)"}, {123, "Mivora (123)"}};
    const auto currentIcon = [&] {
        return QApplication::windowIcon().pixmap(plain.size()).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.total);
        viewer.displayAllReadStatus(c.total);
        EXPECT_EQ(viewer.window()->windowTitle(), c.title);
        EXPECT_EQ(viewer.numberOfUnreadEntries(), c.total);
        if (c.total <= 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return currentIcon() == plain; }, 5000));
            continue;
        }
        const QString text = QString::number(c.total);
        // Expected pill size from text width tw and digit count d: height 2r with r = 1.2 tw / d,
        // and width 2r plus a middle stretch w only past two digits. For 123 with tw 30: r = 12, w
        // = 12, width 36, height 24.
        const double tw = QFontMetricsF(RSSViewer::badgeFont()).horizontalAdvance(text);
        const int d = static_cast<int>(text.size());
        const double r = tw / d * 1.2;
        const double w = d > 2 ? (d - 2) * tw / d * 1.2 : 0;
        // The badge follows within its interval.
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(RedExtent(currentIcon()).width() - (2 * r + w)) <= 1; },
                                    5000));
        const QRect pill = RedExtent(currentIcon());
        // The pill sits about 5 pixels from the icon's top-left corner.
        EXPECT_NEAR(pill.left(), 5, 1);
        EXPECT_NEAR(pill.top(), 5, 1);
        EXPECT_NEAR(pill.width(), 2 * r + w, 1);
        EXPECT_NEAR(pill.height(), 2 * r, 1);
    }
    // finalize must restore the plain icon even while a badge is showing.
    viewer.displayAllReadStatus(42);
    viewer.finalize();
    EXPECT_EQ(QApplication::windowIcon().pixmap(plain.size()).toImage().convertToFormat(
                  QImage::Format_ARGB32_Premultiplied),
              plain);
}

// Counts the application icon's changes as a window hears of them.
class IconChanges : public QObject {
public:
    int count = 0;
    // Returns false so the event still reaches the window.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ApplicationWindowIconChange)
            ++count;
        return false;
    }
};

// A pass changes the total once per feed: the badge is drawn at most once
// per interval and ends showing the last total; a total that did not
// change draws nothing.
TEST_F(RSSViewerTest, BadgeIsDrawnAtMostOncePerInterval)
{
    RSSViewer viewer;
    viewer.setup();
    IconChanges changes;
    viewer.window()->installEventFilter(&changes);
    QElapsedTimer clock;
    clock.start();
    // 2000 totals, with events processed every 100, so pending badge drawings get a chance to run
    // during the pass.
    for (int total = 1; total <= 2000; ++total) {
        viewer.displayAllReadStatus(total);
        if (total % 100 == 0)
            QCoreApplication::processEvents();
    }
    EXPECT_EQ(viewer.window()->windowTitle(), "Mivora (2000)");
    // badgedImage gives the same drawing the viewer produces, so equality proves the icon ends on
    // the last total.
    const QImage last = RSSViewer::badgedImage(viewer.defaultIconImage(), 2000);
    const auto shows = [&](const QImage &image) {
        return QApplication::windowIcon().pixmap(image.size()).toImage().convertToFormat(image.format()) == image;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(last); }, 5000));
    const qint64 intervals = clock.elapsed() / RSSViewer::badgeIntervalMs;
    EXPECT_GE(changes.count, 1);
    // Allows at most two drawings beyond the number of whole intervals that elapsed.
    EXPECT_LE(changes.count, intervals + 2);

    // Fifty more reports of the same total, then one new one: one drawing.
    const int drawn = changes.count;
    // Repeats of the shown total draw nothing; the single change that follows draws exactly once.
    for (int i = 0; i < 50; ++i) {
        viewer.displayAllReadStatus(2000);
        QCoreApplication::processEvents();
    }
    viewer.displayAllReadStatus(1999);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(RSSViewer::badgedImage(viewer.defaultIconImage(), 1999)); }, 5000));
    EXPECT_EQ(changes.count, drawn + 1);
    viewer.window()->removeEventFilter(&changes);
    viewer.finalize();
}

// The focusable widgets reached with Tab from the outline, until it comes
// back (or a bound is passed).
QList<QWidget *> KeyLoop(RSSViewer &viewer)
{
    QList<QWidget *> loop;
    QWidget *w = viewer.outlineView();
    // The bound of 200 stops the walk if the chain never returns to the outline.
    for (int i = 0; i < 200; ++i) {
        w = w->nextInFocusChain();
        if (w == viewer.outlineView())
            return loop;
        // A web view's input widget stands for the view, which is listed.
        const bool inputOfView = w->parentWidget() && w->parentWidget()->focusProxy() == w;
        // Keeps only widgets a user could Tab to in this window: visible, enabled, accepting Tab
        // focus and not a view's focus proxy.
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == viewer.window()
            && !inputOfView)
            loop << w;
    }
    return loop;
}

TEST_F(RSSViewerTest, LayoutSwitchesAndIsWrittenBack)
{
    RSSViewer viewer;
    viewer.setup();
    // Unset: three panes, stored as YES.
    EXPECT_TRUE(viewer.cIs3Pane());
    // The unset layout is written back as true during setup.
    EXPECT_EQ(UserDefaults::standard().value(cIs3Pane), QVariant(true));
    EXPECT_TRUE(viewer.webView()->isVisible());
    EXPECT_FALSE(viewer.htmlView()->isVisible());
    // In three panes, Tab goes from the outline to the table, then the web view, then back.
    EXPECT_EQ(KeyLoop(viewer), (QList<QWidget *>{viewer.tableView(), viewer.webView()}));

    // doChangePane toggles the layout and writes the new value at once.
    viewer.doChangePane();
    EXPECT_FALSE(viewer.cIs3Pane());
    EXPECT_EQ(UserDefaults::standard().value(cIs3Pane), QVariant(false));
    EXPECT_TRUE(viewer.htmlView()->isVisible());
    EXPECT_FALSE(viewer.tableView()->isVisible());
    // In two panes the table is hidden and only the HTML view follows the outline.
    EXPECT_EQ(KeyLoop(viewer), (QList<QWidget *>{viewer.htmlView()}));

    viewer.doChangePane();
    EXPECT_TRUE(viewer.cIs3Pane());
    EXPECT_EQ(UserDefaults::standard().value(cIs3Pane), QVariant(true));
    EXPECT_EQ(KeyLoop(viewer), (QList<QWidget *>{viewer.tableView(), viewer.webView()}));

    EXPECT_EQ(viewer.mainSplit()->autosaveName(), "MainSplit");
    EXPECT_EQ(viewer.subSplit()->autosaveName(), "SubSplit");
    viewer.finalize();

    // A stored NO is what the next start shows.
    RSSViewer next;
    // Set after construction but before setup, which is when the stored layout is read.
    UserDefaults::standard().setValue(cIs3Pane, false);
    next.setup();
    EXPECT_FALSE(next.cIs3Pane());
    EXPECT_TRUE(next.htmlView()->isVisible());
    next.finalize();
}

class RecordingDelegate : public SheetDelegate {
public:
    void sheetDidEnd(QDialog *sheet, int returnCode, const QVariant &context) override
    {
        ends << std::make_tuple(sheet, returnCode, context);
    }
    QList<std::tuple<QDialog *, int, QVariant>> ends;
};

TEST_F(RSSViewerTest, SheetsReturnTheirCodeAndContext)
{
    RSSViewer viewer;
    viewer.setup();
    RecordingDelegate delegate;

    // The last argument is the context handed back to the delegate; any QVariant is accepted, a
    // number here and a string below.
    viewer.showTextModalSheetWithMessage("URL:", "http://", &delegate, 7);
    EXPECT_EQ(viewer.cTextModalMsg(), "URL:");
    viewer.textModalSheetInput()->setText("http://example.org/feed");
    // OK ends with code 1 and Cancel or reject with 0, as the recorded ends show; the argument
    // passed to OK or Cancel does not change the code.
    viewer.onModalOK(0);
    viewer.showTextModalSheetWithMessage("Name:", "", &delegate, "folder");
    viewer.textModalSheetInput()->setText("ignored");
    viewer.onModalCancel(0);
    viewer.showModalSheetWithMessage("Delete?", &delegate, 3);
    viewer.onModalOK(1);
    viewer.showModalSheetWithMessage("Delete?", &delegate, 4);
    viewer.modalSheet()->reject(); // Escape

    // Each ending reaches the delegate once, in order, with the sheet it came from.
    ASSERT_EQ(delegate.ends.size(), 4);
    EXPECT_EQ(delegate.ends[0], std::make_tuple(viewer.textModalSheet(), 1, QVariant(7)));
    EXPECT_EQ(delegate.ends[1], std::make_tuple(viewer.textModalSheet(), 0, QVariant("folder")));
    EXPECT_EQ(delegate.ends[2], std::make_tuple(viewer.modalSheet(), 1, QVariant(3)));
    EXPECT_EQ(delegate.ends[3], std::make_tuple(viewer.modalSheet(), 0, QVariant(4)));
    // OK copied the field; Cancel did not.
    EXPECT_EQ(viewer.cTextModalInput(), "");
    EXPECT_FALSE(viewer.textModalSheet()->isVisible());
    viewer.finalize();
}

TEST_F(RSSViewerTest, CopyItemsCopyExactlyTheirText)
{
    RSSViewer viewer;
    // Three copy items, one per title, start disabled until they have text; the separator and
    // Other after them are not copy items.
    const std::unique_ptr<QMenu> menu(viewer.createCopyPBMenu({"Title", "Link", "Text"}));
    menu->addSeparator();
    menu->addAction("Other");
    const QList<QAction *> items = menu->actions();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(items[i]->isEnabled());

    const QString html = "<b>bold</b> & " + QString(600, 'x');
    // Empty text keeps an item disabled; any other text enables it.
    RSSViewer::setCopyPBItemText(items[0], "");
    RSSViewer::setCopyPBItemText(items[1], "http://example.org/");
    RSSViewer::setCopyPBItemText(items[2], html);
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_TRUE(items[1]->isEnabled());
    // The tooltip escapes markup and is cut short: the text is over 600 characters, the tooltip
    // under 600.
    EXPECT_TRUE(items[2]->toolTip().contains("&lt;b&gt;bold"));
    EXPECT_LT(items[2]->toolTip().size(), 600);

    QApplication::clipboard()->setText("before");
    items[0]->trigger(); // disabled: nothing
    // Calling doCopyPB directly on an item without text also leaves the clipboard alone.
    viewer.doCopyPB(items[0]);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    items[2]->trigger();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), html);
    // Only plain text goes to the clipboard, even for marked-up text.
    EXPECT_EQ(data->formats(), QStringList{"text/plain"});

    // Flushing empties each item's data and disables it again.
    RSSViewer::flushCopyPBMenuItems(menu.get());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(items[i]->isEnabled());
        EXPECT_TRUE(items[i]->data().toString().isEmpty());
    }
}

TEST_F(RSSViewerTest, ClearHistoryEmptiesTheEntriesAndTheFeedCache)
{
    // A file and a subfolder in the feed cache, to see what clearing history removes.
    const QString feedCache = SupportFolder::filePath("cache/feed");
    ASSERT_TRUE(QDir().mkpath(feedCache + "/sub"));
    QFile cached(feedCache + "/a.xml");
    ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
    cached.write("x");
    cached.close();

    // Without a store, nothing is touched.
    DatabaseTool::finalizeDatabase();
    // With no database open, doClearHistory changes nothing on disk.
    RSSViewer viewer;
    viewer.doClearHistory();
    EXPECT_TRUE(QFile::exists(feedCache + "/a.xml"));

    // One read entry row is added so clearing has something to remove.
    ASSERT_TRUE(DatabaseTool::initializeDatabase());
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    ASSERT_TRUE(store->setRowValues({{"entry.link", "http://e/1"}, {"entry.rdf_uri", "http://f/"},
                                     {"entry.title", "E"}, {"entry.read_status", 1}},
                                    true));
    ASSERT_FALSE(store->select("entry", {}, {}).isEmpty());
    viewer.doClearHistory();
    EXPECT_TRUE(store->select("entry", {}, {}).isEmpty());
    EXPECT_TRUE(QFileInfo(feedCache).isDir());
    // The cache folder itself remains, but nothing is left in it, hidden entries included.
    EXPECT_TRUE(QDir(feedCache).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    DatabaseTool::finalizeDatabase();
}

// The window comes back where and as large as it was, unless that no longer
// fits on a screen: then it has its first size, on the screen.
TEST_F(RSSViewerTest, TheWindowKeepsItsPlaceAndSize)
{
    // The frame is stored under this key; removing it first makes the first viewer start from its
    // initial frame.
    const QString key = QStringLiteral("ViewerWindow Frame");
    UserDefaults::standard().remove(key);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Odd sizes, so the check cannot pass on a default or rounded size.
    const QRect placed(screen.left() + 30, screen.top() + 20, screen.width() / 2 + 11, screen.height() / 2 + 7);
    {
        RSSViewer viewer;
        viewer.setup();
        viewer.window()->setGeometry(placed);
        viewer.finalize();
    }
    ASSERT_TRUE(UserDefaults::standard().value(key).isValid());
    {
        RSSViewer viewer;
        viewer.setup();
        EXPECT_EQ(viewer.window()->geometry(), placed);
        viewer.finalize();
    }
    const QRect right(screen.right() + 50, screen.top(), 400, 300);
    const QRect tall(screen.left(), screen.top(), 400, screen.height() + 100);
    // Four stored values that must be rejected: a frame off the right of the screen, one taller
    // than the screen, a string with no numbers and a list instead of a string.
    const QVariant unfit[] = {KSplitView::stringFromRect(right), KSplitView::stringFromRect(tall), "{{a, b}, {c, d}}",
                              QVariantList{1, 2}};
    for (const QVariant &stored : unfit) {
        SCOPED_TRACE(stored.toString().toStdString());
        UserDefaults::standard().setValue(key, stored);
        RSSViewer viewer;
        viewer.setup();
        // Each falls back to the initial 900 by 600 size, away from the stored frame.
        EXPECT_EQ(viewer.window()->size(), QSize(900, 600));
        EXPECT_NE(viewer.window()->geometry(), right);
        EXPECT_NE(viewer.window()->geometry(), tall);
        viewer.finalize();
    }
    UserDefaults::standard().remove(key);
}

// Asked for again (the program started a second time), a minimised window
// comes back to the front.
TEST_F(RSSViewerTest, ShowingTheWindowBringsItBack)
{
    RSSViewer viewer;
    viewer.setup();
    viewer.window()->showMinimized();
    // Waits until the window reports minimised, so the restore below starts from a minimised
    // window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.window()->isMinimized(); }, 5000));
    // showWindow is called through the RSSViewerProtocol interface rather than on RSSViewer
    // directly.
    static_cast<RSSViewerProtocol &>(viewer).showWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer.window()->isMinimized(); }, 5000));
    EXPECT_TRUE(viewer.window()->isVisible());
    viewer.finalize();
}

} // namespace
