#pragma once

#include "KCurlDownload.h"
#include "KCurlHead.h"
#include "KCurlMakeCollection.h"
#include "KCurlTarget.h"
#include "KCurlUpload.h"

#include <QCoreApplication>
#include <QList>
#include <QThread>
#include <QTest>

// A target that keeps every report it gets, for the transfer tests.
class KCurlRecorder : public KCurlTarget {
public:
    struct Final {
        QString kind; // "head", "file", "data", "upload" or "mkcol"
        KCurlResult result;
        QString header;
        QByteArray data;
        QString remotePath;
        QString localPath;
        bool onMainThread = false;
    };

    QList<Final> finals;
    QList<KCurlProgress> downloadProgress;
    QList<KCurlProgress> uploadProgress;

    // Turns the event loop until n final reports have come (or 60 s passed:
    // a sanitizer build on a busy machine is slow).
    bool waitFor(int n)
    {
        return QTest::qWaitFor([&] { return finals.size() >= n; }, 60000);
    }

    void kCurlDidGetHeader(std::unique_ptr<KCurlHead> curl, const QString &header, const KCurlResult &result) override
    {
        finals.append({"head", result, header, {}, curl->remotePath(), curl->localPath(), onMain()});
    }
    void kCurlDidFinishDownload(std::unique_ptr<KCurlDownload> curl, const KCurlResult &result) override
    {
        finals.append({"file", result, {}, {}, curl->remotePath(), curl->localPath(), onMain()});
    }
    void kCurlDidFinishDownloadWithData(std::unique_ptr<KCurlDownload> curl, const KCurlResult &result,
                                        const QByteArray &data) override
    {
        finals.append({"data", result, {}, data, curl->remotePath(), curl->localPath(), onMain()});
    }
    void kCurlDidFinishUpload(std::unique_ptr<KCurlUpload> curl, const KCurlResult &result) override
    {
        finals.append({"upload", result, {}, {}, curl->remotePath(), curl->localPath(), onMain()});
    }
    void kCurlDidMakeCollection(std::unique_ptr<KCurlMakeCollection> curl, const KCurlResult &result) override
    {
        finals.append({"mkcol", result, {}, {}, curl->remotePath(), curl->localPath(), onMain()});
    }
    void kCurlNotifyDownloadProgress(KCurl *, const KCurlProgress &progress) override
    {
        downloadProgress.append(progress);
    }
    void kCurlNotifyUploadProgress(KCurl *, const KCurlProgress &progress) override
    {
        uploadProgress.append(progress);
    }

private:
    static bool onMain() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }
};
