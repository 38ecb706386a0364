/*
 * Drives AppMain through its launch and quit with fake components that write to a shared journal,
 * so each test compares that list against the expected order of creation, setup, store calls,
 * synchronisation, links and finalisation. useFakes gives the app a RecordingStore and four
 * factories: outline, preferences, viewer and network. FakeNetwork answers from the event loop, or
 * holds a run until the test ends it. SetUp points XDG_DATA_HOME at a temporary folder, so the
 * support folder and database are made there, and TearDown removes the sync settings the tests
 * set. Hand-off tests start the built reader as a second process, and the process-end test starts
 * this test binary again as a child.
 */
#include "AppMain.h"
#include "AutoUpdate.h"
#include "DatabaseTool.h"
#include "GetProtocol.h"
#include "InstanceHandoff.h"
#include "KCurl.h"
#include "MVNetworkShellHost.h"
#include "MainMenu.h"
#include "MenuActionType.h"
#include "MivoraKeys.h"
#include "MivoraNotifications.h"
#include "Network.h"
#include "PrefManager.h"
#include "PreferenceManager.h"
#include "ProgressPanel.h"
#include "RSSViewer.h"
#include "RSSViewerProtocol.h"
#include "StoreControl.h"
#include "SupportFolder.h"
#include "UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Journal = QStringList;

class FakeComponent : public QObject, public MivoraComponent {
public:
    // Journals "create <name>", so the journal shows the order in which the factories run.
    FakeComponent(QString name, Journal &journal) : mName(std::move(name)), mJournal(journal)
    {
        mJournal << "create " + mName;
    }
    void setup() override { mJournal << "setup " + mName; }
    void finalize() override { mJournal << "finalize " + mName; }

protected:
    QString mName;
    // A reference to the fixture's journal: each component must be destroyed, by
    // applicationWillTerminate, before the fixture is.
    Journal &mJournal;
};

class FakePreferences : public FakeComponent, public PreferenceManager {
public:
    using FakeComponent::FakeComponent;
    void showPrefPanelWithIdentifier(const QString &) override {}
    void addObserveKey(const QString &) override {}
};

// Records the interface calls, and whether the preference manager could be
// found while it was being created.
class FakeViewer : public FakeComponent, public RSSViewerProtocol {
public:
    FakeViewer(QString name, Journal &journal) : FakeComponent(std::move(name), journal)
    {
        // The ordering test expects this line straight after "create viewer", which shows that
        // components made by earlier factories can already be found while later ones are built.
        if (GetProtocol<PreferenceManager>())
            mJournal << "viewer sees preferences";
    }
    void reloadAll() override { mJournal << "reloadAll"; }
    void reloadTreeData() override { mJournal << "reloadTreeData"; }
    void reloadTreeDataFromFile(const QString &path) override
    {
        // Journals the path relative to the support folder; for example,
        // <support>/tmp/MivoraTree.plist gives "tmp/MivoraTree.plist".
        mJournal << "reloadTreeDataFromFile " + QDir(SupportFolder::path()).relativeFilePath(path);
    }
    void writeTreeData() override { mJournal << "writeTreeData"; }
    void showWindow() override { mJournal << "showWindow"; }
};

// Reports the end of a synchronisation from the event loop with a fixed
// result, or never when there is none. A held run ends only when the test
// (or a cancel, with 2) ends it; a second request while one runs gets 3 at
// once, as from the real component.
class FakeNetwork : public FakeComponent, public Network {
public:
    FakeNetwork(QString name, Journal &journal, std::optional<SyncResult> result)
        : FakeComponent(std::move(name), journal), mResult(result)
    {
    }
    void synchronizeAll(MVNetworkDelegate *delegate) override
    {
        mJournal << "synchronizeAll";
        // A run is under way: the new requester is answered at once with NothingDone, and the
        // running run keeps its delegate.
        if (mDelegate) {
            if (delegate)
                delegate->mvNetworkDidSynchronizeAll(SyncResult::NothingDone);
            return;
        }
        // With no fixed result, or no delegate, only the call is journaled; no run starts and
        // isSynchronizing stays false.
        if (!mResult || !delegate)
            return;
        mDelegate = delegate;
        // A held run stays open until finish or cancelSynchronization ends it.
        if (!hold)
            QTimer::singleShot(0, this, [this] { finish(*mResult); });
    }
    bool isSynchronizing() const override { return mDelegate != nullptr; }
    void cancelSynchronization() override
    {
        // Journaled even when idle; it only ends a run that is under way, with MergeCancelled.
        mJournal << "cancel sync";
        if (mDelegate)
            finish(SyncResult::MergeCancelled);
    }
    void finish(SyncResult result)
    {
        // std::exchange clears mDelegate before the callback, so a second finish does nothing, and
        // a run started from inside the callback is not refused as a second request.
        if (MVNetworkDelegate *delegate = std::exchange(mDelegate, nullptr)) {
            mJournal << "synchronized";
            delegate->mvNetworkDidSynchronizeAll(result);
        }
    }

