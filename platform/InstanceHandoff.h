#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One running instance per user: the first instance of a program listens on
// a local socket in the user's runtime folder; a later one finds it there,
// hands it its messages (links it was started with) and leaves.
//
// The socket alone cannot tell that an instance runs: whatever else lies at
// its path (a folder, a link to nothing) keeps every instance from listening.
// With a lock path, the instance that runs is the one holding an exclusive
// lock on it (a folder or a file, such as the folder of the files the
// program works on), taken before the socket and held until this object
// goes; the system drops it when the process ends, however it ends, so an
// instance that died leaves nothing to clean up.
//
// The exchange is UTF-8 text, one message per line. The server takes at most
// maxMessageBytes per message and maxConnectionBytes per connection, and
// drops a connection that stays silent for idleTimeoutMs; an over-long
// message ends its connection without being delivered.
class InstanceHandoff : public QObject {
    Q_OBJECT

public:
    enum class ListenResult {
        Listening,      // this is the first instance
        AlreadyRunning, // another instance holds the lock or answers on the socket
        Failed,         // no socket could be made; run without hand-off
    };

    static constexpr qint64 maxMessageBytes = 16 * 1024;
    static constexpr qint64 maxConnectionBytes = 64 * 1024;
    static constexpr int idleTimeoutMs = 5000;

    explicit InstanceHandoff(const QString &serverName, QObject *parent = nullptr);
    ~InstanceHandoff() override;

    // The per-user socket of the application: a file in the user's runtime
    // folder named after the application; empty when there is no such folder.
    static QString defaultServerName(const QString &application);

    // What listen() locks first; empty (the default) for the socket alone.
    void setLockPath(const QString &path) { mLockPath = path; }
    // Whether this object holds the lock.
    bool holdsLock() const { return mLockFd >= 0; }
    enum class LockResult { Taken, Held, Unavailable };
    // Takes the lock now, without waiting: Held when another instance holds
    // it, Unavailable when nothing can be locked there (nothing at the path,
    // which is not logged, or a file system without locks, which is).
    LockResult lock();

    // Takes the lock, when there is a lock path, then starts listening. A
    // socket file left by an instance that is gone is replaced. Holding the
    // lock, a socket path that cannot be used is Failed: the instance runs
    // without hand-off, and later ones still find it by the lock. A lock that
    // cannot be taken for another reason, the socket alone decides.
    ListenResult listen();
    bool isListening() const;
    QString serverName() const { return mServerName; }

    // Connects to the running instance and writes each message as a line;
    // false when no instance answers or the writing fails. Empty messages and
    // messages holding a line break are not sent.
    static bool send(const QString &serverName, const QStringList &messages, int timeoutMs = 2000);

signals:
    // One message from another instance, once.
    void messageReceived(const QString &message);

private:
    void unlock();
    void acceptConnections();
    void readFrom(QLocalSocket *socket);

    QString mServerName;
    QString mLockPath;
    int mLockFd = -1;
    QLocalServer *mServer; // a child
};
