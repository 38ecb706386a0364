#include "KCurlRecorder.h"
#include "KCurlService.h"
#include "NotificationCenter.h"
#include "QtPrinters.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using Response = TestHttpServer::Response;

// A server whose "/hang" never answers and whose other paths answer 200.
TestHttpServer::Handler HangOrAnswer(QByteArray body = "ok")
{
    return [body](const TestHttpServer::Request &request) {
        Response response{200, {}, body};
        response.hang = request.path == "/hang";
        return response;
    };
}

// The process's resident memory in bytes: now ("VmRSS") or at its peak
// ("VmHWM").
qint64 ResidentBytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

// A server that never answers ends in a time-out: the transfer's own, or,
// with 0 (no limit on the whole transfer), the default as a stall limit.
TEST(KCurlTransfer, ServerThatNeverAnswersTimesOut)
{
    TestHttpServer server(HangOrAnswer());
    const int savedDefault = KCurl::defaultTransferTimeout();
    KCurl::setDefaultTransferTimeout(1);
    KCurlRecorder target;
    auto own = KCurlHead::create(server.url("/hang"));
    own->setTransferTimeout(1);
    KCurlHead::getHeaderInBackground(std::move(own), &target, "own");
    auto stalled = KCurlDownload::create(server.url("/hang"));
    stalled->setTransferTimeout(0);
    KCurlDownload::download(std::move(stalled), &target, "stall");
    ASSERT_TRUE(target.waitFor(2));
    KCurl::setDefaultTransferTimeout(savedDefault);
    for (const auto &f : target.finals) {
        EXPECT_EQ(f.result.resultCode, KCurlTimedOut) << f.result.object.toString().toStdString();
        EXPECT_EQ(f.result.httpCode, 0);
        EXPECT_FALSE(f.result.errorReason.isEmpty());
        EXPECT_TRUE(f.header.isNull());
    }
}

// The cancel notification ends every running transfer, each with exactly
// one report; transfers started afterwards run as usual.
TEST(KCurlTransfer, CancelNotificationEndsEveryRunningTransferOnce)
{
    TestHttpServer server(HangOrAnswer());
    KCurlInitialize();
    KCurlRecorder target;
    for (int i = 0; i < 3; ++i)
        KCurlHead::getHeaderInBackground(KCurlHead::create(server.url("/hang")), &target, i);
    KCurlDownload::download(KCurlDownload::create(server.url("/hang")), &target, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count("HEAD") + server.count("GET") == 4; }, 20000));

    NotificationCenter::defaultCenter().post(KCurlCancelTransferNotification);
    ASSERT_TRUE(target.waitFor(4));
    QTest::qWait(50); // nothing more arrives
    ASSERT_EQ(target.finals.size(), 4);
    QList<int> objects;
    for (const auto &f : target.finals) {
        EXPECT_EQ(f.result.resultCode, KCurlCancelled);
        objects << f.result.object.toInt();
    }
    std::sort(objects.begin(), objects.end());
    EXPECT_EQ(objects, (QList<int>{0, 1, 2, 3}));

    KCurlDownload::download(KCurlDownload::create(server.url("/after")), &target, 4);
    ASSERT_TRUE(target.waitFor(5));
    EXPECT_EQ(target.finals.last().result.resultCode, KCurlOK);
}

TEST(KCurlTransfer, DownloadProgressReachesTheWholeSize)
{
    const QByteArray body(2 * 1024 * 1024, 'p');
    TestHttpServer server(HangOrAnswer(body));
    KCurlRecorder target;
    KCurlDownload::download(KCurlDownload::create(server.url("/big")), &target, {});
    ASSERT_TRUE(target.waitFor(1));
    EXPECT_EQ(target.finals[0].data.size(), body.size());
    ASSERT_FALSE(target.downloadProgress.isEmpty());
    EXPECT_EQ(target.downloadProgress.last().currentSize, body.size());
    EXPECT_EQ(target.downloadProgress.last().contentsSize, body.size());
    for (qsizetype i = 1; i < target.downloadProgress.size(); ++i)
        EXPECT_GE(target.downloadProgress[i].currentSize, target.downloadProgress[i - 1].currentSize);
}