    // Read when a run starts; the network factory copies it from the fixture's mHoldRuns.
    bool hold = false;

private:
    std::optional<SyncResult> mResult;
    MVNetworkDelegate *mDelegate = nullptr;
};

// Stands for the subscription outline: takes the links AppMain posts.
class FakeOutline : public FakeComponent {
public:
    using FakeComponent::FakeComponent;
    void setup() override
    {
        FakeComponent::setup();
        NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const Notification &n) {
                // Journals the posted link and how many components are listed at that moment, so a
                // link posted before all four exist shows a smaller count.
                mJournal << QString("link %1 (%2 components)").arg(MVNotificationObject(n).toString()).arg(MVComponents().size());
            },
            MVFeedSchemePostedNotification);
    }
};

// Tells whether the reader's store is open while the components run.
class StoreWatcher : public FakeComponent {
public:
    using FakeComponent::FakeComponent;
    // Journals whether the reader's database is open when setup and finalize run.
    void setup() override { mJournal << (DatabaseTool::defaultDatabase() ? "setup with store" : "setup without store"); }
    void finalize() override
    {
        mJournal << (DatabaseTool::defaultDatabase() ? "finalize with store" : "finalize without store");
    }
};

class RecordingStore : public StoreControl {
public:
    // opens is what every open call returns.
    RecordingStore(Journal &journal, bool opens) : mJournal(journal), mOpens(opens) {}
    void prepare() override { mJournal << "prepare store"; }
    bool open(QString *) override
    {
        mJournal << "open store";
        return mOpens;
    }
    // What the whole check tells, when anything.
    void checkWhole(QObject *, CheckOutcome outcome) override
    {
        mJournal << "check store";
        // When told is set, outcome is called at once with its message and startedAnew flag;
        // otherwise the check tells nothing.
        if (told && outcome)
            outcome(told->first, told->second);
    }
    void close() override { mJournal << "close store"; }

    std::optional<std::pair<QString, bool>> told;

private:
    Journal &mJournal;
    bool mOpens;
};

