#pragma once

#include <QString>
#include <QVariant>

// How a transfer ended. 0 is success and 2 an HTTP error status; every other
// value is some other failure.
enum KCurlResultCode : int {
    KCurlOK = 0,
    KCurlFailed = 1,    // no reply, a broken reply or a body cut off
    KCurlHTTPError = 2, // the server answered with a status of 400 or more
    KCurlTimedOut = 3,
    KCurlCancelled = 4, // the cancel notification, or the service shut down
    KCurlTooLarge = 5,  // the body passed the transfer's size cap
    KCurlFileError = 6, // the local file could not be read or written
    KCurlRefused = 7,   // the transfer was not sent (credentials over plain http)
};

// The end of one transfer, handed to its target's final callback.
struct KCurlResult {
    int resultCode = KCurlOK;
    // The reply's status; 0 when no reply came back.
    int httpCode = 0;
    // Why the transfer failed when there is no status to tell it; empty
    // otherwise. Text from outside: show it literally, never as a format.
    QString errorReason;
    // The object given when the transfer was started.
    QVariant object;
};
