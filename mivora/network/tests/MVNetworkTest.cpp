#include "DatabaseTool.h"
#include "LaunchStore.h"
#include "../../tool/tests/FakeRecords.h"
#include "MVNetwork.h"
#include "MVNetworkHost.h"
#include "MivoraKeys.h"
#include "MivoraNotifications.h"
#include "ProgressPanelProtocol.h"
#include "SqlDatabase.h"
#include "SupportFolder.h"
#include "TestHttpServer.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const QString kFeed = QStringLiteral("http://example.org/rss.xml");
const QString kTree = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                     "<key>children</key><array/></dict></plist>\n");

// A small WebDAV disk in memory: HEAD, GET, PUT and MKCOL, with a
// Last-Modified per file and statuses a test may force per method and path.
class FakeDisk {
public:
    struct File {
        QByteArray body;
        qint64 modified = 0;
    };

    TestHttpServer::Response answer(const TestHttpServer::Request &request)
    {
        QMutexLocker lock(&mMutex);
        const auto forced = mForced.find(request.method + ' ' + request.path.toUtf8());
        if (forced != mForced.end())
            return {forced->second, {}, "forced"};
        if (badDates && request.method == "HEAD" && mFiles.contains(request.path))
            return {200, {{"Last-Modified", "not a date"}}, {}};
        if (request.method == "MKCOL") {
            if (mFolders.contains(request.path))
                return {405, {}, {}};
            mFolders << request.path;
            return {201, {}, {}};
        }
        if (request.method == "PUT") {
            const QString folder = request.path.left(request.path.lastIndexOf(u'/') + 1);
            if (!mFolders.contains(folder))
                return {500, {}, "no folder"};
            const bool existed = mFiles.contains(request.path);
            mFiles[request.path] = {request.body, QDateTime::currentSecsSinceEpoch() + 100};
            return {existed ? 204 : 201, {}, {}};
        }
        const auto file = mFiles.constFind(request.path);
        if (file == mFiles.cend())
            return {404, {}, "absent"};
        return {200, {{"Last-Modified", TestHttpServer::httpDate(file->modified)}}, file->body};
    }

    void put(const QString &path, const QByteArray &body, qint64 modified)
    {
        QMutexLocker lock(&mMutex);
        mFiles[path] = {body, modified};
        QString folder = path.left(path.lastIndexOf(u'/') + 1);
        while (folder.size() > 1) {
            mFolders << folder;
            folder = folder.left(folder.lastIndexOf(u'/', -2) + 1);
        }
    }
    void force(const QByteArray &methodAndPath, int status)
    {
        QMutexLocker lock(&mMutex);
        mForced[methodAndPath] = status;
    }
    File file(const QString &path)
    {
        QMutexLocker lock(&mMutex);
        return mFiles.value(path);
    }
    void reset()
    {
        QMutexLocker lock(&mMutex);
        mFiles.clear();
        mFolders.clear();
        mForced.clear();
        badDates = false;
    }
    bool badDates = false;

    bool has(const QString &path)
    {
        QMutexLocker lock(&mMutex);
        return mFiles.contains(path);
    }

private:
    QMutex mMutex;
    QHash<QString, File> mFiles;
    QSet<QString> mFolders;
    std::map<QByteArray, int> mForced;
};

class FakeHost : public MVNetworkHost {
public:
    ProgressPanelProtocol *progressPanel() override { return nullptr; }
    void showProgressPanel() override { ++shown; }
    void hideProgressPanel() override { ++hidden; }
    void setEnableSync(bool enabled) override { enableSync = enabled; }
    void observeUserDefault(const QString &) override {}
    bool canReadTreeFile(const QString &path, QString *) override
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll().startsWith("<?xml");
    }
    void reloadTreeDataFromFile(const QString &path) override { reloaded << path; }
    void writeTreeData() override { ++written; }
    void showAlert(const QString &message) override { alerts << message; }

    int shown = 0, hidden = 0, written = 0;
    bool enableSync = false;
    QStringList reloaded, alerts;
};

