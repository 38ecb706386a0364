#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Reads a whole document synchronously from a file or the network, within
// the size cap (and, over the network, the time-out) of SyndrillLimits.
class DocumentLoader
{
public:
    struct Result
    {
        bool ok = false;
        QByteArray data;
        QString error;
    };

    // file:, http: and https: URLs; any other scheme is an error.
    static Result load(const QUrl& url);
    static Result loadFile(const QString& path);
};
