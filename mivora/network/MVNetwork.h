#pragma once

#include "ActionTable.h"
#include "MVSynchronize.h"
#include "MivoraComponent.h"
#include "Network.h"
#include "NotificationCenter.h"

#include <QObject>
#include <QString>

#include <memory>

class MVNetworkHost;
class MVTransfer;

// The synchronisation component: sets the transfer service up and shuts it
// down, keeps the online disk's user name (cUserName) and password (the
// keychain's item for that account and the executable's name), and
// synchronises the tree file, then the store, with the user's folder on the
// online disk (cOnlineDiskURL, then cPath). A run without credentials or an
// online disk, or asked for while one is under way, ends at once with 3.
// The end of every run happens on the main thread: command 18, then the
// requester's answer, then the panes are told to show the selection again.
class MVNetwork : public QObject, public MivoraComponent, public Network, public MVSyncTarget, public MVNetworkDelegate {
    Q_OBJECT

public:
    // host: not owned; may be null (no panel, menu, viewer or alerts).
    explicit MVNetwork(MVNetworkHost *host = nullptr, QObject *parent = nullptr);
    ~MVNetwork() override;

    void setup() override;
    void finalize() override;
    void synchronizeAll(MVNetworkDelegate *delegate) override;
    bool isSynchronizing() const override { return mSyncing; }
    void cancelSynchronization() override;

    // Command 3 "Synchronize": a run the component asked for itself.
    void onSynchronize(MenuActionType code);
    // The end of a run it asked for itself: the viewer writes the tree file.
    void mvNetworkDidSynchronizeAll(SyncResult result) override;

    void mvSyncDidFinish(MVSynchronize *step, SyncResult code) override;

    // The credentials; setting one updates the menu's "Synchronize".
    void setUserName(const QString &name);
    void setPassword(const QString &password);
    QString userName() const { return mUserName; }
    bool hasPassword() const { return !mPassword.isEmpty(); }
    // The keychain service of the password: the executable's file name.
    static QString keychainService();

private:
    void networkMenuAction(const Notification &notification);
    void userDefaultsDidChange(const Notification &notification);
    void passwordDidChange();
    void updateEnableSync();
    void startDatabaseStep();
    void endRun(SyncResult code);
    void callDidSynchronizeDelegate(MVNetworkDelegate *delegate, SyncResult code);

    MVNetworkHost *mHost;
    MVNetworkDelegate *mDelegate = nullptr;
    bool mSyncing = false;
    ActionTable<MVNetwork> mDoActionDic;
    QString mUserName;
    QString mPassword;
    std::unique_ptr<MVTransfer> mTransfer;
    std::unique_ptr<MVSynchronize> mStep;
};
