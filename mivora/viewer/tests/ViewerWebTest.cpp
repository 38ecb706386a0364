#include "Browser.h"
#include "EntryPage.h"
#include "MVHtmlView.h"
#include "MVWebView.h"
#include "MenuActionType.h"
#include "MivoraNotifications.h"
#include "TestHttpServer.h"
#include "UserDefaults.h"
#include "ViewerWeb4Pane2.h"
#include "ViewerWeb4Pane3.h"
#include "WebPane.h"
#include "WebPreferences.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

QByteArray Png()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The links the browser was asked to open.
struct BrowserSeam {
    QList<QPair<QUrl, bool>> opened;
    BrowserSeam()
    {
        Browser::setOpener([this](const QUrl &url, bool background) {
            opened << qMakePair(url, background);
            return true;
        });
    }
    ~BrowserSeam() { Browser::setOpener({}); }
};

// A list of codes as gtest compares it (Qt's own comparison of two empty
// lists hands memcmp null pointers).
std::vector<MenuActionType> Codes(const QList<MenuActionType> &codes)
{
    return {codes.cbegin(), codes.cend()};
}

// The command codes posted while it lives.
struct CommandLog : QObject {
    QList<MenuActionType> codes;
    CommandLog()
    {
        NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const Notification &n) {
                if (const auto code = MenuActionCode(n))
                    codes << *code;
            },
            MVMenuActionNotification);
    }
};

class ViewerWebTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QByteArray png = Png();
        mServer = std::make_unique<TestHttpServer>([png](const TestHttpServer::Request &request) {
            TestHttpServer::Response response;
            if (request.path.startsWith("/img"))
                response.headers = {{"Content-Type", "image/png"}}, response.body = png;
            else if (request.path.startsWith("/frame"))
                response.headers = {{"Content-Type", "text/html"}}, response.body = "<p>frame</p>";
            else
                response.headers = {{"Content-Type", "text/html"}}, response.body = "<p>page</p>";
            return response;
        });
        mWindow = std::make_unique<QWidget>();
        mWindow->resize(600, 400);
    }

    template<typename View>
    View *makeView()
    {
        auto *view = new View(mWindow.get());
        view->resize(600, 400);
        mWindow->show();
        return view;
    }

    // Waits for the view to finish loading what it was given.
    static bool Loaded(QSignalSpy &spy, bool *ok = nullptr)
    {
        const bool done = QTest::qWaitFor([&] { return !spy.isEmpty(); }, 300000);
        if (done && ok)
            *ok = spy.takeFirst().value(0).toBool();
        return done;
    }

    // Clicks at the point until the seam has seen a link (the first clicks
    // may come before the engine can hit-test the page). The clicks before
    // the one that answered may still answer later: only a phase whose
    // results are told apart from these (by their tag) may follow.
    static bool ClickUntil(WebPane *view, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &at,
                           const std::function<bool()> &done)
    {
        for (int i = 0; i < 50 && !done(); ++i) {
            QTest::mouseClick(view->inputWidget(), button, modifiers, at);
            (void)QTest::qWaitFor(done, 200);
        }
        return done();
    }

    // One click, once the page is known to hit-test, and a generous wait for
    // its own result.
    static bool ClickOnce(WebPane *view, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &at,
                          const std::function<bool()> &done)
    {
        QTest::mouseClick(view->inputWidget(), button, modifiers, at);
        return QTest::qWaitFor(done, 60000);
    }

    QString hostile() const
    {
        const QString p = mServer->url("");
        return QStringLiteral(
                   "<a href='%1/link' style='position:absolute;left:0;top:0;width:300px;height:150px;display:block'>L</a>"
                   "<div style='height:160px'></div>"
                   "<script>new Image().src='%1/beacon?script';</script>"
                   "<img src='%1/img.png'>"
                   "<img src='%1/nothing-here' onerror=\"new Image().src='%1/beacon?onerror'\">"
                   "<meta http-equiv='refresh' content='0;url=%1/evil?refresh'>"
                   "<form action='%1/evil' method='get'><input name='q' value='1'><input type='submit'></form>"
                   "<iframe src='%1/frame.html' width='100' height='40'></iframe>")
            .arg(p);
    }

    std::unique_ptr<TestHttpServer> mServer;
    std::unique_ptr<QWidget> mWindow;
};

