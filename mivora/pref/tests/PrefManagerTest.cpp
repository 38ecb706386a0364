/*
 * Tests the preference manager against a test plug-in directory. It checks the panel built from
 * the installed bundle: its pane path, extension and pane order. Menu actions must show panes only
 * between setup and finalize, and pane identifiers must stay untranslated. A missing or broken
 * bundle must give no panel while every call still runs. Watched user-default keys must post a
 * change notification once per real change, which a ChangeRecorder collects so each step can
 * compare them.
 */
#include "MenuActionType.h"
#include "MivoraKeys.h"
#include "MivoraNotifications.h"
#include "PrefManager.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(PrefManager, LoadsTheInstalledBundleAndOpensItsPanes)
{
    PrefManager manager(MIVORA_TEST_PLUGINS, "/opt/reader/PreferencePanes");
    QObject *panel = manager.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->property("panePath").toString(), "/opt/reader/PreferencePanes");
    EXPECT_EQ(panel->property("extension").toString(), "prefPane");
    EXPECT_EQ(panel->property("order").toStringList(),
              (QStringList{"General", "Viewer", "Synchronize", "Web", "Snipvane"}));

    // Only the actions posted after setup can reach the panel, and the shown list checked below
    // holds just two entries.
    PostMenuAction(MenuAction::ShowPreferences); // not observed before setup
    manager.setup();
    PostMenuAction(MenuAction::ShowPreferences);
    PostMenuAction(MenuAction::ChangePane);
    manager.showPrefPanelWithIdentifier("Snipvane");
    EXPECT_EQ(panel->property("shown").toStringList(), (QStringList{"(first)", "Snipvane"}));
    EXPECT_EQ(panel->property("sender").value<QObject *>(), &manager);

    manager.finalize();
    PostMenuAction(MenuAction::ShowPreferences);
    // After finalize the manager no longer handles the action, so the list keeps its two entries.
    EXPECT_EQ(panel->property("shown").toStringList().size(), 2);
}

// A translator into another language: every text it is asked for changes.
class OtherLanguage : public QTranslator {
public:
    QString translate(const char *, const char *source, const char *, int) const override
    {
        // Wrapping every source text in brackets exposes any identifier that went through
        // translation, e.g. General would read [General].
        return QStringLiteral("[%1]").arg(QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }
};

TEST(PrefManager, PaneIdentifiersAreNeverTranslated)
{
    OtherLanguage translator;
    // The translator is installed only while the manager is built, so only lookups made during
    // construction see it.
    QCoreApplication::installTranslator(&translator);
    PrefManager manager(MIVORA_TEST_PLUGINS, "/opt/reader/PreferencePanes");
    QCoreApplication::removeTranslator(&translator);
    ASSERT_NE(manager.panel(), nullptr);
    EXPECT_EQ(manager.panel()->property("order").toStringList(),
              (QStringList{"General", "Viewer", "Synchronize", "Web", "Snipvane"}));
}

TEST(PrefManager, WithoutAUsableBundleThereIsNoWindowAndNothingBreaks)
{
    QTemporaryDir plugIns;
    const QString bundle = plugIns.filePath("Optiloom.bundle");
    // Each layout must give a null panel and still let setup, a menu action, a pane request and
    // finalize run through.
    auto check = [&](const char *layout) {
        PrefManager manager(plugIns.path(), plugIns.path());
        EXPECT_EQ(manager.panel(), nullptr) << layout;
        manager.setup();
        PostMenuAction(MenuAction::ShowPreferences);
        manager.showPrefPanelWithIdentifier("Snipvane");
        manager.finalize();
    };
    check("no bundle");
    ASSERT_TRUE(QDir().mkdir(bundle));
    check("empty bundle");
    // A text file carrying the library's name is the third layout; loading it has to fail without
    // a panel.
    QFile fake(bundle + "/Optiloom.so");
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    check("a text file named as the library");
}

// Every MVUserDefaultsDidChangeNotification key while it lives.
class ChangeRecorder {
public:
    ChangeRecorder()
    {
        NotificationCenter::defaultCenter().addObserver(
            &mObserver, [this](const Notification &n) { mKeys << MVNotificationObject(n).toString(); },
            MVUserDefaultsDidChangeNotification);
    }
    // Hands over the recorded keys and empties the list, so each step compares only what it
    // caused.
    QStringList take() { return std::exchange(mKeys, {}); }

private:
    QObject mObserver;
    QStringList mKeys;
};

TEST(PrefManager, WatchedKeysPostEachRealChangeOnce)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.remove(cAutoReload);
    defaults.setValue(cUserName, "reader");
    PrefManager manager(QDir::tempPath() + "/no-plugins-here", QString());
    manager.setup();
    manager.addObserveKey(cAutoReload);
    manager.addObserveKey(cUserName);
    manager.addObserveKey(cUserName); // watching twice records again
    manager.addObserveKey(cSnipvaneArray);
    ChangeRecorder recorder;

    const struct {
        QString key;
        QVariant value; // invalid: remove the key
        QStringList posted;
    } steps[] = {
        {cAutoReload, 2, {cAutoReload}},         // unset to a value
        {cAutoReload, 2, {}},                    // the same value
        {cHistoryDays, 3, {}},                   // a key nobody watches
        {cAutoReload, QVariant(), {}},           // deleted: nothing, the last value is kept
        {cAutoReload, 2, {}},                    // back to the value last seen
        {cAutoReload, 4, {cAutoReload}},
        {cUserName, "reader", {}},
        {cUserName, "other", {cUserName}},
        {cSnipvaneArray, QVariantList{QVariantMap{{"cSnipvaneTitle", "t"}}}, {cSnipvaneArray}},
    };
    // Each step sets or removes one key, then compares what was posted. For example, after
    // removing cAutoReload at 2, setting 2 again posts nothing because the manager still holds 2,
    // while 4 then posts once.
    for (const auto &step : steps) {
        if (step.value.isValid())
            defaults.setValue(step.key, step.value);
        else
            defaults.remove(step.key);
        EXPECT_EQ(recorder.take(), step.posted) << step.key.toStdString() << " " << step.value.toString().toStdString();
    }

    manager.finalize();
    defaults.setValue(cAutoReload, 6);
    // finalize ends the watching, so a change afterwards posts nothing.
    EXPECT_TRUE(recorder.take().isEmpty());
    // Removing every key touched here keeps later tests from seeing them.
    for (const QString &key : {cAutoReload, cUserName, cHistoryDays, cSnipvaneArray})
        defaults.remove(key);
}

} // namespace