// A target that goes away takes its running transfers with it; nobody is
// called afterwards and other targets go on.
TEST(KCurlTransfer, TargetDestroyedWhileItsTransfersRun)
{
    TestHttpServer server(HangOrAnswer());
    KCurlRecorder survivor;
    {
        auto gone = std::make_unique<KCurlRecorder>();
        KCurlHead::getHeaderInBackground(KCurlHead::create(server.url("/hang")), gone.get(), {});
        KCurlDownload::download(KCurlDownload::create(server.url("/slow")), gone.get(), {});
        KCurlDownload::download(KCurlDownload::create(server.url("/fine")), &survivor, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.count("HEAD") == 1; }, 20000));
    }
    ASSERT_TRUE(survivor.waitFor(1));
    QTest::qWait(50);
    EXPECT_EQ(survivor.finals.size(), 1);
    EXPECT_EQ(survivor.finals[0].result.resultCode, KCurlOK);
}

// Started from another thread, the transfer still reports on the main one.
TEST(KCurlTransfer, StartedFromAnotherThreadReportsOnTheMainThread)
{
    TestHttpServer server(HangOrAnswer());
    KCurlRecorder target;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        KCurlDownload::download(KCurlDownload::create(server.url("/x")), &target, "worker");
    }));
    worker->start();
    worker->wait();
    ASSERT_TRUE(target.waitFor(1));
    EXPECT_EQ(target.finals[0].result.resultCode, KCurlOK);
    EXPECT_EQ(target.finals[0].data, "ok");
    EXPECT_TRUE(target.finals[0].onMainThread);
}

// A target that goes away before the main thread has run a transfer started
// for it on another thread takes that start along: nothing is sent for it
// and it is never called. Transfers started after it still run.
TEST(KCurlTransfer, TargetDestroyedBeforeItsStartFromAnotherThreadRuns)
{
    TestHttpServer server(HangOrAnswer());
    KCurlRecorder survivor;
    auto gone = std::make_unique<KCurlRecorder>();
    std::unique_ptr<QThread> worker(QThread::create([&] {
        KCurlDownload::download(KCurlDownload::create(server.url("/gone")), gone.get(), {});
        KCurlHead::getHeaderInBackground(KCurlHead::create(server.url("/gone")), gone.get(), {});
        KCurlDownload::download(KCurlDownload::create(server.url("/after")), &survivor, {});
    }));
    worker->start();
    worker->wait();
    gone.reset(); // before the event loop has turned
    ASSERT_TRUE(survivor.waitFor(1));
    QTest::qWait(50);
    EXPECT_EQ(survivor.finals.size(), 1);
    EXPECT_EQ(survivor.finals[0].result.resultCode, KCurlOK);
    EXPECT_EQ(server.count("GET", "/gone") + server.count("HEAD", "/gone"), 0);
}

// Shutting the service down ends what still runs as cancelled, reported
// before KCurlFinalize returns; a transfer afterwards sets it up again.
TEST(KCurlTransfer, FinalizeReportsRunningTransfersAtOnce)
{
    TestHttpServer server(HangOrAnswer());
    KCurlInitialize();
    KCurlRecorder target;
    KCurlHead::getHeaderInBackground(KCurlHead::create(server.url("/hang")), &target, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count("HEAD") == 1; }, 20000));
    KCurlFinalize();
    ASSERT_EQ(target.finals.size(), 1);
    EXPECT_EQ(target.finals[0].result.resultCode, KCurlCancelled);
    EXPECT_EQ(KCurlService::instance(), nullptr);

    KCurlHead::getHeaderInBackground(KCurlHead::create(server.url("/x")), &target, {});
    ASSERT_TRUE(target.waitFor(2));
    EXPECT_EQ(target.finals[1].result.resultCode, KCurlOK);
}

// Eight feeds whose bodies never end each stop at their cap and end as too
// large, while what waits in memory stays bounded: the peak of the whole
// process stays under 300 MB. (AddressSanitizer keeps up to 256 MB of freed
// memory in quarantine on top.)
TEST(KCurlTransfer, EndlessBodiesStopAtTheirCapWithMemoryBounded)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 kLimit = (300LL + 256) * 1024 * 1024;
#else
    constexpr qint64 kLimit = 300LL * 1024 * 1024;
