/*
 * Wraps a web pane for the entry viewer. Entries show either as a loaded http(s) page or as
 * generated HTML, and a flag records which one, since only a loaded page may follow a server
 * redirect. Navigation and context-menu hooks are installed in the constructor and removed in the
 * destructor; they send clicked links, and the "open in new window" menu item, to the external
 * browser. The context-menu hook stores the clicked link until the replacement item is triggered.
 */
#include "ViewerWeb.h"

#include "Browser.h"

#include <QAction>
#include <QFile>

namespace {

bool IsWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace

ViewerWeb::ViewerWeb(WebPane *web, RSSViewer *rssMain, QObject *parent)
    : QObject(parent), oWeb(web), oRSSMain(rssMain)
{
    if (!oWeb)
        return;
    // The hooks capture this; the destructor resets them so the pane never calls back into a
    // destroyed viewer.
    oWeb->setNavigationHook([this](const WebPane::Navigation &action) { return decidePolicyForAction(action); });
    oWeb->setContextMenuHook([this](const WebPane::Element &element, const QList<QAction *> &defaults) {
        return contextMenuItemsForElement(element, defaults);
    });
}

void ViewerWeb::usePreferences(const QString &identifier)
{
    if (oWeb)
        oWeb->setPreferencesIdentifier(identifier);
    // Without the style sheet the page shows unstyled.
    QFile css(QStringLiteral(":/mivora/style.css"));
    if (css.open(QIODevice::ReadOnly))
        WebPane::setUserStyleSheet(identifier, QString::fromUtf8(css.readAll()));
}

ViewerWeb::~ViewerWeb()
{
    if (oWeb) {
        oWeb->setNavigationHook({});
        oWeb->setContextMenuHook({});
    }
}

void ViewerWeb::openWeb(const QUrl &url)
{
    if (!oWeb || !IsWebUrl(url))
        return;
    mWebPageShown = true;
    oWeb->loadUrl(url);
}

void ViewerWeb::showHtml(const QString &html)
{
    // A null string is ignored, but an empty one still loads and blanks the pane.
    if (!oWeb || html.isNull())
        return;
    mWebPageShown = false;
    oWeb->loadHtml(html);
}

void ViewerWeb::clear()
{
    if (!oWeb)
        return;
    mWebPageShown = false;
    // A pane whose engine has not started shows nothing already.
    if (oWeb->hasStartedEngine())
        oWeb->loadBlank();
}

bool ViewerWeb::decidePolicyForAction(const WebPane::Navigation &action)
{
    // Checked in order: clicked links go to the browser, new windows are refused, and requested
    // loads and subframes pass. Any other main-frame load passes only as a redirect to an http(s)
    // URL while a requested web page is shown, so generated HTML can never navigate itself away.
    if (action.type == WebPane::NavigationType::LinkClicked && !action.url.isEmpty()) {
        // The pane never follows a clicked link itself.
        Browser::open(action.url, action.background);
        return false;
    }
    if (action.newWindow)
        return false;
    if (action.requested)
        return true;
    if (!action.mainFrame)
        return true;
    // A web page loaded on request may be sent elsewhere by its server.
    return mWebPageShown && action.type == WebPane::NavigationType::Redirect && IsWebUrl(action.url);
}

QList<QAction *> ViewerWeb::contextMenuItemsForElement(const WebPane::Element &element,
                                                       const QList<QAction *> &defaultItems)
{
    if (defaultItems.isEmpty() || !oWeb)
        return defaultItems;
    QAction *newWindowItem = oWeb->openLinkInNewWindowAction();
    QList<QAction *> items;
    bool replaced = false;
    for (QAction *item : defaultItems) {
        // Only the first occurrence of the pane's new-window item is replaced.
        if (item == newWindowItem && !replaced) {
            // Not translated: the item has the same title everywhere.
            auto *open = new QAction(QStringLiteral("Open Link by Web Browser"));
            connect(open, &QAction::triggered, this, &ViewerWeb::openBrowser);
            items << open;
            replaced = true;
        } else {
            items << item;
        }
    }
    if (!replaced)
        return defaultItems;
    // The link is kept until openBrowser runs; a menu left unchanged does not overwrite it.
    mWebElement = element.linkUrl;
    return items;
}

void ViewerWeb::openBrowser()
{
    if (!mWebElement.isEmpty())
        Browser::open(mWebElement, false);
    // Cleared after use, so a later trigger opens nothing stale.
    mWebElement.clear();
}
