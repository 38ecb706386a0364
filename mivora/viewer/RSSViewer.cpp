/*
 * Builds and runs the main viewer window. An outline sits on the left; on the right, a stack
 * switches between a three-pane split (entry table above a web view) and a single HTML view. The
 * constructor builds the widgets, then the controllers that drive them, and links them to each
 * other. setup calls setupWindow, which loads the tree file before the window shows; finalize
 * stops loading, saves the tree and the window frame, and hides the window. It also keeps the
 * unread count in the window title and as a rate-limited badge on the application icon. It runs
 * the two shared modal sheets and the copy-to-clipboard menu, and dispatches menu actions that
 * arrive as notifications.
 */
#include "RSSViewer.h"

#include "ColumnManager.h"
#include "DatabaseTool.h"
#include "KObject.h"
#include "KSplitView.h"
#include "EntryPanes.h"
#include "KeyViewLoop.h"
#include "MVEntryModel.h"
#include "MVFavicon.h"
#include "MVHtmlView.h"
#include "MVOutlineView.h"
#include "MVSyndrill.h"
#include "MVTableView.h"
#include "MVToolBar.h"
#include "MVWebView.h"
#include "MivoraKeys.h"
#include "MivoraNotifications.h"
#include "OutlineViewNotifications.h"
#include "SheetDelegate.h"
#include "SupportFolder.h"
#include "TreeInfo.h"
#include "UserDefaults.h"
#include "ViewerOutline.h"
#include "ViewerTable.h"
#include "ViewerWeb4Pane2.h"
#include "ViewerWeb4Pane3.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

// Resources of a static library are registered by hand.
static void InitViewerResources()
{
    Q_INIT_RESOURCE(mivora);
}

namespace {

const QString kTreeFile = QStringLiteral("MivoraTree.plist");
// The main window's place and size in the user defaults, as a rectangle text.
const QString kWindowFrame = QStringLiteral("ViewerWindow Frame");
const QSize kWindowSize(900, 600);

// The saved frame of the main window, when it still fits on one of the
// screens (they may have changed since it was saved).
std::optional<QRect> SavedWindowFrame()
{
    const QVariant stored = UserDefaults::standard().value(kWindowFrame);
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    // Stored text that does not parse, or a rectangle with no area, is ignored and the default
    // size is used.
    const std::optional<QRect> frame = KSplitView::rectFromString(stored.toString());
    if (!frame || frame->width() <= 0 || frame->height() <= 0)
        return std::nullopt;
    // The whole frame must fit inside one screen's available area; a frame spanning two screens,
    // or lying on a screen now gone, is dropped.
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(*frame))
            return frame;
    }
    return std::nullopt;
}

} // namespace

