// Loads 500 feeds of 50 entries each through the feed loader (GET, parse,
// store) from a local HTTP server on eight loopback addresses (127.0.0.1 to
// 127.0.0.8, so that no per-host connection cap hides the setting), from an
// empty cache and store, with cMaxConnection 0, 3 and 7. In the same run it
// measures the bare work: the same requests at the same concurrency by a
// minimal client, the parse of the same bytes, and plain prepared inserts of
// the same entries in one transaction.
//
// Both sides are timed until their entries are on disk. The loader stores
// each feed in a transaction of its own, appended to the store's write-ahead
// log without a sync, and folds the log back into the file, with its sync,
// once behind the last feed: that fold runs on its store thread after the
// pass has told its end, and a pass is timed to the end of the fold (the
// part of it left after the end of the pass was told is printed as well).
// The plain inserts run in one transaction under a rollback journal, whose
// commit syncs the journal and the file: their time includes those syncs.
//
// Every pass is a first load: the loader has no cached copy to compare a
// HEAD's date with, so it sends one GET per feed and no HEAD, and the bare
// client sends that same GET. The server counts the requests of each method
// and both sides' counts are printed, so that a ratio is known to stand on
// the same requests.
//
//   feed_load [--latency-ms N]   N ms of server latency per request
//   feed_load --only-2000        the 2,000-feed pass alone (for profiling it)
//
// Without a latency of 30 ms, cMaxConnection 0 and 7 are timed once more at
// 30 ms for the concurrency ratio. Each pass starts with no connection open;
// the connections the server accepted in the cMaxConnection 7 pass, per
// feed, are the connection ratio. Settings and data go to a temporary
// folder.
//
// Last, the real pass over 2,000 feeds in 10 folders at cMaxConnection 7:
// the main window's outline controller loads every feed (as Reload All
// does) and writes the tree file as it goes, beside the bare work of those
// 2,000 feeds ("ratio feed_pass_2000"). It also gives the main thread's
// share of the pass's CPU time, from /proc/self/task/<tid>/stat: the
// process's CPU time less the test server's thread.

#include "DatabaseTool.h"
#include "EntryInfo.h"
#include "FeedAnalyzer.h"
#include "FeedAnalyzerFactory.h"
#include "KCurl.h"
#include "KTree.h"
#include "MVSyndrill.h"
#include "MVTreeFile.h"
#include "RSSViewer.h"
#include "ViewerOutline.h"
#include "NotificationCenter.h"
#include "OutlineViewNotifications.h"
#include "PlainInserts.h"
#include "SupportFolder.h"
#include "TestHttpServer.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <QTest>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kFeeds = 500;
constexpr int kEntries = 50;
constexpr int kHosts = 8;
constexpr int kFeeds2000 = 2000;
constexpr int kFolders = 10;

QByteArray FeedDocument(int feed)
{
    const QByteArray tag = "feed" + QByteArray::number(feed);
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel>"
                     "<title>Feed " + QByteArray::number(feed) + "</title><link>http://example.org/" + tag
                     + "/</link><description>A feed of the loader benchmark</description>\n";
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < kEntries; ++i) {
        xml += "<item><title>Entry " + QByteArray::number(i) + " of " + tag + "</title><link>http://example.org/" + tag
               + "/" + QByteArray::number(i) + "</link><description>&lt;p&gt;Some text of an entry, "
               "long enough to look like one.&lt;/p&gt;</description><dc:date>"
               + base.addSecs(-600 * i).toString("yyyy-MM-ddThh:mm:ss").toUtf8() + "+00:00</dc:date></item>\n";
    }
    return xml + "</channel></rss>\n";
}

// A bare HTTP/1.1 server with keep-alive on 127.0.0.1 to 127.0.0.8, each
// address on a port of its own, answering "/feed/<n>" on its own thread.
class FeedServer : public QObject {
public:
    FeedServer(const std::vector<QByteArray> &documents, QByteArray lastModified)
        : mDocuments(documents), mLastModified(std::move(lastModified))
    {
    }

