#pragma once

#include "ReaderPane.h"

class QLabel;
class QLineEdit;

// The "Synchronize" pane: whether and when the reader synchronises with the
// online disk, its address, the account and its password, the folder there
// and the transfer time-out. The password goes to the keychain only. What
// is not stored (a refused address, a password without an account or a
// keyring) is said in a message below the fields.
class SynchronizePref : public ReaderPane {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PreferencePane_iid FILE "Synchronize.json")

protected:
    void buildView(QWidget *view, const PreferencePaneBundle &bundle) override;

private:
    // The lines of text the message below the fields has room for.
    static constexpr int kMessageLines = 3;

    void storeURL();
    void storePassword();

    QLineEdit *mURL = nullptr;
    QLineEdit *mPassword = nullptr;
    QLabel *mMessage = nullptr;
};
