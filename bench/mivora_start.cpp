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
// server, and whether the web engine had started in it by then (its code
// pages are then in the figure; its helper processes are apart).
//
// Then where the fastest start's time went, step by step as the launch runs
// them on the main thread (prepare: the store's reads and the tree file's
// read started on threads; the components built and the window set up with
// the tree read ahead; the store opened, waiting for its reads; the
// components' setups, the recount among them; the first paint), timed in
// the reader's process through its store. Beside them, how long those reads
// take on their threads, started alone in this process on the same files,
// and how long the store's whole check takes, which the reader runs on a
// thread of its own once its window is drawn.
//
//   mivora_start [--entries N]    the measurements (on N entries, 100,000
//                                 by default)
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
#include "SqlDatabase.h"
#include "ReaderData.h"
#include "StoreControl.h"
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
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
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

double InProcessMs()
{
    return sInProcess.nsecsElapsed() / 1e6;
}

// The reader's store with its prepare and open timed, in ms from the
// child's main(): the launch calls each once.
class TimedStore : public StoreControl {
public:
    explicit TimedStore(StoreControl *store) : mStore(store) {}
    void prepare() override
    {
        prepareFrom = InProcessMs();
        mStore->prepare();
        prepareTo = InProcessMs();
    }
    bool open(QString *error) override
    {
        openFrom = InProcessMs();
        const bool opened = mStore->open(error);
        openTo = InProcessMs();
        return opened;
    }
    QString openNotice() const override { return mStore->openNotice(); }
    void checkWhole(QObject *context, CheckOutcome outcome) override { mStore->checkWhole(context, std::move(outcome)); }
    void close() override { mStore->close(); }

