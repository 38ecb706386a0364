#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The shared progress panel as the feed loader drives it during a pass: a
// bar with a maximum and a value, a message, an animation for an open-ended
// wait, and a cancel button that calls the action while its target lives.
class ProgressPanelProtocol {
public:
    using CancelAction = std::function<void(QObject *sender)>;

    virtual ~ProgressPanelProtocol() = default;

    virtual void setMaxValue(double maxValue) = 0;
    virtual void setValue(double value) = 0;
    virtual void setMessage(const QString &message) = 0;
    // Starts and stops the animation.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Shows the panel (the outline controller, when it starts a pass).
    virtual void showInThread() = 0;
    virtual void hide() = 0;
    // A null action or target disables the cancel button.
    virtual void setCancelAction(CancelAction action, QObject *target) = 0;
};