// Starts the reader a second time, with a data folder of its own, and waits
// for it to hand over and end: its exit code (-1 for a crash), or nothing
// when it did not start or end.
std::optional<int> RunSecondReader(const QStringList &arguments, const QString &dataHome)
{
    // The child gets a data folder of its own but reaches the test's hand-off server by its name;
    // the test then checks that this folder stays empty.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", dataHome);
    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(MIVORA_EXECUTABLE, arguments);
    if (!second.waitForStarted())
        return std::nullopt;
    // Gives the child up to 60 seconds; one that does not end is killed and reaped, and the result
    // is nothing.
    if (!second.waitForFinished(60000)) {
        second.kill();
        second.waitForFinished();
        return std::nullopt;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

class AppMainTest : public ::testing::Test {
protected:
    // Every quit that cancels transfers posts KCurlCancelTransferNotification; this observer turns
    // it into a "cancel transfers" journal entry.
    void SetUp() override
    {
        ASSERT_TRUE(mData.isValid());
        mOldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", mData.path().toLocal8Bit());
        NotificationCenter::defaultCenter().addObserver(
            &mObserver, [this](const Notification &) { mJournal << "cancel transfers"; },
            KCurlCancelTransferNotification);
    }

    void TearDown() override
    {
        // These defaults persist past the test, so they are removed; then XDG_DATA_HOME is
        // restored.
        for (const QString &key : {cUseSync, cSyncLaunch, cReloadLaunch})
            UserDefaults::standard().remove(key);
        qputenv("XDG_DATA_HOME", mOldData);
    }

    // The four components of the reader, as fakes, around a recording store.
    void useFakes(AppMain &app, std::optional<SyncResult> syncResult = SyncResult::NothingDone, bool storeOpens = true)
    {
        app.setStore(std::make_unique<RecordingStore>(mJournal, storeOpens));
        app.setComponentFactories({
            [this] { return std::make_unique<FakeOutline>("outline", mJournal); },
            [this] { return std::make_unique<FakePreferences>("preferences", mJournal); },
            [this] { return std::make_unique<FakeViewer>("viewer", mJournal); },
            [this, syncResult] {
                auto network = std::make_unique<FakeNetwork>("network", mJournal, syncResult);
                mNetwork = network.get();
                network->hold = mHoldRuns;
                return network;
            },
        });
    }

    static void configureSync()
    {
        // Synchronisation in use, and at launch; the quit tests show that the same pair also makes
        // quit synchronise.
        UserDefaults::standard().setValue(cUseSync, true);
        UserDefaults::standard().setValue(cSyncLaunch, true);
    }

    QTemporaryDir mData;
    QByteArray mOldData;
    QObject mObserver;
    Journal mJournal;
    FakeNetwork *mNetwork = nullptr;
    bool mHoldRuns = false;
};

// Turns each path into one relative to base, for comparing folder lists.
Journal Relative(const QStringList &paths, const QString &base)
{
    Journal relative;
    for (const QString &path : paths)
        relative << QDir(base).relativeFilePath(path);
    return relative;
}

TEST_F(AppMainTest, FirstLaunchMakesTheSupportFoldersParentsFirstAndTheDatabase)
{
    // A new account may not have its data folder yet.
    const QString dataHome = mData.filePath("new-account/share");
    // The data folder is under the temporary folder but does not exist yet, so the launch must
    // make every parent.
    qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
    const QString support = SupportFolder::path();
    EXPECT_EQ(support, dataHome + "/Mivora");
    ASSERT_FALSE(QFileInfo::exists(dataHome));
    // Parents come before their children, so the folders can be made in list order.
    EXPECT_EQ(Relative(SupportFolder::folders(support), dataHome),
              (Journal{"Mivora", "Mivora/cache", "Mivora/cache/favicon", "Mivora/cache/feed", "Mivora/cache/html",
                       "Mivora/tmp", "Mivora/backup"}));

    // No setStore, so the reader's own database is created in the support folder.
    AppMain app; // with the reader's own store
    app.setComponentFactories({[this] { return std::make_unique<StoreWatcher>("watcher", mJournal); }});
    app.applicationWillFinishLaunching();
    for (const QString &folder : SupportFolder::folders(support))
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(QFileInfo(support + "/Mivora.db").isFile());
    EXPECT_EQ(DatabaseTool::defaultPath(), support + "/Mivora.db");
    ASSERT_NE(DatabaseTool::defaultDatabase(), nullptr);
    EXPECT_TRUE(DatabaseTool::defaultDatabase()->feeds().isEmpty());
    app.applicationWillTerminate();
    EXPECT_EQ(DatabaseTool::defaultDatabase(), nullptr);
    // No store entries appear because the store is the real one. The watcher shows the database
    // open from setup through finalize, and it is gone after the quit.
    EXPECT_EQ(mJournal, (Journal{"create watcher", "setup with store", "cancel transfers", "finalize with store"}));
}

TEST_F(AppMainTest, LaunchEmptiesTmpButNeverFollowsALinkAndLeavesAFileInTheWay)
{
    const QString support = mData.filePath("Mivora");
    ASSERT_TRUE(QDir().mkpath(support + "/tmp/old"));
    QFile(support + "/tmp/old/file").open(QIODevice::WriteOnly);
    // The file stays where the cache folder belongs, and nothing is made beneath it.
    QFile(support + "/cache").open(QIODevice::WriteOnly); // a file where a folder belongs

    AppMain app;
    app.applicationWillFinishLaunching();
    EXPECT_TRUE(QFileInfo(support + "/tmp").isDir());
    EXPECT_FALSE(QFileInfo::exists(support + "/tmp/old"));
    EXPECT_TRUE(QFileInfo(support + "/cache").isFile());
    EXPECT_FALSE(QFileInfo::exists(support + "/cache/favicon"));
    EXPECT_TRUE(QFileInfo(support + "/backup").isDir());

    // A tmp that links elsewhere: the link goes, what it points to stays.
    QTemporaryDir elsewhere;
    QFile(elsewhere.filePath("keep")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QDir(support + "/tmp").removeRecursively());
    // tmp becomes a symbolic link to another folder, whose file must survive the launch that
    // empties tmp.
    ASSERT_TRUE(QFile::link(elsewhere.path(), support + "/tmp"));
    AppMain again;
    again.applicationWillFinishLaunching();
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath("keep")));
    EXPECT_FALSE(QFileInfo(support + "/tmp").isSymLink());
    EXPECT_TRUE(QFileInfo(support + "/tmp").isDir());
}

