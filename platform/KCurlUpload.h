#pragma once

#include "KCurl.h"

#include <memory>

class QFile;

// An HTTP PUT of a local file to the remote URL.
class KCurlUpload : public KCurl {
    Q_OBJECT

public:
    // Null unless remote is an http or https URL and a local path is given.
    static std::unique_ptr<KCurlUpload> create(const QString &remote, const QString &local);
    ~KCurlUpload() override;

    // Starts the upload; the target's kCurlDidFinishUpload gets it back. A
    // local file that cannot be read ends it with KCurlFileError.
    static void upload(std::unique_ptr<KCurlUpload> curl, KCurlTarget *target, const QVariant &object);

protected:
    KCurlUpload(const QUrl &url, const QString &remotePath, const QString &localPath);

    bool open(QString *error) override;
    Method method() const override { return Method::Put; }
    qint64 bodySize() const override;
    qint64 readBody(char *into, qint64 max, QString *error) override;
    bool rewindBody() override;
    void deliver(std::unique_ptr<KCurl> self, KCurlTarget *target, const KCurlResult &result) override;

private:
    std::unique_ptr<QFile> mFile;
};