class Requester : public MVNetworkDelegate {
public:
    void mvNetworkDidSynchronizeAll(SyncResult result) override { results << int(result); }
    QList<int> results;
};

class MVNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(mData.path()));
        for (const QString &folder : SupportFolder::folders())
            QDir().mkpath(folder);
        writeLocalTree(QDateTime::currentSecsSinceEpoch() - 1000);
        ASSERT_NE(LaunchStore(false, nullptr, nullptr), nullptr);
        FakeEntry entry = makeEntry("http://example.org/local", QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(DatabaseTool::defaultDatabase()->setEntry(&entry, kFeed));
        UserDefaults::standard().setValue(cUserName, "alice");
        UserDefaults::standard().setValue(cOnlineDiskURL, mServer.url("/dav"));
        UserDefaults::standard().setValue(cPath, "mivora/sync");
        mNetwork = std::make_unique<MVNetwork>(&mHost);
        mNetwork->setup();
        mNetwork->setPassword("secret");
    }
    void TearDown() override
    {
        mNetwork->finalize();
        mNetwork.reset();
        DatabaseTool::finalizeDatabase();
        for (const QString &key : {cUserName, cOnlineDiskURL, cPath})
            UserDefaults::standard().remove(key);
        qputenv("XDG_DATA_HOME", mOldData);
    }

    void writeLocalTree(qint64 modified)
    {
        QFile file(SupportFolder::filePath("MivoraTree.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kTree.toUtf8());
        file.flush();
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(modified), QFileDevice::FileModificationTime));
    }
    qint64 localTreeTime() { return QFileInfo(SupportFolder::filePath("MivoraTree.plist")).lastModified().toSecsSinceEpoch(); }

    int sync(Requester *requester = nullptr)
    {
        Requester own;
        Requester *r = requester ? requester : &own;
        const int before = r->results.size();
        mNetwork->synchronizeAll(r);
        EXPECT_TRUE(QTest::qWaitFor([&] { return r->results.size() > before; }, 60000));
        return r->results.value(before, -1);
    }

    static inline const QString kRemoteTree = QStringLiteral("/dav/alice/mivora/sync/MivoraTree.plist");
    static inline const QString kRemoteDb = QStringLiteral("/dav/alice/mivora/sync/Mivora.db");

    QByteArray mOldData = qgetenv("XDG_DATA_HOME");
    QTemporaryDir mData;
    FakeDisk mDisk;
    TestHttpServer mServer{[this](const TestHttpServer::Request &r) { return mDisk.answer(r); }};
    FakeHost mHost;
    std::unique_ptr<MVNetwork> mNetwork;
};

} // namespace

TEST_F(MVNetworkTest, AFirstRunMakesTheFoldersAndUploadsBothFiles)
{
    EXPECT_TRUE(mHost.enableSync);
    EXPECT_EQ(sync(), 0);
    EXPECT_EQ(mDisk.file(kRemoteTree).body, kTree.toUtf8());
    EXPECT_TRUE(mDisk.file(kRemoteDb).body.startsWith("SQLite format 3"));
    EXPECT_EQ(mServer.count("MKCOL"), 6) << "three folders for each file";
    EXPECT_EQ(localTreeTime(), mDisk.file(kRemoteTree).modified) << "the upload's date became the local one";
    EXPECT_TRUE(mHost.alerts.isEmpty());
    EXPECT_EQ(mHost.shown, 1);
    EXPECT_EQ(mHost.hidden, 1);

    // Right after, both trees are equal: 3 from the tree step, the database
    // step runs (its own upload comes back and is not merged again), and the
    // run gives its result.
    mServer.resetStatistics();
    EXPECT_EQ(sync(), 0);
    EXPECT_EQ(mServer.count("PUT", kRemoteTree), 0);
    EXPECT_EQ(mServer.count("PUT", kRemoteDb), 1);
    EXPECT_EQ(mServer.count("GET", kRemoteTree), 0);
}