#endif
    constexpr qint64 kCap = 16LL * 1024 * 1024;
    TestHttpServer server([](const TestHttpServer::Request &) {
        Response response;
        response.endlessChunks = true;
        return response;
    });
    QTemporaryDir dir;
    KCurlInitialize();
    KCurlRecorder target;
    for (int i = 0; i < 8; ++i) {
        auto curl = KCurlDownload::create(server.url(QStringLiteral("/endless/%1").arg(i)),
                                          i % 2 ? dir.filePath(QString::number(i)) : QString());
        curl->setMaxBodySize(kCap);
        KCurlDownload::download(std::move(curl), &target, i);
    }
    // Should the memory run away, everything is cancelled before it takes
    // the machine with it.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (ResidentBytes("VmRSS") > 2 * kLimit)
            NotificationCenter::defaultCenter().post(KCurlCancelTransferNotification);
    });
    guard.start(20);
    ASSERT_TRUE(target.waitFor(8));
    guard.stop();
    for (const auto &f : target.finals) {
        EXPECT_EQ(f.result.resultCode, KCurlTooLarge) << f.result.object.toInt();
        EXPECT_TRUE(f.data.isNull());
    }
    const qint64 peak = ResidentBytes("VmHWM");
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, kLimit) << peak / (1024 * 1024) << " MB";
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "a partial download was left behind";
}

namespace {

// The threads of the process.
int ThreadCount()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The sockets of the process connected to that port on the loopback host.
int SocketsTo(quint16 port)
{
    QSet<QByteArray> inodes;
    for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() < 10)
                continue;
            const QByteArray remote = fields[2];
            if (remote.mid(remote.indexOf(':') + 1).toUInt(nullptr, 16) == port)
                inodes.insert(fields[9]);
        }
    }
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString link = QFile::symLinkTarget(fds.filePath(fd));
        if (link.startsWith(QLatin1String("socket:[")) && inodes.contains(link.mid(8).chopped(1).toLatin1()))
            ++count;
    }
    return count;
}

} // namespace

// A server that sends header lines forever, beside one that answers: the
// flooded download ends alone as soon as its header passes the cap, long
// before any time-out, and leaves no thread and no socket behind; the good
// one arrives whole. The peak memory of the process stays under 300 MB
// meanwhile. "At once" as a reader sees it: both have ended within 3 s. On
// the loopback the cap is passed in milliseconds; the rest is margin for a
// loaded two-core machine under the sanitizers, still far from the 600 s
// transfer time-out set here.
TEST(KCurlTransfer, HeaderFloodEndsAloneAtOnceLeavingNothing)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 kLimit = (300LL + 256) * 1024 * 1024;
#else
    constexpr qint64 kLimit = 300LL * 1024 * 1024;
#endif
    TestHttpServer flood([](const TestHttpServer::Request &) {
        Response response;
        response.endlessHeaders = true;
        return response;
    });
    const QByteArray body(256 * 1024, 'g');
    TestHttpServer good(HangOrAnswer(body));
    const int savedDefault = KCurl::defaultTransferTimeout();
    KCurl::setDefaultTransferTimeout(600);
    KCurlInitialize();
    const int threadsBefore = ThreadCount();
    ASSERT_EQ(SocketsTo(flood.port()), 0);
    KCurlRecorder target;
    QElapsedTimer clock;
    clock.start();
    KCurlDownload::download(KCurlDownload::create(flood.url("/flood")), &target, "flood");
    KCurlDownload::download(KCurlDownload::create(good.url("/good")), &target, "good");
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (ResidentBytes("VmRSS") > 2 * kLimit)
            NotificationCenter::defaultCenter().post(KCurlCancelTransferNotification);
    });
    guard.start(20);
    const bool ended = target.waitFor(2);
    const qint64 took = clock.elapsed();
    guard.stop();
    KCurl::setDefaultTransferTimeout(savedDefault);
    ASSERT_TRUE(ended);
    EXPECT_LT(took, 3000) << "milliseconds until both had ended";
    EXPECT_EQ(SocketsTo(flood.port()), 0);
    EXPECT_EQ(ThreadCount(), threadsBefore);
    EXPECT_EQ(flood.count("GET"), 1);
    for (const auto &f : target.finals) {
        if (f.result.object.toString() == "good") {
            EXPECT_EQ(f.result.resultCode, KCurlOK);
            EXPECT_EQ(f.data, body);
        } else {
            EXPECT_EQ(f.result.resultCode, KCurlFailed);
            EXPECT_EQ(f.result.errorReason, "header too large");
            EXPECT_TRUE(f.data.isNull());
        }
    }
    const qint64 peak = ResidentBytes("VmHWM");
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, kLimit) << peak / (1024 * 1024) << " MB";
}