TEST_F(ViewerWebTest, FeedContentRunsNothingAndNavigatesNowhere)
{
    BrowserSeam browser;
    auto *view = makeView<MVWebView>();
    ViewerWeb4Pane3 controller(view, nullptr);
    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    const QVariantMap row{{"entry.link", mServer->url("/entry")}, {"entry.title", "Hostile"},
                          {"entry.content", hostile()}};
    controller.showHtml(EntryPage::entryPage(row, false).html);
    bool ok = false;
    ASSERT_TRUE(Loaded(loads, &ok));
    EXPECT_TRUE(ok);
    const QUrl page = view->url();
    // Images and frames load; the refresh, had it been followed, would have
    // come at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mServer->count("GET", "/img.png") > 0; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mServer->count("GET", "/frame.html") > 0; }, 60000));
    QTest::qWait(1500);
    for (const TestHttpServer::Request &request : mServer->requests()) {
        EXPECT_FALSE(request.path.startsWith("/beacon")) << request.path.toStdString();
        EXPECT_FALSE(request.path.startsWith("/evil")) << request.path.toStdString();
    }
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_EQ(view->url(), page);

    // A plain click goes to the browser in front, a Ctrl-click behind; the
    // pane keeps its page. The plain clicks that went before the engine could
    // hit-test may still report after the first answer, so the Ctrl-click is
    // one click waited for by its own tag: a link opened behind.
    const QUrl link(mServer->url("/link"));
    const auto openedBehind = [&] {
        return std::count_if(browser.opened.cbegin(), browser.opened.cend(), [](const auto &o) { return o.second; });
    };
    ASSERT_TRUE(ClickUntil(view, Qt::LeftButton, {}, {50, 50}, [&] { return !browser.opened.isEmpty(); }));
    EXPECT_EQ(browser.opened.first(), qMakePair(link, false));
    EXPECT_EQ(openedBehind(), 0);
    ASSERT_TRUE(ClickOnce(view, Qt::LeftButton, Qt::ControlModifier, {50, 50}, [&] { return openedBehind() > 0; }))
        << "a Ctrl-click opened no link behind";
    for (const auto &opened : browser.opened)
        EXPECT_EQ(opened.first, link);
    EXPECT_EQ(openedBehind(), 1);
    QTest::qWait(300);
    EXPECT_EQ(view->url(), page);
    EXPECT_EQ(mServer->count("GET", "/link"), 0);

    // A link's context menu offers the browser in place of a new window.
    ASSERT_TRUE(ClickOnce(view, Qt::RightButton, {}, {50, 50}, [&] { return view->lastContextMenu() != nullptr; }));
    QMenu *menu = view->lastContextMenu();
    QAction *openItem = nullptr;
    for (QAction *item : menu->actions()) {
        EXPECT_NE(item, view->openLinkInNewWindowAction());
        if (item->text() == "Open Link by Web Browser")
            openItem = item;
    }
    ASSERT_NE(openItem, nullptr);
    EXPECT_EQ(controller.webElementLink(), link);
    // Late answers of the clicks above may still have landed; the item opens
    // the link at once, with no event loop in between.
    browser.opened.clear();
    openItem->trigger();
    menu->close();
    EXPECT_EQ(browser.opened, (QList<QPair<QUrl, bool>>{{link, false}}));
    EXPECT_TRUE(controller.webElementLink().isEmpty());
}

