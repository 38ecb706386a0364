#pragma once

#include "MivoraComponent.h"
#include "NotificationCenter.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTimer;

// The automatic-reload component. A repeating timer reloads every feed each
// cAutoReload periods of 30 minutes (0 is off). Every reload of all feeds,
// whoever starts it, restarts the period. After a reload that changed the
// unread total it plays the cBeepSound when cPlaySound is set, and when
// cBounceDock is set and the reader is in the background it asks for the
// user's attention: until the reader is activated with cRepeatBounce, once
// otherwise. Main thread only.
class AutoUpdate : public QObject, public MivoraComponent {
    Q_OBJECT

public:
    static constexpr int defaultSecondsPerUnit = 1800;

    using SoundPlayer = std::function<void(const QString &name)>;
    using AttentionRequest = std::function<void(bool untilActivated)>;
    using ActiveTest = std::function<bool()>;
    using ReloadAction = std::function<void()>;

    explicit AutoUpdate(QObject *parent = nullptr);
    ~AutoUpdate() override;

    // Seams; each has its real default.
    void setSecondsPerUnit(int seconds) { mSecondsPerUnit = seconds; }
    void setSoundPlayer(SoundPlayer player) { mPlaySound = std::move(player); }
    void setAttentionRequest(AttentionRequest request) { mRequestAttention = std::move(request); }
    void setApplicationActiveTest(ActiveTest test) { mIsActive = std::move(test); }
    void setReloadAction(ReloadAction reload) { mReload = std::move(reload); }

    void setup() override;
    void finalize() override;

    // Stops the timer and, when automatic reload is on, starts a new one.
    void timerStart();
    void rssDidReload();
    void userDefaultsChanged(const Notification &notification);

    // The running timer; null when automatic reload is off.
    const QTimer *timer() const { return mTimer.get(); }
    // How many timers have been started.
    int timerStarts() const { return mTimerStarts; }
    int autoReload() const { return mAutoReload; }

private:
    std::unique_ptr<QTimer> mTimer;
    int mAutoReload = 0;
    int mTimerStarts = 0;
    int mSecondsPerUnit = defaultSecondsPerUnit;
    SoundPlayer mPlaySound;
    AttentionRequest mRequestAttention;
    ActiveTest mIsActive;
    ReloadAction mReload;
};
