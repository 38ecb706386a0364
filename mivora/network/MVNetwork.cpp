/*
 * Runs a synchronisation with the online disk in two steps, a TreeSync and then a DatabaseSync.
 * setup registers for menu, user-defaults and password notifications, and loads the stored
 * credentials from the keychain. synchronizeAll starts the tree step. mvSyncDidFinish then either
 * chains the database step or ends the run through endRun. mSyncing, mDelegate, mTransfer and
 * mStep hold the state of the one run allowed at a time, and finalize removes the observers that
 * setup added.
 */
#include "MVNetwork.h"

#include "DatabaseSync.h"
#include "DatabaseTool.h"
#include "DotMacTransfer.h"
#include "KCurl.h"
#include "KKeychain.h"
#include "Log.h"
#include "MVNetworkHost.h"
#include "MivoraKeys.h"
#include "MivoraNotifications.h"
#include "OutlineViewNotifications.h"
#include "SupportFolder.h"
#include "TreeSync.h"
#include "UserDefaultForKey.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <typeinfo>

// mDoActionDic maps the Synchronize menu action to onSynchronize, and networkMenuAction dispatches
// every menu notification through it.
MVNetwork::MVNetwork(MVNetworkHost *host, QObject *parent)
    : QObject(parent), mHost(host), mDoActionDic{{MenuAction::Synchronize, &MVNetwork::onSynchronize}}
{
    KCurlInitialize();
}

MVNetwork::~MVNetwork()
{
    // The step holds a raw pointer to the transfer, so it goes first, and both go before
    // KCurlFinalize tears the library down.
    mStep.reset();
    mTransfer.reset();
    KCurlFinalize();
}

QString MVNetwork::keychainService()
{
    // completeBaseName drops only the last suffix, so an executable at /usr/bin/mivora.bin gives
    // the service "mivora".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void MVNetwork::setup()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, [this](const Notification &n) { networkMenuAction(n); }, MVMenuActionNotification);
    center.addObserver(this, [this](const Notification &n) { userDefaultsDidChange(n); },
                       MVUserDefaultsDidChangeNotification);
    center.addObserver(this, [this](const Notification &) { passwordDidChange(); }, MVPasswordDidChangeNotification);

    // The keychain is asked only when a user name exists; with no name the password stays empty
    // and sync stays disabled.
    const QString name = UserDefaultStringForKey(cUserName);
    mUserName = name;
    if (!name.isEmpty())
        mPassword = KKeychain::getPassword(name, keychainService());
    updateEnableSync();

    KCurl::setDefaultConnectionTimeout(5);
    KCurl::setDefaultTransferTimeout(int(UserDefaultIntegerForKey(cTransferTimeout)));
    // userDefaultsDidChange handles changes to exactly these three keys.
    if (mHost) {
        mHost->observeUserDefault(cUserName);
        mHost->observeUserDefault(cTransferTimeout);
        mHost->observeUserDefault(cOnlineDiskURL);
    }
}

void MVNetwork::finalize()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void MVNetwork::networkMenuAction(const Notification &notification)
{
    mDoActionDic.perform(this, notification);
}

void MVNetwork::userDefaultsDidChange(const Notification &notification)
{
    const QString key = MVNotificationObject(notification).toString();
    if (key == cUserName) {
        const QVariant value = UserDefaultForKey(cUserName);
        // An invalid value, such as a removed key, or an unchanged name leaves the name and the
        // menu state as they were.
        if (value.isValid() && value.toString() != mUserName)
            setUserName(value.toString());
    } else if (key == cTransferTimeout) {
        KCurl::setDefaultTransferTimeout(int(UserDefaultIntegerForKey(cTransferTimeout)));
    } else if (key == cOnlineDiskURL) {
        updateEnableSync();
    }
}

void MVNetwork::passwordDidChange()
{
    // The password is reread for the current user name; an empty answer disables Synchronize
    // through setPassword.
    setPassword(KKeychain::getPassword(mUserName, keychainService()));
}

void MVNetwork::setUserName(const QString &name)
{
    mUserName = name;
    updateEnableSync();
}

void MVNetwork::setPassword(const QString &password)
{
    mPassword = password;
    updateEnableSync();
}

void MVNetwork::updateEnableSync()
{
    // All three are needed: with a name and a disk URL but an empty password, the command is
    // disabled.
    if (mHost)
        mHost->setEnableSync(!mUserName.isEmpty() && !mPassword.isEmpty() && !DotMacTransfer::baseURL().isNull());
}

void MVNetwork::onSynchronize(MenuActionType)
{
    synchronizeAll(this);
}

void MVNetwork::mvNetworkDidSynchronizeAll(SyncResult)
{
    if (mHost)
        mHost->writeTreeData();
}

