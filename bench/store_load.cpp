// Stores 200 feeds of 100 entries each as the feed loader does (one
// transaction per feed: the feed, its entries, the history cut), reloads
// them with half of the entries changed, and compares the entry rate with a
// plain sqlite3 loop of prepared inserts of the same rows in one
// transaction. Then times the opening of a 100,000-entry store, without
// and with a third of its pages free.

#include "ChannelInfo.h"
#include "DatabaseTool.h"
#include "EntryInfo.h"
#include "PlainInserts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int kFeeds = 200;
constexpr int kEntries = 100;

struct Channel : ChannelInfo {
    QString mTitle, mLink;
    QString title() override { return mTitle; }
    QString link() override { return mLink; }
    QString creator() override { return QStringLiteral("bench"); }
    QDateTime date() override { return QDateTime::currentDateTimeUtc(); }
    QString description() override { return QStringLiteral("A feed of the store benchmark"); }
};

struct Entry : EntryInfo {
    QString mTitle, mLink, mDescription, mContent;
    QDateTime mDate;
    QString title() const override { return mTitle; }
    QString link() const override { return mLink; }
    QString creator() const override { return QStringLiteral("author"); }
    QDateTime date() const override { return mDate; }
    QString description() const override { return mDescription; }
    QString content() const override { return mContent; }
    QString category() const override { return QStringLiteral("news"); }
};

struct Feed {
    QString address;
    Channel channel;
    std::vector<Entry> entries;
};

std::vector<Feed> makeFeeds()
{
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-10);
    const QString body = QStringLiteral("<p>Some text of an entry &amp; its paragraph.</p>").repeated(8);
    std::vector<Feed> feeds(kFeeds);
    for (int f = 0; f < kFeeds; ++f) {
        Feed &feed = feeds[f];
        feed.address = QStringLiteral("http://feeds%1.example.org/rss.xml").arg(f);
        feed.channel.mTitle = QStringLiteral("Feed %1").arg(f);
        feed.channel.mLink = QStringLiteral("http://feeds%1.example.org/").arg(f);
        feed.entries.resize(kEntries);
        for (int e = 0; e < kEntries; ++e) {
            Entry &entry = feed.entries[e];
            entry.mLink = QStringLiteral("http://feeds%1.example.org/entry/%2.html").arg(f).arg(e);
            entry.mTitle = QStringLiteral("Entry %1 of feed %2").arg(e).arg(f);
            entry.mDescription = body;
            entry.mContent = body;
            entry.mDate = base.addSecs(qint64(e) * 600);
        }
    }
    return feeds;
}

// Seconds to store every feed, each in its own transaction.
double load(DatabaseTool &store, const std::vector<Feed> &feeds)
{
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addDays(-30);
    QElapsedTimer timer;
    timer.start();
    for (const Feed &feed : feeds) {
        DatabaseTool::Transaction transaction(&store);
        store.setFeed(const_cast<Channel *>(&feed.channel), feed.address);
        for (const Entry &entry : feed.entries)
            store.setEntry(&entry, feed.address);
        store.updateHistory(feed.address, cutoff);
        transaction.commit();
    }
    return timer.nsecsElapsed() / 1e9;
}

void report(const char *what, double seconds)
{
    const int entries = kFeeds * kEntries;
    if (seconds < 0) {
        std::printf("%-48s failed\n", what);
        return;
    }
    std::printf("%-48s %6d entries %8.3f s %10.0f entries/s\n", what, entries, seconds, entries / seconds);
}

// Seconds to open the store at the path.
double openTime(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<DatabaseTool> store = DatabaseTool::initWithPath(path);
    const double seconds = timer.nsecsElapsed() / 1e9;
    return store ? seconds : -1;
}

// Fills a store with 1,000 feeds of 100 entries in one transaction.
bool fillLargeStore(const QString &path)
{
    std::unique_ptr<DatabaseTool> store = DatabaseTool::initWithPath(path);
    if (!store)
        return false;
    std::vector<Feed> feeds = makeFeeds();
    DatabaseTool::Transaction transaction(store.get());
    for (int round = 0; round < 5; ++round) {
        for (const Feed &feed : feeds) {
            const QString address = feed.address + QStringLiteral("?%1").arg(round);
            for (const Entry &entry : feed.entries)
                store->setEntry(&entry, address);
        }
    }
    return transaction.commit();
}

// Removes enough feeds that more than a quarter of the file is free.
bool freeSomePages(const QString &path)
{
    std::unique_ptr<DatabaseTool> store = DatabaseTool::initWithPath(path);
    if (!store)
        return false;
    DatabaseTool::Transaction transaction(store.get());
    for (int f = 0; f < kFeeds; ++f) {
        for (int round = 0; round < 2; ++round)
            store->removeFeed(QStringLiteral("http://feeds%1.example.org/rss.xml?%2").arg(f).arg(round));
    }
    return transaction.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "store_load: no temporary folder\n");
        return 1;
    }
    QString error;
    std::unique_ptr<DatabaseTool> store = DatabaseTool::initWithPath(dir.filePath("Mivora.db"), &error);
    if (!store) {
        std::fprintf(stderr, "store_load: %s\n", qPrintable(error));
        return 1;
    }
    std::vector<Feed> feeds = makeFeeds();
    std::printf("store_load: %d feeds x %d entries, one transaction per feed\n", kFeeds, kEntries);
    const double first = load(*store, feeds);
    report("DatabaseTool, first load", first);

    for (Feed &feed : feeds) {
        for (int e = 0; e < kEntries; e += 2) {
            feed.entries[e].mDate = feed.entries[e].mDate.addSecs(60);
            feed.entries[e].mTitle += QStringLiteral(" (updated)");
        }
    }
    const double reload = load(*store, feeds);
    report("DatabaseTool, reload with half changed", reload);
    const int unread = store->countUnreadRows(feeds.front().address);
    store.reset();

    const double plain = bench::plainInserts(dir.filePath("plain.db"), [&](const auto &insert) {
        for (const Feed &feed : feeds)
            for (const Entry &entry : feed.entries)
                insert(feed.address, entry);
    });
    report("plain sqlite3 prepared inserts, one transaction", plain);
    std::printf("check: %d unread entries in the first feed after the reload\n", unread);

    const QString large = dir.filePath("large.db");
    if (!fillLargeStore(large)) {
        std::fprintf(stderr, "store_load: cannot fill the large store\n");
        return 1;
    }
    std::printf("open, 100000 entries, no free pages:             %8.3f s\n", openTime(large));
    if (!freeSomePages(large)) {
        std::fprintf(stderr, "store_load: cannot free pages\n");
        return 1;
    }
    std::printf("open, 100000 entries less 40%%, free pages:       %8.3f s (compacts)\n", openTime(large));
    std::printf("open, the same after compaction:                 %8.3f s\n", openTime(large));

    const auto ratio = [plain](double seconds) { return plain > 0 && seconds > 0 ? plain / seconds : 0.0; };
    std::printf("ratio store_first %.3f\n", ratio(first));
    std::printf("ratio store_reload %.3f\n", ratio(reload));
    return 0;
}