    // On the server's thread.
    void listen()
    {
        mThreadId = static_cast<pid_t>(::syscall(SYS_gettid));
        for (int host = 0; host < kHosts; ++host) {
            auto *server = new QTcpServer(this);
            const QHostAddress address(QStringLiteral("127.0.0.%1").arg(host + 1));
            if (!server->listen(address, 0)) {
                std::fprintf(stderr, "feed_load: cannot listen on %s\n", qPrintable(address.toString()));
                mPorts[host] = 0;
                continue;
            }
            mPorts[host] = server->serverPort();
            connect(server, &QTcpServer::newConnection, this, [this, server] {
                while (QTcpSocket *socket = server->nextPendingConnection())
                    serve(socket);
            });
        }
    }

    QString url(int feed) const
    {
        const int host = feed % kHosts;
        return QStringLiteral("http://127.0.0.%1:%2/feed/%3").arg(host + 1).arg(mPorts[host]).arg(feed);
    }
    bool ok() const
    {
        for (quint16 port : mPorts) {
            if (port == 0)
                return false;
        }
        return true;
    }
    void setLatency(int ms) { mLatencyMs = ms; }
    int connections() const { return mConnections.load(); }
    void resetConnections() { mConnections = 0; }
    // The requests answered since the last reset, by method.
    struct Requests {
        int gets = 0;
        int heads = 0;
    };
    Requests requests() const { return {mGets.load(), mHeads.load()}; }
    void resetRequests()
    {
        mGets = 0;
        mHeads = 0;
    }
    pid_t threadId() const { return mThreadId; }

private:
    void serve(QTcpSocket *socket)
    {
        ++mConnections;
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            qsizetype end;
            while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                const QByteArray head = buffer->left(end);
                buffer->remove(0, end + 4);
                const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
                const bool isHead = words.value(0) == "HEAD";
                ++(isHead ? mHeads : mGets);
                const QByteArray path = words.value(1);
                const int feed = path.startsWith("/feed/") ? path.mid(6).toInt() : -1;
                QByteArray reply;
                if (feed < 0 || feed >= static_cast<int>(mDocuments.size())) {
                    reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
                } else {
                    const QByteArray &body = mDocuments[feed];
                    reply = "HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nLast-Modified: " + mLastModified
                        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
                    if (!isHead)
                        reply += body;
                }
                const int latency = mLatencyMs.load();
                if (latency > 0)
                    QTimer::singleShot(latency, socket, [socket, reply] { socket->write(reply); });
                else
                    socket->write(reply);
            }
        });
    }

    const std::vector<QByteArray> &mDocuments;
    const QByteArray mLastModified;
    quint16 mPorts[kHosts] = {};
    std::atomic<int> mLatencyMs{0};
    std::atomic<int> mConnections{0};
    std::atomic<int> mGets{0};
    std::atomic<int> mHeads{0};
    std::atomic<pid_t> mThreadId{0};
};

// Waits until the store's log is folded back into its file. The loader
// hands that fold to its store thread, which runs it under the store's
// lock; taking the lock waits for it, and folds what is left should the
// thread not have begun. False when the log could not be emptied.
bool WaitForTheFold()
{
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    return store && store->checkpoint();
}

int StoredEntries()
{
    return static_cast<int>(DatabaseTool::defaultDatabase()->entriesWithURI(QString()).size());
}

