/*
 * Builds a reader's benchmark data on disk and sets up the process that reads it. generate fills
 * the store with every feed and its entries inside one transaction, then builds a folder tree and
 * writes it as a plist. Both steps take their addresses from one feedAddresses call, so each tree
 * node names a feed that exists in the store. prepareProcess only sets environment variables and
 * registers the page scheme, and it opens no data.
 */
#include "ReaderData.h"

#include "ChannelInfo.h"
#include "DatabaseTool.h"
#include "EntryInfo.h"
#include "KTree.h"
#include "MVTreeFile.h"
#include "WebPane.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// Ten top-level folders of nine subfolders each give 90 leaf folders, and only these leaves hold
// feeds.
constexpr int kTopFolders = 10;
constexpr int kSubfolders = 9;

// A channel whose title and link vary per feed, with the other getters fixed.
struct Channel : ChannelInfo {
    QString mTitle, mLink;
    QString title() override { return mTitle; }
    QString link() override { return mLink; }
    QString creator() override { return QStringLiteral("bench"); }
    QDateTime date() override { return QDateTime::currentDateTimeUtc(); }
    QString description() override { return QStringLiteral("A feed of the reader's benchmarks"); }
};

// An entry whose title, link and date vary, with the other getters fixed.
struct Entry : EntryInfo {
    QString mTitle, mLink;
    QDateTime mDate;
    QString title() const override { return mTitle; }
    QString link() const override { return mLink; }
    QString creator() const override { return QStringLiteral("author"); }
    QDateTime date() const override { return mDate; }
    QString description() const override { return QStringLiteral("<p>Some text of an entry.</p>"); }
    QString content() const override { return {}; }
    QString category() const override { return QStringLiteral("news"); }
};

} // namespace

QStringList ReaderData::feedAddresses() const
{
    QStringList addresses;
    for (int f = 0; f < feeds; ++f)
        addresses << (addressPattern.isEmpty() ? QStringLiteral("http://feeds%1.example.org/rss.xml").arg(f)
                                               : addressPattern.arg(f));
    return addresses;
}

bool ReaderData::generate(const QString &dataHome) const
{
    const QString support = QDir(dataHome).filePath(QStringLiteral("Mivora"));
    QDir().mkpath(support);
    const QStringList addresses = feedAddresses();
    {
        std::unique_ptr<DatabaseTool> store = DatabaseTool::initWithPath(QDir(support).filePath("Mivora.db"));
        if (!store)
            return false;
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-5);
        // Integer division drops the remainder: the defaults give 100000 / 2000 = 50 per feed, and
        // 10 entries over 3 feeds give 3 each, 9 in all. The check on zero feeds avoids dividing
        // by zero.
        const int perFeed = feeds > 0 ? entries / feeds : 0;
        DatabaseTool::Transaction transaction(store.get());
        if (!transaction.ok())
            return false;
        for (int f = 0; f < feeds; ++f) {
            Channel channel;
            channel.mTitle = QStringLiteral("Feed %1").arg(f);
            channel.mLink = QStringLiteral("http://feeds%1.example.org/").arg(f);
            store->setFeed(&channel, addresses[f]);
            for (int e = 0; e < perFeed; ++e) {
                Entry entry;
                entry.mTitle = QStringLiteral("Entry %1 of feed %2").arg(e).arg(f);
                entry.mLink = channel.mLink + QString::number(e);
                // Each feed's entries are one minute apart, starting five days before now.
                entry.mDate = base.addSecs(e * 60);
                store->setEntry(&entry, addresses[f]);
            }
        }
        // Sets read_status to 0 on every row whose ROWID is even, which is half of the rows.
        store->performQuery({QStringLiteral("UPDATE entry SET read_status=? WHERE ROWID % 2 = 0;"), {0}});
        if (!transaction.commit())
            return false;
    }

    KTree root;
    root.setEmptyChild(true);
    QList<KTree *> leaves;
    for (int t = 0; t < kTopFolders; ++t) {
        auto *top = new KTree(QVariantMap{{"base_title", QStringLiteral("Folder %1").arg(t)}, {"expanded", true}});
        top->setEmptyChild(true);
        root.appendChild(top);
        for (int s = 0; s < kSubfolders; ++s) {
            auto *sub = new KTree(QVariantMap{{"base_title", QStringLiteral("Folder %1.%2").arg(t).arg(s)}});
            sub->setEmptyChild(true);
            top->appendChild(sub);
            leaves << sub;
        }
    }
    for (int f = 0; f < feeds; ++f) {
        auto *feed = new KTree(QVariantMap{{"rdf_uri", addresses[f]}, {"base_title", QStringLiteral("Feed %1").arg(f)}});
        // Feeds go round the 90 leaves in order, so feed 93 lands in leaf 3 (Folder 0.3) and feed
        // 9 in Folder 1.0.
        leaves[f % leaves.size()]->appendChild(feed);
    }
    return MVTreeFile::write(&root, QDir(support).filePath("MivoraTree.plist"));
}

void ReaderData::prepareProcess(const QString &home)
{
    // A platform the caller already chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(home).filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(home).filePath(QStringLiteral("config"))));
    // The effective user id 0 means the process runs as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    WebPane::registerScheme();
}
