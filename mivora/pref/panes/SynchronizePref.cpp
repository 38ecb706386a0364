#include "SynchronizePref.h"

#include "KKeychain.h"
#include "MivoraKeys.h"
#include "MivoraNotifications.h"
#include "PaneSettings.h"
#include "UserDefaultForKey.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// The keychain service of the reader's online-disk password: the program's
// file name ("mivora"), the name under which the reader looks it up.
QString KeychainService()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace

void SynchronizePref::buildView(QWidget *view, const PreferencePaneBundle &)
{
    auto *form = new QFormLayout(view);
    addCheckBox(form, tr("Synchronise with the online disk"), cUseSync);
    addCheckBox(form, tr("Synchronise at launch and at quit"), cSyncLaunch);

    mURL = new QLineEdit;
    mURL->setObjectName(cOnlineDiskURL);
    mURL->setPlaceholderText(QStringLiteral("https://"));
    mURL->setText(UserDefaultStringForKey(cOnlineDiskURL));
    connect(mURL, &QLineEdit::editingFinished, this, &SynchronizePref::storeURL);
    form->addRow(tr("Online disk:"), mURL);

    addLineEdit(form, tr("User name:"), cUserName);
    mPassword = new QLineEdit;
    mPassword->setObjectName(QStringLiteral("password"));
    mPassword->setEchoMode(QLineEdit::Password);
    connect(mPassword, &QLineEdit::editingFinished, this, &SynchronizePref::storePassword);
    form->addRow(tr("Password:"), mPassword);

    addLineEdit(form, tr("Folder:"), cPath);
    QSpinBox *timeout = addSpinBox(form, tr("Transfer time-out:"), cTransferTimeout, 1, 3600);
    timeout->setSuffix(tr(" seconds"));

    mMessage = new QLabel;
    mMessage->setObjectName(QStringLiteral("message"));
    mMessage->setWordWrap(true);
    mMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The window takes the pane's size as it is built, with no message yet:
    // the room for one is kept from the start.
    mMessage->setMinimumHeight(mMessage->fontMetrics().lineSpacing() * kMessageLines);
    form->addRow(mMessage);
}

void SynchronizePref::storeURL()
{
    if (!mURL->isModified())
        return;
    mURL->setModified(false);
    if (PaneSettings::writeOnlineDiskURL(mURL->text()))
        mMessage->clear();
    else
        mMessage->setText(tr("The online disk needs an https address (http only on this computer)."));
}

// The password belongs to the user name already written; it is never kept
// anywhere but in the keychain.
void SynchronizePref::storePassword()
{
    if (!mPassword->isModified())
        return;
    mPassword->setModified(false);
    const QString account = UserDefaultStringForKey(cUserName);
    if (account.isEmpty()) {
        mMessage->setText(tr("Enter the user name before the password."));
        return;
    }
    const QString password = mPassword->text();
    KKeychain::changePassword(password, account, KeychainService());
    // The keychain says nothing of a failure; the password read back does.
    if (KKeychain::getPassword(account, KeychainService()) != password) {
        mMessage->setText(tr("The password was not stored: no unlocked keyring could be reached, and it is "
                             "kept nowhere else."));
        return;
    }
    mMessage->clear();
    PostMVNotification(MVPasswordDidChangeNotification, this);
}
