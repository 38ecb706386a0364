#include "WebPane.h"

#include "UserDefaults.h"
#include "WebPreferences.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QShowEvent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace {

const QByteArray kSchemeName = QByteArrayLiteral("mivora-page");

// The generated pages on display, one per pane, by the pane's number. A
// pane's page stays here while it shows it, so that the engine can fetch
// it again (a reload, a back step inside a frame).
struct PageStore {
    QHash<quint64, QByteArray> pages;
    quint64 nextPane = 1;
    quint64 nextSerial = 1;
};

PageStore &Pages()
{
    static PageStore store;
    return store;
}

QHash<QString, QString> &StyleSheets()
{
    static QHash<QString, QString> sheets;
    return sheets;
}

// Serves "mivora-page:<pane>-<serial>" from the store. The serial only
// makes each page's URL new, so the engine never shows an older page
// from its cache.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QString path = job->requestUrl().path();
        bool ok = false;
        const quint64 pane = path.section(u'-', 0, 0).toULongLong(&ok);
        const auto it = Pages().pages.constFind(pane);
        if (!ok || it == Pages().pages.cend() || job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *buffer = new QBuffer(job);
        buffer->setData(it.value());
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
    }
};

void InstallHandler()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    profile->installUrlSchemeHandler(kSchemeName, new PageSchemeHandler(profile));
}

WebPane::NavigationType ToType(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return WebPane::NavigationType::LinkClicked;
    case QWebEnginePage::NavigationTypeTyped:
        return WebPane::NavigationType::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return WebPane::NavigationType::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return WebPane::NavigationType::BackForward;
    case QWebEnginePage::NavigationTypeReload:
        return WebPane::NavigationType::Reload;
    case QWebEnginePage::NavigationTypeRedirect:
        return WebPane::NavigationType::Redirect;
    default:
        return WebPane::NavigationType::Other;
    }
}

} // namespace

class WebPane::Page : public QWebEnginePage {
public:
    explicit Page(WebPane *pane) : QWebEnginePage(QWebEngineProfile::defaultProfile(), pane), mPane(pane)
    {
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
            // Never opened: the hook may hand the link elsewhere.
            Navigation navigation;
            navigation.url = request.requestedUrl();
            navigation.type = request.isUserInitiated() ? WebPane::NavigationType::LinkClicked
                                                        : WebPane::NavigationType::Other;
            navigation.newWindow = true;
            navigation.background = request.destination() == QWebEngineNewWindowRequest::InNewBackgroundTab;
            if (mPane->mNavigationHook)
                mPane->mNavigationHook(navigation);
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        return mPane->decide(url, ToType(type), isMainFrame);
    }

    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
    WebPane *mPane;
};

const QString &WebPane::pageScheme()
{
    static const QString scheme = QString::fromLatin1(kSchemeName);
    return scheme;
}

void WebPane::registerScheme()
{
    // Software rendering, with the engine's GPU work off: the engine then
    // runs no GPU thread and the process loads no GL driver (Mesa's software
    // GL alone is tens of megabytes). A user's own engine flags stay first.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const char *flag : {"--disable-gpu", "--disable-gpu-compositing"}) {
        if (flags.split(' ').contains(flag))
            continue;
        if (!flags.isEmpty())
            flags += ' ';
        flags += flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QWebEngineUrlScheme scheme(kSchemeName);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // No flags: not local (a local page could not show the feeds' images)
    // and not secure (its http images would be mixed content).
    QWebEngineUrlScheme::registerScheme(scheme);
}

namespace {
bool sEngineStarted = false;
}

WebPane::WebPane(QWidget *parent) : QWebEngineView(parent), mPageId(Pages().nextPane++)
{
    // The pane takes the focus in the key-view loop; the engine's input
    // widget inside it then holds it.
    setFocusPolicy(Qt::StrongFocus);
    // The preference pane writes the fonts while the panes are open.
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (mPageMade && !mIdentifier.isEmpty() && key.startsWith(mIdentifier))
            applyFonts();
    });
}

void WebPane::startEngine()
{
    if (mPageMade)
        return;
    mPageMade = true;
    sEngineStarted = true;
    InstallHandler();
    setPage(new Page(this));
    // The page learns that it is on screen: a pane shown before it had a
    // page passed its show over.
    if (isVisible()) {
        QShowEvent shown;
        QWebEngineView::showEvent(&shown);
    }
    applySettings();
    if (QWidget *proxy = focusProxy())
        watchInput(proxy);
    emit pageMade();
}

