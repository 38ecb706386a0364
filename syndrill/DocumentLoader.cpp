/*
 * Loads a whole document into memory. Local files are read in 64 KiB pieces against the size cap;
 * every other URL is handed to UrlLoader with the cap and the time-out. Both paths fill the same
 * Result, and ok is set only on success.
 */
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
    // Read in pieces: the size a file reports may be missing (pipes, special
    // files) or change while it is read.
    constexpr qint64 kChunk = 64 * 1024;
    // Space is reserved only when the reported size is within the cap, so a huge reported size
    // causes no large allocation.
    if (file.size() <= SyndrillLimits::kMaxDocumentBytes)
        result.data.reserve(file.size());
    for (;;) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty())
            break;
        // The total is checked before appending, so the data never exceeds the cap. A file of
        // exactly the cap size still loads.
        if (result.data.size() + chunk.size() > SyndrillLimits::kMaxDocumentBytes) {
            // Partial data is cleared so that a failed result carries no truncated document.
            result.data.clear();
            result.error = QStringLiteral("document larger than %1 bytes")
                               .arg(SyndrillLimits::kMaxDocumentBytes);
            return result;
        }
        result.data.append(chunk);
    }
    // read returns an empty array both at the end of the file and on an error, so this check tells
    // the two apart.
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
    // Local files skip the network path and its time-out entirely.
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
