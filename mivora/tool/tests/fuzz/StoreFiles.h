#pragma once

// What the store's mutation runs share: a quiet message handler, store files
// written and read whole, and a small sample store as the seed.

#include "DatabaseTool.h"
#include "FakeRecords.h"

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace storefiles {

// Only a fatal message is printed, before the abort the run reports.
inline void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

inline QDateTime day(int d)
{
    return QDateTime(QDate(2024, 5, d), QTime(12, 0), Qt::UTC);
}

inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a store file in place of the last one, with no journal or
// write-ahead log of the last one left beside it.
inline bool put(const QString &path, const QByteArray &bytes)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(suffix));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A small store of the current shape: each feed with that title and that
// many entries. Returns its bytes, or nothing when it cannot be made.
inline QByteArray sampleStore(const QString &path, const QStringList &feeds, const QString &title, int entries)
{
    put(path, QByteArray());
    QFile::remove(path);
    {
        std::unique_ptr<DatabaseTool> store = DatabaseTool::initWithPath(path);
        if (!store)
            return {};
        DatabaseTool::Transaction transaction(store.get());
        for (const QString &feed : feeds) {
            FakeChannel channel;
            channel.mTitle = title;
            store->setFeed(&channel, feed);
            for (int i = 1; i <= entries; ++i) {
                const FakeEntry entry = makeEntry(feed + QString::number(i), day(i), QStringLiteral("entry"));
                store->setEntry(&entry, feed);
            }
        }
        transaction.commit();
    }
    return contents(path);
}

} // namespace storefiles