bool WebPane::engineStarted()
{
    return sEngineStarted;
}

QWebEnginePage *WebPane::page() const
{
    const_cast<WebPane *>(this)->startEngine();
    return QWebEngineView::page();
}

WebPane::~WebPane()
{
    Pages().pages.remove(mPageId);
}

void WebPane::applySettings()
{
    QWebEngineSettings *settings = page()->settings();
    using S = QWebEngineSettings;
    // Pages show feed content: nothing in them may run, reach local files or
    // open anything by itself.
    for (const S::WebAttribute attribute :
         {S::JavascriptEnabled, S::JavascriptCanOpenWindows, S::JavascriptCanAccessClipboard,
          S::JavascriptCanPaste, S::PluginsEnabled, S::LocalContentCanAccessFileUrls,
          S::LocalStorageEnabled, S::AllowRunningInsecureContent, S::AllowGeolocationOnInsecureOrigins,
          S::FocusOnNavigationEnabled, S::HyperlinkAuditingEnabled, S::WebGLEnabled,
          S::Accelerated2dCanvasEnabled, S::ScreenCaptureEnabled, S::PdfViewerEnabled,
          S::AutoLoadIconsForPage, S::DnsPrefetchEnabled, S::PlaybackRequiresUserGesture})
        settings->setAttribute(attribute, attribute == S::PlaybackRequiresUserGesture);
    settings->setAttribute(S::AutoLoadImages, true);
    applyFonts();
}

void WebPane::applyFonts()
{
    QWebEngineSettings *settings = page()->settings();
    using S = QWebEngineSettings;
    if (mIdentifier.isEmpty()) {
        settings->resetFontFamily(S::StandardFont);
        settings->resetFontSize(S::DefaultFontSize);
        return;
    }
    const UserDefaults &defaults = UserDefaults::standard();
    settings->setFontFamily(S::StandardFont,
                            WebPreferences::standardFont(defaults.value(WebPreferences::standardFontKey(mIdentifier))));
    settings->setFontSize(S::DefaultFontSize, WebPreferences::defaultFontSize(
                                                  defaults.value(WebPreferences::defaultFontSizeKey(mIdentifier))));
}

void WebPane::setPreferencesIdentifier(const QString &identifier)
{
    mIdentifier = identifier;
    if (mPageMade)
        applySettings();
}

void WebPane::setUserStyleSheet(const QString &identifier, const QString &css)
{
    if (css.isEmpty())
        StyleSheets().remove(identifier);
    else
        StyleSheets().insert(identifier, css);
}

QString WebPane::userStyleSheet(const QString &identifier)
{
    return StyleSheets().value(identifier);
}

void WebPane::loadUrl(const QUrl &url)
{
    Pages().pages.remove(mPageId);
    request(url);
    startEngine();
    load(url);
}

void WebPane::loadHtml(const QString &html)
{
    QByteArray bytes;
    const QString css = userStyleSheet(mIdentifier);
    if (!css.isEmpty())
        bytes = QByteArrayLiteral("<style>") + css.toUtf8() + QByteArrayLiteral("</style>\n");
    bytes += html.toUtf8();
    Pages().pages.insert(mPageId, bytes);
    const QUrl url(QStringLiteral("%1:%2-%3").arg(pageScheme()).arg(mPageId).arg(Pages().nextSerial++));
    request(url);
    startEngine();
    load(url);
}

void WebPane::loadBlank()
{
    loadUrl(QUrl(QStringLiteral("about:blank")));
}

QString WebPane::currentHtml() const
{
    QString html = QString::fromUtf8(Pages().pages.value(mPageId));
    if (html.startsWith(u"<style>"))
        html = html.mid(html.indexOf(u"</style>\n") + 9);
    return html;
}

void WebPane::request(const QUrl &url)
{
    // Loads replaced before the engine asked about them are never asked
    // about; a few marks cover the ones still on their way.
    constexpr qsizetype kKept = 8;
    if (mRequestedUrls.size() >= kKept)
        mRequestedUrls.removeFirst();
    mRequestedUrls.append(url);
}

