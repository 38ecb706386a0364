/*
 * Loads the reader's built preference panes as plug-ins, the way the window does, and checks
 * through their widgets that each control writes its key and that PrefManager posts
 * MVUserDefaultsDidChangeNotification for it. It also checks that refused values are not written,
 * that the Synchronize pane's messages fit in its built size, and that wrongly typed stored values
 * show as unset. Each test starts and ends with every pane key removed from the standard store.
 */
#include "AutoUpdate.h"
#include "GetProtocol.h"
#include "MivoraKeys.h"
#include "MivoraNotifications.h"
#include "PaneSettings.h"
#include "PrefManager.h"
#include "PreferencePane.h"
#include "UserDefaults.h"
#include "WebPreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPluginLoader>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A built pane of the reader, loaded as the preference window loads it.
class LoadedPane {
public:
    // view() stays null when the bundle is missing, its CFBundleName differs from the name, the
    // library holds no PreferencePane, or initWithBundle fails.
    explicit LoadedPane(const QString &name)
    {
        const auto bundle = PreferencePaneBundle::open(QString(MIVORA_PANES) + "/" + name + ".prefPane");
        if (!bundle || bundle->infoString("CFBundleName") != name)
            return;
        mLoader.setFileName(bundle->libraryPath());
        auto *pane = qobject_cast<PreferencePane *>(mLoader.instance());
        if (pane && pane->initWithBundle(*bundle))
            mView = pane->mainView();
    }
    // Unloading deletes the plug-in's root object; ReaderPane's destructor then deletes the view
    // unless a window already did.
    ~LoadedPane() { mLoader.unload(); }

    QWidget *view() const { return mView; }
    // Null when the pane did not load or has no child of that type and name.
    template <typename T> T *find(const QString &name) const { return mView ? mView->findChild<T *>(name) : nullptr; }

private:
    QPluginLoader mLoader;
    QWidget *mView = nullptr;
};

// Every MVUserDefaultsDidChangeNotification key while it lives.
class ChangeRecorder {
public:
    ChangeRecorder()
    {
        // Records the key, which is carried as the notification's object, for each change.
        NotificationCenter::defaultCenter().addObserver(
            &mObserver, [this](const Notification &n) { mKeys << MVNotificationObject(n).toString(); },
            MVUserDefaultsDidChangeNotification);
    }
    // Returns the keys so far and empties the list, so each case sees only its own.
    QStringList take() { return std::exchange(mKeys, {}); }

private:
    QObject mObserver;
    QStringList mKeys;
};

// Replaces the whole text and presses Return, which ends editing as a user would and emits
// editingFinished.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The web font keys of both identifiers WebPref writes; each Web case expects both to change.
const QString kFamily3 = WebPreferences::standardFontKey("Mivora_Pane3");
const QString kFamily2 = WebPreferences::standardFontKey("Mivora_Pane2");
const QString kSize3 = WebPreferences::defaultFontSizeKey("Mivora_Pane3");
const QString kSize2 = WebPreferences::defaultFontSizeKey("Mivora_Pane2");

// Every key a pane control writes; the fixture removes them all before and after each test, so no
// stored value carries over.
const QStringList kPaneKeys{cCheckUpdate, cReloadLaunch, cAutoReload, cMaxConnection, cHistoryDays, cShowWebPage,
                            cPlaySound, cBeepSound, cBounceDock, cRepeatBounce, cUseSync, cSyncLaunch,
                            cOnlineDiskURL, cUserName, cPath, cTransferTimeout, kFamily3, kFamily2, kSize3, kSize2};

class ReaderPanes : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        for (const QString &key : kPaneKeys)
            UserDefaults::standard().remove(key);
    }
};

