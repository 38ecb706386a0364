// Loads 500 feeds of 50 entries each from a local HTTP server through the
// feed loader (HEAD, GET, parse, store), from an empty cache and store, and
// prints the wall time and feeds per second with cMaxConnection 0, 3 and 7.
// Settings and data go to a temporary folder.

#include "DatabaseTool.h"
#include "KCurl.h"
#include "KTree.h"
#include "MVSyndrill.h"
#include "NotificationCenter.h"
#include "OutlineViewNotifications.h"
#include "SupportFolder.h"
#include "TestHttpServer.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kFeeds = 500;
constexpr int kEntries = 50;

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

int StoredEntries()
{
    return static_cast<int>(DatabaseTool::defaultDatabase()->entriesWithURI(QString()).size());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mivora"));

    std::vector<QByteArray> documents;
    for (int f = 0; f < kFeeds; ++f)
        documents.push_back(FeedDocument(f));
    const QByteArray lastModified = TestHttpServer::httpDate(QDateTime::currentSecsSinceEpoch() - 3600);
    TestHttpServer server([&documents, lastModified](const TestHttpServer::Request &request) {
        const int feed = request.path.mid(6).toInt(); // "/feed/<n>"
        if (!request.path.startsWith("/feed/") || feed < 0 || feed >= kFeeds)
            return TestHttpServer::Response{404, {}, "missing"};
        return TestHttpServer::Response{200, {{"Last-Modified", lastModified}}, documents[feed]};
    });
    KCurlInitialize();

    std::printf("feed_load: %d feeds of %d entries from a local server\n", kFeeds, kEntries);
    for (int connections : {0, 3, 7}) {
        // Every run starts from an empty cache and store.
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data%1").arg(connections)).toLocal8Bit());
        for (const QString &folder : SupportFolder::folders())
            QDir().mkpath(folder);
        if (!DatabaseTool::initializeDatabase()) {
            std::fprintf(stderr, "feed_load: cannot open the store\n");
            return 1;
        }
        UserDefaults::standard().setValue(QStringLiteral("cMaxConnection"), connections);

        KTree root;
        for (int f = 0; f < kFeeds; ++f)
            root.appendChild(new KTree(QVariantMap{{"rdf_uri", server.url(QStringLiteral("/feed/%1").arg(f))}}));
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
        const double seconds = timer.nsecsElapsed() / 1e9;

        int errors = 0;
        for (KTree *node : root.children())
            errors += node->object().toMap().value("loading").toInt() != 0 ? 1 : 0;
        std::printf("cMaxConnection %d: %.2f s, %.1f feeds/s (%d entries stored, %d feeds in error)\n", connections,
                    seconds, kFeeds / seconds, StoredEntries(), errors);
        std::fflush(stdout);
        DatabaseTool::finalizeDatabase();
    }
    KCurlFinalize();
    return 0;
}
