#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>
#include <QUrl>

#include <map>

// A small HTTP server on 127.0.0.1, on a port the system picks, serving fixed
// replies by path from a thread of its own so tests may block while it
// answers. An unknown path gets a 404.
class LocalHttpServer
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        bool hang = false;  // read the request, never answer
    };

    explicit LocalHttpServer(std::map<QString, Reply> routes);
    ~LocalHttpServer();

    QUrl url(const QString& path) const;

private:
    class Thread;
    Thread* mThread;
    quint16 mPort = 0;
};