RSSViewer::RSSViewer(QObject *parent)
    : QObject(parent),
      oViewerWindow(std::make_unique<QMainWindow>()),
      mDoActionDic({{15, &RSSViewer::doChangePane}, {19, &RSSViewer::doClearHistory}, {21, &RSSViewer::doViewer}})
{
    InitViewerResources();
    // buildWindow makes the views that every later step refers to, so it must come first.
    buildWindow();
    // Close events pass through eventFilter, so the frame is saved when the user closes the
    // window.
    oViewerWindow->installEventFilter(this);
    buildSheets();
    // A web view's input widget, made with its page, moves it in the focus
    // chain.
    connect(oWebView, &WebPane::pageMade, this, &RSSViewer::applyLayout);
    connect(oHtmlView, &WebPane::pageMade, this, &RSSViewer::applyLayout);
    oViewerWeb4Pane3 = new ViewerWeb4Pane3(oWebView, this);
    oViewerWeb4Pane2 = new ViewerWeb4Pane2(oHtmlView, this);
    oViewerTable = new ViewerTable(oTableView, oViewerWeb4Pane3, this);
    // The toolbar lives in the main window and is told about the outline.
    oToolbar = new MVToolBar(oViewerWindow.get(), this);
    oToolbar->setOutline(oOutlineView);
    oTreeInfo = new TreeInfo(oViewerWindow.get(), this);
    // "Find" puts the focus in the toolbar's search field, wherever it is.
    auto *find = new QAction(tr("Find"), oViewerWindow.get());
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // WindowShortcut, so Find works from any widget in the window, the web views included.
    find->setShortcutContext(Qt::WindowShortcut);
    oViewerWindow->addAction(find);
    connect(find, &QAction::triggered, this, [this] {
        // With no toolbar or no search field, Find does nothing.
        if (QLineEdit *field = oToolbar ? oToolbar->searchView() : nullptr) {
            field->setFocus(Qt::ShortcutFocusReason);
            field->selectAll();
        }
    });

    // The saving is switched on before the name, so that naming loads the
    // saved frames once.
    oMainSplit->setAutosaveSplitSubviews(true);
    oMainSplit->setAutosaveName(QStringLiteral("MainSplit"));
    oSubSplit->setAutosaveSplitSubviews(true);
    oSubSplit->setAutosaveName(QStringLiteral("SubSplit"));

    // The loader comes before the outline controller, which gets it at once. The entry panes need
    // the outline, and the outline needs the entry panes back, so that link is set only after both
    // exist.
    mSyndrill = std::make_unique<MVSyndrill>();
    mViewerOutline = std::make_unique<ViewerOutline>(this, oOutlineView);
    mViewerOutline->setSyndrill(mSyndrill.get());
    mEntryPanes = std::make_unique<EntryPanes>(mViewerOutline.get(), oViewerTable, oViewerWeb4Pane3, oViewerWeb4Pane2);
    oViewerTable->setOutline(mEntryPanes.get());
    // Starts as the owned panes; setEntryPanes may later point it elsewhere and, given null, back
    // here.
    oEntryPanes = mEntryPanes.get();
    mViewerOutline->setEntryPanes(oEntryPanes);
    mSyndrill->setFaviconDownloader(&MVFavicon::shared());
    // A title changed in an info panel: its row is redrawn and the tree
    // file written when the tree changed.
    oTreeInfo->setChangeFunction([this](KTree *node) { mViewerOutline->nodeDidChange(node); });

    mDefaultIconImg = QImage(QStringLiteral(":/mivora/mivora.png"));
    mNumOfUnread = 0;
    // Single-shot: it delays one badge redraw until the rate limit allows it.
    mBadgeTimer = new QTimer(this);
    mBadgeTimer->setSingleShot(true);
    connect(mBadgeTimer, &QTimer::timeout, this, &RSSViewer::drawBadge);
    // Only new values of cIs3Pane are delivered; observeValue applies the layout and stores them.
    KObject::addObserver(this, this, QStringList{::cIs3Pane}, KObject::ObservingNew, nullptr,
                         [this](const QString &keyPath, QObject *, const QVariantMap &change, void *) {
                             observeValue(keyPath, change.value(QStringLiteral("new")));
                         });
}

RSSViewer::~RSSViewer()
{
    // Removed first, so no notification reaches this viewer during teardown.
    NotificationCenter::defaultCenter().removeObserver(this);
    oViewerWindow->removeEventFilter(this);
    // A pass still under way (no finalize came) ends here with nobody to
    // call back: the loader must not reach into this viewer, the outline or
    // the panel while they are being destroyed.
    mSyndrill->setRSSMain(nullptr);
    mSyndrill->setDelegate(nullptr);
    mSyndrill->setProgressPanel(nullptr);
    mSyndrill->stopPass();
    // The controllers before the window that holds their views; the entry
    // list lets go of the outline first.
    delete oViewerTable;
    delete oViewerWeb4Pane2;
    delete oViewerWeb4Pane3;
    mViewerOutline.reset();
}

