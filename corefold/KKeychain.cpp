/*
 * Wraps the Keychain layer's lookup and store calls for generic and internet items. It checks the
 * arguments first and turns each failed status into one log line through statusName.
 */
#include "KKeychain.h"

#include "Keychain.h"
#include "Log.h"

namespace {

const char* statusName(Keychain::Status status)
{
    // Failed, and any status this switch does not list, end in "keychain failure".
    switch (status) {
    case Keychain::Status::Ok:
        return "ok";
    case Keychain::Status::NotFound:
        return "not found";
    case Keychain::Status::Unavailable:
        return "keychain unavailable";
    case Keychain::Status::Locked:
        return "keychain locked";
    case Keychain::Status::Failed:
        break;
    }
    return "keychain failure";
}

} // namespace

QString KKeychain::getPassword(const QString& account, const QString& service)
{
    if (account.isEmpty() || service.isEmpty())
        return QString();
    const Keychain::Result result = Keychain::lookup(Keychain::GenericItem{service, account});
    // A missing item is an ordinary outcome and is not logged; every other status that is not ok
    // is logged.
    if (result.status == Keychain::Status::NotFound)
        return QString();
    if (!result.ok()) {
        Log::write("KKeychain getPassword: %@: %@", statusName(result.status), result.message);
        return QString();
    }
    return QString::fromUtf8(result.secret);
}

void KKeychain::changePassword(const QString& password, const QString& account, const QString& service)
{
    // Only null is refused here, so empty strings go on to the keyring, unlike in getPassword.
    if (password.isNull() || account.isNull() || service.isNull()) {
        Log::write("KKeychain changePassword: %@", "a password, account and service are needed");
        return;
    }
    // The service goes into the item that identifies it and is also passed to store as a separate
    // argument.
    const Keychain::Result result =
        Keychain::store(Keychain::GenericItem{service, account}, service, password.toUtf8());
    if (!result.ok())
        Log::write("KKeychain changePassword: %@: %@", statusName(result.status), result.message);
}

void KKeychain::addInternetPassword(const QString& password, const QString& account, const QString& server,
                                    const QString& label, const QString& path, quint32 protocol, qint32 port)
{
    if (password.isNull() || account.isNull() || server.isNull() || label.isNull() || path.isNull()) {
        Log::write("KKeychain addInternetPassword: %@", "every text is needed");
        return;
    }
    // Port and protocol are passed on as given, with no range check.
    const Keychain::InternetItem item{label, account, server, port, protocol, path};
    const Keychain::Result result = Keychain::store(item, password.toUtf8());
    if (!result.ok())
        Log::write("KKeychain addInternetPassword: %@: %@", statusName(result.status), result.message);
}

KKeychain::Access KKeychain::createAccess(const QString& label)
{
    // Nothing is checked or stored; the object only carries the label.
    return Access(label);
}
