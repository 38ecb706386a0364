#include "DocumentLoader.h"

#include "SyndrillLimits.h"
#include "UrlLoader.h"

#include <QFile>

DocumentLoader::Result DocumentLoader::loadFile(const QString& path)
{
    Result result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    // One byte past the cap tells an oversized file from one exactly at it.
    result.data = file.read(SyndrillLimits::kMaxDocumentBytes + 1);
    if (result.data.size() > SyndrillLimits::kMaxDocumentBytes) {
        result.data.clear();
        result.error = QStringLiteral("document larger than %1 bytes")
                           .arg(SyndrillLimits::kMaxDocumentBytes);
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        result.data.clear();
        result.error = file.errorString();
        return result;
    }
    result.ok = true;
    return result;
}

DocumentLoader::Result DocumentLoader::load(const QUrl& url)
{
    if (url.isLocalFile())
        return loadFile(url.toLocalFile());
    const UrlLoader::Result fetched = UrlLoader::fetch(url, SyndrillLimits::kFetchTimeoutMs,
                                                       SyndrillLimits::kMaxDocumentBytes);
    Result result;
    result.ok = fetched.ok;
    result.data = fetched.data;
    result.error = fetched.error;
    return result;
}
