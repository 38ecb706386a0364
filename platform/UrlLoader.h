#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Synchronous loading of http: and https: URLs, for code that wants a whole
// document or page before it goes on. The calling thread runs its own event
// loop until the reply has ended, the time-out has passed or the body has
// grown past the size cap; it needs a QCoreApplication to exist, and it never
// loads on the application's main thread (the program stops if asked to).
// URLs and redirects go by UrlPolicy.
class UrlLoader {
public:
    struct Result {
        // True when a reply came back whole, whatever its HTTP status; the
        // body of an error page is in data as well.
        bool ok = false;
        QByteArray data;
        int httpStatus = 0;
        QString error;
    };

    // timeoutMs bounds the whole transfer; maxBytes the body.
    static Result fetch(const QUrl &url, int timeoutMs, qint64 maxBytes);
};
