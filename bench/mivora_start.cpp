// The reader's start on a generated support folder of 2,000 feeds in 100
// folders and 100,000 entries, half of them unread, offscreen.
//
// "ratio start_window": the time from starting a process to its main window
// drawn, the reader (its outline filled from the tree file, the unread
// counts in place) beside a bare program that shows a QMainWindow with the
// reader's menus and nothing else. Both are this program, so the same
// libraries are linked and loaded; each is started three times and the
// fastest start counts. "peak_rss_mb": the reader's own process's peak
// resident size (VmHWM) after it has loaded all 2,000 feeds from a local
// server (the web engine's helper processes are apart). Then the parts of
// the launch alone on the same files: opening the store, reading the tree
// file and the recount.
//
//   mivora_start                  the measurements
//   mivora_start --bare           a child: the bare window
//   mivora_start --reader [--pass] a child: the reader (and a full pass)

#include "AppMain.h"
#include "DatabaseTool.h"
#include "GetProtocol.h"
#include "KTree.h"
#include "MVSyndrill.h"
#include "MVTreeFile.h"
#include "MainMenu.h"
#include "MenuManager.h"
#include "RSSViewer.h"
#include "ReaderData.h"
#include "TestHttpServer.h"
#include "UserDefaults.h"
#include "ViewerOutline.h"
#include "WebPane.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

namespace {

constexpr int kEntriesPerFeed = 50;
QElapsedTimer sInProcess; // a child's time from its main()

// Calls the function once, just after the window's first drawing.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *window, std::function<void()> then) : mThen(std::move(then)) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && mThen) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, std::exchange(mThen, {}));
        }
        return false;
    }

private:
    std::function<void()> mThen;
};