void MVNetwork::synchronizeAll(MVNetworkDelegate *delegate)
{
    // The second requester still gets an answer, NothingDone, and with it the OptimizeDatabase
    // action that callDidSynchronizeDelegate posts.
    if (mSyncing) {
        // The running one keeps its requester, flag and files.
        callDidSynchronizeDelegate(delegate, SyncResult::NothingDone);
        return;
    }
    // The requester is stored before the credential check so that endRun can answer it even when
    // the run ends at once.
    mDelegate = delegate;
    // The temporary copies of both files are removed at every run start, including runs that then
    // end for lack of credentials.
    for (const QString &file : {TreeSync::filename(), DatabaseSync::filename()})
        QFile::remove(SupportFolder::filePath(QStringLiteral("tmp/") + file));
    // This check matches updateEnableSync; endRun here finds mSyncing false, so no did-end
    // notification is posted without a will-start.
    if (mUserName.isEmpty() || mPassword.isEmpty() || DotMacTransfer::baseURL().isNull()) {
        endRun(SyncResult::NothingDone);
        return;
    }
    if (mHost)
        mHost->showProgressPanel();
    // The flag is set before the step starts, so a step that reports synchronously still finds it
    // set, and endRun posts did-end and clears it.
    mSyncing = true;
    NotificationCenter::defaultCenter().post(MVSyncWillStartNotification);
    // The run keeps the credentials it started with.
    mTransfer = DotMacTransfer::create(TreeSync::filename(), mUserName, mPassword);
    // The step keeps only a raw pointer to mTransfer, so the transfer must outlive the step.
    mStep = std::make_unique<TreeSync>(mTransfer.get(), mHost ? mHost->progressPanel() : nullptr, mHost);
    mStep->startSyncWithTarget(this);
}

void MVNetwork::mvSyncDidFinish(MVSynchronize *step, SyncResult code)
{
    // The step goes after it has returned.
    std::unique_ptr<MVSynchronize> finished = std::move(mStep);
    std::unique_ptr<MVTransfer> transfer = std::move(mTransfer);
    // Both objects are moved into shared pointers captured by an empty lambda, and die when the
    // zero-delay timer discards it on the event loop. The step that is calling this method is
    // therefore not deleted under it, and step stays valid below.
    QTimer::singleShot(0, this, [f = std::shared_ptr<MVSynchronize>(std::move(finished)),
                                 t = std::shared_ptr<MVTransfer>(std::move(transfer))] {});
    const bool treeStep = dynamic_cast<TreeSync *>(step) != nullptr;
    // A tree step that failed or was cancelled ends the whole run; the database step runs only
    // after Done or NothingDone.
    if (treeStep && (code == SyncResult::Done || code == SyncResult::NothingDone)) {
        startDatabaseStep();
        return;
    }
    if (code == SyncResult::Error && !step->lastError().isEmpty() && mHost)
        mHost->showAlert(step->lastError());
    if (mHost)
        mHost->hideProgressPanel();
    endRun(code);
    if (!treeStep)
        NotificationCenter::defaultCenter().post(NSOutlineViewSelectionDidChangeNotification);
}

void MVNetwork::startDatabaseStep()
{
    // mStep and mTransfer are empty here, having been moved out by mvSyncDidFinish, and the stored
    // credentials are used again.
    mTransfer = DotMacTransfer::create(DatabaseSync::filename(), mUserName, mPassword);
    mStep = std::make_unique<DatabaseSync>(mTransfer.get(), mHost ? mHost->progressPanel() : nullptr, mHost,
                                           DatabaseTool::defaultDatabase());
    mStep->startSyncWithTarget(this);
}

void MVNetwork::cancelSynchronization()
{
    if (!mSyncing)
        return;
    // Only a database step has a merge to cancel. The run itself ends when the step reports, not
    // here.
    if (auto *database = dynamic_cast<DatabaseSync *>(mStep.get()))
        database->onCancelMerge();
    NotificationCenter::defaultCenter().post(KCurlCancelTransferNotification);
}

void MVNetwork::endRun(SyncResult code)
{
    // The exchange posts did-end at most once per run that actually started.
    if (std::exchange(mSyncing, false))
        NotificationCenter::defaultCenter().post(MVSyncDidEndNotification);
    // The delegate is cleared before it is called, so a delegate that starts a new run from its
    // answer keeps its new registration.
    MVNetworkDelegate *delegate = std::exchange(mDelegate, nullptr);
    callDidSynchronizeDelegate(delegate, code);
}

void MVNetwork::callDidSynchronizeDelegate(MVNetworkDelegate *delegate, SyncResult code)
{
    // This action is posted for every answer, even with no delegate and for a refused request.
    PostMenuAction(MenuAction::OptimizeDatabase);
    if (!delegate)
        return;
    // The log names the QObject class when there is one, else the compiler's RTTI name.
    const QObject *object = dynamic_cast<const QObject *>(delegate);
    Log::write("callDidSynchronizeDelegate : %@",
               object ? QString::fromLatin1(object->metaObject()->className()) : QString::fromLatin1(typeid(*delegate).name()));
    delegate->mvNetworkDidSynchronizeAll(code);
}
