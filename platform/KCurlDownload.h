#pragma once

#include "KCurl.h"

#include <QByteArray>

#include <memory>

// An HTTP GET, into a local file or, without a local path, into memory.
//
// A file is replaced only by a whole body of a successful reply: the body
// goes to a temporary file beside it, each write and the final sync
// checked, renamed over it at the end, so a failed, refused or cut-off
// download, or a full disk, leaves the old file as it was and no temporary
// file; a failed write ends the transfer with the system's reason. When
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
    Method method() const override { return Method::Get; }
    bool receive(const QByteArray &piece, int *code, QString *error) override;
    bool complete(int *code, QString *error) override;
    void discard() override;
    void deliver(std::unique_ptr<KCurl> self, KCurlTarget *target, const KCurlResult &result) override;
    qint64 bodyCap() const override;

private:
    bool toFile() const { return !localPath().isEmpty(); }
    // Closes and removes the temporary file.
    void dropTemporary();
    bool failWith(int errorNumber, int *code, QString *error);

    // The temporary file being written, or -1.
    int mFd = -1;
    QByteArray mTemporary;
    // The file it replaces (a link's target).
    QByteArray mTarget;
    QByteArray mData;
};