void RSSViewer::buildWindow()
{
    QMainWindow *window = oViewerWindow.get();
    window->setObjectName(QStringLiteral("ViewerWindow"));
    window->setWindowTitle(tr("Mivora"));
    // Where the user left it, else the first size; before the splits load
    // their saved sizes, which are parts of this size.
    if (const std::optional<QRect> frame = SavedWindowFrame())
        window->setGeometry(*frame);
    else
        window->resize(kWindowSize);

    // The widget tree: the window holds the main split (outline | stack). Page 0 of the stack is
    // the sub split (table over web view); page 1 is the HTML view.
    oMainSplit = new KSplitView(Qt::Horizontal);
    oMainSplit->setObjectName(QStringLiteral("MainSplit"));
    oOutlineView = new MVOutlineView;
    oOutlineView->setObjectName(QStringLiteral("OutlineView"));
    oOutlineView->setHeaderHidden(true);

    oSubSplit = new KSplitView(Qt::Vertical);
    oSubSplit->setObjectName(QStringLiteral("SubSplit"));
    oTableView = new MVTableView;
    oTableView->setObjectName(QStringLiteral("TableView"));
    oWebView = new MVWebView;
    oWebView->setObjectName(QStringLiteral("WebView"));
    oSubSplit->addWidget(oTableView);
    oSubSplit->addWidget(oWebView);
    // Starting sizes in pixels. They are replaced by the saved ones once the constructor gives the
    // splits their autosave names.
    oSubSplit->setSizes({220, 380});

    oHtmlView = new MVHtmlView;
    oHtmlView->setObjectName(QStringLiteral("HtmlView"));
    mPanes = new QStackedWidget;
    mPanes->addWidget(oSubSplit);
    mPanes->addWidget(oHtmlView);

    oMainSplit->addWidget(oOutlineView);
    oMainSplit->addWidget(mPanes);
    // Only the right side grows when the window is resized; the outline keeps its width.
    oMainSplit->setStretchFactor(1, 1);
    // 220 + 680 = 900, the default window width.
    oMainSplit->setSizes({220, 680});
    window->setCentralWidget(oMainSplit);
}

void RSSViewer::buildSheets()
{
    // Both sheets are built the same way: a message label, an optional line field, and OK and
    // Cancel. The tag (0 for the text sheet, 1 for the plain one) tells onModalOK and
    // onModalCancel which sheet answered. WindowModal blocks only the main window.
    const auto makeSheet = [this](QLabel *&message, QLineEdit **input, int tag) {
        auto *sheet = new QDialog(oViewerWindow.get());
        sheet->setWindowModality(Qt::WindowModal);
        auto *layout = new QVBoxLayout(sheet);
        message = new QLabel;
        message->setWordWrap(true);
        layout->addWidget(message);
        if (input) {
            *input = new QLineEdit;
            layout->addWidget(*input);
        }
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, [this, tag] { onModalOK(tag); });
        connect(buttons, &QDialogButtonBox::rejected, this, [this, tag] { onModalCancel(tag); });
        return sheet;
    };
    oTextModalSheet = makeSheet(oTextModalSheetMsg, &oTextModalSheetInput, 0);
    oTextModalSheet->setObjectName(QStringLiteral("TextModalSheet"));
    oModalSheet = makeSheet(oModalSheetMsg, nullptr, 1);
    oModalSheet->setObjectName(QStringLiteral("ModalSheet"));
    // The Escape key and the window's close button cancel as the button does.
    connect(oTextModalSheet, &QDialog::rejected, this, [this] {
        // Only while a delegate is set: endSheet clears it before done(0) emits rejected again, so
        // the guard stops a second cancel.
        if (mSheetDelegate)
            onModalCancel(0);
    });
    connect(oModalSheet, &QDialog::rejected, this, [this] {
        if (mSheetDelegate)
            onModalCancel(1);
    });
}

void RSSViewer::setMainMenus(const QList<QMenu *> &menus)
{
    // Cleared first, so a repeated call replaces the menus instead of appending to them.
    oViewerWindow->menuBar()->clear();
    for (QMenu *menu : menus)
        oViewerWindow->menuBar()->addMenu(menu);
}

void RSSViewer::setMenuManager(QObject *flags, QMenu *outlineMenu, QMenu *columnsMenu)
{
    mViewerOutline->setMenuFlags(flags);
    mViewerOutline->setOutlineMenu(outlineMenu);
    oToolbar->setMenuFlags(flags);
    // The previous manager is deleted, so a second call does not leave two managers on one table.
    delete oColumnManager;
    oColumnManager = new ColumnManager(oTableView, columnsMenu, this);
    // Five columns, each with an identifier, a model column and a starting width.
    oColumnManager->setColumns({{QStringLiteral("title"), MVEntryModel::Title, 60},
                                {QStringLiteral("icon"), MVEntryModel::Icon, 16},
                                {QStringLiteral("flag"), MVEntryModel::Flag, 16},
                                {QStringLiteral("date"), MVEntryModel::Date, 60},
                                {QStringLiteral("feed_title"), MVEntryModel::FeedTitle, 60}});
    oColumnManager->awakeFromNib();
}

