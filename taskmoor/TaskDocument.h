#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The compressed form of a document: one gzip member (deflate at level 6,
// the file name and modification time in its header, as the gzip tool
// writes them), compressed and inflated in the process with zlib.
//
// Reading is strict: the stream must be gzip, complete, pass its checks and
// inflate to exactly the expected size; inflation stops as soon as the
// output would pass that size, so no file can make it use more memory.
class TaskDocument {
public:
    // Compressed files larger than this are refused before being read: a
    // document compresses to far less, even with deflate's stored blocks.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

    // Compresses `content` into one gzip member carrying `name` and `mtime`.
    static QByteArray compress(const QByteArray& content, const QByteArray& name, std::uint32_t mtime);

    // Inflates a gzip stream (one member or several in a row) that must hold
    // exactly `expectedSize` bytes. On failure returns false and sets `error`.
    static bool inflate(const QByteArray& compressed, qsizetype expectedSize, QByteArray* content, QString* error);

    // Writes `content` compressed to `path` through a temporary file that
    // replaces `path` only once it is complete.
    static bool write(const QString& path, const QByteArray& content, QString* error);

    // Reads and inflates the file at `path`; the file is not changed.
    static bool read(const QString& path, qsizetype expectedSize, QByteArray* content, QString* error);
};
