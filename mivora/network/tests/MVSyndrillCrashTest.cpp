#include "DatabaseTool.h"
#include "LaunchStore.h"
#include "LoaderFixture.h"
#include "SqlDatabase.h"
#include "SupportFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

using MVSyndrillCrash = LoaderFixture;

constexpr char kStoreDirVariable[] = "MIVORA_CRASH_STORE_DIR";

// Feed i of every round has this many entries, so a reader can tell a
// feed stored whole from one cut short.
int EntriesOf(int feed)
{
    return 3 + feed;
}

// The feed number of a served path "/r<round>/f<feed>"; -1 for anything else.
int FeedOf(const QString &url)
{
    static const QRegularExpression pattern(QStringLiteral("/r\\d+/f(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(url);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

// The child's part: feed passes into the store in the given folder, new
// feeds every round, until it is killed. Skipped when run on its own.
TEST_F(MVSyndrillCrash, ChildLoadsUntilKilled)
{
    const QByteArray folder = qgetenv(kStoreDirVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by KilledInTheMiddleOfAPass";
    DatabaseTool::finalizeDatabase();
    qputenv("XDG_DATA_HOME", folder);
    for (const QString &path : SupportFolder::folders())
        ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_NE(LaunchStore(false, nullptr, nullptr), nullptr);
    setDefault("cMaxConnection", 7);
    for (int round = 0; round < 1000; ++round) {
        QList<KTree *> nodes;
        for (int feed = 0; feed < 24; ++feed) {
            const QString path = QStringLiteral("/r%1/f%2").arg(round).arg(feed);
            serve(path, {200, 200, {}, rss("Round", path, EntriesOf(feed))});
            nodes << addFeed(path);
        }
        ASSERT_TRUE(runPass(nodes));
    }
}

// A process killed while a pass stores leaves a sound file in which every
// feed is whole or absent.
TEST_F(MVSyndrillCrash, KilledInTheMiddleOfAPass)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString store = folder.filePath("Mivora/Mivora.db");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kStoreDirVariable, folder.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MVSyndrillCrash.ChildLoadsUntilKilled"});
    ASSERT_TRUE(child.waitForStarted());

    // Wait until some feeds are in, then kill it at a moment of its own.
    int feeds = 0;
    QElapsedTimer clock;
    clock.start();
    while (feeds < 30 && clock.elapsed() < 120000 && child.state() == QProcess::Running) {
        QThread::msleep(50);
        SqlDatabase db;
        if (QFileInfo::exists(store) && db.open(store))
            feeds = db.tryQuery({"SELECT count(*) FROM feed;", {}}).rows().value(0).value("count(*)").toInt();
    }
    ASSERT_EQ(child.state(), QProcess::Running) << "the child ended by itself";
    ASSERT_GT(feeds, 0) << "the child stored nothing";
    QThread::msleep(37);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    SqlDatabase db;
    ASSERT_TRUE(db.open(store));
    const SqlResult check = db.tryQuery({"PRAGMA integrity_check;", {}});
    ASSERT_TRUE(check.ok());
    ASSERT_EQ(check.rowCount(), 1);
    EXPECT_EQ(check.rows()[0].first().toString(), "ok");

    const SqlResult stored = db.tryQuery({"SELECT rdf_uri FROM feed;", {}});
    ASSERT_TRUE(stored.ok());
    EXPECT_GE(stored.rowCount(), feeds);
    QSet<QString> feedUrls;
    for (const QVariantMap &row : stored.rows()) {
        const QString url = row.value("feed.rdf_uri").toString();
        feedUrls.insert(url);
        const int feed = FeedOf(url);
        ASSERT_GE(feed, 0) << url.toStdString();
        const SqlResult entries =
            db.tryQuery({"SELECT count(*) FROM entry WHERE rdf_uri=?;", {url}});
        EXPECT_EQ(entries.rows().value(0).value("count(*)").toInt(), EntriesOf(feed)) << url.toStdString();
    }
    const SqlResult orphans = db.tryQuery({"SELECT DISTINCT rdf_uri FROM entry;", {}});
    for (const QVariantMap &row : orphans.rows())
        EXPECT_TRUE(feedUrls.contains(row.value("entry.rdf_uri").toString())) << "entries without their feed";
}