TEST_F(ViewerWebTest, LinkPolicy)
{
    BrowserSeam browser;
    auto *view = makeView<MVWebView>();
    ViewerWeb controller(view, nullptr);
    using T = WebPane::NavigationType;
    const QUrl web("http://site.example/a");
    const struct {
        const char *name;
        bool webPageShown;
        WebPane::Navigation action;
        bool follows;
        bool opens;
        bool background;
    } cases[] = {
        {"clicked link", false, {web, T::LinkClicked}, false, true, false},
        {"clicked link for the background", false, {web, T::LinkClicked, true, true, true}, false, true, true},
        {"clicked javascript link", false, {QUrl("javascript:alert(1)"), T::LinkClicked}, false, false, false},
        {"clicked file link", false, {QUrl("file:///etc/passwd"), T::LinkClicked}, false, false, false},
        {"clicked mailto link", false, {QUrl("mailto:a@b.example"), T::LinkClicked}, false, true, false},
        {"a window the page opens", false, {web, T::Other, true, true}, false, false, false},
        {"requested load", false, {web, T::Typed, true, false, false, true}, true, false, false},
        {"meta refresh", false, {web, T::Other}, false, false, false},
        {"form", false, {web, T::FormSubmitted}, false, false, false},
        {"redirect of our page", false, {web, T::Redirect}, false, false, false},
        {"redirect of a web page", true, {web, T::Redirect}, true, false, false},
        {"redirect of a web page to a file", true, {QUrl("file:///etc/passwd"), T::Redirect}, false, false, false},
        {"frame", false, {web, T::Other, false}, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        browser.opened.clear();
        if (c.webPageShown)
            controller.openWeb(QUrl("http://127.0.0.1:1/"));
        else
            controller.showHtml("");
        EXPECT_EQ(controller.decidePolicyForAction(c.action), c.follows);
        EXPECT_EQ(browser.opened.size(), c.opens ? 1 : 0);
        if (c.opens && !browser.opened.isEmpty()) {
            EXPECT_EQ(browser.opened.first(), qMakePair(c.action.url, c.background));
        }
    }
    // openWeb takes web pages only.
    for (const char *url : {"file:///etc/passwd", "javascript:x()", "", "about:blank"}) {
        SCOPED_TRACE(url);
        QSignalSpy started(view, &QWebEngineView::loadStarted);
        controller.openWeb(QUrl(url));
        EXPECT_TRUE(started.isEmpty());
    }
}

// Asks the page, as the engine does, whether a navigation may proceed.
struct EngineQuestion : QWebEnginePage {
    static bool ask(QWebEnginePage *page, const QUrl &url)
    {
        return (page->*&EngineQuestion::acceptNavigationRequest)(url, NavigationTypeTyped, true);
    }
};

// The engine may ask about a load the pane has already replaced after the
// replacing one was asked for; each load keeps its own mark.
TEST_F(ViewerWebTest, ALateQuestionAboutAReplacedLoadLeavesTheNextOneItsMark)
{
    auto *view = makeView<MVWebView>();
    ViewerWeb controller(view, nullptr);
    view->startEngine();
    const QUrl first("http://127.0.0.1:1/first"), second("http://127.0.0.1:1/second");
    controller.openWeb(first);
    controller.openWeb(second);
    EXPECT_TRUE(EngineQuestion::ask(view->page(), first));
    EXPECT_TRUE(EngineQuestion::ask(view->page(), second));
    EXPECT_FALSE(EngineQuestion::ask(view->page(), QUrl("http://127.0.0.1:1/unasked")));
}

TEST_F(ViewerWebTest, LargeTwoPanePageLoads)
{
    auto *view = makeView<MVHtmlView>();
    ViewerWeb4Pane2 controller(view, nullptr);
    QList<QVariantMap> rows;
    const QString text(2600, u'x');
    for (int i = 0; i < 2000; ++i)
        rows << QVariantMap{{"entry.title", QStringLiteral("Entry %1").arg(i)}, {"entry.link", "http://e/"},
                            {"entry.description", text}, {"entry.read_status", i % 2}};
    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    controller.setEntries(rows);
    ASSERT_GT(view->currentHtml().toUtf8().size(), 5 * 1000 * 1000);
    EXPECT_EQ(controller.unreadEntries().size(), 1000);
    bool ok = false;
    ASSERT_TRUE(Loaded(loads, &ok));
    EXPECT_TRUE(ok);
    QString shown;
    view->page()->toPlainText([&](const QString &t) { shown = t; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 300000));
    EXPECT_TRUE(shown.contains("Entry 1999"));
    EXPECT_GT(view->page()->contentsSize().height(), 10000);
}

// A pane on screen makes no page (and starts no engine) until it is used;
// the page it then makes learns that it is on screen, and hidden again.
TEST_F(ViewerWebTest, AShownPaneMakesItsPageOnlyWhenUsed)
{
    auto *view = makeView<WebPane>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
    view->hide();
    view->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->hasStartedEngine());
    EXPECT_TRUE(view->findChildren<QWebEnginePage *>().isEmpty()) << "the engine's view made a page of its own";

    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    view->loadHtml(QStringLiteral("<p>shown</p>"));
    bool ok = false;
    ASSERT_TRUE(Loaded(loads, &ok));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(view->page()->isVisible());
    view->hide();
    EXPECT_FALSE(view->page()->isVisible());
}

