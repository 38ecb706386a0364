#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

// A scriptable HTTP/1.1 server on 127.0.0.1, on a port the system picks, for
// tests and benchmarks. It runs on a thread of its own, so the caller's
// thread may block or turn its event loop while it answers, and it serves
// every connection at once (delays do not hold up other requests).
// Connections are kept alive unless a reply says "Connection: close".
class TestHttpServer {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method;
        QString path;
        Headers headers;
        QByteArray body;
        // The first header of that name (any case), or null.
        QByteArray header(const QByteArray &name) const;
    };

    struct Response {
        int status = 200;
        Headers headers; // Content-Length is added unless given
        QByteArray body; // not sent for HEAD; its length still is
        int delayMs = 0; // wait this long before answering
        qint64 cutAfter = -1; // send only this many body bytes, then close
        bool hang = false; // read the request and never answer
        // A hostile server: after the status line and headers, a chunked
        // body that never ends; or, after the status line, header lines
        // that never end. Either stops only when the client goes away.
        bool endlessChunks = false;
        bool endlessHeaders = false;
    };

    // Called on the server's thread for each request.
    using Handler = std::function<Response(const Request &)>;

    explicit TestHttpServer(Handler handler);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by the path.
    QString url(const QString &path) const;

    // Requests answered or being answered, by method and, when given, path.
    int count(const QByteArray &method, const QString &path = QString()) const;
    // The most requests that were being answered at one time.
    int maxInFlight() const;
    // Connections accepted.
    int connections() const;
    QList<Request> requests() const;
    void resetStatistics();

    // An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") of seconds since 1970.
    static QByteArray httpDate(qint64 secondsSinceEpoch);

    class Impl;

private:
    std::unique_ptr<Impl> d;
};
