#pragma once

#include "MVNetworkHost.h"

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
};