TEST_F(ReaderPanes, EachControlWritesItsKeyAndTheManagerPostsTheChange)
{
    // A plug-ins path with no bundle: there is no window, but watching keys still works.
    PrefManager manager(QDir::tempPath() + "/no-plugins-here", QString());
    manager.setup();
    for (const QString &key : kPaneKeys)
        manager.addObserveKey(key);
    ChangeRecorder recorder;

    using Act = std::function<void(const LoadedPane &)>;
    // Case builders: each returns an action that changes one control of a loaded pane as a user
    // would.
    const auto check = [](const QString &key) -> Act {
        return [key](const LoadedPane &p) { p.find<QCheckBox>(key)->click(); };
    };
    const auto spin = [](const QString &key, int value) -> Act {
        return [key, value](const LoadedPane &p) { p.find<QSpinBox>(key)->setValue(value); };
    };
    const auto type = [](const QString &key, const QString &text) -> Act {
        return [key, text](const LoadedPane &p) { typeInto(p.find<QLineEdit>(key), text); };
    };
    // The first theme sound, or "bell" on a machine without any.
    const QString sound = PaneSettings::themeSounds().value(0, "bell");
    const struct {
        const char *pane;
        Act act;
        QVariantMap written;
    } cases[] = {
        {"General", check(cCheckUpdate), {{cCheckUpdate, true}}},
        {"General", check(cReloadLaunch), {{cReloadLaunch, true}}},
        {"General", spin(cAutoReload, 2), {{cAutoReload, 2}}},
        {"General", spin(cMaxConnection, 15), {{cMaxConnection, 15}}},
        {"General", spin(cHistoryDays, 3650), {{cHistoryDays, 3650}}},
        {"Viewer", check(cShowWebPage), {{cShowWebPage, true}}},
        {"Viewer", check(cPlaySound), {{cPlaySound, true}}},
        {"Viewer",
         [sound](const LoadedPane &p) {
             auto *box = p.find<QComboBox>(cBeepSound);
             if (box->findText(sound) < 0)
                 box->addItem(sound); // a machine without the sound theme
             box->setCurrentIndex(box->findText(sound));
             // Emitted by hand, since setCurrentIndex alone writes nothing.
             emit box->textActivated(sound);
         },
         {{cBeepSound, sound}}},
        {"Viewer", check(cBounceDock), {{cBounceDock, true}}},
        {"Viewer", check(cRepeatBounce), {{cRepeatBounce, true}}},
        {"Synchronize", check(cUseSync), {{cUseSync, true}}},
        {"Synchronize", check(cSyncLaunch), {{cSyncLaunch, true}}},
        {"Synchronize", type(cOnlineDiskURL, "https://disk.example/dav/"), {{cOnlineDiskURL, "https://disk.example/dav/"}}},
        {"Synchronize", type(cUserName, "reader"), {{cUserName, "reader"}}},
        {"Synchronize", type(cPath, "Mivora"), {{cPath, "Mivora"}}},
        {"Synchronize", spin(cTransferTimeout, 3600), {{cTransferTimeout, 3600}}},
        {"Web", [](const LoadedPane &p) { p.find<QFontComboBox>("fontFamily")->setCurrentFont(QFont("DejaVu Serif")); },
         {{kFamily3, "DejaVu Serif"}, {kFamily2, "DejaVu Serif"}}},
        {"Web", [](const LoadedPane &p) { p.find<QSpinBox>("fontSize")->setValue(21); }, {{kSize3, 21}, {kSize2, 21}}},
    };
    // Each case loads a fresh pane; the expected true after one click relies on the checkbox's key
    // being unset before.
    for (const auto &c : cases) {
        const QString what = QString("%1: %2").arg(c.pane, c.written.firstKey());
        LoadedPane pane(c.pane);
        ASSERT_NE(pane.view(), nullptr) << what.toStdString();
        // Drops whatever was posted before the action, so only the action's own notifications are
        // compared.
        recorder.take();
        c.act(pane);
        for (auto it = c.written.cbegin(); it != c.written.cend(); ++it)
            EXPECT_EQ(UserDefaults::standard().value(it.key()), it.value()) << what.toStdString();
        // Sorted, so the comparison ignores the order in which the Web cases write their two keys.
        QStringList posted = recorder.take();
        posted.sort();
        QStringList keys = c.written.keys();
        keys.sort();
        EXPECT_EQ(posted, keys) << what.toStdString();
    }
    // Written to the file at once.
    UserDefaults reread(UserDefaults::standardPath());
    EXPECT_EQ(reread.value(cTransferTimeout), QVariant(3600));
    manager.finalize();
}

TEST_F(ReaderPanes, TheReloadPeriodSetInThePaneStartsTheReloadTimer)
{
    // The shell's components, as it creates and sets them up.
    auto update = std::make_unique<AutoUpdate>();
    // Components are set up in list order, AutoUpdate first.
    AutoUpdate *autoUpdate = update.get();
    AppendMVComponent(std::move(update));
    AppendMVComponent(std::make_unique<PrefManager>(QDir::tempPath() + "/no-plugins-here", QString()));
    for (MivoraComponent *component : MVComponents())
        component->setup();
    // No timer exists before a reload period is set.
    ASSERT_EQ(autoUpdate->timer(), nullptr);

    {
        LoadedPane general("General");
        ASSERT_NE(general.view(), nullptr);
        // A value of 2 means 2 × defaultSecondsPerUnit seconds, which is checked below in
        // milliseconds.
        general.find<QSpinBox>(cAutoReload)->setValue(2);
    }
    ASSERT_NE(autoUpdate->timer(), nullptr);
    EXPECT_EQ(autoUpdate->timer()->interval(), 2 * AutoUpdate::defaultSecondsPerUnit * 1000);
    // One change of the value gives exactly one start.
    EXPECT_EQ(autoUpdate->timerStarts(), 1);

    // Components are taken from the end, so they are finalized in the reverse order of setup.
    while (std::unique_ptr<MivoraComponent> component = TakeLastMVComponent())
        component->finalize();
}