// A feed's HEAD and the GET that follows it go over one connection.
TEST(KCurlTransfer, HeadThenGetShareOneConnection)
{
    TestHttpServer server(HangOrAnswer("<rss/>"));
    KCurlRecorder target;
    KCurlHead::getHeaderInBackground(KCurlHead::create(server.url("/feed")), &target, {});
    ASSERT_TRUE(target.waitFor(1));
    KCurlDownload::download(KCurlDownload::create(server.url("/feed")), &target, {});
    ASSERT_TRUE(target.waitFor(2));
    EXPECT_EQ(target.finals[0].result.resultCode, KCurlOK);
    EXPECT_EQ(target.finals[1].data, "<rss/>");
    EXPECT_EQ(server.count("HEAD") + server.count("GET"), 2);
    EXPECT_EQ(server.connections(), 1);
}

// Twenty feeds of one host started at once share at most the host's limit
// of connections, and the host's limit holds up no other host: with its
// connections all taken by requests that never end, another host answers.
// The cancel ends the running ones and those waiting, each once.
TEST(KCurlTransfer, HostsKeepToTheirConnectionLimit)
{
    TestHttpServer busy([](const TestHttpServer::Request &request) {
        Response response{200, {}, "feed " + request.path.toLatin1()};
        response.delayMs = 20; // so that they overlap
        response.hang = request.path.startsWith("/hang");
        return response;
    });
    TestHttpServer other(HangOrAnswer("other"));
    KCurlInitialize();
    KCurlRecorder target;
    for (int i = 0; i < 20; ++i)
        KCurlDownload::download(KCurlDownload::create(busy.url(QStringLiteral("/feed/%1").arg(i))), &target, i);
    ASSERT_TRUE(target.waitFor(20));
    for (const auto &f : target.finals) {
        EXPECT_EQ(f.result.resultCode, KCurlOK);
        EXPECT_EQ(f.data, "feed /feed/" + QByteArray::number(f.result.object.toInt()));
    }
    EXPECT_GE(busy.connections(), 1);
    EXPECT_LE(busy.connections(), KCurl::kMaxConnectionsPerHost);
    EXPECT_LE(busy.maxInFlight(), KCurl::kMaxConnectionsPerHost);

    busy.resetStatistics();
    target.finals.clear();
    const int hanging = KCurl::kMaxConnectionsPerHost + 3;
    for (int i = 0; i < hanging; ++i)
        KCurlHead::getHeaderInBackground(KCurlHead::create(busy.url(QStringLiteral("/hang/%1").arg(i))), &target, i);
    ASSERT_TRUE(QTest::qWaitFor([&] { return busy.count("HEAD") == KCurl::kMaxConnectionsPerHost; }, 20000));
    KCurlDownload::download(KCurlDownload::create(other.url("/other")), &target, "other");
    ASSERT_TRUE(target.waitFor(1));
    EXPECT_EQ(target.finals[0].result.object.toString(), "other");
    EXPECT_EQ(target.finals[0].result.resultCode, KCurlOK);
    EXPECT_EQ(busy.count("HEAD"), KCurl::kMaxConnectionsPerHost);

    NotificationCenter::defaultCenter().post(KCurlCancelTransferNotification);
    ASSERT_TRUE(target.waitFor(1 + hanging));
    QTest::qWait(50); // nothing more arrives
    ASSERT_EQ(target.finals.size(), 1 + hanging);
    for (qsizetype i = 1; i < target.finals.size(); ++i)
        EXPECT_EQ(target.finals[i].result.resultCode, KCurlCancelled);
    EXPECT_EQ(busy.count("HEAD"), KCurl::kMaxConnectionsPerHost);
}
