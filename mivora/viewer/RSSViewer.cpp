#include "RSSViewer.h"

#include "DatabaseTool.h"
#include "KObject.h"
#include "KSplitView.h"
#include "MVEntryPanesPlaceholder.h"
#include "MVOutlineView.h"
#include "MVSyndrill.h"
#include "MivoraKeys.h"
#include "MivoraNotifications.h"
#include "OutlineViewNotifications.h"
#include "SheetDelegate.h"
#include "SupportFolder.h"
#include "UserDefaults.h"
#include "ViewerOutline.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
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
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

// Resources of a static library are registered by hand.
static void InitViewerResources()
{
    Q_INIT_RESOURCE(mivora);
}

namespace {

const QString kTreeFile = QStringLiteral("MivoraTree.plist");

// A pane the web view takes over later: a blank area that can hold the focus.
QWidget *BlankPane(const QString &name)
{
    auto *pane = new QWidget;
    pane->setObjectName(name);
    pane->setFocusPolicy(Qt::StrongFocus);
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, Qt::white);
    pane->setPalette(palette);
    return pane;
}

} // namespace

RSSViewer::RSSViewer(QObject *parent)
    : QObject(parent),
      oViewerWindow(std::make_unique<QMainWindow>()),
      mDoActionDic({{15, &RSSViewer::doChangePane}, {19, &RSSViewer::doClearHistory}, {21, &RSSViewer::doViewer}})
{
    InitViewerResources();
    buildWindow();
    buildSheets();

    // The saving is switched on before the name, so that naming loads the
    // saved frames once.
    oMainSplit->setAutosaveSplitSubviews(true);
    oMainSplit->setAutosaveName(QStringLiteral("MainSplit"));
    oSubSplit->setAutosaveSplitSubviews(true);
    oSubSplit->setAutosaveName(QStringLiteral("SubSplit"));

    mSyndrill = std::make_unique<MVSyndrill>();
    mEntryPanesPlaceholder = std::make_unique<MVEntryPanesPlaceholder>();
    oEntryPanes = mEntryPanesPlaceholder.get();
    mViewerOutline = std::make_unique<ViewerOutline>(this, oOutlineView);
    mViewerOutline->setSyndrill(mSyndrill.get());
    mViewerOutline->setEntryPanes(oEntryPanes);

    mDefaultIconImg = QImage(QStringLiteral(":/mivora/mivora.png"));
    mNumOfUnread = 0;
    KObject::addObserver(this, this, QStringList{::cIs3Pane}, KObject::ObservingNew, nullptr,
                         [this](const QString &keyPath, QObject *, const QVariantMap &change, void *) {
                             observeValue(keyPath, change.value(QStringLiteral("new")));
                         });
}

RSSViewer::~RSSViewer()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    mViewerOutline.reset();
}

void RSSViewer::buildWindow()
{
    QMainWindow *window = oViewerWindow.get();
    window->setObjectName(QStringLiteral("ViewerWindow"));
    window->setWindowTitle(tr("Mivora"));
    window->resize(900, 600);

    oMainSplit = new KSplitView(Qt::Horizontal);
    oMainSplit->setObjectName(QStringLiteral("MainSplit"));
    oOutlineView = new MVOutlineView;
    oOutlineView->setObjectName(QStringLiteral("OutlineView"));
    oOutlineView->setHeaderHidden(true);

    oSubSplit = new KSplitView(Qt::Vertical);
    oSubSplit->setObjectName(QStringLiteral("SubSplit"));
    oTableView = new QTableView;
    oTableView->setObjectName(QStringLiteral("TableView"));
    oWebView = BlankPane(QStringLiteral("WebView"));
    oSubSplit->addWidget(oTableView);
    oSubSplit->addWidget(oWebView);
    oSubSplit->setSizes({220, 380});

    oHtmlView = BlankPane(QStringLiteral("HtmlView"));
    mPanes = new QStackedWidget;
    mPanes->addWidget(oSubSplit);
    mPanes->addWidget(oHtmlView);

    oMainSplit->addWidget(oOutlineView);
    oMainSplit->addWidget(mPanes);
    oMainSplit->setStretchFactor(1, 1);
    oMainSplit->setSizes({220, 680});
    window->setCentralWidget(oMainSplit);
}

void RSSViewer::buildSheets()
{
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
    oViewerWindow->menuBar()->clear();
    for (QMenu *menu : menus)
        oViewerWindow->menuBar()->addMenu(menu);
}

void RSSViewer::setMenuManager(QObject *flags, QMenu *outlineMenu)
{
    mViewerOutline->setMenuFlags(flags);
    mViewerOutline->setOutlineMenu(outlineMenu);
}

void RSSViewer::setProgressPanel(ProgressPanelProtocol *panel)
{
    mViewerOutline->setProgressPanel(panel);
    mSyndrill->setProgressPanel(panel);
}

void RSSViewer::setEntryPanes(MVEntryPanes *panes)
{
    oEntryPanes = panes ? panes : mEntryPanesPlaceholder.get();
    mViewerOutline->setEntryPanes(oEntryPanes);
}