// Seconds for one pass of the loader over every feed, from an empty cache
// and store, to the end of the fold of its log (*fold: the seconds of the
// fold left after the pass told its end); negative when the store cannot be
// opened.
double LoaderPass(const QTemporaryDir &home, const FeedServer &server, int connections, const QString &name,
                  int *stored, int *errors, double *fold)
{
    qputenv("XDG_DATA_HOME", home.filePath(name).toLocal8Bit());
    for (const QString &folder : SupportFolder::folders())
        QDir().mkpath(folder);
    if (!DatabaseTool::initializeDatabase())
        return -1;
    UserDefaults::standard().setValue(QStringLiteral("cMaxConnection"), connections);

    KTree root;
    for (int f = 0; f < kFeeds; ++f)
        root.appendChild(new KTree(QVariantMap{{"rdf_uri", server.url(f)}}));
    double seconds = 0;
    {
        MVSyndrill loader;
        QEventLoop loop;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(
            &observer, [&](const Notification &) { loop.quit(); }, NSOutlineViewSelectionDidChangeNotification);
        QElapsedTimer timer;
        timer.start();
        loader.loadRSS(root.children());
        if (!loader.isDone())
            loop.exec();
        const double told = timer.nsecsElapsed() / 1e9;
        if (!WaitForTheFold())
            std::fprintf(stderr, "feed_load: the store's log was not folded back\n");
        seconds = timer.nsecsElapsed() / 1e9;
        *fold = seconds - told;
        NotificationCenter::defaultCenter().removeObserver(&observer);
    }
    *errors = 0;
    for (KTree *node : root.children())
        *errors += node->object().toMap().value("loading").toInt() != 0 ? 1 : 0;
    *stored = StoredEntries();
    DatabaseTool::finalizeDatabase();
    return seconds;
}

// Seconds for a GET of every feed with at most `concurrency` feeds in
// flight, by a bare client: a first load, as the loader's; the bodies come
// back in *bodies.
double BareTransfers(const FeedServer &server, int concurrency, std::vector<QByteArray> *bodies, int feeds = kFeeds)
{
    QNetworkAccessManager manager;
    QEventLoop loop;
    int next = 0;
    int done = 0;
    bodies->assign(feeds, QByteArray());
    std::function<void()> startNext = [&] {
        if (next >= feeds)
            return;
        const int feed = next++;
        QNetworkReply *get = manager.get(QNetworkRequest(QUrl(server.url(feed))));
        QObject::connect(get, &QNetworkReply::finished, &loop, [&, get, feed] {
            (*bodies)[feed] = get->readAll();
            get->deleteLater();
            if (++done == feeds)
                loop.quit();
            else
                startNext();
        });
    };
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < concurrency; ++i)
        startNext();
    loop.exec();
    return timer.nsecsElapsed() / 1e9;
}

// "<side>: N GET, M HEAD" of the requests the server answered since its
// last reset.
void PrintRequests(const char *side, const FeedServer &server)
{
    const FeedServer::Requests requests = server.requests();
    std::printf("requests, %s: %d GET, %d HEAD\n", side, requests.gets, requests.heads);
}