void RSSViewer::setProgressPanel(ProgressPanelProtocol *panel)
{
    mViewerOutline->setProgressPanel(panel);
    // The outline and the loader report progress to the same panel.
    mSyndrill->setProgressPanel(panel);
}

void RSSViewer::setEntryPanes(MVEntryPanes *panes)
{
    // Null restores the panes this viewer owns.
    oEntryPanes = panes ? panes : mEntryPanes.get();
    mViewerOutline->setEntryPanes(oEntryPanes);
}

void RSSViewer::setupWindow()
{
    // exchange returns the old value, so only the first call continues; later calls return at
    // once.
    if (std::exchange(mWindowSetUp, true))
        return;
    mViewerOutline->awakeFromNib();
    setApplicationIcon(mDefaultIconImg);
    // The tree is loaded before the pane default and before the window shows.
    mViewerOutline->loadTreeDataFromFile(treeFilePath(), false);
    // Loading cIs3Pane, with true as its default, reaches observeValue, which applies the layout;
    // it is applied again after show.
    KObject::loadAndSetUserDefaults(this, QVariantMap{{::cIs3Pane, true}});
    // The window comes first; the web engine starts when a pane is first
    // needed (it holds some 60 MB of code pages in the process).
    oViewerWindow->show();
    applyLayout();
    oViewerWindow->raise();
    oViewerWindow->activateWindow();
}

void RSSViewer::setup()
{
    setupWindow();
    updateAllReadStatus();
    // Kept so finalize can disconnect exactly this connection.
    mActiveConnection = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
    NotificationCenter::defaultCenter().addObserver(
        this, [this](const Notification &n) { rssViewerMenuAction(n); }, MVMenuActionNotification);
}

void RSSViewer::startWebPanes()
{
    // If either engine has not started, both startEngine calls run and both panes are cleared.
    if (oWebView->hasStartedEngine() && oHtmlView->hasStartedEngine())
        return;
    // Blank pages, so that the engine is up before the first entry.
    oWebView->startEngine();
    oHtmlView->startEngine();
    oViewerWeb4Pane3->clear();
    oViewerWeb4Pane2->clear();
}

void RSSViewer::finalize()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    disconnect(mActiveConnection);
    // While everything it reaches still exists; the tree file then holds
    // what the pass brought.
    stopLoading();
    mViewerOutline->compareAndSaveTreeData();
    // The pending redraw is cancelled and the icon made plain. mBadgeTotal 0 matches the plain
    // icon, so a later count draws again.
    mBadgeTimer->stop();
    mBadgeTotal = 0;
    setApplicationIcon(mDefaultIconImg);
    // Must come before hide(): saveWindowFrame does nothing for a hidden window.
    saveWindowFrame();
    oViewerWindow->hide();
}

bool RSSViewer::eventFilter(QObject *watched, QEvent *event)
{
    // Close only records the frame; the base filter's result lets the close go on.
    if (watched == oViewerWindow.get() && event->type() == QEvent::Close)
        saveWindowFrame();
    return QObject::eventFilter(watched, event);
}

void RSSViewer::saveWindowFrame()
{
    // The frame of the normal window, also when it is minimised or maximised;
    // a window never shown, or closed already, has no place of its own now.
    if (!oViewerWindow->isVisible())
        return;
    // normalGeometry is the frame to restore to, stored as rectangle text; synchronize writes it
    // at once.
    UserDefaults::standard().setValue(kWindowFrame, KSplitView::stringFromRect(oViewerWindow->normalGeometry()));
    UserDefaults::standard().synchronize();
}

void RSSViewer::reloadAll()
{
    mViewerOutline->loadAllRSS();
}

QString RSSViewer::treeFilePath()
{
    return SupportFolder::filePath(kTreeFile);
}

