#include "DatabaseTool.h"
#include "FakeRecords.h"
#include "KKeychain.h"
#include "KTree.h"
#include "LaunchStore.h"
#include "MVNetwork.h"
#include "MVNetworkHost.h"
#include "MVTree.h"
#include "MVTreeFile.h"
#include "MivoraKeys.h"
#include "ProgressPanelProtocol.h"
#include "SqlDatabase.h"
#include "SupportFolder.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

// Synchronisation of two machines through a real WebDAV server: nginx with
// its DAV module on a free loopback port, behind basic authentication, with
// the password kept in the session's keychain.

namespace {

const QString kFeed = QStringLiteral("http://example.org/rss.xml");
// UTF-8 and a space; no colon, which ends the password in nginx's user file.
const QString kPassword = QStringLiteral("pass word ü");

// nginx in a temporary folder: its configuration, logs, temp paths, users
// and served files all live there; SIGTERM stops it.
class Nginx {
public:
    bool start(QString *why)
    {
        const QString nginx = QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/local/sbin", "/usr/bin"});
        if (nginx.isEmpty()) {
            *why = "no nginx";
            return false;
        }
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            *why = "no free port";
            return false;
        }
        mPort = probe.serverPort();
        probe.close();

        const QString d = mDir.path();
        QDir(d).mkpath("root/dav");
        QFile users(d + "/users");
        if (!users.open(QIODevice::WriteOnly) || users.write("alice:{PLAIN}" + kPassword.toUtf8() + "\n") < 0) {
            *why = "cannot write the user file";
            return false;
        }
        users.close();
        const QString conf = QStringLiteral(
            "daemon off; master_process off;\n"
            "pid %1/nginx.pid;\n"
            "error_log %1/error.log;\n"
            "events { worker_connections 64; }\n"
            "http {\n"
            "  access_log %1/access.log;\n"
            "  client_body_temp_path %1/client_body;\n"
            "  proxy_temp_path %1/proxy;\n"
            "  fastcgi_temp_path %1/fastcgi;\n"
            "  uwsgi_temp_path %1/uwsgi;\n"
            "  scgi_temp_path %1/scgi;\n"
            "  server {\n"
            "    listen 127.0.0.1:%2;\n"
            "    location /dav/ {\n"
            "      root %1/root;\n"
            "      auth_basic \"Mivora\";\n"
            "      auth_basic_user_file %1/users;\n"
            "      dav_methods PUT DELETE MKCOL; create_full_put_path off; dav_access user:rw;\n"
            "    }\n"
            "  }\n"
            "}\n").arg(d).arg(mPort);
        QFile file(d + "/nginx.conf");
        if (!file.open(QIODevice::WriteOnly) || file.write(conf.toUtf8()) < 0) {
            *why = "cannot write the configuration";
            return false;
        }
        file.close();

