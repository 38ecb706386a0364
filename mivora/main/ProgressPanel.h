#pragma once

#include "ProgressPanelProtocol.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class MenuManager;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// The shared progress panel: a floating tool window with a bar, a message
// and a Cancel button, driven by the feed loader and the synchronisation.
//
// Maximum and value are kept as doubles under a mutex and shown on the bar
// scaled to 0..10,000. Any thread may call the setters; every change of the
// window and its controls is carried out on the main thread (at once when
// called there, queued otherwise). The loads and the synchronisation run on
// the main event loop, which keeps the panel responsive: it needs no thread
// of its own, so showInThread() shows it as show() does.
//
// The panel takes the keyboard only from the reader's own windows: while
// another program is the active one, showing it (a reload by the timer, a
// synchronisation at launch) leaves that program the keyboard, so a key
// typed there never reaches Cancel; it becomes key when the reader is
// activated again.
class ProgressPanel : public QObject, public ProgressPanelProtocol {
    Q_OBJECT

public:
    // The steps of the bar.
    static constexpr int barSteps = 10000;

    using ActiveTest = std::function<bool()>;

    // The manager's cProgressShown follows the panel (not held; may be null).
    explicit ProgressPanel(MenuManager *menuManager = nullptr, QObject *parent = nullptr);
    ~ProgressPanel() override;

    // Whether the reader is the active application; a seam, by default the
    // application's state.
    void setApplicationActiveTest(ActiveTest test) { mIsActive = std::move(test); }

    void show();
    void showInThread() override;
    void hide() override;

    void setMaxValue(double maxValue) override;
    void setValue(double value) override;
    void incrementBy(double delta);
    double maxValue() const;
    double value() const;

    void start() override;
    void stop() override;

    void setMessage(const QString &message) override;
    QString message() const;

    void setCancelAction(CancelAction action, QObject *target) override;
    // The Cancel button: calls the action while its target lives.
    void onCancel();
    // Brings the panel to the front and makes it key when it is shown and
    // the reader is active.
    void orderFrontPanel();
    // The window the panel belongs to (not owned; null for none): the window
    // manager keeps the panel above it, so a click in that window never
    // hides Cancel behind it. Taken at the next show.
    void setMainWindow(QWidget *window);

    QWidget *panel() const { return oPanel.get(); }
    QProgressBar *progressBar() const { return oProgress; }
    QLabel *messageField() const { return oText; }
    QPushButton *cancelButton() const { return oCancelBtn; }

private:
    void onMain(std::function<void()> change);
    void showBar();
    void setShown(bool shown);
    // Raises and activates the panel, only while the reader is active.
    void makeKeyWithinReader();
    // Makes the panel transient for the main window (before it is mapped).
    void followMainWindow();

    std::unique_ptr<QWidget> oPanel;
    QProgressBar *oProgress = nullptr;
    QLabel *oText = nullptr;
    QPushButton *oCancelBtn = nullptr;
    QPointer<MenuManager> mMenuManager;
    QPointer<QWidget> mMainWindow;
    ActiveTest mIsActive;

    mutable QMutex mLock; // maximum, value, message, cancel action
    double mMaxValue = 100.0;
    double mValue = 0.0;
    QString mMessage;
    CancelAction mCancelAction;
    QPointer<QObject> mCancelTarget;
};