bool WebPane::decide(const QUrl &url, NavigationType type, bool mainFrame)
{
    Navigation navigation;
    navigation.url = url;
    navigation.type = type;
    navigation.mainFrame = mainFrame;
    // Only the program starts typed loads; the first main-frame step of one
    // is the load it asked for. The engine may ask about a load the program
    // has already replaced after the replacing one was asked for: each step
    // takes its own mark (and those of older loads, which never come), the
    // oldest mark when the engine wrote the address differently.
    if (mainFrame && type == NavigationType::Typed && !mRequestedUrls.isEmpty()) {
        navigation.requested = true;
        const qsizetype own = mRequestedUrls.indexOf(url);
        mRequestedUrls.remove(0, own < 0 ? 1 : own + 1);
    }
    if (mNavigationHook)
        return mNavigationHook(navigation);
    return navigation.requested || (!mainFrame && type != NavigationType::LinkClicked);
}

QAction *WebPane::openLinkInNewWindowAction() const
{
    page();
    return pageAction(QWebEnginePage::OpenLinkInNewWindow);
}

void WebPane::contextMenuEvent(QContextMenuEvent *event)
{
    startEngine();
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (mContextMenuHook) {
        Element element;
        if (const QWebEngineContextMenuRequest *request = lastContextMenuRequest()) {
            element.linkUrl = request->linkUrl();
            element.linkText = request->linkText();
            element.mediaUrl = request->mediaUrl();
            element.selectedText = request->selectedText();
        }
        const QList<QAction *> defaults = menu->actions();
        const QList<QAction *> items = mContextMenuHook(element, defaults);
        if (items != defaults) {
            for (QAction *item : defaults)
                menu->removeAction(item);
            for (QAction *item : items) {
                if (!item->parent())
                    item->setParent(menu);
                menu->addAction(item);
            }
        }
    }
    mLastMenu = menu;
    if (menu->isEmpty()) {
        menu->deleteLater();
        return;
    }
    menu->popup(event->globalPos());
}

// The engine's view hands a show or hide to its page, and makes one (the
// engine with it) when it has none: a pane shown before its first use
// would start the engine with the window.
void WebPane::showEvent(QShowEvent *event)
{
    if (mPageMade)
        QWebEngineView::showEvent(event);
    else
        QWidget::showEvent(event);
}

void WebPane::hideEvent(QHideEvent *event)
{
    if (mPageMade)
        QWebEngineView::hideEvent(event);
    else
        QWidget::hideEvent(event);
}

QWebEngineView *WebPane::createWindow(QWebEnginePage::WebWindowType)
{
    return nullptr;
}

QWidget *WebPane::inputWidget() const
{
    page();
    return focusProxy() ? focusProxy() : const_cast<WebPane *>(this);
}

bool WebPane::isAtEndOfPage() const
{
    if (!mPageMade)
        return true; // nothing shown yet
    const double contents = page()->contentsSize().height();
    const double zoom = zoomFactor() > 0 ? zoomFactor() : 1.0;
    const double bottom = page()->scrollPosition().y() + height() / zoom;
    return bottom >= contents - 2.0;
}

bool WebPane::pageKeyPress(QKeyEvent *event)
{
    const bool space = event->key() == Qt::Key_Space && !(event->modifiers() & Qt::ShiftModifier);
    if ((space || event->key() == Qt::Key_PageDown) && isAtEndOfPage()) {
        scrollPageDown();
        return true;
    }
    return false;
}

void WebPane::keyPressEvent(QKeyEvent *event)
{
    // With an input widget, keys were offered on their way to it; what
    // reaches the pane then is a key the page did not use, handed back.
    if (!focusProxy() && pageKeyPress(event))
        return;
    QWebEngineView::keyPressEvent(event);
}

void WebPane::watchInput(QObject *child)
{
    if (child && child->isWidgetType()) {
        child->removeEventFilter(this);
        child->installEventFilter(this);
    }
}

bool WebPane::event(QEvent *event)
{
    if (event->type() == QEvent::ChildAdded)
        watchInput(static_cast<QChildEvent *>(event)->child());
    return QWebEngineView::event(event);
}

bool WebPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched != this)
        return pageKeyPress(static_cast<QKeyEvent *>(event));
    return QWebEngineView::eventFilter(watched, event);
}