TEST_F(AppMainTest, ComponentsAreSetUpInOrderAndFinalizedInReverseBeforeTheStoreCloses)
{
    AppMain app;
    useFakes(app);
    // No menu manager is registered before the launch.
    EXPECT_EQ(GetMenuManager(), nullptr);
    app.applicationWillFinishLaunching();
    app.applicationDidFinishLaunching();
    EXPECT_EQ(GetMenuManager(), app.menuManager());
    EXPECT_NE(GetProtocol<PreferenceManager>(), nullptr);
    EXPECT_EQ(app.state(), AppMain::Running);
    app.applicationWillTerminate();
    // A second call must add nothing to the journal that is compared below.
    app.applicationWillTerminate(); // a second quit does nothing

    // The store's slow reads run ahead while the components are built; none
    // uses the store before its setup.
    EXPECT_EQ(mJournal, (Journal{"prepare store", "create outline", "create preferences", "create viewer",
                                 "viewer sees preferences", "create network", "open store", "setup outline",
                                 "setup preferences", "setup viewer", "setup network", "cancel transfers",
                                 "finalize network", "finalize viewer", "finalize preferences", "finalize outline",
                                 "close store"}));
    // After the quit, no protocol can be found and the component list is empty.
    EXPECT_EQ(GetProtocol<PreferenceManager>(), nullptr);
    EXPECT_TRUE(MVComponents().empty());
}

TEST_F(AppMainTest, AStoreThatFailsOrMissingComponentsLeaveLaunchAndQuitWhole)
{
    configureSync();
    {
        AppMain app;
        QStringList alerts;
        app.setAlertFunction([&](const QString &message) { alerts << message; });
        // The store fails to open, while sync at launch would report Done.
        useFakes(app, SyncResult::Done, false);
        app.applicationWillFinishLaunching();
        app.applicationDidFinishLaunching();
        // The alert comes once the window is up.
        EXPECT_TRUE(alerts.isEmpty());
        QCoreApplication::processEvents();
        EXPECT_EQ(alerts.size(), 1);
        app.applicationWillTerminate();
        EXPECT_TRUE(mJournal.contains("setup network"));
        EXPECT_EQ(mJournal.last(), "close store");
    }
    AppMain bare;
    // A factory that makes nothing; the launch must go on without that component.
    bare.setComponentFactories({[]() -> std::unique_ptr<MivoraComponent> { return nullptr; }});
    bare.applicationWillFinishLaunching();
    bare.applicationDidFinishLaunching(); // synchronisation asked for, but no network
    EXPECT_EQ(bare.state(), AppMain::Running);
    // A menu action with no component to take it must not disturb the quit.
    PostMenuAction(MenuAction::CheckUpdate);
    bare.applicationWillTerminate();
}

// The store's whole check starts once the launch is over, never in it; what
// it tells is shown, and a store that started anew (a damaged one set aside)
// has every feed loaded again.
TEST_F(AppMainTest, TheStoresWholeCheckRunsAfterTheLaunchAndAStoreStartedAnewLoadsEveryFeed)
{
    // Runs once with a replaced store and once with a message only.
    for (const bool startedAnew : {true, false}) {
        SCOPED_TRACE(startedAnew ? "started anew" : "told only");
        mJournal.clear();
        AppMain app;
        QStringList alerts;
        app.setAlertFunction([&](const QString &message) { alerts << message; });
        useFakes(app);
        auto store = std::make_unique<RecordingStore>(mJournal, true);
        store->told.emplace("what the check found", startedAnew);
        app.setStore(std::move(store));
        app.applicationWillFinishLaunching();
        app.applicationDidFinishLaunching();
        // The check is not started inside applicationDidFinishLaunching; qWaitFor runs the event
        // loop until it starts, for up to 5 seconds.
        EXPECT_FALSE(mJournal.contains("check store"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return mJournal.contains("check store"); }, 5000));
        EXPECT_EQ(alerts, QStringList{"what the check found"});
        // Only a store that started anew makes the viewer reload everything.
        EXPECT_EQ(mJournal.count("reloadAll"), startedAnew ? 1 : 0);
        app.applicationWillTerminate();
    }
}

