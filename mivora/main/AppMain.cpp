#include "AppMain.h"

#include "AutoUpdate.h"
#include "GetProtocol.h"
#include "InstanceHandoff.h"
#include "KCurl.h"
#include "Log.h"
#include "MVNetwork.h"
#include "MVNetworkShellHost.h"
#include "MVTableIconCell.h"
#include "MVVersionChecker.h"
#include "MainMenu.h"
#include "MenuManager.h"
#include "MivoraKeys.h"
#include "MivoraNotifications.h"
#include "Network.h"
#include "PrefManager.h"
#include "PreferencePaneBundle.h"
#include "ProgressPanel.h"
#include "RSSViewer.h"
#include "RSSViewerProtocol.h"
#include "StoreControl.h"
#include "ExceptionAlert.h"
#include "SupportFolder.h"
#include "UserDefaultForKey.h"
#include "UserDefaults.h"

#include <QAction>
#include <QMainWindow>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>
#include <QUrl>

namespace {


const QString kFeedScheme = QStringLiteral("feed://");
const QString kHttpScheme = QStringLiteral("http://");

// The tree file a synchronisation leaves in the temporary folder.
const QString kDownloadedTree = QStringLiteral("tmp/MivoraTree.plist");

QList<AppMain::ComponentFactory> DefaultComponents()
{
    return {
        [] { return std::make_unique<AutoUpdate>(); },
        [] { return std::make_unique<PrefManager>(); },
        [] { return std::make_unique<RSSViewer>(); },
        [] {
            static MVNetworkShellHost host;
            return std::make_unique<MVNetwork>(&host);
        },
    };
}

// Removes the folder and what it holds. A link in its place is removed
// itself: what it points to is not ours.
void RemoveFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        QFile::remove(path);
    else if (info.isDir())
        QDir(path).removeRecursively();
}

// Calls the function once the widget has been drawn for the first time,
// or after latestMs when it has not been by then (a window kept hidden).
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *widget, int latestMs, std::function<void()> then)
        : QObject(widget), mThen(std::move(then))
    {
        widget->installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] { fire(); });
        return false;
    }

private:
    void fire()
    {
        if (std::function<void()> then = std::exchange(mThen, {})) {
            deleteLater();
            then();
        }
    }

    std::function<void()> mThen;
};

} // namespace

AppMain::AppMain(QObject *parent)
    : QObject(parent),
      oMenuManager(std::make_unique<MenuManager>()),
      mActionDic({{MenuAction::CheckUpdate, &AppMain::doCheckUpdate}}),
      mFactories(DefaultComponents()),
      mStore(StoreControl::createDefault())
{
    mMainMenu = std::make_unique<MainMenu>(*oMenuManager);
    oMenuManager->awakeFromNib();
    mProgressPanel = std::make_unique<ProgressPanel>(oMenuManager.get());
    oProgressPanel = mProgressPanel.get();
    oLastUpdateDate = mMainMenu->lastUpdateItem();
}

AppMain::~AppMain()
{
    if (mLaunched && !mTerminated) {
        releaseComponents();
        if (mStore)
            mStore->close();
    }
    NotificationCenter::defaultCenter().removeObserver(this);
    if (GetMenuManager() == oMenuManager.get())
        SetMenuManager(nullptr);
    if (GetProgressPanel() == oProgressPanel)
        SetProgressPanel(nullptr);
}

void AppMain::setComponentFactories(QList<ComponentFactory> factories)
{
    mFactories = std::move(factories);
}

void AppMain::setStore(std::unique_ptr<StoreControl> store)
{
    mStore = std::move(store);
}

void AppMain::setHandoff(InstanceHandoff *handoff)
{
    mHandoff = handoff;
}

