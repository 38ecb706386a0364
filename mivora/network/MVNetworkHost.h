#pragma once

#include <QString>

class ProgressPanelProtocol;

// What the synchronisation needs of the parts above it: the progress panel,
// the menu state, the subscription tree and the user's attention. The shell
// gives one to the network component. Main thread only.
class MVNetworkHost {
public:
    virtual ~MVNetworkHost() = default;

    // The shared progress panel; null when there is none.
    virtual ProgressPanelProtocol *progressPanel() = 0;
    // Shows the panel in front of every window, which take no input until it
    // is hidden.
    virtual void showProgressPanel() = 0;
    // Stops and hides it, and the windows take input again.
    virtual void hideProgressPanel() = 0;
    // The menu's "Synchronize" command is enabled or not.
    virtual void setEnableSync(bool enabled) = 0;
    // The preference manager posts a change of this user-defaults key.
    virtual void observeUserDefault(const QString &key) = 0;
    // Whether the file reads as a subscription tree; error tells why not.
    virtual bool canReadTreeFile(const QString &path, QString *error) = 0;
    // The viewer reads its tree from the file, and writes its tree file.
    virtual void reloadTreeDataFromFile(const QString &path) = 0;
    virtual void writeTreeData() = 0;
    // An alert with an empty title, the message shown literally, and "OK".
    virtual void showAlert(const QString &message) = 0;
};
