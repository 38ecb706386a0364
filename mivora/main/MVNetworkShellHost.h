#pragma once

#include "MVNetworkHost.h"

#include <QPointer>
#include <QWidget>

// The network component's view of the shell: the shared progress panel and
// menu manager, the preference manager, the viewer and the tree file reader.
class MVNetworkShellHost : public MVNetworkHost {
public:
    ProgressPanelProtocol *progressPanel() override;
    void showProgressPanel() override;
    void hideProgressPanel() override;
    void setEnableSync(bool enabled) override;
    void observeUserDefault(const QString &key) override;
    bool canReadTreeFile(const QString &path, QString *error) override;
    void reloadTreeDataFromFile(const QString &path) override;
    void writeTreeData() override;
    void showAlert(const QString &message) override;

private:
    // Holds off, or gives back, the main window's input that could wait for
    // the store during a run.
    void holdMainWindow(bool hold);

    bool mHolding = false;
    QPointer<QWidget> mFocus; // had the focus when the run began
};
