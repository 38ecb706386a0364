#include "InstanceHandoff.h"

#include "Log.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const char *const kReceivedBytes = "handoffReceivedBytes";

} // namespace

InstanceHandoff::InstanceHandoff(const QString &serverName, QObject *parent)
    : QObject(parent), mServerName(serverName), mServer(new QLocalServer(this))
{
    // No socket options: with them the socket is made aside and renamed into
    // place, which would silently take the name from a running instance. The
    // runtime folder is the user's own (mode 0700), which keeps others out.
    connect(mServer, &QLocalServer::newConnection, this, &InstanceHandoff::acceptConnections);
}

InstanceHandoff::~InstanceHandoff()
{
    mServer->close();
    unlock();
}

InstanceHandoff::LockResult InstanceHandoff::lock()
{
    if (mLockFd >= 0)
        return LockResult::Taken;
    if (mLockPath.isEmpty())
        return LockResult::Unavailable;
    // Read-only and without waiting: the path may be a folder; never handed
    // to a child process, which would hold the lock past this one's end.
    const int fd = ::open(QFile::encodeName(mLockPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT)
            Log::write("Cannot lock %@: %@", mLockPath, QString::fromLocal8Bit(std::strerror(errno)));
        return LockResult::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return LockResult::Held;
        Log::write("Cannot lock %@: %@", mLockPath, QString::fromLocal8Bit(std::strerror(error)));
        return LockResult::Unavailable;
    }
    mLockFd = fd;
    return LockResult::Taken;
}

void InstanceHandoff::unlock()
{
    if (mLockFd < 0)
        return;
    ::close(mLockFd); // drops the lock
    mLockFd = -1;
}

QString InstanceHandoff::defaultServerName(const QString &application)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {}; // no private folder: no hand-off rather than a shared socket
    return QDir(folder).filePath(application + QStringLiteral(".handoff"));
}

InstanceHandoff::ListenResult InstanceHandoff::listen()
{
    if (mServer->isListening())
        return ListenResult::Listening;
    if (!mLockPath.isEmpty() && lock() == LockResult::Held)
        return ListenResult::AlreadyRunning;
    if (mServerName.isEmpty())
        return ListenResult::Failed;
    if (mServer->listen(mServerName))
        return ListenResult::Listening;
    if (mServer->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalSocket probe;
        probe.connectToServer(mServerName);
        if (probe.waitForConnected(1000)) {
            probe.disconnectFromServer();
            // An instance of another lock (another profile of the user)
            // takes the messages, as before locks.
            unlock();
            return ListenResult::AlreadyRunning;
        }
        // Nobody answers: the socket file is left from an instance that ended
        // without closing it.
        QLocalServer::removeServer(mServerName);
        if (mServer->listen(mServerName))
            return ListenResult::Listening;
    }
    Log::write("Cannot listen on %@: %@", mServerName, mServer->errorString());
    return ListenResult::Failed;
}

bool InstanceHandoff::isListening() const
{
    return mServer->isListening();
}

bool InstanceHandoff::send(const QString &serverName, const QStringList &messages, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray data;
    for (const QString &message : messages) {
        if (message.isEmpty() || message.contains(u'\n') || message.contains(u'\r'))
            continue;
        const QByteArray line = message.toUtf8();
        if (line.size() > maxMessageBytes || data.size() + line.size() + 1 > maxConnectionBytes)
            continue;
        data += line + '\n';
    }
    bool written = true;
    if (!data.isEmpty()) {
        written = socket.write(data) == data.size();
        while (written && socket.bytesToWrite() > 0)
            written = socket.waitForBytesWritten(timeoutMs);
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}

void InstanceHandoff::acceptConnections()
{
    while (QLocalSocket *socket = mServer->nextPendingConnection()) {
        socket->setParent(this);
        socket->setProperty(kReceivedBytes, qint64(0));
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(idleTimeoutMs);
        connect(idle, &QTimer::timeout, socket, &QLocalSocket::abort);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle] {
            idle->start();
            readFrom(socket);
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        idle->start();
        readFrom(socket); // data may have come with the connection
    }
}

// Complete lines only; what stays without a line break when the peer closes
// is dropped, as is everything after an over-long line or past the
// connection's cap.
void InstanceHandoff::readFrom(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(maxMessageBytes + 2);
        qint64 received = socket->property(kReceivedBytes).toLongLong() + line.size();
        socket->setProperty(kReceivedBytes, received);
        if (!line.endsWith('\n') || line.size() - 1 > maxMessageBytes || received > maxConnectionBytes) {
            Log::write("Hand-off: dropped a connection that sent too much");
            socket->abort();
            return;
        }
        const QString message = QString::fromUtf8(line.chopped(1)).trimmed();
        if (!message.isEmpty())
            emit messageReceived(message);
    }
    if (socket->bytesAvailable() > maxMessageBytes) {
        Log::write("Hand-off: dropped a connection that sent too much");
        socket->abort();
    }
}
