#pragma once

#include "TmPanels.h"

class QWidget;

// The panels as the desktop shows them: file dialogs and message boxes,
// all modal to the window.
class TmDialogPanels : public TmPanels {
public:
    explicit TmDialogPanels(QWidget* window);

    QString openPath(const QString& type) override;
    QString savePath(const QString& type) override;
    bool confirmReplace(const QString& path) override;
    void alert(const QString& message, const QString& reason) override;
    UnsavedAnswer askToSave() override;

private:
    QWidget* m_window;
};
