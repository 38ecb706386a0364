/*
 * Implements a scriptable local HTTP/1.1 server on a thread of its own. The constructor starts
 * Impl, whose run() listens on a port the system picks and hands that port back through a promise
 * the constructor waits on. Each accepted socket gets a Connection whose buffer collects bytes,
 * and next() cuts one request at a time out of it. next() records the request under mMutex, calls
 * the handler and passes the response to write(), which sends it whole or floods the peer. The
 * statistics accessors read those mutex-guarded fields from the caller's thread.
 */
#include "TestHttpServer.h"

#include <QDateTime>
#include <QHostAddress>
#include <QLocale>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <future>

namespace {

// A head that grows past this without a blank line, or a Content-Length above the body limit,
// aborts the connection.
constexpr qsizetype kMaxRequestHead = 64 * 1024;
constexpr qint64 kMaxRequestBody = 64LL * 1024 * 1024;
// What an endless reply keeps queued on its socket: enough to keep the
// client busy, little enough to leave the server's own memory flat.
constexpr qint64 kEndlessBacklog = 1024 * 1024;

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
    }
}

// Names are compared without case, so a handler's "content-length" also stops write() from adding
// its own.
bool HasHeader(const TestHttpServer::Headers &headers, const QByteArray &name)
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace

// Returns the value of the first matching name, or a null QByteArray when none matches. next()
// reads a null Content-Length as a length of 0.
QByteArray TestHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

class TestHttpServer::Impl : public QThread {
public:
    Impl(Handler handler, std::promise<quint16> port) : mHandler(std::move(handler)), mPort(std::move(port)) {}

    // Guards mRequests and the three counters, which the server thread writes and the test thread
    // reads. mPortNumber is set once, by the constructor.
    mutable QMutex mMutex;
    QList<Request> mRequests;
    int mInFlight = 0;
    int mMaxInFlight = 0;
    int mConnections = 0;
    quint16 mPortNumber = 0;

protected:
    void run() override
    {
        // The server lives on run()'s stack, so it and the sockets it accepts belong to this
        // thread. A failed listen hands back port 0 rather than leaving the constructor waiting.
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            mPort.set_value(0);
            return;
        }
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                serve(socket);
        });
        mPort.set_value(server.serverPort());
        exec();
    }