TEST_F(ReaderPanes, ValuesTheReaderWouldNotAcceptAreNotWritten)
{
    UserDefaults &defaults = UserDefaults::standard();
    const struct {
        QString key;
        qint64 value;
        bool written;
    } integers[] = {
        {cAutoReload, 0, true},        {cAutoReload, 48, true},       {cAutoReload, 49, false},
        {cAutoReload, -1, false},      {cMaxConnection, 16, false},   {cHistoryDays, 3651, false},
        {cTransferTimeout, 0, false},  {cTransferTimeout, 1, true},   {cTransferTimeout, 3601, false},
    };
    // Each case first stores 7, so a refused write shows as the 7 left in place: cAutoReload with
    // 49 returns false and 7 remains.
    for (const auto &c : integers) {
        defaults.setValue(c.key, 7);
        EXPECT_EQ(PaneSettings::writeInteger(c.key, c.value), c.written) << c.key.toStdString() << " " << c.value;
        EXPECT_EQ(defaults.value(c.key), QVariant(c.written ? c.value : 7)) << c.key.toStdString() << " " << c.value;
    }
    // Sizes outside kMinFontSize..kMaxFontSize write nothing, and the key stays absent.
    EXPECT_FALSE(PaneSettings::writeFontSize(kSize3, 5));
    EXPECT_FALSE(PaneSettings::writeFontSize(kSize3, 73));
    EXPECT_FALSE(defaults.contains(kSize3));

    const struct {
        const char *url;
        bool written;
    } urls[] = {
        {"https://disk.example/dav/", true},
        {"http://127.0.0.1:8080/dav/", true}, // loopback may use http
        {"http://[::1]/dav/", true},
        {"http://disk.example/dav/", false},  // the password would travel in clear
        {"ftp://disk.example/", false},
        {"file:///home/reader/", false},
        {"https://", false},
        {"disk.example", false},
    };
    // Each case starts from a stored address, so a refused URL must leave it unchanged rather than
    // remove it.
    for (const auto &c : urls) {
        defaults.setValue(cOnlineDiskURL, "https://before.example/");
        EXPECT_EQ(PaneSettings::writeOnlineDiskURL(c.url), c.written) << c.url;
        EXPECT_EQ(defaults.value(cOnlineDiskURL).toString(), c.written ? c.url : "https://before.example/") << c.url;
    }

    // Through the pane: the field says why and nothing is stored.
    defaults.remove(cOnlineDiskURL);
    LoadedPane pane("Synchronize");
    ASSERT_NE(pane.view(), nullptr);
    // An http address of a host that is not a loopback one: refused, with a message in the label.
    typeInto(pane.find<QLineEdit>(cOnlineDiskURL), "http://disk.example/dav/");
    EXPECT_FALSE(defaults.contains(cOnlineDiskURL));
    EXPECT_FALSE(pane.find<QLabel>("message")->text().isEmpty());
    // A password without a user name has no account to go to.
    typeInto(pane.find<QLineEdit>("password"), "secret");
    EXPECT_FALSE(pane.find<QLabel>("message")->text().isEmpty());
}

