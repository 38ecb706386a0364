/*
 * Runs page-title requests on Qt's global thread pool. sendRequestWithURI puts the URL and the
 * delegate into a CallbackInfo that the task copies. threadProc then loads the page, accepts it
 * only if it is pure ASCII, and extracts the bracketed title prefix. The prefix, or null on any
 * failure, is reported to the delegate on the worker thread.
 */
#include "EasyNotationUtil.h"

#include "DocumentLoader.h"
#include "Log.h"

#include <QRegularExpression>
#include <QRunnable>
#include <QThreadPool>

void EasyNotationDelegate::didRequestWithURI(const QUrl&, const QString&)
{
}

QString toUTF8String(const char* bytes, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        // One byte above 0x7F rejects the whole page; no other encoding is tried.
        if (static_cast<unsigned char>(bytes[i]) > 0x7F) {
            Log::write("unsuported encoding !!!");
            return QString();
        }
    }
    // The one encoding tried: 1 stands for ASCII.
    Log::write("encoding = %d", 1);
    // Every byte is already known to be ASCII, so Latin-1 decoding yields exactly those
    // characters.
    return QString::fromLatin1(bytes, length);
}

void EasyNotationUtil::sendRequestWithURI(const QUrl& uri,
                                          std::shared_ptr<EasyNotationDelegate> delegate)
{
    Log::write("delegate = 0x%08x, uri = %@", reinterpret_cast<quintptr>(delegate.get()), uri);
    CallbackInfo info(std::move(delegate), uri);
    // The lambda captures info by value, so the delegate's shared pointer keeps it alive until the
    // task has run.
    QThreadPool::globalInstance()->start(QRunnable::create([info] { threadProc(info); }));
}

void EasyNotationUtil::threadProc(const CallbackInfo& info)
{
    QString notation;
    const DocumentLoader::Result page = DocumentLoader::load(info.uri());
    if (page.ok && !page.data.isEmpty()) {
        const QString text = toUTF8String(page.data.constData(), page.data.size());
        if (!text.isNull()) {
            // The lazy bracket capture stops at the first ']': "<title> [a][b] x</title>" gives
            // "[a]". Without the dot-matches-all option, the bracket and the rest of the title
            // must lie on one line.
            const QRegularExpression title(QStringLiteral("<title>\\s*(\\[.*?\\]).*?</title>"));
            const QRegularExpressionMatch match = title.match(text);
            if (match.hasMatch())
                notation = match.captured(1);
        }
    }
    // With a null delegate, the page is still fetched and the result is discarded.
    if (info.delegate())
        info.delegate()->didRequestWithURI(info.uri(), notation);
}