TEST_F(MVNetworkTest, TheNewerTreeWins)
{
    const qint64 local = localTreeTime();
    mDisk.put(kRemoteTree, kTree.toUtf8(), local + 1);
    EXPECT_EQ(sync(), 0);
    EXPECT_EQ(mHost.reloaded, QStringList{SupportFolder::filePath("tmp/MivoraTree.plist")});
    EXPECT_EQ(QDir(SupportFolder::filePath("backup")).entryList({"MivoraTree.plist.*"}, QDir::Files).size(), 1);

    mHost.reloaded.clear();
    mDisk.put(kRemoteTree, "older", local - 1);
    EXPECT_EQ(sync(), 0);
    EXPECT_TRUE(mHost.reloaded.isEmpty());
    EXPECT_EQ(mDisk.file(kRemoteTree).body, kTree.toUtf8());
}

TEST_F(MVNetworkTest, TheRemoteDatabaseIsMergedAndTheMergeUploaded)
{
    {
        QTemporaryDir other;
        std::unique_ptr<DatabaseTool> remote = DatabaseTool::initWithPath(other.filePath("r.db"));
        ASSERT_NE(remote, nullptr);
        FakeEntry entry = makeEntry("http://example.org/remote", QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(remote->setEntry(&entry, kFeed));
        remote.reset();
        QFile file(other.filePath("r.db"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        mDisk.put(kRemoteDb, file.readAll(), 1000);
    }
    mDisk.force("PUT " + kRemoteDb.toUtf8(), 500);
    EXPECT_EQ(sync(), 1);
    EXPECT_EQ(mHost.alerts, QStringList{"HTTP Error : 500"});
    EXPECT_EQ(DatabaseTool::defaultDatabase()->entriesWithURI(kFeed).size(), 2) << "the merge stays";
    EXPECT_FALSE(QFile::exists(SupportFolder::filePath("tmp/Mivora.db")));
}

TEST_F(MVNetworkTest, ItsOwnUploadComingBackIsNotMergedAgain)
{
    EXPECT_EQ(sync(), 0);
    ASSERT_TRUE(mDisk.file(kRemoteDb).body.startsWith("SQLite format 3"));
    // Removed here after the upload: merging the upload again would bring
    // the entry back.
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    ASSERT_TRUE(store->beginTransaction());
    ASSERT_TRUE(store->removeFeed(kFeed));
    ASSERT_TRUE(store->endTransaction());
    mServer.resetStatistics();
    EXPECT_EQ(sync(), 0);
    EXPECT_EQ(mServer.count("GET", kRemoteDb), 1);
    EXPECT_EQ(mServer.count("PUT", kRemoteDb), 1);
    EXPECT_TRUE(store->entriesWithURI(kFeed).isEmpty()) << "the download was merged a second time";
}

TEST_F(MVNetworkTest, ADownloadWithATriggerIsRefusedKeptAndNotUploadedOver)
{
    QByteArray hostile;
    {
        QTemporaryDir other;
        std::unique_ptr<DatabaseTool> remote = DatabaseTool::initWithPath(other.filePath("r.db"));
        ASSERT_NE(remote, nullptr);
        FakeEntry entry = makeEntry("http://example.org/remote", QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(remote->setEntry(&entry, kFeed));
        remote.reset();
        SqlDatabase db;
        ASSERT_TRUE(db.open(other.filePath("r.db")));
        ASSERT_TRUE(db.tryQuery({"UPDATE entry SET flag = NULL;", {}}).ok());
        ASSERT_TRUE(db.tryQuery({"CREATE TRIGGER plant AFTER UPDATE ON entry BEGIN INSERT INTO feed (rdf_uri) "
                                 "VALUES ('http://planted.example/'); END;", {}}).ok());
        db.close();
        QFile file(other.filePath("r.db"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        hostile = file.readAll();
    }
    mDisk.put(kRemoteDb, hostile, 1000);
    EXPECT_EQ(sync(), 1);
    EXPECT_EQ(mHost.alerts, QStringList{"The database on the online disk cannot be read."});
    EXPECT_EQ(mDisk.file(kRemoteDb).body, hostile) << "nothing is uploaded over it";
    EXPECT_EQ(QDir(SupportFolder::filePath("backup")).entryList({"Mivora.db.*"}, QDir::Files).size(), 1);
    EXPECT_TRUE(DatabaseTool::defaultDatabase()->feeds().isEmpty());
    EXPECT_EQ(DatabaseTool::defaultDatabase()->entriesWithURI(kFeed).size(), 1);
}

TEST_F(MVNetworkTest, FailuresEndTheRunWithTheirMessage)
{
    struct Case {
        QByteArray forced;
        int status;
        QString alert;
    };
    const Case cases[] = {
        {"HEAD ", 401, "HTTP Error : 401"}, {"HEAD ", 403, "HTTP Error : 403"}, {"HEAD ", 500, "HTTP Error : 500"},
        {"GET ", 404, ""},                  {"GET ", 409, "HTTP Error : 409"},  {"GET ", 507, "HTTP Error : 507"},
    };
    for (const Case &c : cases) {
        mDisk.reset();
        mHost.alerts.clear();
        const QString path = c.forced == "HEAD " ? kRemoteTree : kRemoteDb;
        mDisk.put(path, "x", 1000);
        mDisk.force(c.forced + path.toUtf8(), c.status);
        const int result = sync();
        if (c.alert.isEmpty()) {
            EXPECT_EQ(result, 0) << "an absent database is uploaded";
        } else {
            EXPECT_EQ(result, 1) << c.status;
            EXPECT_EQ(mHost.alerts, QStringList{c.alert});
        }
    }

    // A page of HTML in place of the database is refused; nothing is
    // uploaded over it, and it is kept in backup.
    mDisk.reset();
    mHost.alerts.clear();
    mDisk.put(kRemoteDb, "<html><body>Sign in</body></html>", 1000);
    EXPECT_EQ(sync(), 1);
    EXPECT_EQ(mHost.alerts, QStringList{"The database on the online disk cannot be read."});
    EXPECT_EQ(mDisk.file(kRemoteDb).body, "<html><body>Sign in</body></html>");
    EXPECT_EQ(QDir(SupportFolder::filePath("backup")).entryList({"Mivora.db.*"}, QDir::Files).size(), 1);

    // A Last-Modified that is no date: 1 without an alert.
    mDisk.reset();
    mHost.alerts.clear();
    mDisk.put(kRemoteTree, "x", 1000);
    mDisk.badDates = true;
    EXPECT_EQ(sync(), 1);
    EXPECT_TRUE(mHost.alerts.isEmpty());
}

TEST_F(MVNetworkTest, RunsThatCannotStartAnswerThreeAtOnce)
{
    // A second request while one runs: 3 at once; the first goes on.
    Requester first, second;
    mNetwork->synchronizeAll(&first);
    mNetwork->synchronizeAll(&second);
    EXPECT_EQ(second.results, QList<int>{3});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first.results.isEmpty(); }, 60000));
    EXPECT_EQ(first.results, QList<int>{0});

    // Without a password, an online disk, or with a path that is no folder.
    mNetwork->setPassword(QString());
    EXPECT_FALSE(mHost.enableSync);
    EXPECT_EQ(sync(), 3);
    mNetwork->setPassword("secret");
    UserDefaults::standard().setValue(cOnlineDiskURL, "ftp://127.0.0.1/");
    EXPECT_EQ(sync(), 3);
    UserDefaults::standard().setValue(cOnlineDiskURL, mServer.url("/dav"));
    UserDefaults::standard().setValue(cPath, "mivora/../up");
    EXPECT_EQ(sync(), 1);
    ASSERT_EQ(mHost.alerts.size(), 1);
    EXPECT_TRUE(mHost.alerts[0].contains("mivora/../up"));
}

TEST_F(MVNetworkTest, ARunFromTheMenuWritesTheTreeFile)
{
    int optimise = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, [&](const Notification &n) {
        if (MVNotificationObject(n).toInt() == 18)
            ++optimise;
    }, MVMenuActionNotification);
    PostMVNotification(MVMenuActionNotification, nullptr, 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return mHost.written == 1; }, 60000));
    EXPECT_EQ(optimise, 1);
}
