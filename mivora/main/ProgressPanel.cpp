/*
 * Implements the progress panel as a parentless tool window owned through unique_ptr, whose bar,
 * message and Cancel state may be fed from any thread. Setters store values under mLock and pass
 * all widget work to onMain, which runs it at once on the panel's thread or queues it there.
 * showBar reads the stored values when it runs and scales them to barSteps. Showing and hiding are
 * mirrored into MenuManager's cProgressShown. The panel is raised and activated only while the
 * application is active.
 */
#include "ProgressPanel.h"

#include "MenuManager.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

ProgressPanel::ProgressPanel(MenuManager *menuManager, QObject *parent)
    : QObject(parent), oPanel(std::make_unique<QWidget>(nullptr, Qt::Tool)), mMenuManager(menuManager),
      mIsActive([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; })
{
    oPanel->setObjectName(QStringLiteral("ProgressPanel"));
    oPanel->setWindowTitle(tr("Progress"));
    auto *layout = new QVBoxLayout(oPanel.get());
    oProgress = new QProgressBar;
    oProgress->setRange(0, barSteps);
    oProgress->setTextVisible(false);
    oText = new QLabel;
    oText->setMinimumWidth(320);
    oCancelBtn = new QPushButton(tr("Cancel"));
    oCancelBtn->setEnabled(false);
    layout->addWidget(oProgress);
    auto *row = new QHBoxLayout;
    row->addWidget(oText, 1);
    row->addWidget(oCancelBtn);
    layout->addLayout(row);
    connect(oCancelBtn, &QPushButton::clicked, this, &ProgressPanel::onCancel);
    // This is the other half of showing without activation: when the reader becomes active again,
    // a visible panel is raised and made key.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            orderFrontPanel();
    });
    if (mMenuManager)
        mMenuManager->setCProgressShown(false);
}

ProgressPanel::~ProgressPanel() = default;

// On the same thread the change runs before this returns; otherwise it is queued to the panel's
// thread, and queued changes run in the order posted.
void ProgressPanel::onMain(std::function<void()> change)
{
    if (QThread::currentThread() == thread())
        change();
    else
        QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

void ProgressPanel::setShown(bool shown)
{
    // Going through setProperty, setCProgressShown signals only on a change; MainMenu then
    // disables Import..., Export..., Update All, Update Selected Site and Synchronize while the
    // panel is shown.
    if (mMenuManager)
        mMenuManager->setProperty("cProgressShown", shown);
}

void ProgressPanel::show()
{
    onMain([this] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        oPanel->adjustSize();
        // Centring example: an available geometry of 1920x1040 at the origin has its centre at
        // (959,519); a 340x80 panel's rect centre is (169,39), so the panel moves to (790,480).
        if (screen)
            oPanel->move(screen->availableGeometry().center() - oPanel->rect().center());
        // Mapped while another program is active, the window would be given
        // the focus by the window manager; it asks not to be.
        oPanel->setAttribute(Qt::WA_ShowWithoutActivating, !(mIsActive && mIsActive()));
        // Called before show(), because the transient parent must be set before the window is
        // mapped.
        followMainWindow();
        oPanel->show();
        makeKeyWithinReader();
        setShown(true);
    });
}

void ProgressPanel::showInThread()
{
    show();
}

void ProgressPanel::hide()
{
    {
        QMutexLocker locker(&mLock);
        mMessage.clear();
        mCancelAction = {};
        mCancelTarget = nullptr;
    }
    onMain([this] {
        oPanel->hide();
        oText->clear();
        setShown(false);
    });
}

void ProgressPanel::showBar()
{
    onMain([this] {
        double maximum;
        double value;
        {
            QMutexLocker locker(&mLock);
            maximum = mMaxValue;
            value = mValue;
        }
        oProgress->setRange(0, barSteps);
        // Example: maximum 40 and value 10 give 0.25, drawn as 2500 of 10000. A value past the
        // maximum clamps to 10000, and a zero or negative maximum draws an empty bar. Resetting
        // the range above also leaves start()'s busy mode.
        const double ratio = maximum > 0 ? std::clamp(value / maximum, 0.0, 1.0) : 0.0;
        oProgress->setValue(static_cast<int>(std::lround(ratio * barSteps)));
        oProgress->repaint();
    });
}

