#pragma once

#include "KCurl.h"

#include <QByteArray>

#include <memory>

class QSaveFile;

// An HTTP GET, into a local file or, without a local path, into memory.
//
// A file is replaced only by a whole body of a successful reply: the body
// goes to a temporary file beside it, renamed over it at the end, so a
// failed, refused or cut-off download leaves the old file as it was. When
// the reply has a Last-Modified date, the file takes it as its modification
// time.
class KCurlDownload : public KCurl {
    Q_OBJECT

public:
    // Null unless remote is an http or https URL.
    static std::unique_ptr<KCurlDownload> create(const QString &remote, const QString &local = QString());
    ~KCurlDownload() override;

    // Starts the download; the target's kCurlDidFinishDownload (with a local
    // path) or kCurlDidFinishDownloadWithData (without) gets it back.
    static void download(std::unique_ptr<KCurlDownload> curl, KCurlTarget *target, const QVariant &object);

protected:
    KCurlDownload(const QUrl &url, const QString &remotePath, const QString &localPath);

    bool open(QString *error) override;
    QNetworkReply *send(QNetworkAccessManager &manager, const QNetworkRequest &request) override;
    bool receive(const QByteArray &piece, int *code, QString *error) override;
    bool complete(int *code, QString *error) override;
    void discard() override;
    void deliver(std::unique_ptr<KCurl> self, KCurlTarget *target, const KCurlResult &result) override;
    qint64 bodyCap() const override;

private:
    bool toFile() const { return !localPath().isEmpty(); }

    std::unique_ptr<QSaveFile> mFile;
    QByteArray mData;
};