void Say(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// The peak resident size of this process, in MB.
double PeakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

int BareWindow(int argc, char **argv)
{
    sInProcess.start();
    QApplication app(argc, argv);
    MenuManager manager;
    MainMenu menus(manager);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Mivora"));
    window.resize(900, 600);
    for (QMenu *menu : menus.mainMenus())
        window.menuBar()->addMenu(menu);
    FirstPaint painted(&window, [] {
        Say("shown");
        std::printf("in process %.1f ms, peak %.1f MB\n", sInProcess.nsecsElapsed() / 1e6, PeakRssMb());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    window.show();
    return QApplication::exec();
}

int Reader(int argc, char **argv, bool pass)
{
    sInProcess.start();
    WebPane::registerScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mivora"));
    const double application = sInProcess.nsecsElapsed() / 1e6;
    AppMain appMain;
    appMain.applicationWillFinishLaunching();
    std::unique_ptr<FirstPaint> painted;
    QTimer::singleShot(0, &appMain, [&] {
        const double before = sInProcess.nsecsElapsed() / 1e6;
        appMain.applicationDidFinishLaunching();
        std::printf("in process: application %.1f ms, launch from %.1f to %.1f ms\n", application, before,
                    sInProcess.nsecsElapsed() / 1e6);
        RSSViewer *viewer = GetProtocol<RSSViewer>();
        if (!viewer) {
            QCoreApplication::exit(1);
            return;
        }
        painted = std::make_unique<FirstPaint>(viewer->window(), [viewer, pass] {
            Say("shown");
            std::printf("in process %.1f ms, peak %.1f MB, web engine %s\n", sInProcess.nsecsElapsed() / 1e6,
                        PeakRssMb(), WebPane::engineStarted() ? "started before the window" : "not started yet");
            std::fflush(stdout);
            if (!pass) {
                QCoreApplication::quit();
                return;
            }
            viewer->reloadAll();
            if (!QTest::qWaitFor([viewer] { return viewer->syndrill()->isDone(); }, 600000))
                std::fprintf(stderr, "mivora_start: the pass did not end\n");
            std::printf("peak %.1f\n", PeakRssMb());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        // A window that shows before the filter is in place was drawn
        // already: the reader is then up.
        if (viewer->window()->isVisible())
            viewer->window()->update();
    });
    const int result = QApplication::exec();
    appMain.applicationWillTerminate();
    return result;
}

// Starts this program with the arguments; the milliseconds until it says
// "shown" (negative when it never does), and its other lines.
double TimeChild(const QStringList &arguments, QStringList *lines)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    double shown = -1;
    QByteArray pending;
    while (child.state() != QProcess::NotRunning || child.bytesAvailable() > 0) {
        child.waitForReadyRead(100);
        pending += child.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line == "shown" && shown < 0)
                shown = clock.nsecsElapsed() / 1e6;
            else if (lines)
                *lines << QString::fromUtf8(line);
        }
        if (clock.elapsed() > 900000) {
            child.kill();
            break;
        }
    }
    child.waitForFinished();
    return shown;
}

QByteArray FeedDocument(int feed)
{
    const QByteArray tag = "feed" + QByteArray::number(feed);
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
                     "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><title>Feed "
                     + QByteArray::number(feed) + "</title><link>http://example.org/" + tag + "/</link>\n";
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < kEntriesPerFeed; ++i)
        xml += "<item><title>Entry " + QByteArray::number(i) + " of " + tag + "</title><link>http://example.org/" + tag
               + "/" + QByteArray::number(i) + "</link><description>Some text of an entry.</description><dc:date>"
               + base.addSecs(-600 * i).toString("yyyy-MM-ddThh:mm:ss").toUtf8() + "+00:00</dc:date></item>\n";
    return xml + "</channel></rss>\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return BareWindow(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--reader") == 0)
        return Reader(argc, argv, argc > 2 && std::strcmp(argv[2], "--pass") == 0);

    QTemporaryDir home;
    // The children inherit the environment: the offscreen platform and the
    // temporary data and settings.
    ReaderData::prepareProcess(home.path());
    QApplication app(argc, argv);

    // The feeds the full pass loads.
    TestHttpServer server([](const TestHttpServer::Request &request) {
        TestHttpServer::Response response;
        bool ok = false;
        const int feed = request.path.startsWith(QStringLiteral("/feed/")) ? request.path.mid(6).toInt(&ok) : -1;
        if (!ok || feed < 0) {
            response.status = 404;
            return response;
        }
        response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/rss+xml")));
        response.body = FeedDocument(feed);
        return response;
    });
    ReaderData data;
    data.addressPattern = server.url(QStringLiteral("/feed/%1"));
    if (!data.generate(home.filePath("data"))) {
        std::fprintf(stderr, "the support folder could not be generated\n");
        return 1;
    }
    const QString support = home.filePath("data/Mivora");
    // The reader's children load every feed with eight connections.
    QApplication::setApplicationName(QStringLiteral("Mivora"));
    UserDefaults::standard().setValue(QStringLiteral("cMaxConnection"), 7);
    UserDefaults::standard().synchronize();

    double bare = 1e12;
    double reader = 1e12;
    for (int run = 0; run < 3; ++run) {
        QStringList bareLines;
        QStringList readerLines;
        const double b = TimeChild({QStringLiteral("--bare")}, &bareLines);
        const double r = TimeChild({QStringLiteral("--reader")}, &readerLines);
        if (b < 0 || r < 0) {
            std::fprintf(stderr, "a child did not show its window\n");
            return 1;
        }
        std::printf("window drawn: bare %.1f ms (%s), reader %.1f ms (%s)\n", b,
                    qPrintable(bareLines.filter(QStringLiteral("in process")).join(u' ')), r,
                    qPrintable(readerLines.filter(QStringLiteral("in process")).join(u' ')));
        bare = std::min(bare, b);
        reader = std::min(reader, r);
    }
    std::printf("ratio start_window %.2f\n", reader / bare);
    std::fflush(stdout);

    QStringList lines;
    if (TimeChild({QStringLiteral("--reader"), QStringLiteral("--pass")}, &lines) < 0) {
        std::fprintf(stderr, "the reader did not show its window\n");
        return 1;
    }
    double peak = 0;
    for (const QString &line : std::as_const(lines)) {
        if (line.startsWith(QStringLiteral("peak ")))
            peak = line.mid(5).toDouble();
    }
    std::printf("peak_rss_mb %.1f\n", peak);
    std::fflush(stdout);

    QElapsedTimer clock;
    clock.start();
    { auto store = DatabaseTool::initWithPath(QDir(support).filePath("Mivora.db")); }
    const double storeMs = clock.nsecsElapsed() / 1e6;

    clock.restart();
    MVTreeFile::ReadResult tree = MVTreeFile::read(QDir(support).filePath("MivoraTree.plist"));
    const double treeMs = clock.nsecsElapsed() / 1e6;

    double recountMs = 0;
    if (DatabaseTool::initializeDatabase()) {
        RSSViewer viewer;
        viewer.viewerOutline()->loadTreeDataFromFile(QDir(support).filePath("MivoraTree.plist"));
        clock.restart();
        viewer.viewerOutline()->updateOutlineReadStatus();
        recountMs = clock.nsecsElapsed() / 1e6;
    }
    DatabaseTool::finalizeDatabase();

    const auto share = [reader](double ms) { return reader > 0 ? 100.0 * ms / reader : 0.0; };
    std::printf("open the store:     %8.1f ms (%4.1f %% of the reader's start)\n", storeMs, share(storeMs));
    std::printf("read the tree file: %8.1f ms (%4.1f %%)\n", treeMs, share(treeMs));
    std::printf("recount:            %8.1f ms (%4.1f %%)\n", recountMs, share(recountMs));
    return 0;
}