    double prepareFrom = 0, prepareTo = 0, openFrom = 0, openTo = 0;

private:
    std::unique_ptr<StoreControl> mStore;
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
    const double application = InProcessMs();
    AppMain appMain;
    auto *store = new TimedStore(StoreControl::createDefault());
    appMain.setStore(std::unique_ptr<StoreControl>(store));
    const double willFinishFrom = InProcessMs();
    appMain.applicationWillFinishLaunching();
    const double willFinishTo = InProcessMs();
    std::unique_ptr<FirstPaint> painted;
    QTimer::singleShot(0, &appMain, [&] {
        const double before = InProcessMs();
        appMain.applicationDidFinishLaunching();
        const double after = InProcessMs();
        std::printf("in process: application %.1f ms, launch from %.1f to %.1f ms\n", application, before, after);
        RSSViewer *viewer = GetProtocol<RSSViewer>();
        if (!viewer) {
            QCoreApplication::exit(1);
            return;
        }
        painted = std::make_unique<FirstPaint>(viewer->window(), [=] {
            Say("shown");
            const double shown = InProcessMs();
            std::printf("in process %.1f ms, peak %.1f MB, web engine %s\n", shown, PeakRssMb(),
                        WebPane::engineStarted() ? "started before the window" : "not started yet");
            // The launch's steps on the main thread, in ms.
            std::printf("steps before=%.3f prepare=%.3f storePrepare=%.3f components=%.3f open=%.3f setups=%.3f "
                        "paint=%.3f\n",
                        willFinishFrom, willFinishTo - willFinishFrom, store->prepareTo - store->prepareFrom,
                        store->openFrom - before, store->openTo - store->openFrom, after - store->openTo,
                        shown - after);
            std::fflush(stdout);
            if (!pass) {
                QCoreApplication::quit();
                return;
            }
            viewer->reloadAll();
            if (!QTest::qWaitFor([viewer] { return viewer->syndrill()->isDone(); }, 600000))
                std::fprintf(stderr, "mivora_start: the pass did not end\n");
            std::printf("peak %.1f %s\n", PeakRssMb(), WebPane::engineStarted() ? "started" : "not-started");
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

// The value of "name=<number>" among the line's words; 0 when absent.
double StepOf(const QString &line, const QString &name)
{
    for (const QString &word : line.split(u' ')) {
        if (word.startsWith(name + u'='))
            return word.mid(name.size() + 1).toDouble();
    }
    return 0;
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
    if (argc > 2 && std::strcmp(argv[1], "--entries") == 0)
        data.entries = std::max(1, std::atoi(argv[2]));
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
    QString fastestSteps;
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
        if (r < reader) {
            reader = r;
            fastestSteps = readerLines.filter(QStringLiteral("steps ")).value(0);
        }
    }
    std::fflush(stdout);

    // The launch's steps on its main thread, in the fastest start.
    const auto share = [reader](double ms) { return reader > 0 ? 100.0 * ms / reader : 0.0; };
    const auto step = [&](const char *what, const char *name) {
        const double ms = StepOf(fastestSteps, QString::fromLatin1(name));
        std::printf("  %-62s %7.1f ms (%4.1f %%)\n", what, ms, share(ms));
    };
    std::printf("the fastest reader start, %.1f ms, on its main thread:\n", reader);
    step("from main() to the launch (application, menus)", "before");
    step("prepare: folders, the store's reads and the tree file started", "prepare");
    step("  of which the store's reads started", "storePrepare");
    step("components built, the window set up with the tree read ahead", "components");
    step("the store opened, waiting for its reads ahead", "open");
    step("the components' setups (the recount from counts read ahead)", "setups");
    step("to the first paint", "paint");

    // Those reads alone on their threads, on the same files: how long the
    // launch must run beside them for the open not to wait.
    QElapsedTimer clock;
    clock.start();
    {
        const std::unique_ptr<DatabaseTool::OpenAhead> ahead = DatabaseTool::openAhead();
        const double started = clock.nsecsElapsed() / 1e6;
        // Each read's end, polled: they run at once.
        double damage = -1, counts = -1, nullFlags = -1;
        const auto ended = [&](auto &future, double *at) {
            if (*at < 0 && future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                *at = clock.nsecsElapsed() / 1e6;
            return *at >= 0 || !future.valid();
        };
        for (;;) {
            const bool checked = ended(ahead->damage, &damage);
            const bool counted = ended(ahead->counts, &counts);
            const bool looked = ended(ahead->nullFlags, &nullFlags);
            if (checked && counted && looked)
                break;
            QThread::usleep(200);
        }
        std::printf("beside the launch, alone: the store's reads started in %.1f ms; the first look at the file done "
                    "after %.1f ms, the unread counts after %.1f ms, the look for null flags after %.1f ms\n",
                    started, damage, counts, nullFlags);
    }
    // The whole check, which the reader runs on a thread of its own once
    // its window is drawn: how long the store is used before its verdict.
    clock.restart();
    {
        QString reason;
        const SqlDatabase::Check verdict = DatabaseTool::checkWhole(DatabaseTool::defaultPath(), &reason);
        std::printf("after the window, alone: the whole check done after %.1f ms (%s)\n", clock.nsecsElapsed() / 1e6,
                    verdict == SqlDatabase::Check::Sound ? "sound" : qPrintable(reason));
    }
    clock.restart();
    {
        MVTreeFile::ReadAhead treeAhead(QDir(support).filePath("MivoraTree.plist"));
        const bool read = treeAhead.take() != nullptr;
        std::printf("beside the launch, alone: the tree file read after %.1f ms%s\n", clock.nsecsElapsed() / 1e6,
                    read ? "" : " (not taken)");
    }
    QStringList lines;
    if (TimeChild({QStringLiteral("--reader"), QStringLiteral("--pass")}, &lines) < 0) {
        std::fprintf(stderr, "the reader did not show its window\n");
        return 1;
    }
    double peak = 0;
    bool engine = false;
    for (const QString &line : std::as_const(lines)) {
        if (line.startsWith(QStringLiteral("peak "))) {
            const QStringList words = line.split(u' ');
            peak = words.value(1).toDouble();
            engine = words.value(2) == u"started";
        }
    }
    std::printf("peak_rss_mb %.1f (the web engine %s)\n", peak,
                engine ? "had started: its code pages are in the figure, its helper processes apart"
                       : "had not started: none of it is in the figure");
    // The ratio last, as every benchmark prints it.
    std::printf("ratio start_window %.2f\n", reader / bare);
    std::fflush(stdout);

    return 0;
}
