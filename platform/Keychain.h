#pragma once

#include <QByteArray>
#include <QString>

// Password items in the user's default keyring, on the Secret Service over
// the session bus (libsecret's synchronous calls). Two kinds of item, whose
// attribute names are the keychain's four-character tags:
//   generic password  {svce, acct}
//   internet password {labl, acct, srvr, port, ptcl, path}; port and ptcl
//                     are integers
//
// Nothing here ever prompts: a locked default keyring is a failure, as is a
// missing Secret Service. There is no fallback store of any kind, and the
// secrets never appear in a message.
class Keychain
{
public:
    enum class Status {
        Ok,
        NotFound,    // the service answered; no such item (or it has no data)
        Unavailable, // no session bus or no Secret Service on it
        Locked,      // the default keyring is locked (or there is none)
        Failed,      // the service refused the call
    };

    struct Result {
        Status status = Status::Failed;
        QByteArray secret; // the item's exact bytes, for a lookup that found one
        QString message;   // what went wrong, for the log; never holds a secret
        bool ok() const { return status == Status::Ok; }
    };

    struct GenericItem {
        QString service; // svce
        QString account; // acct
    };

    struct InternetItem {
        QString label;      // labl
        QString account;    // acct
        QString server;     // srvr
        qint32 port = 0;    // port
        quint32 protocol = 0; // ptcl
        QString path;       // path
    };

    // Store replaces the item with the same attributes, so there is one.
    static Result store(const GenericItem& item, const QString& label, const QByteArray& secret);
    static Result lookup(const GenericItem& item);
    static Result clear(const GenericItem& item);

    static Result store(const InternetItem& item, const QByteArray& secret);
    static Result lookup(const InternetItem& item);
    static Result clear(const InternetItem& item);
};
