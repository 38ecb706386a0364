#pragma once

#include "MVSynchronize.h"

// The tree file's step: the newer side wins. The remote file is downloaded
// when it is newer (or the local one is missing), checked, and handed to the
// viewer, the local file kept in backup first; the local file is uploaded
// when it is newer (or the remote one is missing), and then takes the
// remote file's Last-Modified as its own date, so that the next run finds
// both sides equal. Both equal, or no file on either side: 3.
class TreeSync : public MVSynchronize {
    Q_OBJECT

public:
    using MVSynchronize::MVSynchronize;

    static QString filename() { return QStringLiteral("MivoraTree.plist"); }

protected:
    void start() override;
    void upload() override;

    void kCurlDidGetHeader(std::unique_ptr<KCurlHead> curl, const QString &header, const KCurlResult &result) override;
    void kCurlDidFinishDownload(std::unique_ptr<KCurlDownload> curl, const KCurlResult &result) override;
    void kCurlDidFinishUpload(std::unique_ptr<KCurlUpload> curl, const KCurlResult &result) override;

private:
    void download();
    QString localFile() const;

    bool mUploaded = false; // the HEAD that follows reads the upload's date
};
