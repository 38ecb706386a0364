#pragma once

#include "WebPane.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class RSSViewer;

// The controller of a web pane: loads a web page or shows an HTML text, and
// keeps the pane from going anywhere by itself. The main frame loads only
// what openWeb and showHtml ask for (and the server redirects of a web page
// so loaded); a clicked link goes to the user's browser, in the background
// with Ctrl; frames inside a page may load; everything else is refused. The
// pane's context menu offers "Open Link by Web Browser" in place of the item
// that opens a link in a new window. Main thread only.
class ViewerWeb : public QObject {
    Q_OBJECT

public:
    ViewerWeb(WebPane *web, RSSViewer *rssMain, QObject *parent = nullptr);
    ~ViewerWeb() override;

    WebPane *webView() const { return oWeb; }

    // Loads an http or https page into the pane; any other URL, or none,
    // loads nothing.
    void openWeb(const QUrl &url);
    // Shows the text as a page; a null text shows nothing.
    void showHtml(const QString &html);
    // Leaves a blank pane.
    void clear();

    // Whether the pane follows the navigation (links go to the browser).
    bool decidePolicyForAction(const WebPane::Navigation &action);
    // The context menu's items for the element.
    QList<QAction *> contextMenuItemsForElement(const WebPane::Element &element, const QList<QAction *> &defaultItems);
    // Opens the link of the last context menu in the browser.
    void openBrowser();
    // The link of the last context menu that offered one; empty when none.
    QUrl webElementLink() const { return mWebElement; }

protected:
    // Gives the pane its preferences identifier and the reader's style sheet
    // (the two-pane page's classes, and a search's hits on either page).
    void usePreferences(const QString &identifier);

    QPointer<WebPane> oWeb;
    RSSViewer *oRSSMain;

private:
    QUrl mWebElement;
    bool mWebPageShown = false;
};
