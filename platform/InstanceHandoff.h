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
// The exchange is UTF-8 text, one message per line. The server takes at most
// maxMessageBytes per message and maxConnectionBytes per connection, and
// drops a connection that stays silent for idleTimeoutMs; an over-long
// message ends its connection without being delivered.
class InstanceHandoff : public QObject {
    Q_OBJECT

public:
    enum class ListenResult {
        Listening,      // this is the first instance
        AlreadyRunning, // another instance answers on the socket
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

    // Starts listening. A socket file left by an instance that is gone is
    // replaced.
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
    void acceptConnections();
    void readFrom(QLocalSocket *socket);

    QString mServerName;
    QLocalServer *mServer; // a child
};