private:
    // busy holds later requests in buffer while one is being answered. counted is set while the
    // request is included in mInFlight, so that finishing and disconnecting decrement it only once
    // between them.
    struct Connection {
        QByteArray buffer;
        bool busy = false;
        bool counted = false;
    };

    void serve(QTcpSocket *socket)
    {
        // Both lambdas share this, so the state outlives whichever of them runs last. Using the
        // socket as their context drops them when the socket is deleted.
        auto connection = std::make_shared<Connection>();
        {
            QMutexLocker lock(&mMutex);
            ++mConnections;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
            connection->buffer.append(socket->readAll());
            next(socket, connection);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, connection] {
            finishRequest(connection);
            socket->deleteLater();
        });
    }

    // Takes the next whole request from the buffer and answers it.
    void next(QTcpSocket *socket, const std::shared_ptr<Connection> &connection)
    {
        // A request still being answered keeps later ones waiting until write() clears busy and
        // calls back in.
        if (connection->busy)
            return;
        const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (connection->buffer.size() > kMaxRequestHead)
                socket->abort();
            return;
        }
        Request request;
        // Lines are split at \n only, and trimmed() removes the \r. Header lines with no colon, or
        // with an empty name, are dropped.
        const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
        const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
        request.method = words.value(0);
        request.path = QString::fromLatin1(words.value(1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        // A missing or unparsable Content-Length reads as 0. Example: a head ending at offset 100
        // with a length of 10 needs 114 buffered bytes, which is 100, plus 4 for the blank line,
        // plus 10.
        const qint64 length = request.header("Content-Length").toLongLong();
        if (length < 0 || length > kMaxRequestBody) {
            socket->abort();
            return;
        }
        if (connection->buffer.size() < end + 4 + length)
            return; // the body is still on its way
        request.body = connection->buffer.mid(end + 4, length);
        connection->buffer.remove(0, end + 4 + length);

        // The request is recorded and counted before the handler runs, so count() and
        // maxInFlight() already see it while a delayed reply waits.
        connection->busy = true;
        connection->counted = true;
        {
            QMutexLocker lock(&mMutex);
            mRequests.append(request);
            mMaxInFlight = std::max(mMaxInFlight, ++mInFlight);
        }
        const Response response = mHandler(request);
        // A hung request leaves busy and counted set. The connection then answers nothing more,
        // and the count drops only when the client disconnects.
        if (response.hang)
            return;
        // The timer is tied to the socket, and the guard skips the answer if the socket was
        // deleted before it ran.
        QPointer<QTcpSocket> guarded(socket);
        auto answer = [this, guarded, connection, request, response] {
            if (guarded)
                write(guarded, connection, request, response);
        };
        if (response.delayMs > 0)
            QTimer::singleShot(response.delayMs, socket, answer);
        else
            answer();
    }

    // Writes the same piece again each time the socket's queue runs low,
    // until the client goes away.
    static void writeForever(QTcpSocket *socket, const QByteArray &piece)
    {
        // Tops the queue up in whole pieces until at least kEndlessBacklog bytes wait. Leaving the
        // connected state stops it.
        auto refill = [socket, piece] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kEndlessBacklog)
                socket->write(piece);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, refill);
        refill();
    }

    void write(QTcpSocket *socket, const std::shared_ptr<Connection> &connection, const Request &request,
               const Response &response)
    {
        // Neither endless form calls finishRequest or clears busy, so the request stays in flight
        // until the client disconnects.
        if (response.endlessHeaders) {
            socket->write("HTTP/1.1 " + QByteArray::number(response.status) + ' ' + ReasonPhrase(response.status)
                          + "\r\n");
            writeForever(socket, "X-Flood: " + QByteArray(200, 'h') + "\r\n");
            return;
        }
        if (response.endlessChunks) {
            QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + ReasonPhrase(response.status)
                              + "\r\n";
            for (const auto &[name, value] : response.headers)
                head += name + ": " + value + "\r\n";
            socket->write(head + "Transfer-Encoding: chunked\r\n\r\n");
            const QByteArray data(64 * 1024, 'c');
            writeForever(socket, QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + ReasonPhrase(response.status)
                          + "\r\n";
        for (const auto &[name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        // A HEAD reply still gets the full body's length here, although the body itself is left
        // out below.
        if (!HasHeader(response.headers, "Content-Length"))
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        head += "\r\n";
        // Only the exact pair "Connection" and "close", in that spelling, closes the connection. A
        // cut reply closes too, leaving the client a body shorter than its Content-Length.
        const bool close = response.cutAfter >= 0
                           || response.headers.contains({QByteArray("Connection"), QByteArray("close")});
        if (request.method != "HEAD")
            head += response.cutAfter >= 0 ? response.body.left(response.cutAfter) : response.body;
        // One write: a reply split in two small writes waits on the peer's
        // delayed acknowledgement.
        socket->write(head);
        finishRequest(connection);
        if (close) {
            socket->disconnectFromHost();
            return;
        }
        // Takes up any request that arrived while this one was being answered.
        connection->busy = false;
        next(socket, connection);
    }

    void finishRequest(const std::shared_ptr<Connection> &connection)
    {
        if (!connection->counted)
            return;
        connection->counted = false;
        QMutexLocker lock(&mMutex);
        --mInFlight;
    }

    Handler mHandler;
    std::promise<quint16> mPort;
};

// Blocks until run() has listened, so port() and url() are valid once construction returns. A port
// of 0 means listening failed.
TestHttpServer::TestHttpServer(Handler handler)
{
    std::promise<quint16> port;
    std::future<quint16> ready = port.get_future();
    d = std::make_unique<Impl>(std::move(handler), std::move(port));
    d->start();
    d->mPortNumber = ready.get();
}

// Stops the event loop and waits, so run() returns and its server and sockets are destroyed on
// their own thread.
TestHttpServer::~TestHttpServer()
{
    d->quit();
    d->wait();
}

quint16 TestHttpServer::port() const
{
    return d->mPortNumber;
}

QString TestHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(d->mPortNumber).arg(path);
}

// A null path matches any path, while an empty but non-null path matches only an empty one.
int TestHttpServer::count(const QByteArray &method, const QString &path) const
{
    QMutexLocker lock(&d->mMutex);
    return static_cast<int>(std::count_if(d->mRequests.begin(), d->mRequests.end(), [&](const Request &r) {
        return r.method == method && (path.isNull() || r.path == path);
    }));
}

int TestHttpServer::maxInFlight() const
{
    QMutexLocker lock(&d->mMutex);
    return d->mMaxInFlight;
}

QList<TestHttpServer::Request> TestHttpServer::requests() const
{
    QMutexLocker lock(&d->mMutex);
    return d->mRequests;
}

int TestHttpServer::connections() const
{
    QMutexLocker lock(&d->mMutex);
    return d->mConnections;
}

void TestHttpServer::resetStatistics()
{
    QMutexLocker lock(&d->mMutex);
    d->mRequests.clear();
    d->mConnections = 0;
    // Requests still in flight survive a reset, so the peak starts from those rather than from
    // zero.
    d->mMaxInFlight = d->mInFlight;
}

QByteArray TestHttpServer::httpDate(qint64 secondsSinceEpoch)
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC);
    // The C locale keeps the day and month names in English. For example, 0 gives "Thu, 01 Jan
    // 1970 00:00:00 GMT".
    return QLocale::c().toString(utc, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " GMT";
}