void AppMain::applicationWillFinishLaunching()
{
    mState = Launching;
    mFeedURI.clear();

    // The tree file's read is the launch's longest: it starts first. It
    // lies beside the folders made below and is only read.
    mTreeAhead = std::make_unique<MVTreeFile::ReadAhead>(RSSViewer::treeFilePath());
    const QString support = SupportFolder::path();
    RemoveFolder(QDir(support).filePath(QStringLiteral("tmp")));
    // Each folder after its parent, the data folder itself included on a new
    // account; what cannot be made (a file in the way) is left, and later
    // file operations fail on their own terms.
    for (const QString &folder : SupportFolder::folders(support)) {
        if (!QFileInfo(folder).isDir())
            QDir().mkpath(folder);
    }

    if (mHandoff)
        connect(mHandoff, &InstanceHandoff::messageReceived, this, &AppMain::handleHandoff, Qt::UniqueConnection);
    // The launch's slow reads (the store's check and counts, the tree file)
    // run on threads of their own while the components and their windows
    // are built.
    if (mStore)
        mStore->prepare();
}

void AppMain::applicationDidFinishLaunching()
{
    if (mLaunched)
        return;
    mLaunched = true;

    SetProgressPanel(oProgressPanel);
    SetMenuManager(oMenuManager.get());
    // A save of the settings that fails (a full disk) is told once a run.
    connect(&UserDefaults::standard(), &UserDefaults::saveFailed, this, &AppMain::tellSettingsNotSaved,
            Qt::UniqueConnection);
    // The list's titles that carry markup (search hits among them) take the
    // style sheet the Web preference pane holds.
    MVTableIconCell::setStyleSheetFinder([] {
        const std::optional<PreferencePaneBundle> web =
            PreferencePaneBundle::open(QDir(PrefManager::defaultPanesPath()).filePath(QStringLiteral("Web.prefPane")));
        return web ? web->pathForResource(QStringLiteral("mivora.css")) : QString();
    });

    // One at a time: a component may look up the ones before it while it is
    // being created. None uses the store before its setup, so they are
    // built while the store's check runs.
    while (TakeLastMVComponent()) {
    }
    for (const ComponentFactory &factory : mFactories) {
        if (factory)
            AppendMVComponent(factory());
    }
    RSSViewer *viewer = GetProtocol<RSSViewer>();
    if (viewer) {
        // The menus are in place before the window shows: filled later,
        // the menu bar would lay the window out a second time, and its
        // splits would save the frames of the first layout.
        viewer->setMainMenus(mMainMenu->mainMenus());
        viewer->setMenuManager(oMenuManager.get(), oMenuManager->menuWithType(MenuManager::OutlineMenu),
                               oMenuManager->menuWithType(MenuManager::ViewMenu));
        viewer->setProgressPanel(oProgressPanel);
        if (oProgressPanel)
            oProgressPanel->setMainWindow(viewer->window());
        if (mTreeAhead)
            viewer->setTreeReadAhead(std::move(mTreeAhead));
        // Drawn only once the launch returns, with its counts in place.
        viewer->setupWindow();
    }

    QString storeError;
    const bool storeFailed = mStore && !mStore->open(&storeError);
    if (storeFailed)
        Log::write("The store cannot be opened: %@", storeError);
    const QString storeNotice = mStore && !storeFailed ? mStore->openNotice() : QString();

    mViewer = GetProtocol<RSSViewerProtocol>();
    mNetwork = GetProtocol<Network>();
    for (MivoraComponent *component : MVComponents())
        component->setup();

    // Once the window is up: the reader runs on without a store, and every
    // command that needs it does nothing.
    if (storeFailed)
        QTimer::singleShot(0, this, [this, storeError] { showStoreAlert(storeError); });
    else if (!storeNotice.isEmpty())
        QTimer::singleShot(0, this, [this, storeNotice] { showAlert(storeNotice); });
    // The store's whole check runs once the window is drawn, beside the
    // reader: the launch does not wait for it.
    if (mStore && !storeFailed) {
        if (viewer)
            new AfterFirstPaint(viewer->window(), kStoreCheckLatestMs, [this] { startStoreCheck(); });
        else
            QTimer::singleShot(0, this, [this] { startStoreCheck(); });
    }
    // Settings that are not used (no regular file of their name, or one
    // that cannot be read, or no folder for it): the defaults hold for this
    // run, and the file stays as it was found. Settings that cannot be saved
    // (a lock beside them that cannot be taken) are told the same way.
    UserDefaults &defaults = UserDefaults::standard();
    if (const QString reason = defaults.fileNotUsedReason(); !reason.isEmpty()) {
        QTimer::singleShot(0, this, [this, reason] {
            showAlert(tr("The settings could not be read from %1 (%2). The defaults are used, and the file is left as "
                         "it is.")
                          .arg(UserDefaults::standard().fileName(), reason));
        });
    } else if (const QString reason = defaults.saveBlockedReason(); !reason.isEmpty()) {
        tellSettingsNotSaved(reason);
    }

    if (UserDefaultBoolForKey(cCheckUpdate))
        MVVersionChecker::checkVersion(false);

    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, [this](const Notification &) { changeLastUpdateDate(); }, MVRSSWillReloadNotification);
    center.addObserver(this, [this](const Notification &n) { appMenuAction(n); }, MVMenuActionNotification);

    if (!mFeedURI.isEmpty()) {
        // A link that started the reader: no launch-time synchronisation.
        const QString uri = std::exchange(mFeedURI, QString());
        postFeedURI(uri);
        mvNetworkDidSynchronizeAll(SyncResult::NothingDone);
    } else if (syncAtLaunchAndQuit() && mNetwork) {
        mNetwork->synchronizeAll(this);
    } else {
        mvNetworkDidSynchronizeAll(SyncResult::NothingDone);
    }
}

