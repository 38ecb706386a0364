#pragma once

#include "ActionTable.h"
#include "MVNetworkDelegate.h"
#include "MVTreeFile.h"
#include "MivoraComponent.h"
#include "NotificationCenter.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class InstanceHandoff;
class MainMenu;
class MenuManager;
class Network;
class ProgressPanel;
class QAction;
class RSSViewerProtocol;
class StoreControl;

// The reader's application delegate: prepares the support folders, takes
// "feed://" links, opens the store, creates the components in their fixed
// order and sends them setup, runs the launch-time synchronisation, and at
// quit the quit-time one, then finalizes the components in reverse order and
// closes the store last.
class AppMain : public QObject, public MVNetworkDelegate {
    Q_OBJECT

public:
    using ComponentFactory = std::function<std::unique_ptr<MivoraComponent>()>;

    // Launch states.
    enum { Launching = 0, Running = 1, QuitSyncEnded = 2 };

    // How long quit waits at most for the quit-time synchronisation.
    static constexpr int defaultQuitSyncLimitMs = 60000;
    // How long quit waits at most for a cancelled synchronisation to end.
    static constexpr int kCancelGraceMs = 5000;
    // How long after the launch the store's whole check starts at the
    // latest when the main window has not been drawn by then.
    static constexpr int kStoreCheckLatestMs = 1000;

    explicit AppMain(QObject *parent = nullptr);
    ~AppMain() override;

    // The components to create, in order; by default automatic reload, the
    // preference manager, the viewer and the network component.
    void setComponentFactories(QList<ComponentFactory> factories);
    // The store to open at launch and close at quit; by default the reader's
    // database.
    void setStore(std::unique_ptr<StoreControl> store);
    // Where links from other instances arrive (not owned; may be null).
    void setHandoff(InstanceHandoff *handoff);
    // How the user is told that the store could not be opened; by default a
    // message box with an empty title and "OK".
    void setAlertFunction(std::function<void(const QString &message)> alert);
    void setQuitSyncLimit(int milliseconds) { mQuitSyncLimitMs = milliseconds; }

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // A link from outside: a "feed://" link is taken as "http://"; anything
    // else is ignored.
    void handleAE(const QString &link);
    // What a second start of the program hands over: showWindowMessage()
    // brings the main window back to the front, anything else is a link.
    void handleHandoff(const QString &message);
    // The hand-off of a second start without links; no argument a link can
    // be starts with "-".
    static QString showWindowMessage() { return QStringLiteral("-show-window"); }
    void mvNetworkDidSynchronizeAll(SyncResult result) override;

    // Command 16: the version check, telling its answer.
    void doCheckUpdate(MenuActionType code);
    // Shows when the last reload of all feeds started.
    void changeLastUpdateDate();

    int state() const { return mState; }
    QString pendingFeedURI() const { return mFeedURI; }
    MainMenu *mainMenu() const { return mMainMenu.get(); }
    MenuManager *menuManager() const { return oMenuManager.get(); }
    ProgressPanel *progressPanel() const { return oProgressPanel; }

signals:
    void stateChanged(int state);

private:
    void appMenuAction(const Notification &notification);
    void postFeedURI(const QString &uri);
    void setState(int state);
    bool syncAtLaunchAndQuit() const;
    void waitForQuitSync();
    // Runs the event loop until done() or the deadline; done()'s last answer.
    static bool waitUntil(const std::function<bool()> &done, QDeadlineTimer deadline);
    void releaseComponents();
    void showStoreAlert(const QString &reason);
    // The store's whole check, once the launch is over; damage it finds
    // sets the store aside, tells the user and loads every feed anew.
    void startStoreCheck();
    void showAlert(const QString &message);
    // Once a run: the settings cannot be saved, and why.
    void tellSettingsNotSaved(const QString &reason);

    std::unique_ptr<MenuManager> oMenuManager;
    std::unique_ptr<MainMenu> mMainMenu;
    std::unique_ptr<ProgressPanel> mProgressPanel;
    ProgressPanel *oProgressPanel = nullptr;
    std::function<void(const QString &)> mAlert;
    QPointer<QAction> oLastUpdateDate;
    RSSViewerProtocol *mViewer = nullptr;
    Network *mNetwork = nullptr;
    int mState = Launching;
    QString mFeedURI;
    ActionTable<AppMain> mActionDic;

    QList<ComponentFactory> mFactories;
    std::unique_ptr<StoreControl> mStore;
    std::unique_ptr<MVTreeFile::ReadAhead> mTreeAhead;
    QPointer<InstanceHandoff> mHandoff;
    int mQuitSyncLimitMs = defaultQuitSyncLimitMs;
    bool mLaunched = false;
    bool mTerminated = false;
    bool mSettingsNotSavedTold = false;
};