TEST_F(ViewerWebTest, PanesTakeTheFontsChosenForTheirIdentifier)
{
    UserDefaults &defaults = UserDefaults::standard();
    const QString family = WebPreferences::standardFontKey("Mivora_Pane3");
    const QString size = WebPreferences::defaultFontSizeKey("Mivora_Pane3");
    defaults.setValue(family, QStringLiteral("DejaVu Sans Mono"));
    defaults.setValue(size, 23);
    auto *three = makeView<WebPane>();
    auto *two = makeView<WebPane>();
    three->setPreferencesIdentifier("Mivora_Pane3");
    two->setPreferencesIdentifier("Mivora_Pane2");
    QWebEngineSettings *settings = three->page()->settings();
    const int engineSize = two->page()->settings()->fontSize(QWebEngineSettings::DefaultFontSize);
    EXPECT_EQ(settings->fontFamily(QWebEngineSettings::StandardFont), "DejaVu Sans Mono");
    EXPECT_EQ(settings->fontSize(QWebEngineSettings::DefaultFontSize), 23);
    EXPECT_NE(two->page()->settings()->fontFamily(QWebEngineSettings::StandardFont), "DejaVu Sans Mono");

    // A change made while the pane is open applies at once; a size out of
    // range or of another type falls back to the engine's own.
    defaults.setValue(size, 31);
    EXPECT_EQ(settings->fontSize(QWebEngineSettings::DefaultFontSize), 31);
    defaults.setValue(size, 500);
    EXPECT_EQ(settings->fontSize(QWebEngineSettings::DefaultFontSize), engineSize);
    defaults.setValue(size, QStringLiteral("12"));
    EXPECT_EQ(settings->fontSize(QWebEngineSettings::DefaultFontSize), engineSize);
    defaults.remove(family);
    defaults.remove(size);
}