        mProcess.setProcessChannelMode(QProcess::ForwardedChannels);
        mProcess.start(nginx, {"-e", d + "/early.log", "-p", d, "-c", d + "/nginx.conf"});
        if (!mProcess.waitForStarted(10000)) {
            *why = "nginx did not start: " + mProcess.errorString();
            return false;
        }
        // Ready once it accepts a connection (bounded, not a speed check).
        for (int i = 0; i < 200; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, mPort);
            if (socket.waitForConnected(100))
                return true;
            if (mProcess.state() == QProcess::NotRunning)
                break;
            QTest::qWait(50);
        }
        *why = "nginx does not answer: " + log("early.log") + log("error.log");
        return false;
    }

    void stop()
    {
        if (mProcess.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(mProcess.processId()), SIGTERM);
        if (!mProcess.waitForFinished(10000)) {
            mProcess.kill();
            mProcess.waitForFinished(10000);
        }
    }
    ~Nginx() { stop(); }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/dav").arg(mPort); }
    QString served(const QString &path) const { return mDir.filePath("root" + path); }
    QString log(const QString &name) const
    {
        QFile file(mDir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The access log's request lines ("PUT /dav/... HTTP/1.1" 201) since the mark.
    QStringList requestsSince(qsizetype mark) const
    {
        QStringList lines;
        for (const QString &line : log("access.log").mid(mark).split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype start = line.indexOf(u'"');
            lines << line.mid(start + 1, line.indexOf(u' ', line.indexOf(u'"', start + 1) + 2) - start - 1);
        }
        return lines;
    }
    qsizetype mark() const { return log("access.log").size(); }

private:
    QTemporaryDir mDir;
    QProcess mProcess;
    quint16 mPort = 0;
};

// A panel that can press Cancel once the merge has reported a row (transfers
// report their bytes on it too).
class Panel : public ProgressPanelProtocol {
public:
    void setMaxValue(double) override {}
    void setValue(double value) override
    {
        if (value > 0 && mMerging.load() && cancelOnProgress.exchange(false) && mCancel)
            mCancel(nullptr);
    }
    void setMessage(const QString &message) override { mMerging.store(message.contains("Merge")); }
    void start() override {}
    void stop() override {}
    void showInThread() override {}
    void hide() override {}
    void setCancelAction(CancelAction action, QObject *target) override { mCancel = target ? action : nullptr; }

    std::atomic<bool> cancelOnProgress = false;

private:
    CancelAction mCancel;
    std::atomic<bool> mMerging = false;
};

// The viewer's part: the tree file is read with the window's reader, and a
// downloaded tree replaces the local one as the viewer's next write would.
class Host : public MVNetworkHost {
public:
    ProgressPanelProtocol *progressPanel() override { return &panel; }
    void showProgressPanel() override {}
    void hideProgressPanel() override {}
    void setEnableSync(bool) override {}
    void observeUserDefault(const QString &) override {}
    bool canReadTreeFile(const QString &path, QString *error) override
    {
        const MVTreeFile::ReadResult result = MVTreeFile::read(path);
        if (error)
            *error = result.reason;
        return result.status == MVTreeFile::Status::Loaded;
    }
    void reloadTreeDataFromFile(const QString &path) override
    {
        reloaded << path;
        const QString local = SupportFolder::filePath("MivoraTree.plist");
        QFile::remove(local);
        QFile::copy(path, local);
    }
    void writeTreeData() override {}
    void showAlert(const QString &message) override { alerts << message; }

    Panel panel;
    QStringList reloaded, alerts;
};

struct Requester : MVNetworkDelegate {
    void mvNetworkDidSynchronizeAll(SyncResult result) override { results << int(result); }
    QList<int> results;
};

// One machine: its own support folder with a tree holding one feed titled
// after the machine, and a store with its entries.
struct Machine {
    QTemporaryDir data;
    Host host;
};

QString treeTitle(const QString &path)
{
    const MVTreeFile::ReadResult result = MVTreeFile::read(path);
    if (result.status != MVTreeFile::Status::Loaded || !result.tree || result.tree->childCount() == 0)
        return {};
    return result.tree->childAtIndex(0)->object().toMap().value(MVTree::BaseTitle).toString();
}

class SyncWebDavTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        ASSERT_TRUE(mServer.start(&why)) << why.toStdString();
        UserDefaults::standard().setValue(cUserName, "alice");
        UserDefaults::standard().setValue(cOnlineDiskURL, mServer.url());
        UserDefaults::standard().setValue(cPath, "mivora/sync");
        KKeychain::changePassword(kPassword, "alice", MVNetwork::keychainService());
        ASSERT_EQ(KKeychain::getPassword("alice", MVNetwork::keychainService()), kPassword);
    }
    void TearDown() override
    {
        DatabaseTool::finalizeDatabase();
        for (const QString &key : {cUserName, cOnlineDiskURL, cPath})
            UserDefaults::standard().remove(key);
        qputenv("XDG_DATA_HOME", mOldData);
        mServer.stop();
    }

    // Makes the machine's support folder the current one and opens its store.
    void use(Machine &machine)
    {
        DatabaseTool::finalizeDatabase();
        qputenv("XDG_DATA_HOME", QFile::encodeName(machine.data.path()));
        for (const QString &folder : SupportFolder::folders())
            QDir().mkpath(folder);
        ASSERT_NE(LaunchStore(false, nullptr, nullptr), nullptr);
    }

    void prepare(Machine &machine, const QString &title, const QStringList &links)
    {
        use(machine);
        auto root = std::make_unique<KTree>();
        root->appendChild(new KTree(QVariantMap{{MVTree::RdfUri, kFeed}, {MVTree::Uri, "http://example.org/"},
                                                {MVTree::Title, title}, {MVTree::BaseTitle, title},
                                                {MVTree::CustomTitle, QString()}, {MVTree::UnreadCount, 0},
                                                {MVTree::Loading, 0}}));
        const QString tree = SupportFolder::filePath("MivoraTree.plist");
        ASSERT_TRUE(MVTreeFile::write(root.get(), tree));
        QFile file(tree);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(mNow.addSecs(-1000), QFileDevice::FileModificationTime));
        for (const QString &link : links) {
            FakeEntry entry = makeEntry(link, mNow.addSecs(-60), link);
            ASSERT_TRUE(DatabaseTool::defaultDatabase()->setEntry(&entry, kFeed));
        }
    }

    // One run as the program makes it: a new component reads the user name
    // from the defaults and the password from the keychain.
    int sync(Machine &machine)
    {
        use(machine);
        MVNetwork network(&machine.host);
        network.setup();
        Requester requester;
        network.synchronizeAll(&requester);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !requester.results.isEmpty(); }, 60000));
        network.finalize();
        return requester.results.value(0, -1);
    }

    static QVariantMap entry(const QString &link)
    {
        return DatabaseTool::defaultDatabase()->select("entry", {{"entry.link", link}}, {}).value(0);
    }
    static void change(const QString &link, const QString &key, int value)
    {
        QVariantMap row = entry(link);
        ASSERT_FALSE(row.isEmpty()) << link.toStdString();
        row[key] = value;
        ASSERT_TRUE(DatabaseTool::defaultDatabase()->setRowValues(row, true));
    }
    QStringList links()
    {
        QStringList out;
        for (const QVariantMap &row : DatabaseTool::defaultDatabase()->entriesWithURI(kFeed))
            out << row.value("entry.link").toString();
        out.sort();
        return out;
    }
    QList<QVariantMap> dump()
    {
        SqlDatabase db;
        if (!db.open(DatabaseTool::defaultPath()))
            return {};
        QList<QVariantMap> rows = db.tryQuery({"SELECT * FROM feed ORDER BY ROWID;", {}}).rows();
        rows += db.tryQuery({"SELECT * FROM entry ORDER BY ROWID;", {}}).rows();
        return rows;
    }

    QByteArray mOldData = qgetenv("XDG_DATA_HOME");
    // Every machine's fixture is dated from this one moment: dates taken at
    // two moments could fall on either side of a second's boundary, and the
    // merge rightly passes over entries older than a store's history.
    const QDateTime mNow = QDateTime::currentDateTimeUtc();
    Nginx mServer;
};

} // namespace