void AppMain::applicationWillTerminate()
{
    if (mTerminated)
        return;
    mTerminated = true;

    // A pass of feed loads ends first, its tree written while every
    // component exists, and before the quit-time synchronisation sends the
    // tree and the store away.
    if (RSSViewer *viewer = GetProtocol<RSSViewer>())
        viewer->stopLoading();
    if (mNetwork)
        waitForQuitSync();
    // Transfers still running would call back into components about to go.
    NotificationCenter::defaultCenter().post(KCurlCancelTransferNotification);
    releaseComponents();
    NotificationCenter::defaultCenter().removeObserver(this);
    if (mStore)
        mStore->close();
}

bool AppMain::waitUntil(const std::function<bool()> &done, QDeadlineTimer deadline)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    return done();
}

void AppMain::waitForQuitSync()
{
    // One cap for the whole quit: the run under way (the launch-time one or
    // one from the menu) ends first, then the quit-time one runs. What is
    // still running at the cap is cancelled.
    QDeadlineTimer deadline(mQuitSyncLimitMs);
    // The quit has closed every window, the panel too: what it waits for
    // stays in sight, with its Cancel, and belongs to no window now.
    if (oProgressPanel)
        oProgressPanel->setMainWindow(nullptr);
    if (mNetwork->isSynchronizing() && oProgressPanel && !oProgressPanel->panel()->isVisible())
        oProgressPanel->show();
    bool ended = waitUntil([this] { return !mNetwork->isSynchronizing(); }, deadline);
    if (ended && mLaunched && syncAtLaunchAndQuit()) {
        mNetwork->synchronizeAll(this);
        ended = waitUntil([this] { return mState == QuitSyncEnded; }, deadline);
    }
    if (ended)
        return;
    Log::write("Quit did not wait longer for the synchronisation (%d ms)", mQuitSyncLimitMs);
    if (!mNetwork->isSynchronizing())
        return;
    // A cancelled transfer ends at once and a merge after its current row.
    mNetwork->cancelSynchronization();
    waitUntil([this] { return !mNetwork->isSynchronizing(); }, QDeadlineTimer(std::min(mQuitSyncLimitMs, kCancelGraceMs)));
}

void AppMain::releaseComponents()
{
    mViewer = nullptr;
    mNetwork = nullptr;
    // Each one leaves the list before it is destroyed, so that nobody finds
    // it any more.
    for (std::vector<MivoraComponent *> list = MVComponents(); !list.empty(); list = MVComponents()) {
        list.back()->finalize();
        TakeLastMVComponent();
    }
}