// CPU seconds of a thread of this process, or of the whole process with
// tid 0, from its stat file (user and system time).
double CpuSeconds(pid_t tid)
{
    QFile stat(tid ? QStringLiteral("/proc/self/task/%1/stat").arg(tid) : QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // After the name: state is field 3, utime 14 and stime 15.
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The bare work of n feeds: a GET of each 8 at a time, parse, plain inserts.
double BareWork(const QTemporaryDir &home, FeedServer &server, int feeds, const QString &name)
{
    std::vector<QByteArray> bodies;
    server.resetRequests();
    const double transfers = BareTransfers(server, 8, &bodies, feeds);
    PrintRequests("bare client", server);
    QDir().mkpath(home.filePath(name));
    for (int f = 0; f < feeds; ++f) {
        QFile file(home.filePath(QStringLiteral("%1/%2.xml").arg(name).arg(f)));
        if (file.open(QIODevice::WriteOnly))
            file.write(bodies[f]);
    }
    std::vector<std::unique_ptr<FeedAnalyzer>> analyzers(feeds);
    FeedAnalyzerFactory *factory = FeedAnalyzerFactory::defaultFeedAnalyzerFactory();
    QElapsedTimer parseTimer;
    parseTimer.start();
    for (int f = 0; f < feeds; ++f)
        analyzers[f] = factory->CreateFeedAnalyzerForURL(
            QUrl::fromLocalFile(home.filePath(QStringLiteral("%1/%2.xml").arg(name).arg(f))));
    const double parse = parseTimer.nsecsElapsed() / 1e9;
    const double inserts = bench::plainInserts(home.filePath(name + ".db"), [&](const auto &insert) {
        for (int f = 0; f < feeds; ++f) {
            if (!analyzers[f])
                continue;
            const QString address = server.url(f);
            for (const std::unique_ptr<EntryInfo> &entry : analyzers[f]->entryInfos())
                insert(address, *entry);
        }
    });
    std::printf("bare work of %d feeds: transfers %.2f s (8 in flight), parse %.2f s, plain inserts %.2f s (their "
                "syncs included), total %.2f s\n",
                feeds, transfers, parse, inserts, transfers + parse + inserts);
    return inserts < 0 ? -1 : transfers + parse + inserts;
}

// The real pass over 2,000 feeds in 10 folders, through the main window's
// outline controller, which writes the tree file as the titles come in.
// Seconds, negative on failure; the main thread's share of the pass's CPU.
double WindowPass(const QTemporaryDir &home, FeedServer &server, double *mainShare, int *treeWrites,
                  int *errors, double *fold)
{
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("window")).toLocal8Bit());
    for (const QString &folder : SupportFolder::folders())
        QDir().mkpath(folder);
    {
        KTree root;
        for (int folder = 0; folder < kFolders; ++folder) {
            auto *node = new KTree(QVariantMap{{"base_title", QStringLiteral("Folder %1").arg(folder)}});
            node->setEmptyChild(true);
            root.appendChild(node);
        }
        for (int f = 0; f < kFeeds2000; ++f)
            root.children().at(f % kFolders)->appendChild(new KTree(QVariantMap{{"rdf_uri", server.url(f)}}));
        if (!MVTreeFile::write(&root, SupportFolder::filePath(QStringLiteral("MivoraTree.plist"))))
            return -1;
    }
    if (!DatabaseTool::initializeDatabase())
        return -1;
    UserDefaults::standard().setValue(QStringLiteral("cMaxConnection"), 7);
    double seconds = -1;
    {
        // The window is not shown: its web engine stays out of the figures.
        RSSViewer viewer;
        viewer.viewerOutline()->awakeFromNib();
        viewer.reloadTreeData();
        const QString treeFile = SupportFolder::filePath(QStringLiteral("MivoraTree.plist"));
        const QDateTime before = QFileInfo(treeFile).lastModified();
        int writes = 0;
        QDateTime seen = before;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QDateTime now = QFileInfo(treeFile).lastModified();
            if (now != seen) {
                seen = now;
                ++writes;
            }
        });
        const double mainBefore = CpuSeconds(static_cast<pid_t>(::syscall(SYS_gettid)));
        const double processBefore = CpuSeconds(0);
        const double serverBefore = CpuSeconds(server.threadId());
        QElapsedTimer timer;
        timer.start();
        watch.start(50);
        server.resetRequests();
        // The pass runs in an event loop as in the program: a wait that
        // sleeps between rounds of events would hold back every transfer
        // report and every start of a waiting feed.
        QEventLoop loop;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(
            &observer,
            [&](const Notification &) {
                // Also posted when the selection changes during the pass.
                if (viewer.syndrill()->isDone())
                    loop.quit();
            },
            NSOutlineViewSelectionDidChangeNotification);
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        viewer.reloadAll();
        if (!viewer.syndrill()->isDone())
            loop.exec();
        if (!viewer.syndrill()->isDone())
            std::fprintf(stderr, "feed_load: the 2,000-feed pass did not end\n");
        const double told = timer.nsecsElapsed() / 1e9;
        if (!WaitForTheFold())
            std::fprintf(stderr, "feed_load: the store's log was not folded back\n");
        seconds = timer.nsecsElapsed() / 1e9;
        *fold = seconds - told;
        NotificationCenter::defaultCenter().removeObserver(&observer);
        PrintRequests("the window's pass", server);
        const double mainCpu = CpuSeconds(static_cast<pid_t>(::syscall(SYS_gettid))) - mainBefore;
        const double passCpu = CpuSeconds(0) - processBefore - (CpuSeconds(server.threadId()) - serverBefore);
        *mainShare = passCpu > 0 ? mainCpu / passCpu : 0;
        std::printf("2,000-feed pass CPU: main thread %.2f s of %.2f s (the process less the server thread)\n",
                    mainCpu, passCpu);
        watch.stop();
        *treeWrites = writes;
        viewer.finalize();
    }
    *errors = kFeeds2000 * kEntries - StoredEntries();
    DatabaseTool::finalizeDatabase();
    return seconds;
}

