// Stores 200 feeds of 100 entries each as a pass of the feed loader does
// (one transaction per feed: the feed, its entries, the history cut; then
// the log folded back into the file once, behind the last feed), reloads
// them the same way with half of the entries changed, and compares the
// entry rate of each pass with a plain sqlite3 loop of prepared inserts of
// the same rows in one transaction.
//
// The plain loop's time includes its journal and the syncs of its commit;
// the store's commits write its log, and the fold at the pass's end writes
// the pages into the file and syncs it. The reader folds at the end of
// every pass, so "store_first" and "store_reload" time the feeds'
// transactions and the fold together; "store_first_without_fold" and
// "store_reload_without_fold" leave the fold out, and the fold is printed
// apart. The store and the plain loop run in five interleaved rounds, each
// on new files; a ratio is the median of its rounds. Then times the opening
// of a 100,000-entry store, without and with a third of its pages free.

#include "ChannelInfo.h"
#include "DatabaseTool.h"
#include "EntryInfo.h"
#include "PlainInserts.h"
#include "Rounds.h"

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

// Seconds of one pass: storing every feed, each in its own transaction,
// and then folding the log back as the feed loader does behind its last
// feed (negative when the fold failed).
struct PassTimes {
    double feeds = 0;
    double fold = 0;
};

PassTimes load(DatabaseTool &store, const std::vector<Feed> &feeds)
{
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addDays(-30);
    PassTimes times;
    QElapsedTimer timer;
    timer.start();
    store.beginPass();
    for (const Feed &feed : feeds) {
        DatabaseTool::Transaction transaction(&store);
        store.setFeed(const_cast<Channel *>(&feed.channel), feed.address);
        for (const Entry &entry : feed.entries)
            store.setEntry(&entry, feed.address);
        store.updateHistory(feed.address, cutoff);
        transaction.commit();
    }
    times.feeds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const bool folded = store.checkpoint();
    times.fold = folded ? timer.nsecsElapsed() / 1e9 : -1;
    return times;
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

// Half of every feed's entries changed: a new date and title.
void changeHalf(std::vector<Feed> &feeds)
{
    for (Feed &feed : feeds) {
        for (int e = 0; e < kEntries; e += 2) {
            feed.entries[e].mDate = feed.entries[e].mDate.addSecs(60);
            feed.entries[e].mTitle += QStringLiteral(" (updated)");
        }
    }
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
    std::printf("store_load: %d feeds x %d entries, one transaction per feed, %d rounds\n", kFeeds, kEntries,
                bench::kRounds);
    std::vector<double> firsts, reloads, plains, firstFolds, reloadFolds;
    bench::RoundRatios firstRatio, reloadRatio, firstUnfoldedRatio, reloadUnfoldedRatio;
    int unread = -1;
    for (int round = 0; round < bench::kRounds; ++round) {
        std::vector<Feed> feeds = makeFeeds();
        const double plain = bench::plainInserts(dir.filePath(QStringLiteral("plain%1.db").arg(round)),
                                                 [&](const auto &insert) {
                                                     for (const Feed &feed : feeds)
                                                         for (const Entry &entry : feed.entries)
                                                             insert(feed.address, entry);
                                                 });
        QString error;
        std::unique_ptr<DatabaseTool> store =
            DatabaseTool::initWithPath(dir.filePath(QStringLiteral("Mivora%1.db").arg(round)), &error);
        if (!store) {
            std::fprintf(stderr, "store_load: %s\n", qPrintable(error));
            return 1;
        }
        const PassTimes first = load(*store, feeds);
        changeHalf(feeds);
        const PassTimes reload = load(*store, feeds);
        unread = store->countUnreadRows(feeds.front().address);
        store.reset();
        // A failed fold makes the pass's time, and the round's ratio, 0.
        const double firstPass = first.fold < 0 ? -1 : first.feeds + first.fold;
        const double reloadPass = reload.fold < 0 ? -1 : reload.feeds + reload.fold;
        plains.push_back(plain);
        firsts.push_back(firstPass);
        reloads.push_back(reloadPass);
        firstFolds.push_back(first.fold);
        reloadFolds.push_back(reload.fold);
        firstRatio.add(plain, firstPass);
        reloadRatio.add(plain, reloadPass);
        firstUnfoldedRatio.add(plain, first.feeds);
        reloadUnfoldedRatio.add(plain, reload.feeds);
    }
    std::printf("median of %d rounds:\n", bench::kRounds);
    report("DatabaseTool, first load with its fold", bench::median(firsts));
    report("DatabaseTool, reload with half changed, fold", bench::median(reloads));
    report("plain sqlite3 prepared inserts, one transaction", bench::median(plains));
    std::printf("of which the log folded back, first load:         %8.3f s\n", bench::median(firstFolds));
    std::printf("of which the log folded back, reload:             %8.3f s\n", bench::median(reloadFolds));
    std::printf("check: %d unread entries in the first feed after the reload\n", unread);
    firstRatio.printRounds("store_first");
    reloadRatio.printRounds("store_reload");
    firstUnfoldedRatio.printRounds("store_first_without_fold");
    reloadUnfoldedRatio.printRounds("store_reload_without_fold");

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

    firstUnfoldedRatio.printRatio("store_first_without_fold");
    reloadUnfoldedRatio.printRatio("store_reload_without_fold");
    firstRatio.printRatio("store_first");
    reloadRatio.printRatio("store_reload");
    return 0;
}
