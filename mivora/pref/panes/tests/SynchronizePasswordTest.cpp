/*
 * Drives the Synchronize preference pane as a user would. It loads the pane's plugin from its
 * bundle, types two passwords in turn into the password field and presses Return after each. Each
 * entry must post one password-change notification, land in the keychain under the user name,
 * become visible to the network object and leave the pane's message empty. Last, it reads the
 * settings file to show that the user name is saved there and no password text is.
 */
#include "KKeychain.h"
#include "MVNetwork.h"
#include "MivoraKeys.h"
#include "MivoraNotifications.h"
#include "PreferencePane.h"
#include "UserDefaults.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPluginLoader>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SynchronizePref, ThePasswordGoesToTheKeychainAndTheReaderTakesIt)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(cUserName, "reader");
    defaults.synchronize();
    MVNetwork network;
    network.setup();
    // The network object must start without a password, or the later hasPassword checks would
    // prove nothing.
    ASSERT_FALSE(network.hasPassword());

    const auto bundle = PreferencePaneBundle::open(QString(MIVORA_PANES) + "/Synchronize.prefPane");
    ASSERT_TRUE(bundle.has_value());
    QPluginLoader loader(bundle->libraryPath());
    auto *pane = qobject_cast<PreferencePane *>(loader.instance());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->initWithBundle(*bundle));
    auto *password = pane->mainView()->findChild<QLineEdit *>("password");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    int posted = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(
        &observer, [&](const Notification &) { ++posted; }, MVPasswordDidChangeNotification);

    // A changed password replaces the one stored.
    int expected = 0;
    for (const char *typed : {"first secret", "second secret"}) {
        password->clear();
        QTest::keyClicks(password, typed);
        QTest::keyClick(password, Qt::Key_Return);
        // The counter must rise by exactly one per Return, so the second pass expects 2 and an
        // extra or missing post fails.
        EXPECT_EQ(posted, ++expected) << typed;
        EXPECT_EQ(KKeychain::getPassword("reader", MVNetwork::keychainService()), typed);
        EXPECT_TRUE(network.hasPassword()) << typed;
        // Stored: the pane has nothing to say.
        EXPECT_TRUE(pane->mainView()->findChild<QLabel *>("message")->text().isEmpty()) << typed;
    }

    // Nowhere in the settings file.
    defaults.synchronize();
    QFile file(UserDefaults::standardPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray settings = file.readAll();
    EXPECT_TRUE(settings.contains("reader"));
    // Both typed passwords end in "secret", so this one search covers each of them.
    EXPECT_FALSE(settings.contains("secret"));
    loader.unload();
    network.finalize();
}

} // namespace