// The 2,000-feed pass through the window and its bare work, printed; the
// ratio of the two (0 on failure).
double Pass2000(const QTemporaryDir &home, FeedServer &server)
{
    server.setLatency(0);
    double mainShare = 0;
    int treeWrites = 0;
    int missing = 0;
    double fold = 0;
    const double pass2000 = WindowPass(home, server, &mainShare, &treeWrites, &missing, &fold);
    std::printf("2,000 feeds through the window's outline, cMaxConnection 7: %.2f s to the end of the log's fold "
                "(%.2f s of it after the end of the pass was told; %d entries missing, tree file written about %d "
                "times), main thread %.0f %% of the pass's CPU\n",
                pass2000, fold, missing, treeWrites, mainShare * 100);
    const double bare2000 = BareWork(home, server, kFeeds2000, QStringLiteral("bare2000"));
    return pass2000 > 0 && bare2000 > 0 ? pass2000 / bare2000 : 0.0;
}

void StopServer(FeedServer &server, QThread &serverThread)
{
    KCurlFinalize();
    QMetaObject::invokeMethod(&server, [&server, &serverThread] {
        qDeleteAll(server.findChildren<QTcpServer *>());
        server.moveToThread(serverThread.thread());
    }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int latencyMs = 0;
    bool only2000 = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--latency-ms") == 0 && i + 1 < argc) {
            latencyMs = std::max(0, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--only-2000") == 0) {
            only2000 = true;
        } else {
            std::fprintf(stderr, "usage: feed_load [--latency-ms N] [--only-2000]\n");
            return 2;
        }
    }
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mivora"));

    std::vector<QByteArray> documents;
    for (int f = 0; f < kFeeds2000; ++f)
        documents.push_back(FeedDocument(f));
    QThread serverThread;
    FeedServer server(documents, TestHttpServer::httpDate(QDateTime::currentSecsSinceEpoch() - 3600));
    server.moveToThread(&serverThread);
    serverThread.start();
    QMetaObject::invokeMethod(&server, [&server] { server.listen(); }, Qt::BlockingQueuedConnection);
    if (!server.ok())
        return 1;
    server.setLatency(latencyMs);
    KCurlInitialize();
    if (only2000) {
        const double ratio2000 = Pass2000(home, server);
        StopServer(server, serverThread);
        std::printf("ratio feed_pass_2000 %.3f\n", ratio2000);
        return 0;
    }

    std::printf("feed_load: %d feeds of %d entries from %d loopback addresses, %d ms latency\n", kFeeds, kEntries,
                kHosts, latencyMs);
    double timeAt[8] = {};
    int acceptedAt[8] = {};
    for (int connections : {0, 3, 7}) {
        int stored = 0;
        int errors = 0;
        // No connection kept from the pass before.
        KCurlFinalize();
        KCurlInitialize();
        server.resetConnections();
        server.resetRequests();
        double fold = 0;
        const double seconds =
            LoaderPass(home, server, connections, QStringLiteral("data%1").arg(connections), &stored, &errors, &fold);
        acceptedAt[connections] = server.connections();
        if (seconds < 0) {
            std::fprintf(stderr, "feed_load: cannot open the store\n");
            return 1;
        }
        timeAt[connections] = seconds;
        std::printf("cMaxConnection %d: %.2f s to the end of the log's fold (%.2f s of it after the end of the pass "
                    "was told), %.1f feeds/s (%d entries stored, %d feeds in error)\n",
                    connections, seconds, fold, kFeeds / seconds, stored, errors);
        if (connections == 7)
            PrintRequests("loader, cMaxConnection 7", server);
        std::fflush(stdout);
    }

    // The bare work of the cMaxConnection 7 pass.
    std::vector<QByteArray> bodies;
    server.resetRequests();
    const double transfers = BareTransfers(server, 8, &bodies);
    PrintRequests("bare client", server);
    std::vector<std::unique_ptr<FeedAnalyzer>> analyzers(kFeeds);
    QDir().mkpath(home.filePath("bare"));
    for (int f = 0; f < kFeeds; ++f) {
        QFile file(home.filePath(QStringLiteral("bare/%1.xml").arg(f)));
        if (file.open(QIODevice::WriteOnly))
            file.write(bodies[f]);
    }
    FeedAnalyzerFactory *factory = FeedAnalyzerFactory::defaultFeedAnalyzerFactory();
    QElapsedTimer parseTimer;
    parseTimer.start();
    for (int f = 0; f < kFeeds; ++f)
        analyzers[f] = factory->CreateFeedAnalyzerForURL(
            QUrl::fromLocalFile(home.filePath(QStringLiteral("bare/%1.xml").arg(f))));
    const double parse = parseTimer.nsecsElapsed() / 1e9;
    const double inserts = bench::plainInserts(home.filePath("plain.db"), [&](const auto &insert) {
        for (int f = 0; f < kFeeds; ++f) {
            if (!analyzers[f])
                continue;
            const QString address = server.url(f);
            for (const std::unique_ptr<EntryInfo> &entry : analyzers[f]->entryInfos())
                insert(address, *entry);
        }
    });
    const double bare = transfers + parse + inserts;
    std::printf("bare work: transfers %.2f s (8 in flight), parse %.2f s, plain inserts %.2f s (their syncs "
                "included), total %.2f s\n",
                transfers, parse, inserts, bare);

    double concurrency = 0;
    if (latencyMs == 30) {
        concurrency = timeAt[7] > 0 ? timeAt[0] / timeAt[7] : 0;
    } else {
        server.setLatency(30);
        int stored = 0;
        int errors = 0;
        double fold = 0;
        const double one = LoaderPass(home, server, 0, QStringLiteral("slow0"), &stored, &errors, &fold);
        std::printf("cMaxConnection 0, 30 ms latency: %.2f s (%d feeds in error)\n", one, errors);
        const double eight = LoaderPass(home, server, 7, QStringLiteral("slow7"), &stored, &errors, &fold);
        std::printf("cMaxConnection 7, 30 ms latency: %.2f s (%d feeds in error)\n", eight, errors);
        concurrency = eight > 0 ? one / eight : 0;
    }
    const double ratio2000 = Pass2000(home, server);
    StopServer(server, serverThread);

    std::printf("connections accepted: cMaxConnection 0: %d, 3: %d, 7: %d\n", acceptedAt[0], acceptedAt[3],
                acceptedAt[7]);
    std::printf("ratio feed_pass %.3f\n", inserts >= 0 && bare > 0 ? timeAt[7] / bare : 0.0);
    std::printf("ratio feed_concurrency %.3f\n", concurrency);
    std::printf("ratio feed_connections %.3f\n", double(acceptedAt[7]) / kFeeds);
    std::printf("ratio feed_pass_2000 %.3f\n", ratio2000);
    return 0;
}
