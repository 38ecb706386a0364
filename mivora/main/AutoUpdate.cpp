/*
 * Reloads every feed on a repeating timer whose period is the cAutoReload setting times
 * mSecondsPerUnit, and answers finished reloads with a sound and a request for attention. setup
 * subscribes to the reload and settings notifications, reads the setting and starts the first
 * timer. Each reload-will-start notification restarts the timer, so any reload, timed or not,
 * begins a full new period. Each behaviour runs through a replaceable function set in the
 * constructor, and a null one is skipped.
 */
#include "AutoUpdate.h"

#include "GetProtocol.h"
#include "MivoraKeys.h"
#include "MivoraNotifications.h"
#include "PreferenceManager.h"
#include "RSSViewer.h"
#include "RSSViewerProtocol.h"
#include "SystemSound.h"
#include "UserDefaultForKey.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

namespace {

// One short request when the user asked for no repeat.
constexpr int kShortAlertMs = 1000;

} // namespace

AutoUpdate::AutoUpdate(QObject *parent)
    : QObject(parent),
      mPlaySound([](const QString &name) { SystemSound::play(name); }),
      mRequestAttention([](bool untilActivated) {
          RSSViewer *viewer = GetProtocol<RSSViewer>();
          QWidget *window = viewer ? viewer->window() : nullptr;
          // With 0, QApplication::alert keeps asking until the window is activated; otherwise the
          // request lasts kShortAlertMs.
          if (window)
              QApplication::alert(window, untilActivated ? 0 : kShortAlertMs);
      }),
      mIsActive([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }),
      mReload([] {
          if (RSSViewerProtocol *viewer = GetProtocol<RSSViewerProtocol>())
              viewer->reloadAll();
      })
{
}

AutoUpdate::~AutoUpdate() = default;

void AutoUpdate::setup()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, [this](const Notification &) { timerStart(); }, MVRSSWillReloadNotification);
    center.addObserver(this, [this](const Notification &) { rssDidReload(); }, MVRSSDidReloadNotification);
    center.addObserver(this, [this](const Notification &n) { userDefaultsChanged(n); },
                       MVUserDefaultsDidChangeNotification);
    mAutoReload = static_cast<int>(UserDefaultIntegerForKey(cAutoReload));
    if (PreferenceManager *preferences = GetProtocol<PreferenceManager>())
        preferences->addObserveKey(cAutoReload);
    timerStart();
}

void AutoUpdate::finalize()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void AutoUpdate::timerStart()
{
    // The old timer is destroyed first, so at most one runs; a setting of 0 or less leaves none.
    mTimer.reset();
    if (mAutoReload <= 0)
        return;
    mTimer = std::make_unique<QTimer>();
    // Widened before multiplying so that large settings cannot overflow int: a setting of 2 with
    // the default 1800 gives 3600 seconds.
    mTimer->setInterval(std::chrono::seconds(static_cast<qint64>(mAutoReload) * mSecondsPerUnit));
    connect(mTimer.get(), &QTimer::timeout, this, [this] {
        if (mReload)
            mReload();
    });
    mTimer->start();
    ++mTimerStarts;
}

void AutoUpdate::userDefaultsChanged(const Notification &notification)
{
    // Only cAutoReload matters, and the same value again keeps the running period instead of
    // restarting it.
    if (MVNotificationObject(notification).toString() != cAutoReload)
        return;
    const int value = static_cast<int>(UserDefaultIntegerForKey(cAutoReload));
    if (value == mAutoReload)
        return;
    mAutoReload = value;
    timerStart();
}

void AutoUpdate::rssDidReload()
{
    if (UserDefaultBoolForKey(cPlaySound)) {
        const QString sound = UserDefaultStringForKey(cBeepSound);
        if (!sound.isEmpty() && mPlaySound)
            mPlaySound(sound);
    }
    // Only while the reader is in the background; with no active test set, nothing is requested.
    if (UserDefaultBoolForKey(cBounceDock) && mIsActive && !mIsActive() && mRequestAttention)
        mRequestAttention(UserDefaultBoolForKey(cRepeatBounce));
}