TEST_F(AppMainTest, ALinkThatStartedTheReaderReachesTheOutlineOnceTheComponentsExist)
{
    configureSync();
    AppMain app;
    useFakes(app, SyncResult::Done);
    app.applicationWillFinishLaunching();
    // Links handed over before the components exist are kept; only the last one survives.
    app.handleAE("feed://example.com/old.rss");
    app.handleAE("feed://example.com/rss"); // a later link replaces an earlier one
    app.applicationDidFinishLaunching();
    QCoreApplication::processEvents();

    // The feed scheme reaches the outline as http, after all four components exist.
    EXPECT_EQ(mJournal.filter("link"), Journal{"link http://example.com/rss (4 components)"});
    EXPECT_FALSE(mJournal.contains("synchronizeAll")); // the link replaces the launch-time synchronisation
    EXPECT_FALSE(mJournal.contains("writeTreeData"));
    EXPECT_EQ(app.state(), AppMain::Running);
    // A quit-time run is due (configureSync), and the fake ends it from the event loop; this limit
    // only caps the wait.
    app.setQuitSyncLimit(10000);
    app.applicationWillTerminate();
}

TEST_F(AppMainTest, LinksWhileRunningArePostedAtOnceAndOthersRefused)
{
    AppMain app;
    useFakes(app);
    app.applicationWillFinishLaunching();
    app.applicationDidFinishLaunching();

    const struct {
        QString link;
        QString posted; // empty: nothing posted
    } cases[] = {
        {"feed://example.com/rss", "http://example.com/rss"},
        {"feed://example.com/a?next=feed://example.org/b", "http://example.com/a?next=feed://example.org/b"},
        {"feed://user@example.com:8080/x.xml", "http://user@example.com:8080/x.xml"},
        {"http://example.com/rss", ""},
        {"https://example.com/rss", ""},
        {"javascript:alert(1)", ""},
        {"feed:example.com/rss", ""},
        {"feed://", ""},
        {"feed:///etc/passwd", ""},
        {"feed://exa mple.com/", ""},
        {"feed://example.com/\nsecond", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        mJournal.clear();
        app.handleAE(c.link);
        const Journal expected =
            c.posted.isEmpty() ? Journal{} : Journal{QString("link %1 (4 components)").arg(c.posted)};
        EXPECT_EQ(mJournal, expected) << c.link.toStdString();
    }
    app.applicationWillTerminate();
}

TEST_F(AppMainTest, LaunchTimeSynchronisationReloadsTheDownloadedTreeUnlessNothingWasDone)
{
    UserDefaults::standard().setValue(cReloadLaunch, true);
    configureSync();
    for (SyncResult result :
         {SyncResult::Done, SyncResult::Error, SyncResult::MergeCancelled, SyncResult::NothingDone}) {
        mJournal.clear();
        AppMain app;
        useFakes(app, result);
        app.applicationWillFinishLaunching();
        app.applicationDidFinishLaunching();
        // The launch stays in Launching while the launch-time run is under way.
        EXPECT_EQ(app.state(), AppMain::Launching);
        app.handleAE("feed://example.com/during-sync"); // kept until the synchronisation ends
        // WaitForMoreEvents blocks until the fake's queued finish arrives.
        while (app.state() == AppMain::Launching)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

        Journal expected{"synchronized"};
        // Unless the run did nothing, the downloaded tree in tmp is read and then written back,
        // before the reload at launch and the held link.
        if (result != SyncResult::NothingDone)
            expected << "reloadTreeDataFromFile tmp/MivoraTree.plist" << "writeTreeData";
        expected << "reloadAll" << "link http://example.com/during-sync (4 components)";
        // Compares only from "synchronized" on, leaving out the launch's creation and setup
        // entries.
        EXPECT_EQ(mJournal.mid(mJournal.indexOf("synchronized")), expected) << int(result);
        app.applicationWillTerminate();
    }
}

TEST_F(AppMainTest, QuitWaitsForTheSynchronisationThenCancelsTransfersAndFinalizes)
{
    configureSync();
    AppMain app;
    useFakes(app, SyncResult::Done);
    app.applicationWillFinishLaunching();
    app.applicationDidFinishLaunching();
    while (app.state() == AppMain::Launching)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    mJournal.clear();
    app.applicationWillTerminate();
    // The quit's own run ended, so the quit records QuitSyncEnded; transfers are cancelled only
    // after it ends.
    EXPECT_EQ(app.state(), AppMain::QuitSyncEnded);
    EXPECT_EQ(mJournal, (Journal{"synchronizeAll", "synchronized", "cancel transfers", "finalize network",
                                 "finalize viewer", "finalize preferences", "finalize outline", "close store"}));

    // With synchronisation in use but not at launch and quit, quit does not
    // synchronise.
    UserDefaults::standard().setValue(cSyncLaunch, false);
    mJournal.clear();
    AppMain plain;
    useFakes(plain, SyncResult::Done);
    plain.applicationWillFinishLaunching();
    plain.applicationDidFinishLaunching();
    // Sync is still in use, but with cSyncLaunch false neither launch nor quit starts a run.
    plain.applicationWillTerminate();
    EXPECT_FALSE(mJournal.contains("synchronizeAll"));
}

TEST_F(AppMainTest, QuitStopsWaitingForASynchronisationThatNeverEnds)
{
    AppMain app;
    // No result: the fake never reports, so the quit-time run never ends.
    useFakes(app, std::nullopt);
    app.applicationWillFinishLaunching();
    app.applicationDidFinishLaunching();
    configureSync(); // only for quit: launch ran without synchronising
    // The quit waits at most this long; in this test's unit, 50 is a short wait.
    app.setQuitSyncLimit(50);
    mJournal.clear();
    app.applicationWillTerminate();
    // The quit-time run never ended, so the state stays Running, yet the components are finalized
    // and the store closed.
    EXPECT_EQ(app.state(), AppMain::Running);
    EXPECT_EQ(mJournal.first(), "synchronizeAll");
    EXPECT_EQ(mJournal.last(), "close store");
    EXPECT_TRUE(mJournal.contains("finalize outline"));
}

TEST_F(AppMainTest, QuitDuringARunWaitsForItAndCancelsItAtTheCap)
{
    // During the launch-time run: quit waits for its end, then runs the
    // quit-time one; the reload at launch is not started any more.
    configureSync();
    UserDefaults::standard().setValue(cReloadLaunch, true);
    // Runs are held, so the launch-time run stays open until the test finishes it.
    mHoldRuns = true;
    AppMain app;
    useFakes(app, SyncResult::Done);
    app.setQuitSyncLimit(20000);
    app.applicationWillFinishLaunching();
    app.applicationDidFinishLaunching();
    ASSERT_TRUE(mNetwork->isSynchronizing());
    mNetwork->hold = false;
    // Posted, so the run ends inside the quit's wait; the quit then starts its own run, which no
    // longer holds and ends by itself.
    QTimer::singleShot(0, mNetwork, [this] { mNetwork->finish(SyncResult::Done); });
    app.applicationWillTerminate();
    EXPECT_EQ(app.state(), AppMain::QuitSyncEnded);
    EXPECT_EQ(mJournal.count("synchronizeAll"), 2);
    EXPECT_EQ(mJournal.count("synchronized"), 2);
    EXPECT_FALSE(mJournal.contains("cancel sync"));
    // The launch's reload is skipped because the quit came before the launch-time run ended.
    EXPECT_FALSE(mJournal.contains("reloadAll"));

    // A run from the menu that outlasts the cap is cancelled before the
    // components go, and no quit-time run follows.
    UserDefaults::standard().setValue(cSyncLaunch, false);
    mJournal.clear();
    AppMain menu;
    useFakes(menu, SyncResult::Done);
    menu.setQuitSyncLimit(50);
    menu.applicationWillFinishLaunching();
    menu.applicationDidFinishLaunching();
    // A requester of the kind a menu command would be, recording each result it gets.
    struct : MVNetworkDelegate {
        void mvNetworkDidSynchronizeAll(SyncResult result) override { results << int(result); }
        QList<int> results;
    } requester;
    mNetwork->synchronizeAll(&requester);
    menu.applicationWillTerminate();
    // The 2 is the MergeCancelled that cancelSynchronization sends when the cap is reached.
    EXPECT_EQ(requester.results, QList<int>{2});
    const qsizetype cancelled = mJournal.indexOf("cancel sync");
    ASSERT_GE(cancelled, 0);
    EXPECT_LT(cancelled, mJournal.indexOf("finalize network"));
    // Only the menu's run: a cancelled run is not followed by a quit-time one.
    EXPECT_EQ(mJournal.count("synchronizeAll"), 1);
}

TEST_F(AppMainTest, TheLastUpdateItemShowsWhenAReloadStarted)
{
    AppMain app;
    useFakes(app);
    app.applicationWillFinishLaunching();
    app.applicationDidFinishLaunching();
    QAction *item = app.mainMenu()->lastUpdateItem();
    EXPECT_EQ(item->text(), "Last Update");
    // A reload notification changes the item's text to "Last Update" followed by a time in
    // two-digit groups, as the pattern below checks.
    NotificationCenter::defaultCenter().post(MVRSSWillReloadNotification);
    EXPECT_TRUE(QRegularExpression(R"(^Last Update \(\d\d/\d\d \d\d:\d\d\)$)").match(item->text()).hasMatch())
        << item->text().toStdString();
    app.applicationWillTerminate();
}

TEST_F(AppMainTest, TheReaderOpensItsWindowWithTheMenusAndQuitsOnQuit)
{
    // The real components: no useFakes.
    AppMain app;
    app.applicationWillFinishLaunching();
    QTimer::singleShot(0, &app, &AppMain::applicationDidFinishLaunching);
    QMainWindow *window = nullptr;
    QTimer::singleShot(0, &app, [&] {
        auto *viewer = dynamic_cast<RSSViewer *>(GetProtocol<RSSViewerProtocol>());
        window = viewer ? viewer->window() : nullptr;
        // Triggers Quit only when the window is visible and has its five menus; otherwise exec
        // ends with 1, and the EXPECT below fails.
        if (window && window->isVisible() && window->menuBar()->actions().size() == 5)
            app.mainMenu()->quitItem()->trigger();
        else
            QCoreApplication::exit(1);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_NE(window, nullptr);
    app.applicationWillTerminate();
    EXPECT_TRUE(MVComponents().empty());
}

// The menus are in the window when it first shows: added afterwards, they
// lay it out a second time and its splits save the first layout's frames.
TEST_F(AppMainTest, TheWindowShowsWithItsMenusInPlace)
{
    // Records how many menus the window's menu bar has at the first Show event; it returns false,
    // so the event goes on as usual.
    class ShowWatch : public QObject {
    public:
        qsizetype menusAtShow = -1;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && menusAtShow < 0)
                menusAtShow = static_cast<QMainWindow *>(watched)->menuBar()->actions().size();
            return false;
        }
    };
    AppMain app;
    app.applicationWillFinishLaunching();
    // Factories set after applicationWillFinishLaunching still take effect; the window is made and
    // shown in applicationDidFinishLaunching.
    ShowWatch watch;
    // Watched from its creation: the window shows during the launch.
    app.setComponentFactories({
        [] { return std::make_unique<AutoUpdate>(); },
        [] { return std::make_unique<PrefManager>(); },
        [&watch] {
            auto viewer = std::make_unique<RSSViewer>();
            // The filter goes on before the window can show, so the first Show is seen.
            viewer->window()->installEventFilter(&watch);
            return viewer;
        },
    });
    app.applicationDidFinishLaunching();
    EXPECT_EQ(watch.menusAtShow, 5);
    app.applicationWillTerminate();
}

TEST_F(AppMainTest, ALinkGivenToASecondReaderArrivesOnceInTheRunningOne)
{
    AppMain app;
    useFakes(app);
    InstanceHandoff handoff(InstanceHandoff::defaultServerName("mivora"));
    // This test's reader holds the server, so the second reader finds it running and hands over
    // instead of launching.
    ASSERT_EQ(handoff.listen(), InstanceHandoff::ListenResult::Listening);
    app.setHandoff(&handoff);
    app.applicationWillFinishLaunching();
    app.applicationDidFinishLaunching();

    QTemporaryDir childData;
    const std::optional<int> exitCode = RunSecondReader({"feed://example.com/handed.rss"}, childData.path());
    ASSERT_TRUE(exitCode) << "the second reader did not hand over and end";
    EXPECT_EQ(*exitCode, 0);

    // Then every connection of the hand-off is read and closed.
    for (int i = 0; i < 200 && mJournal.filter("link").isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // One more pass, so a second delivery of the same link would show as a second entry.
    QCoreApplication::processEvents();
    EXPECT_EQ(mJournal.filter("link"), Journal{"link http://example.com/handed.rss (4 components)"});
    // A reader that finds another running makes no support folder of its own.
    EXPECT_TRUE(QDir(childData.path()).isEmpty()) << "the second reader prepared a data folder";
    app.applicationWillTerminate();
}

// Started again without a link, the reader asks the running one to show
// its window, and ends.
TEST_F(AppMainTest, ASecondReaderWithoutALinkBringsTheRunningOnesWindowBack)
{
    AppMain app;
    useFakes(app);
    InstanceHandoff handoff(InstanceHandoff::defaultServerName("mivora"));
    ASSERT_EQ(handoff.listen(), InstanceHandoff::ListenResult::Listening);
    app.setHandoff(&handoff);
    app.applicationWillFinishLaunching();
    app.applicationDidFinishLaunching();

    QTemporaryDir childData;
    const std::optional<int> exitCode = RunSecondReader(QStringList{}, childData.path());
    ASSERT_TRUE(exitCode) << "the second reader did not hand over and end";
    EXPECT_EQ(*exitCode, 0);
    for (int i = 0; i < 200 && mJournal.filter("showWindow").isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(mJournal.filter("showWindow"), Journal{"showWindow"});
    // Without a link only showWindow arrives; nothing is posted to the outline.
    EXPECT_TRUE(mJournal.filter("link").isEmpty());
    app.applicationWillTerminate();
}

// When its display dies, Qt ends the process with exit(). The components
// still in the list then must not be torn down by the static destructors:
// the preference manager's reached the notification centre after it was
// gone, and never ended.
TEST(ProcessEnd, AnExitWithComponentsStillListedEndsTheProcess)
{
    // The child branch: a preference manager is set up and left in the component list, and then
    // the process exits with 1 and never unwinds.
    if (qEnvironmentVariableIsSet("MIVORA_EXIT_WITH_COMPONENTS")) {
        auto preferences = std::make_unique<PrefManager>(QStringLiteral("/nonexistent"), QStringLiteral("/nonexistent"));
        preferences->setup();
        AppendMVComponent(std::move(preferences));
        std::exit(1);
    }
    // What the child leaves behind (it never unwinds) goes with this folder.
    QTemporaryDir scratch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MIVORA_EXIT_WITH_COMPONENTS", "1");
    // The child's temporary files go to the scratch folder, which this test removes at its end.
    environment.insert("TMPDIR", scratch.path());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Reruns this same binary, limited to this one test, with the variable that selects the child
    // branch.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ProcessEnd.AnExitWithComponentsStillListedEndsTheProcess"});
    ASSERT_TRUE(child.waitForStarted());
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        FAIL() << "the process did not end";
    }
    // A normal end with code 1 shows the exit completed; a hang fails above, and a crash fails
    // here.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 1);
}

} // namespace

// While a synchronisation runs, what would wait for the store in the main
// window takes no input, but the panel is not modal and the quit stays at
// hand (a modal panel refuses every quit); all comes back after the run.
TEST_F(AppMainTest, ASynchronisationHoldsTheWindowButNotTheQuit)
{
    // The real components, so the window, menus and progress panel are the reader's own.
    AppMain app;
    app.applicationWillFinishLaunching();
    app.applicationDidFinishLaunching();
    auto *viewer = dynamic_cast<RSSViewer *>(GetProtocol<RSSViewerProtocol>());
    ASSERT_NE(viewer, nullptr);
    QMainWindow *window = viewer->window();
    QAction *quit = app.mainMenu()->quitItem();
    const QList<QMenu *> menus = app.mainMenu()->mainMenus();
    const auto quitMenu = std::find_if(menus.cbegin(), menus.cend(),
                                       [quit](const QMenu *menu) { return menu->actions().contains(quit); });
    ASSERT_NE(quitMenu, menus.cend());

    MVNetworkShellHost host;
    // The panel is shown as a synchronisation would show it: the window's central widget turns
    // disabled, and of all the menus only the one holding Quit stays enabled.
    host.showProgressPanel();
    EXPECT_EQ(app.progressPanel()->panel()->windowModality(), Qt::NonModal);
    EXPECT_FALSE(window->centralWidget()->isEnabled());
    EXPECT_TRUE(quit->isEnabled());
    EXPECT_TRUE((*quitMenu)->isEnabled());
    for (QMenu *menu : menus)
        EXPECT_EQ(menu->isEnabled(), menu == *quitMenu) << menu->title().toStdString();

    // Hiding the panel enables the central widget and every menu again.
    host.hideProgressPanel();
    EXPECT_TRUE(window->centralWidget()->isEnabled());
    for (QMenu *menu : menus)
        EXPECT_TRUE(menu->isEnabled()) << menu->title().toStdString();
    app.applicationWillTerminate();
}