// What the Synchronize pane does not store it says, where it can be read:
// the window takes the pane's size as built, before any message. A
// password typed while no keyring can be reached is kept nowhere, and the
// pane says so rather than telling the reader of a new one.
TEST_F(ReaderPanes, TheSynchronizePaneSaysWhatItDidNotStoreInSight)
{
    // Points the session bus at a path that does not exist, so no keyring can be reached; the old
    // value is put back at the end.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/mivora-test-bus");
    int posted = 0;
    QObject observer;
    // Counts password-change notifications; the cases store no password, so none may be posted.
    NotificationCenter::defaultCenter().addObserver(
        &observer, [&](const Notification &) { ++posted; }, MVPasswordDidChangeNotification);

    const struct {
        const char *name;
        const char *userName;
        QString field;
        QString typed;
        QString says;
    } cases[] = {
        {"an http address of another host", "", cOnlineDiskURL, "http://disk.example/dav/", "https"},
        {"a password without a user name", "", "password", "secret", "user name"},
        {"a password without a keyring", "reader", "password", "secret", "keyring"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The user name is empty for the first two cases; in the third it is "reader", so the
        // password gets past the account check and fails at the keychain.
        UserDefaults::standard().setValue(cUserName, QString::fromUtf8(c.userName));
        LoadedPane pane("Synchronize");
        ASSERT_NE(pane.view(), nullptr);
        // Held as the preference window holds it: at the size it was built
        // with, whatever it asks for later.
        QWidget window;
        QWidget *view = pane.view();
        const QSize built = view->size();
        // The view is kept at its built size inside a plain window, as the preference window holds
        // it.
        view->setParent(&window);
        view->setGeometry(QRect(QPoint(), built));
        window.resize(built);
        window.show();
        typeInto(pane.find<QLineEdit>(c.field), c.typed);
        // Lays the form out now that the message is shown, before any size is read.
        view->layout()->activate();
        // The view must not grow; the message has to fit in the room reserved when the pane was
        // built.
        ASSERT_EQ(view->size(), built);
        const auto *message = pane.find<QLabel>("message");
        EXPECT_TRUE(message->text().contains(c.says)) << message->text().toStdString();
        const QRect at = message->geometry();
        EXPECT_TRUE(view->rect().contains(at)) << "the message lies outside the pane";
        // At least the height the label needs for its text at this width, so no wrapped line is
        // cut off.
        EXPECT_GE(at.height(), message->heightForWidth(at.width())) << "the message is cut";
    }
    EXPECT_FALSE(UserDefaults::standard().contains(cOnlineDiskURL));
    EXPECT_EQ(posted, 0);
    // Restores the bus address; a variable that was unset before is unset again rather than left
    // empty.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    if (bus.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(ReaderPanes, StoredValuesOfTheWrongTypeShowAsUnset)
{
    UserDefaults &defaults = UserDefaults::standard();
    // Each value has a type other than its key's: text for numbers and a bool, a list, and a
    // number for a string.
    const QVariantMap stored{
        {cAutoReload, "2"}, {cHistoryDays, QVariantList{3}}, {cCheckUpdate, "yes"}, {cUserName, 5},
        {cTransferTimeout, "60"}, {kFamily3, 12}, {kSize3, "20"},
    };
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        defaults.setValue(it.key(), it.value());

    LoadedPane general("General");
    ASSERT_NE(general.view(), nullptr);
    // A reload period stored as text shows as 0, which reads "Off".
    EXPECT_EQ(general.find<QSpinBox>(cAutoReload)->value(), 0);
    EXPECT_EQ(general.find<QSpinBox>(cAutoReload)->text(), "Off");
    EXPECT_EQ(general.find<QSpinBox>(cHistoryDays)->value(), 0);
    EXPECT_FALSE(general.find<QCheckBox>(cCheckUpdate)->isChecked());
    LoadedPane sync("Synchronize");
    ASSERT_NE(sync.view(), nullptr);
    EXPECT_EQ(sync.find<QLineEdit>(cUserName)->text(), "");
    // Shows 30, not the stored text "60".
    EXPECT_EQ(sync.find<QSpinBox>(cTransferTimeout)->value(), 30);
    LoadedPane web("Web");
    ASSERT_NE(web.view(), nullptr);
    EXPECT_EQ(web.find<QSpinBox>("fontSize")->value(), WebPreferences::kDefaultFontSize);
    EXPECT_EQ(web.find<QFontComboBox>("fontFamily")->currentFont().family(),
              QFont(WebPreferences::defaultStandardFont()).family());
    // Showing them wrote nothing back.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        EXPECT_EQ(defaults.value(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(ReaderPanes, TheWebPaneHoldsTheTitleStyleSheet)
{
    const auto bundle = PreferencePaneBundle::open(QString(MIVORA_PANES) + "/Web.prefPane");
    ASSERT_TRUE(bundle.has_value());
    EXPECT_TRUE(QFileInfo(bundle->pathForResource("mivora.css")).isReadable());
    // Each pane bundle holds a library named after the pane with the .so suffix, including
    // Snipvane, which no test here loads.
    for (const char *name : {"General", "Viewer", "Synchronize", "Web", "Snipvane"})
        EXPECT_TRUE(QFileInfo(QString(MIVORA_PANES) + "/" + name + ".prefPane/" + name + ".so").isFile()) << name;
}

} // namespace