// Both pages draw an entry's text in the family and size the Web
// preferences show: the user's choice, or with none the reader's default.
TEST_F(ViewerWebTest, BothPagesDrawTheFontThePreferencesShow)
{
    UserDefaults &defaults = UserDefaults::standard();
    auto *web = makeView<MVWebView>();
    auto *html = makeView<MVHtmlView>();
    ViewerWeb4Pane3 three(web, nullptr);
    ViewerWeb4Pane2 two(html, nullptr);
    const QVariantMap row{{"entry.title", "Title"}, {"entry.description", "Words"}, {"entry.link", "http://x.test/"}};

    // The family and size the description is drawn in, as "family|size".
    const auto drawn = [this](WebPane *view, ViewerWeb *controller, const QString &page) {
        QSignalSpy loads(view, &QWebEngineView::loadFinished);
        controller->showHtml(page);
        if (!Loaded(loads))
            return QString("not loaded");
        QString font;
        view->page()->runJavaScript(
            "(function(){var s=getComputedStyle(document.querySelector('p'));"
            "return s.fontFamily.replace(/[\"']/g,'')+'|'+s.fontSize;})()",
            QWebEngineScript::ApplicationWorld, [&font](const QVariant &v) { font = v.toString(); });
        (void)QTest::qWaitFor([&] { return !font.isEmpty(); }, 60000);
        return font;
    };
    const struct {
        const char *name;
        QVariant family;
        QVariant size;
        QString shown;
    } cases[] = {
        {"nothing chosen", {}, {}, QString("%1|%2px").arg(WebPreferences::defaultStandardFont()).arg(WebPreferences::kDefaultFontSize)},
        {"a family and a size chosen", "DejaVu Serif", 21, "DejaVu Serif|21px"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &identifier : {QStringLiteral("Mivora_Pane3"), QStringLiteral("Mivora_Pane2")}) {
            for (const auto &[key, value] : {std::pair{WebPreferences::standardFontKey(identifier), c.family},
                                             std::pair{WebPreferences::defaultFontSizeKey(identifier), c.size}}) {
                if (value.isValid())
                    defaults.setValue(key, value);
                else
                    defaults.remove(key);
            }
        }
        EXPECT_EQ(drawn(web, &three, EntryPage::entryPage(row, false).html), c.shown) << "three-pane page";
        EXPECT_EQ(drawn(html, &two, EntryPage::twoPanePage({row}, {})), c.shown) << "two-pane page";
    }
    for (const QString &identifier : {QStringLiteral("Mivora_Pane3"), QStringLiteral("Mivora_Pane2")}) {
        defaults.remove(WebPreferences::standardFontKey(identifier));
        defaults.remove(WebPreferences::defaultFontSizeKey(identifier));
    }
}

TEST_F(ViewerWebTest, PageEndsAndKeysBecomeCommands)
{
    CommandLog log;
    auto *web = makeView<MVWebView>();
    auto *html = makeView<MVHtmlView>();
    ViewerWeb4Pane3 three(web, nullptr);
    ViewerWeb4Pane2 two(html, nullptr);
    QSignalSpy webLoads(web, &QWebEngineView::loadFinished);
    QSignalSpy htmlLoads(html, &QWebEngineView::loadFinished);
    three.showHtml("<p>short</p>");
    two.showHtml("<p>short</p>");
    ASSERT_TRUE(Loaded(webLoads));
    ASSERT_TRUE(Loaded(htmlLoads));
    ASSERT_TRUE(web->isAtEndOfPage());

    const struct {
        WebPane *view;
        Qt::Key key;
        QList<MenuActionType> codes;
    } cases[] = {
        {web, Qt::Key_Space, {MenuAction::SelectNextUnread}},
        {web, Qt::Key_PageDown, {MenuAction::SelectNextUnread}},
        {web, Qt::Key_Right, {}},
        {html, Qt::Key_Space, {MenuAction::MarkAllAsRead}},
        {html, Qt::Key_Right, {MenuAction::MarkAllAsRead}},
        {html, Qt::Key_Left, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        log.codes.clear();
        QTest::keyClick(c.view->inputWidget(), c.key);
        EXPECT_EQ(Codes(log.codes), Codes(c.codes));
    }

    // Not at the end: Space scrolls and posts nothing.
    three.showHtml("<div style='height:5000px'>long</div><p>end</p>");
    ASSERT_TRUE(Loaded(webLoads));
    ASSERT_TRUE(QTest::qWaitFor([&] { return web->page()->contentsSize().height() > 4000; }, 60000));
    EXPECT_FALSE(web->isAtEndOfPage());
    log.codes.clear();
    QTest::keyClick(web->inputWidget(), Qt::Key_Space);
    EXPECT_TRUE(log.codes.isEmpty());
}

} // namespace