TEST_F(SyncWebDavTest, TwoMachinesShareTheirTreeAndEntries)
{
    const QString remoteTree = "/dav/alice/mivora/sync/MivoraTree.plist";
    const QString remoteDb = "/dav/alice/mivora/sync/Mivora.db";
    Machine a, b;
    prepare(a, "Tree A", {"http://example.org/a1", "http://example.org/a2"});
    prepare(b, "Tree B", {"http://example.org/b1"});

    // 1. A against an empty disk: the folders are made, both files uploaded.
    qsizetype mark = mServer.mark();
    ASSERT_EQ(sync(a), 0) << a.host.alerts.join('\n').toStdString();
    EXPECT_TRUE(a.host.alerts.isEmpty());
    const QStringList first = mServer.requestsSince(mark);
    EXPECT_TRUE(first.contains("MKCOL /dav/alice/ HTTP/1.1\" 201")) << first.join('\n').toStdString();
    EXPECT_TRUE(first.contains("MKCOL /dav/alice/mivora/sync/ HTTP/1.1\" 201"));
    EXPECT_TRUE(first.contains("PUT " + remoteTree + " HTTP/1.1\" 201"));
    EXPECT_TRUE(first.contains("PUT " + remoteDb + " HTTP/1.1\" 201"));
    EXPECT_EQ(treeTitle(mServer.served(remoteTree)), "Tree A");
    EXPECT_EQ(QFileInfo(SupportFolder::filePath("MivoraTree.plist")).lastModified().toSecsSinceEpoch(),
              QFileInfo(mServer.served(remoteTree)).lastModified().toSecsSinceEpoch());

    // 2. B: A's tree comes down (B's own kept in backup), A's entries are
    // merged into B's, and the result goes up.
    ASSERT_EQ(sync(b), 0) << b.host.alerts.join('\n').toStdString();
    EXPECT_EQ(treeTitle(SupportFolder::filePath("MivoraTree.plist")), "Tree A");
    const QStringList backups = QDir(SupportFolder::filePath("backup")).entryList({"MivoraTree.plist.*"}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(treeTitle(SupportFolder::filePath("backup/" + backups[0])), "Tree B");
    const QStringList all = {"http://example.org/a1", "http://example.org/a2", "http://example.org/b1"};
    EXPECT_EQ(links(), all);
    {
        std::unique_ptr<DatabaseTool> uploaded = DatabaseTool::initWithPath(mServer.served(remoteDb));
        ASSERT_NE(uploaded, nullptr);
        EXPECT_EQ(uploaded->entriesWithURI(kFeed).size(), 3);
    }

    // 3. A reads one entry and flags another; B then has both changes.
    use(a);
    change("http://example.org/a1", "entry.read_status", 0);
    change("http://example.org/a2", "entry.flag", 1);
    ASSERT_EQ(sync(a), 0);
    EXPECT_EQ(links(), all);
    ASSERT_EQ(sync(b), 0);
    EXPECT_EQ(entry("http://example.org/a1").value("entry.read_status").toInt(), 0);
    EXPECT_EQ(entry("http://example.org/a2").value("entry.read_status").toInt(), 1);
    EXPECT_EQ(entry("http://example.org/a2").value("entry.flag").toInt(), 1);
    EXPECT_EQ(entry("http://example.org/a1").value("entry.flag").toInt(), 0);

    // 4. A wrong password in the keychain.
    KKeychain::changePassword("wrong", "alice", MVNetwork::keychainService());
    EXPECT_EQ(sync(a), 1);
    EXPECT_EQ(a.host.alerts, QStringList{"HTTP Error : 401"});
    KKeychain::changePassword(kPassword, "alice", MVNetwork::keychainService());

    // 5. Cancel during B's merge: 2, nothing uploaded, B's store as before.
    use(b);
    const QList<QVariantMap> before = dump();
    ASSERT_FALSE(before.isEmpty());
    const QByteArray remoteBefore = [&] {
        QFile file(mServer.served(remoteDb));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    b.host.panel.cancelOnProgress = true;
    EXPECT_EQ(sync(b), 2);
    EXPECT_FALSE(b.host.panel.cancelOnProgress) << "the merge reported progress and was cancelled";
    EXPECT_EQ(dump(), before);
    QFile remote(mServer.served(remoteDb));
    ASSERT_TRUE(remote.open(QIODevice::ReadOnly));
    EXPECT_EQ(remote.readAll(), remoteBefore);

    // 6. A run right after another: the tree step finds both sides equal.
    ASSERT_EQ(sync(b), 0);
    mark = mServer.mark();
    b.host.reloaded.clear();
    ASSERT_EQ(sync(b), 0);
    QStringList treeRequests = mServer.requestsSince(mark).filter("MivoraTree.plist");
    EXPECT_EQ(treeRequests.size(), 1) << treeRequests.join('\n').toStdString();
    EXPECT_TRUE(treeRequests.value(0).startsWith("HEAD ")) << "no download and no upload of the tree";
    EXPECT_TRUE(b.host.reloaded.isEmpty());
}