void RSSViewer::setup()
{
    mViewerOutline->awakeFromNib();
    setApplicationIcon(mDefaultIconImg);
    reloadTreeData();
    mActiveConnection = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
    NotificationCenter::defaultCenter().addObserver(
        this, [this](const Notification &n) { rssViewerMenuAction(n); }, MVMenuActionNotification);
    KObject::loadAndSetUserDefaults(this, QVariantMap{{::cIs3Pane, true}});
    applyLayout();
    oViewerWindow->show();
    oViewerWindow->raise();
    oViewerWindow->activateWindow();
}

void RSSViewer::finalize()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    disconnect(mActiveConnection);
    mViewerOutline->compareAndSaveTreeData();
    setApplicationIcon(mDefaultIconImg);
    oViewerWindow->hide();
}

void RSSViewer::reloadAll()
{
    mViewerOutline->loadAllRSS();
}

void RSSViewer::reloadTreeData()
{
    reloadTreeDataFromFile(SupportFolder::filePath(kTreeFile));
}

void RSSViewer::reloadTreeDataFromFile(const QString &path)
{
    mViewerOutline->loadTreeDataFromFile(path);
}

void RSSViewer::writeTreeData()
{
    mViewerOutline->saveTreeData();
}

void RSSViewer::updateAllReadStatus()
{
    displayAllReadStatus(mViewerOutline->updateOutlineReadStatus());
}

QFont RSSViewer::badgeFont()
{
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(24);
    return font;
}

QImage RSSViewer::badgedImage(const QImage &icon, int total)
{
    QImage image = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (total <= 0)
        return image;
    const QString text = QString::number(total);
    const QFont font = badgeFont();
    const QFontMetricsF metrics(font);
    const double tw = metrics.horizontalAdvance(text);
    const double th = metrics.height();
    const int digits = static_cast<int>(std::floor(std::log10(static_cast<double>(total)))) + 1;
    const double perDigit = tw / digits;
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
    painter.drawText(QRectF(5 + (2 * r + w - tw) / 2, 5 + r - th / 2, tw, th), Qt::AlignCenter, text);
    return image;
}

void RSSViewer::setApplicationIcon(const QImage &image)
{
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

void RSSViewer::displayAllReadStatus(int total)
{
    if (total <= 0) {
        oViewerWindow->setWindowTitle(tr("Mivora"));
        setApplicationIcon(mDefaultIconImg);
    } else {
        oViewerWindow->setWindowTitle(tr("Mivora") + QStringLiteral(" (%1)").arg(total));
        setApplicationIcon(badgedImage(mDefaultIconImg, total));
    }
    mNumOfUnread = total;
}

void RSSViewer::showTextModalSheetWithMessage(const QString &message, const QString &text, SheetDelegate *delegate,
                                              const QVariant &context)
{
    setCTextModalMsg(message);
    setCTextModalInput(text);
    oTextModalSheetMsg->setText(message);
    oTextModalSheetInput->setText(text);
    mSheetDelegate = delegate;
    mSheetContext = context;
    oTextModalSheetInput->setFocus();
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
    SheetDelegate *delegate = std::exchange(mSheetDelegate, nullptr);
    const QVariant context = std::exchange(mSheetContext, QVariant());
    sheet->done(returnCode);
    if (delegate)
        delegate->sheetDidEnd(sheet, returnCode, context);
}

QMenu *RSSViewer::createCopyPBMenu(const QStringList &titles)
{
    auto *menu = new QMenu;
    menu->setToolTipsVisible(true);
    for (const QString &title : titles) {
        QAction *item = menu->addAction(title);
        item->setEnabled(false);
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
    item->setEnabled(!text.isEmpty());
}

void RSSViewer::flushCopyPBMenuItems(QMenu *menu)
{
    if (!menu)
        return;
    for (QAction *item : menu->actions()) {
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
    if (text.isEmpty()) {
        QApplication::beep();
        return;
    }
    auto *data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

void RSSViewer::doChangePane(MenuActionType)
{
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
    QDir(feedCache).removeRecursively();
    QDir().mkpath(feedCache);
}

void RSSViewer::doViewer(MenuActionType)
{
    if (!oViewerWindow->isVisible())
        oViewerWindow->show();
}

void RSSViewer::applicationDidBecomeActive()
{
    doViewer();
}

void RSSViewer::rssViewerMenuAction(const Notification &notification)
{
    mDoActionDic.perform(this, notification);
}

void RSSViewer::setCIs3Pane(bool value)
{
    if (mIs3Pane == value)
        return;
    mIs3Pane = value;
    emit cIs3PaneChanged(value);
}

void RSSViewer::observeValue(const QString &keyPath, const QVariant &value)
{
    applyLayout();
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(keyPath, value);
    defaults.synchronize();
}

void RSSViewer::applyLayout()
{
    mPanes->setCurrentWidget(mIs3Pane ? static_cast<QWidget *>(oSubSplit) : oHtmlView);
    if (mIs3Pane) {
        QWidget::setTabOrder(oOutlineView, oTableView);
        QWidget::setTabOrder(oTableView, oWebView);
        QWidget::setTabOrder(oWebView, oOutlineView);
    } else {
        QWidget::setTabOrder(oOutlineView, oHtmlView);
        QWidget::setTabOrder(oHtmlView, oOutlineView);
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
