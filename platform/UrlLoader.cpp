#include "UrlLoader.h"

#include "UrlPolicy.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

namespace {

// The errors the network layer reports for an HTTP error status (4xx, 5xx).
bool isStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
           || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

} // namespace

UrlLoader::Result UrlLoader::fetch(const QUrl &url, int timeoutMs, qint64 maxBytes)
{
    Result result;
    if (UrlPolicy::loadableUrl(url).isEmpty()) {
        result.error = QStringLiteral("only http and https URLs are loaded");
        return result;
    }

    // Blocking the main thread for a whole transfer would freeze the
    // program; its callers run on worker threads.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        qFatal("UrlLoader::fetch called on the main thread");

    // Without an application (before it exists, or once it is being torn
    // down with work still queued) no event loop can run the transfer.
    if (!app) {
        result.error = QStringLiteral("no application to run the transfer");
        return result;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    UrlPolicy::prepare(request, false);
    QNetworkReply *reply = manager.get(request);

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;

    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        const qint64 room = maxBytes - result.data.size();
        if (reply->bytesAvailable() > room) {
            tooLarge = true;
            reply->abort();
            return;
        }
        result.data.append(reply->readAll());
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    deadline.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();

    if (!timedOut && !tooLarge) {
        const qint64 room = maxBytes - result.data.size();
        if (reply->bytesAvailable() > room)
            tooLarge = true;
        else
            result.data.append(reply->readAll());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.httpStatus = status.isValid() ? status.toInt() : 0;

    if (timedOut) {
        result.error = QStringLiteral("no complete reply within %1 ms").arg(timeoutMs);
    } else if (tooLarge) {
        result.error = QStringLiteral("reply larger than %1 bytes").arg(maxBytes);
    } else if (reply->error() != QNetworkReply::NoError
               && (result.httpStatus == 0 || !isStatusError(reply->error()))) {
        // With a status, only the errors the status itself stands for leave
        // the reply whole; anything else (a body cut off, say) broke it.
        result.error = reply->errorString();
    } else if (const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
               length.isValid() && result.data.size() < length.toLongLong()) {
        // An error status can hide the connection breaking off after it:
        // the body then falls short of the length the reply announced.
        result.error = QStringLiteral("reply broke off after %1 of %2 bytes")
                           .arg(result.data.size()).arg(length.toLongLong());
    } else {
        result.ok = true;
    }
    if (!result.ok)
        result.data.clear();
    delete reply;
    return result;
}