void AppMain::startStoreCheck()
{
    if (!mStore || mTerminated)
        return;
    mStore->checkWhole(this, [this](const QString &message, bool startedAnew) {
        showAlert(message);
        if (!startedAnew || mTerminated)
            return;
        // Nothing the old store held stands: a pass under way ends, the tree
        // is counted again and every feed is loaded anew.
        if (RSSViewer *viewer = GetProtocol<RSSViewer>())
            viewer->stopLoading();
        if (mViewer)
            mViewer->reloadAll();
    });
}

void AppMain::setAlertFunction(std::function<void(const QString &)> alert)
{
    mAlert = std::move(alert);
}

void AppMain::showStoreAlert(const QString &reason)
{
    showAlert(tr("The database could not be opened: %1").arg(reason));
}

void AppMain::showAlert(const QString &message)
{
    if (mAlert) {
        mAlert(message);
        return;
    }
    // Not a nested event loop: the alert waits for the user without holding
    // up what runs meanwhile; in front of the main window.
    ExceptionAlert::postAlert(QString(), message);
}

void AppMain::tellSettingsNotSaved(const QString &reason)
{
    if (std::exchange(mSettingsNotSavedTold, true))
        return;
    const QString file = UserDefaults::standard().fileName();
    QTimer::singleShot(0, this, [this, file, reason] {
        showAlert(tr("The settings could not be saved to %1 (%2). Changes are kept until the reader quits.")
                      .arg(file, reason));
    });
}

void AppMain::handleHandoff(const QString &message)
{
    if (message != showWindowMessage()) {
        handleAE(message);
        return;
    }
    // Still launching: the window comes up by itself.
    if (mViewer)
        mViewer->showWindow();
}

void AppMain::handleAE(const QString &link)
{
    if (!link.startsWith(kFeedScheme))
        return;
    // Only the scheme is replaced: the rest of the link may itself hold
    // "feed://" (a query naming another feed, for instance).
    const QString uri = kHttpScheme + link.mid(kFeedScheme.size());
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) {
        Log::write("Refused the feed link %@", link);
        return;
    }
    if (mState == Launching)
        mFeedURI = uri; // a later link replaces an earlier one
    else
        postFeedURI(uri);
}

void AppMain::mvNetworkDidSynchronizeAll(SyncResult result)
{
    switch (mState) {
    case Launching:
        setState(Running);
        if (mViewer && result != SyncResult::NothingDone) {
            mViewer->reloadTreeDataFromFile(SupportFolder::filePath(kDownloadedTree));
            mViewer->writeTreeData();
        }
        // A quit that waited for this run reloads nothing.
        if (mViewer && UserDefaultBoolForKey(cReloadLaunch) && !mTerminated)
            mViewer->reloadAll();
        // A link that came during the launch-time synchronisation.
        if (!mFeedURI.isEmpty())
            postFeedURI(std::exchange(mFeedURI, QString()));
        break;
    case Running:
        setState(QuitSyncEnded);
        break;
    default:
        break;
    }
}

void AppMain::doCheckUpdate(MenuActionType)
{
    MVVersionChecker::checkVersion(true);
}

void AppMain::changeLastUpdateDate()
{
    if (!oLastUpdateDate)
        return;
    oLastUpdateDate->setText(QStringLiteral("%1 (%2)").arg(
        tr("Last Update"), QDateTime::currentDateTime().toString(QStringLiteral("MM/dd HH:mm"))));
}

void AppMain::appMenuAction(const Notification &notification)
{
    mActionDic.perform(this, notification);
}

void AppMain::postFeedURI(const QString &uri)
{
    PostMVNotification(MVFeedSchemePostedNotification, this, uri);
}

void AppMain::setState(int state)
{
    if (mState == state)
        return;
    mState = state;
    emit stateChanged(state);
}

bool AppMain::syncAtLaunchAndQuit() const
{
    return UserDefaultBoolForKey(cUseSync) && UserDefaultBoolForKey(cSyncLaunch);
}
