/*
 * Runs a QTcpServer on a loopback port chosen by the system, inside the event loop of its own
 * QThread, so a test can block on a request while the reply still goes out. The constructor starts
 * the thread and waits on a promise until run() reports the port, or 0 if listening failed. Each
 * accepted socket buffers its request until the headers end, chooses a reply by the path in the
 * request line, writes it with Connection: close, and is deleted once it disconnects. The
 * destructor stops the loop and joins the thread before deleting it.
 */
#include "LocalHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <future>
#include <memory>

class LocalHttpServer::Thread : public QThread
{
public:
    // After construction the routes are read only from the server thread.
    Thread(std::map<QString, Reply> routes, std::promise<quint16> port)
        : mRoutes(std::move(routes))
        , mPort(std::move(port))
    {
    }

protected:
    void run() override
    {
        // The server is created inside run(), so it and its sockets belong to this thread and
        // their signals are handled by exec() below. It is destroyed when run() returns.
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            // Releases the constructor's get(); without this, a failed listen would block it
            // forever.
            mPort.set_value(0);
            return;
        }
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            // One newConnection signal may cover several connections, so the loop drains them all.
            while (QTcpSocket* socket = server.nextPendingConnection())
                serve(socket);
        });
        mPort.set_value(server.serverPort());
        exec();
    }

private:
    void serve(QTcpSocket* socket)
    {
        // Shared so the buffer outlives serve() and keeps partial data between readyRead calls.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            // A request may arrive in pieces, so nothing is answered until the blank line that
            // ends the headers.
            if (!request->contains("\r\n\r\n"))
                return;
            // For "GET /feed HTTP/1.1" the second word, "/feed", is the path; a request line with
            // no space gives an empty path and so a 404.
            const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
            const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
            const auto route = mRoutes.find(path);
            const Reply reply = route != mRoutes.end() ? route->second : Reply{404, "missing", false};
            // A hanging route leaves the socket open and unanswered until the client gives up or
            // the thread stops.
            if (reply.hang)
                return;
            socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n"
                          "Content-Type: text/html\r\n"
                          "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n"
                          "Connection: close\r\n\r\n");
            socket->write(reply.body);
            // Content-Length together with the close tells the client where the body ends.
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    std::map<QString, Reply> mRoutes;
    std::promise<quint16> mPort;
};

LocalHttpServer::LocalHttpServer(std::map<QString, Reply> routes)
{
    std::promise<quint16> port;
    std::future<quint16> portReady = port.get_future();
    mThread = new Thread(std::move(routes), std::move(port));
    mThread->start();
    // Blocks until run() has either listened or given up.
    mPort = portReady.get();
}

LocalHttpServer::~LocalHttpServer()
{
    // quit() ends exec(); wait() joins the thread, so the delete never races with run(). If
    // listening failed, run() has already returned and wait() comes back at once.
    mThread->quit();
    mThread->wait();
    delete mThread;
}

QUrl LocalHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(mPort).arg(path));
}
