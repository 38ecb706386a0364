/*
 * Checks AutoUpdate through its hooks rather than real sounds, window attention and reloads. The
 * fixture sends each hook into a list of event strings and a switchable active flag. It writes
 * user defaults and posts the defaults-changed notification the way a settings change does. The
 * tests then post reload notifications and compare the timer and the recorded events. Defaults are
 * cleared before and after each test, so each test starts from unset keys.
 */
#include "AutoUpdate.h"
#include "MivoraKeys.h"
#include "MivoraNotifications.h"
#include "UserDefaults.h"

#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

class AutoUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearDefaults();
        // One second per unit, so a cAutoReload of 2 gives the 2000 ms interval checked below.
        mUpdate.setSecondsPerUnit(1);
        mUpdate.setSoundPlayer([this](const QString &name) { mEvents << "sound " + name; });
        mUpdate.setAttentionRequest([this](bool repeat) { mEvents << (repeat ? "attention until active" : "attention"); });
        mUpdate.setApplicationActiveTest([this] { return mActive; });
        mUpdate.setReloadAction([this] { mEvents << "reload"; });
    }
    void TearDown() override
    {
        mUpdate.finalize();
        clearDefaults();
    }
    static void clearDefaults()
    {
        for (const QString &key : {cAutoReload, cPlaySound, cBeepSound, cBounceDock, cRepeatBounce})
            UserDefaults::standard().remove(key);
    }
    static void set(const QString &key, const QVariant &value)
    {
        UserDefaults::standard().setValue(key, value);
        // Writing the value is not enough on its own: the notification carries the changed key,
        // and that is how a change of cAutoReload is told apart from a change of another key.
        PostMVNotification(MVUserDefaultsDidChangeNotification, nullptr, key);
    }

    AutoUpdate mUpdate;
    QStringList mEvents;
    bool mActive = false;
};

} // namespace

TEST_F(AutoUpdateTest, TimerFollowsTheSettingAndRestartsAtEveryReload)
{
    mUpdate.setup();
    EXPECT_EQ(mUpdate.timer(), nullptr); // unset: off

    set(cAutoReload, 2);
    ASSERT_NE(mUpdate.timer(), nullptr);
    EXPECT_EQ(mUpdate.timer()->interval(), 2000);
    EXPECT_FALSE(mUpdate.timer()->isSingleShot());
    EXPECT_EQ(mUpdate.timerStarts(), 1);

    set(cAutoReload, 2); // the same value again
    EXPECT_EQ(mUpdate.timerStarts(), 1);
    set(cUserName, "x"); // another key
    EXPECT_EQ(mUpdate.timerStarts(), 1);

    // A reload that is about to begin restarts the running timer, so the next automatic reload
    // comes a whole interval after it.
    PostMVNotification(MVRSSWillReloadNotification, nullptr); // "Update All"
    EXPECT_EQ(mUpdate.timerStarts(), 2);
    ASSERT_NE(mUpdate.timer(), nullptr);
    EXPECT_TRUE(mUpdate.timer()->isActive());

    // The timer's firing reloads.
    QMetaObject::invokeMethod(const_cast<QTimer *>(mUpdate.timer()), "timeout", Qt::DirectConnection);
    EXPECT_EQ(mEvents, QStringList{"reload"});

    set(cAutoReload, 0);
    EXPECT_EQ(mUpdate.timer(), nullptr);
    // cUserName is not in clearDefaults' list, so it is removed here.
    UserDefaults::standard().remove(cUserName);
}

TEST_F(AutoUpdateTest, AlertsAfterAReloadThatChangedTheTotal)
{
    mUpdate.setup();
    const struct {
        const char *name;
        QVariant playSound, beepSound, bounce, repeat;
        bool active;
        QStringList events;
    } cases[] = {
        {"all off", {}, {}, {}, {}, false, {}},
        {"sound", true, "complete", {}, {}, false, {"sound complete"}},
        {"sound unset, bounce", true, {}, true, {}, false, {"attention"}},
        {"sound and repeated bounce", true, "bell", true, true, false, {"sound bell", "attention until active"}},
        {"active: no bounce", true, "bell", true, true, true, {"sound bell"}},
        {"bounce without sound", false, "bell", true, false, false, {"attention"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from unset keys; an invalid QVariant in the table means that key stays
        // unset.
        clearDefaults();
        const QList<QPair<QString, QVariant>> values{
            {cPlaySound, c.playSound}, {cBeepSound, c.beepSound}, {cBounceDock, c.bounce}, {cRepeatBounce, c.repeat}};
        // These are written without the change notification, so the expected events show that the
        // alert reads the defaults at the moment the reload ends.
        for (const auto &[key, value] : values) {
            if (value.isValid())
                UserDefaults::standard().setValue(key, value);
        }
        // The fifth case expects no attention request while the application is active, even with
        // bouncing and repeat on.
        mActive = c.active;
        mEvents.clear();
        PostMVNotification(MVRSSDidReloadNotification, nullptr);
        EXPECT_EQ(mEvents, c.events);
    }
}