void ProgressPanel::setMaxValue(double maxValue)
{
    {
        QMutexLocker locker(&mLock);
        mMaxValue = std::isfinite(maxValue) ? maxValue : 0.0;
    }
    showBar();
}

void ProgressPanel::setValue(double value)
{
    {
        QMutexLocker locker(&mLock);
        mValue = std::isfinite(value) ? value : 0.0;
    }
    showBar();
}

void ProgressPanel::incrementBy(double delta)
{
    {
        QMutexLocker locker(&mLock);
        // A non-finite step is ignored; mValue itself is not clamped, only what the bar draws.
        if (std::isfinite(delta))
            mValue += delta;
    }
    showBar();
}

double ProgressPanel::maxValue() const
{
    QMutexLocker locker(&mLock);
    return mMaxValue;
}

double ProgressPanel::value() const
{
    QMutexLocker locker(&mLock);
    return mValue;
}

void ProgressPanel::start()
{
    // A range of 0..0 is the bar's busy mode.
    onMain([this] {
        oProgress->setRange(0, 0);
        oProgress->repaint();
    });
}

void ProgressPanel::stop()
{
    showBar();
}

void ProgressPanel::setMessage(const QString &message)
{
    {
        QMutexLocker locker(&mLock);
        mMessage = message;
    }
    // The message is captured by value, so a queued change shows this call's text even if a later
    // call replaces mMessage.
    onMain([this, message] {
        oText->setText(message);
        oText->repaint();
    });
}

QString ProgressPanel::message() const
{
    QMutexLocker locker(&mLock);
    return mMessage;
}

void ProgressPanel::setCancelAction(CancelAction action, QObject *target)
{
    bool enabled;
    {
        QMutexLocker locker(&mLock);
        mCancelAction = std::move(action);
        mCancelTarget = target;
        enabled = mCancelAction && target;
    }
    onMain([this, enabled] { oCancelBtn->setEnabled(enabled); });
}

void ProgressPanel::onCancel()
{
    // Copied under the lock and called outside it, so the action can call this panel's setters,
    // which lock the same mutex, without deadlocking. A destroyed target reads as null, and the
    // action is then skipped.
    CancelAction action;
    QObject *target;
    {
        QMutexLocker locker(&mLock);
        action = mCancelAction;
        target = mCancelTarget;
    }
    if (action && target)
        action(this);
}

void ProgressPanel::orderFrontPanel()
{
    onMain([this] {
        if (oPanel->isVisible())
            makeKeyWithinReader();
    });
}

void ProgressPanel::setMainWindow(QWidget *window)
{
    mMainWindow = window;
}

void ProgressPanel::followMainWindow()
{
    // A tool window without a parent is made transient for the application's
    // hidden group leader, which no window manager stacks anything above.
    // The transient parent is set on the window handles rather than by
    // parenting the widget, so the panel stays owned here and outlives the
    // main window.
    if (!mMainWindow) {
        if (QWindow *panel = oPanel->windowHandle())
            panel->setTransientParent(nullptr);
        return;
    }
    QWindow *main = mMainWindow->window()->windowHandle();
    if (!main) {
        // winId() creates the native window, so the main window has a handle for the panel to be
        // transient for.
        mMainWindow->window()->winId();
        main = mMainWindow->window()->windowHandle();
    }
    oPanel->winId();
    if (QWindow *panel = oPanel->windowHandle(); panel && main && panel->transientParent() != main)
        panel->setTransientParent(main);
}

void ProgressPanel::makeKeyWithinReader()
{
    if (!mIsActive || !mIsActive())
        return;
    oPanel->raise();
    oPanel->activateWindow();
}
