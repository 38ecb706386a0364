#pragma once

#include <QString>

// Passwords in the user's default keyring. Every failure (no Secret Service,
// a locked keyring, a refused call) logs one line naming it and gives null or
// stores nothing; there is no other place a password is ever kept.
class KKeychain
{
public:
    // The generic item's password for the account and service, as UTF-8 text
    // made from exactly its bytes (a bad byte becomes U+FFFD); null when
    // either name is null or empty (the keyring is not asked then), when no
    // item is found or when it has no data.
    static QString getPassword(const QString& account, const QString& service);

    // Replaces the generic item of that service and account with the
    // password, or adds it: there is always one such item afterwards.
    static void changePassword(const QString& password, const QString& account, const QString& service);

    // Adds the internet item; every text must be given (none null).
    static void addInternetPassword(const QString& password, const QString& account, const QString& server,
                                    const QString& label, const QString& path, quint32 protocol, qint32 port);

    // Who may read an item. The Secret Service keeps no per-application
    // access lists: any program of the user's session that can reach the
    // unlocked keyring can read its items, so this restricts nothing.
    class Access
    {
    public:
        explicit Access(const QString& label) : mLabel(label) {}
        QString label() const { return mLabel; }

    private:
        QString mLabel;
    };

    // The access object described by the label. Always given: there is no
    // list to build that could fail.
    static Access createAccess(const QString& label);
};
