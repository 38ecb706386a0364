#pragma once

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <functional>

class QAction;

// A web view for the reader's panes, over Qt WebEngine (the only code that
// includes it). Pages run no scripts, load no plug-ins, read no local files
// and open no windows; generated pages are served by a URL scheme of our own,
// so a page of any size loads (the engine's inline HTML is capped at 2 MB).
//
// Every navigation is put to the navigation hook, which decides whether the
// pane loads it; new-window requests go to the same hook and never open a
// window. The context-menu hook may replace the default menu items; the
// end-of-page test lets a subclass turn a page-down at the end of the page
// into a command.
//
// The engine is the largest part of the reader's start: a pane makes its
// page, and with the first one the engine starts, only when it is first
// used (a load, its settings read, its input widget asked for) or when
// startEngine() is called. Until then it is an empty widget. The engine
// renders in software, its GPU work off: the reader draws no 3D, and GL in
// the process would cost more memory than all its data.
//
// registerScheme() must run before the QApplication is created. Main thread
// only.
class WebPane : public QWebEngineView {
    Q_OBJECT

public:
    // The scheme of the generated pages.
    static const QString &pageScheme();
    // Registers that scheme with the engine; before QApplication exists.
    static void registerScheme();

    // What a navigation is.
    enum class NavigationType { LinkClicked, Typed, FormSubmitted, BackForward, Reload, Redirect, Other };
    struct Navigation {
        QUrl url;
        NavigationType type = NavigationType::Other;
        bool mainFrame = true;
        // A request for a new window or tab (never opened), and whether it
        // asked for the background (a Ctrl-click or a middle click).
        bool newWindow = false;
        bool background = false;
        // The program asked for this main-frame load (loadUrl, loadHtml,
        // loadBlank) and this is its first step.
        bool requested = false;
    };
    // True: the pane follows the navigation. Without a hook only requested
    // loads and frames inside the page proceed.
    using NavigationHook = std::function<bool(const Navigation &)>;

    // What a context menu was opened on.
    struct Element {
        QUrl linkUrl;
        QString linkText;
        QUrl mediaUrl;
        QString selectedText;
    };
    // The items of the menu, from the default ones; an item without a parent
    // is given to the menu.
    using ContextMenuHook = std::function<QList<QAction *>(const Element &, const QList<QAction *> &defaultItems)>;

    explicit WebPane(QWidget *parent = nullptr);
    ~WebPane() override;

    // Makes the pane's page now, starting the engine with the first one.
    void startEngine();
    bool hasStartedEngine() const { return mPageMade; }
    // Whether any pane has made its page in this process.
    static bool engineStarted();
    // The pane's page, made when first asked for.
    QWebEnginePage *page() const;

signals:
    // The page was made (and with it the engine's input widget).
    void pageMade();

public:
    // Web settings are kept per identifier: panes with the same identifier
    // share them (and the user style sheet below).
    void setPreferencesIdentifier(const QString &identifier);
    QString preferencesIdentifier() const { return mIdentifier; }
    // A style sheet added to every generated page of the identifier's panes;
    // empty for none.
    static void setUserStyleSheet(const QString &identifier, const QString &css);
    static QString userStyleSheet(const QString &identifier);

    // Loads the URL into the main frame.
    void loadUrl(const QUrl &url);
    // Shows the text as an HTML page, served through the page scheme.
    void loadHtml(const QString &html);
    // An empty page.
    void loadBlank();
    // The HTML text last given to loadHtml (for the tests and benchmarks);
    // empty once another page was loaded.
    QString currentHtml() const;

    void setNavigationHook(NavigationHook hook) { mNavigationHook = std::move(hook); }
    void setContextMenuHook(ContextMenuHook hook) { mContextMenuHook = std::move(hook); }
    // The default item that opens a link in a new window (the one a hook
    // replaces).
    QAction *openLinkInNewWindowAction() const;
    // The menu shown last, while it is open.
    QMenu *lastContextMenu() const { return mLastMenu; }

    // Whether the page is scrolled to its end (a page shorter than the pane
    // always is).
    bool isAtEndOfPage() const;
    // The widget that takes the page's keys and mouse events (the pane
    // itself until the engine has made it).
    QWidget *inputWidget() const;

protected:
    // A key that reaches the page, before the engine sees it; true when
    // handled (the engine then never sees it). By default Space and Page
    // Down at the end of the page call scrollPageDown().
    virtual bool pageKeyPress(QKeyEvent *event);
    // A page-down that found the page at its end.
    virtual void scrollPageDown() {}

    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;

private:
    class Page;
    friend class Page;

    bool decide(const QUrl &url, NavigationType type, bool mainFrame);
    // Marks a load the program asks for, oldest first, for decide().
    void request(const QUrl &url);
    void watchInput(QObject *child);
    void applySettings();
    // The font family and size the user chose for this pane's identifier;
    // the reader's defaults (WebPreferences) where they are unset or out of
    // range; the engine's own for a pane without an identifier.
    void applyFonts();

    quint64 mPageId;
    bool mPageMade = false;
    QString mIdentifier;
    QList<QUrl> mRequestedUrls;
    NavigationHook mNavigationHook;
    ContextMenuHook mContextMenuHook;
    QPointer<QMenu> mLastMenu;
};