void RSSViewer::setTreeReadAhead(std::unique_ptr<MVTreeFile::ReadAhead> ahead)
{
    mViewerOutline->setTreeReadAhead(std::move(ahead));
}

void RSSViewer::reloadTreeData()
{
    reloadTreeDataFromFile(treeFilePath());
}

void RSSViewer::reloadTreeDataFromFile(const QString &path)
{
    mViewerOutline->loadTreeDataFromFile(path);
}

void RSSViewer::showWindow()
{
    QMainWindow *window = oViewerWindow.get();
    // Clears only the minimised bit, keeping a maximised or full-screen state.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void RSSViewer::writeTreeData()
{
    mViewerOutline->saveTreeData();
}

void RSSViewer::stopLoading()
{
    mSyndrill->stopPass();
}

void RSSViewer::updateAllReadStatus()
{
    // The outline works out the unread total while it refreshes its rows.
    displayAllReadStatus(mViewerOutline->updateOutlineReadStatus());
}

QFont RSSViewer::badgeFont()
{
    // badgedImage measures its text with this same font, so the pill fits the digits drawn.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(24);
    return font;
}

QImage RSSViewer::badgedImage(const QImage &icon, int total)
{
    // Converted so the painter can blend with alpha. A total of 0 or less returns the plain
    // converted icon.
    QImage image = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (total <= 0)
        return image;
    const QString text = QString::number(total);
    const QFont font = badgeFont();
    const QFontMetricsF metrics(font);
    const double tw = metrics.horizontalAdvance(text);
    const double th = metrics.height();
    // The number of decimal digits: 7 gives 1, 42 gives 2, 1234 gives 4.
    const int digits = static_cast<int>(std::floor(std::log10(static_cast<double>(total)))) + 1;
    const double perDigit = tw / digits;
    // The radius is 1.2 times the average digit width. Up to two digits the pill is a circle 2r
    // across. Each digit past two adds 1.2 digit widths: with 14-pixel digits, r is 16.8, and 4
    // digits give a pill 67.2 by 33.6.
    const double r = perDigit * 1.2;
    const double w = digits > 2 ? (digits - 2) * perDigit * 1.2 : 0.0;

    // The pill's top-left corner lies 5 units from the left and top edges:
    // with the origin at the top left, its centres are at y = r + 5.
    QPainterPath pill;
    pill.addRoundedRect(QRectF(5, 5, 2 * r + w, 2 * r), r, r);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(pill, Qt::red);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The text box is centred horizontally in the pill and vertically on y = 5 + r, the pill's
    // centre line.
    painter.drawText(QRectF(5 + (2 * r + w - tw) / 2, 5 + r - th / 2, tw, th), Qt::AlignCenter, text);
    return image;
}

void RSSViewer::setApplicationIcon(const QImage &image)
{
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

void RSSViewer::displayAllReadStatus(int total)
{
    // The title shows the count only when it is positive.
    if (total <= 0)
        oViewerWindow->setWindowTitle(tr("Mivora"));
    else
        oViewerWindow->setWindowTitle(tr("Mivora") + QStringLiteral(" (%1)").arg(total));
    mNumOfUnread = total;
    // Nothing to draw when the icon already shows this count; any pending redraw is cancelled.
    if (std::max(total, 0) == mBadgeTotal) {
        mBadgeTimer->stop();
        return;
    }
    // A pending redraw reads the newest count from mNumOfUnread when it fires, so there is no need
    // to restart it.
    if (mBadgeTimer->isActive())
        return;
    // Before the first draw the clock is invalid, so the badge is drawn at once. Otherwise, for
    // example, an interval of 1000 ms with 300 ms since the last draw starts the timer for 700 ms.
    const qint64 since = mBadgeClock.isValid() ? mBadgeClock.elapsed() : badgeIntervalMs;
    if (since >= badgeIntervalMs)
        drawBadge();
    else
        mBadgeTimer->start(static_cast<int>(badgeIntervalMs - since));
}

void RSSViewer::drawBadge()
{
    // Checked again because the count may have returned to the drawn value while the timer ran.
    const int total = std::max(mNumOfUnread, 0);
    if (total == mBadgeTotal)
        return;
    setApplicationIcon(total > 0 ? badgedImage(mDefaultIconImg, total) : mDefaultIconImg);
    mBadgeTotal = total;
    // The clock restarts only on an actual redraw, which is what the interval is measured from.
    mBadgeClock.start();
}

void RSSViewer::showTextModalSheetWithMessage(const QString &message, const QString &text, SheetDelegate *delegate,
                                              const QVariant &context)
{
    // The property setters emit their change signals; the widgets are also set directly.
    setCTextModalMsg(message);
    setCTextModalInput(text);
    oTextModalSheetMsg->setText(message);
    oTextModalSheetInput->setText(text);
    // A new sheet replaces any delegate and context still held from an earlier one.
    mSheetDelegate = delegate;
    mSheetContext = context;
    oTextModalSheetInput->setFocus();
    // open() returns at once; the answer comes back through onModalOK or onModalCancel.
    oTextModalSheet->open();
}

void RSSViewer::showModalSheetWithMessage(const QString &message, SheetDelegate *delegate, const QVariant &context)
{
    setCModalMsg(message);
    oModalSheetMsg->setText(message);
    mSheetDelegate = delegate;
    mSheetContext = context;
    oModalSheet->open();
}

void RSSViewer::onModalOK(int tag)
{
    if (tag == 0) {
        // The typed text is stored through the "cTextModalInput" property before the sheet ends,
        // so the delegate can read it in sheetDidEnd.
        setProperty("cTextModalInput", oTextModalSheetInput->text());
        endSheet(oTextModalSheet, 1);
    } else {
        endSheet(oModalSheet, 1);
    }
}

void RSSViewer::onModalCancel(int tag)
{
    endSheet(tag == 0 ? oTextModalSheet : oModalSheet, 0);
}

void RSSViewer::endSheet(QDialog *sheet, int returnCode)
{
    // Delegate and context are taken and cleared before done(). The rejected handler then finds no
    // delegate, and sheetDidEnd may open another sheet without having its state wiped.
    SheetDelegate *delegate = std::exchange(mSheetDelegate, nullptr);
    const QVariant context = std::exchange(mSheetContext, QVariant());
    sheet->done(returnCode);
    if (delegate)
        delegate->sheetDidEnd(sheet, returnCode, context);
}

QMenu *RSSViewer::createCopyPBMenu(const QStringList &titles)
{
    // No parent: the caller owns the menu.
    auto *menu = new QMenu;
    menu->setToolTipsVisible(true);
    for (const QString &title : titles) {
        QAction *item = menu->addAction(title);
        // Each item stays disabled until setCopyPBItemText gives it text.
        item->setEnabled(false);
        // The item is captured, so what gets copied is its data at the moment it is triggered.
        connect(item, &QAction::triggered, this, [this, item] { doCopyPB(item); });
    }
    return menu;
}

void RSSViewer::setCopyPBItemText(QAction *item, const QString &text)
{
    if (!item)
        return;
    item->setData(text);
    // Tool tips are drawn as rich text, and entry texts are HTML: show them
    // as the plain text they copy, and not a page long.
    const QString shown = text.size() > maxToolTipLength ? text.left(maxToolTipLength) + QChar(0x2026) : text;
    item->setToolTip(text.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(shown.toHtmlEscaped()));
    // Empty text leaves the item disabled and without a tool tip.
    item->setEnabled(!text.isEmpty());
}

void RSSViewer::flushCopyPBMenuItems(QMenu *menu)
{
    if (!menu)
        return;
    for (QAction *item : menu->actions()) {
        // Only the items above the first separator are copy items; the rest of the menu is left
        // alone.
        if (item->isSeparator())
            break;
        item->setEnabled(false);
        item->setData(QVariant());
        item->setToolTip(QString());
    }
}

void RSSViewer::doCopyPB(QAction *item)
{
    const QString text = item ? item->data().toString() : QString();
    // An empty text beeps and leaves the clipboard as it was.
    if (text.isEmpty()) {
        QApplication::beep();
        return;
    }
    auto *data = new QMimeData;
    data->setText(text);
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(data);
}

void RSSViewer::doChangePane(MenuActionType)
{
    // Toggling through the property runs setCIs3Pane and its change signal.
    setProperty("cIs3Pane", !mIs3Pane);
    NotificationCenter::defaultCenter().post(NSOutlineViewSelectionDidChangeNotification);
}

void RSSViewer::doClearHistory(MenuActionType)
{
    // Without a store there is no history to clear, and the feed cache must
    // stay: it is what tells the next load what changed.
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    if (!store)
        return;
    {
        // Clearing is one transaction. If it cannot start or commit, nothing else is cleared, so
        // the screen and the feed cache stay in step with the store.
        DatabaseTool::Transaction transaction(store);
        if (!transaction.ok())
            return;
        store->clearHistory();
        if (!transaction.commit())
            return;
    }
    mViewerOutline->clearAllReadStatus();
    oEntryPanes->clearEntryList();
    oEntryPanes->clearWebPane();
    oEntryPanes->clearTwoPane();
    const QString feedCache = SupportFolder::filePath(QStringLiteral("cache/feed"));
    // Removed and made again empty, so later cache writes find the folder.
    QDir(feedCache).removeRecursively();
    QDir().mkpath(feedCache);
}

void RSSViewer::doViewer(MenuActionType)
{
    // Only shows the window; unlike showWindow, it neither raises nor un-minimises it.
    if (!oViewerWindow->isVisible())
        oViewerWindow->show();
}

void RSSViewer::applicationDidBecomeActive()
{
    // Becoming active shows the window again if it has been hidden.
    doViewer();
}

void RSSViewer::rssViewerMenuAction(const Notification &notification)
{
    // Looks up the notification's action in the table built in the constructor.
    mDoActionDic.perform(this, notification);
}

void RSSViewer::setCIs3Pane(bool value)
{
    // Equal values emit nothing.
    if (mIs3Pane == value)
        return;
    mIs3Pane = value;
    emit cIs3PaneChanged(value);
}

void RSSViewer::observeValue(const QString &keyPath, const QVariant &value)
{
    // The layout is applied for every value delivered, even when the stored default already
    // matches.
    applyLayout();
    // The launch sets the saved value again: the file is not rewritten.
    UserDefaults &defaults = UserDefaults::standard();
    if (defaults.value(keyPath) == value)
        return;
    defaults.setValue(keyPath, value);
    defaults.synchronize();
}

void RSSViewer::applyLayout()
{
    // The cast is needed because the two branches of the conditional have different pointer types.
    mPanes->setCurrentWidget(mIs3Pane ? static_cast<QWidget *>(oSubSplit) : oHtmlView);
    if (mIs3Pane) {
        // Tab cycles outline, table, web view and back to the outline; KeyViewLoop gets the same
        // loop.
        QWidget::setTabOrder(oOutlineView, oTableView);
        QWidget::setTabOrder(oTableView, oWebView);
        QWidget::setTabOrder(oWebView, oOutlineView);
        KeyViewLoop::setLoop(oViewerWindow.get(), {oOutlineView, oTableView, oWebView});
    } else {
        // In the two-pane layout the cycle is just outline and HTML view.
        QWidget::setTabOrder(oOutlineView, oHtmlView);
        QWidget::setTabOrder(oHtmlView, oOutlineView);
        KeyViewLoop::setLoop(oViewerWindow.get(), {oOutlineView, oHtmlView});
    }
}

void RSSViewer::setCRowFontSize(int value)
{
    if (mRowFontSize == value)
        return;
    mRowFontSize = value;
    emit cRowFontSizeChanged(value);
}

void RSSViewer::setCTextModalMsg(const QString &value)
{
    if (mTextModalMsg == value)
        return;
    mTextModalMsg = value;
    emit cTextModalMsgChanged(value);
}

void RSSViewer::setCTextModalInput(const QString &value)
{
    if (mTextModalInput == value)
        return;
    mTextModalInput = value;
    emit cTextModalInputChanged(value);
}

void RSSViewer::setCModalMsg(const QString &value)
{
    if (mModalMsg == value)
        return;
    mModalMsg = value;
    emit cModalMsgChanged(value);
}
