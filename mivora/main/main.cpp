#include "AppMain.h"
#include "GLDispatch.h"
#include "InstanceHandoff.h"
#include "Log.h"
#include "QuitSignals.h"
#include "SupportFolder.h"
#include "WebPane.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler s_previousHandler = nullptr;

// Qt reports a broken X connection and then calls exit(), which would run
// the static destructors under the components' running threads. The reader
// ends itself first, at once: the store writes only in transactions and the
// tree file and the user defaults are replaced whole, so an end at any
// moment leaves each of them whole.
void EndWhenTheDisplayIsLost(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (s_previousHandler)
        s_previousHandler(type, context, message);
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))) {
        std::fputs("Mivora: the connection to the display was lost; quitting.\n", stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
}

} // namespace

// The reader runs once per user and profile. Started again, it hands its
// "feed://" links to the running reader, or without any asks it to show its
// window, and ends.
int main(int argc, char **argv)
{
    QuitSignals::ignoreFileSizeLimit();
    s_previousHandler = qInstallMessageHandler(EndWhenTheDisplayIsLost);
    // The web engine reports its whole set-up (GL, surfaces, switches) at
    // every start; that stays out of the terminal unless asked for with
    // QT_LOGGING_RULES="qt.webenginecontext.info=true", which wins over this.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // The web panes' page scheme must be known before the application exists.
    WebPane::registerScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mivora"));
    QApplication::setDesktopFileName(QStringLiteral("mivora"));

    QStringList links = QApplication::arguments().mid(1);
    links.removeIf([](const QString &argument) { return argument.isEmpty() || argument.startsWith(u'-'); });

    InstanceHandoff handoff(InstanceHandoff::defaultServerName(QStringLiteral("mivora")));
    // One reader per profile, whatever lies at the socket's path: the one
    // that runs holds the lock of the folder of its files. A new profile's
    // folder is made, and locked, only by the reader that runs.
    const QString support = SupportFolder::path();
    handoff.setLockPath(support);
    bool running = handoff.listen() == InstanceHandoff::ListenResult::AlreadyRunning;
    if (!running && !handoff.holdsLock()) {
        QDir().mkpath(support);
        running = handoff.lock() == InstanceHandoff::LockResult::Held;
    }
    if (running) {
        // Without links, the running reader is asked to show its window.
        if (links.isEmpty()) {
            Log::write("Mivora is already running");
            return InstanceHandoff::send(handoff.serverName(), {AppMain::showWindowMessage()}) ? 0 : 1;
        }
        if (InstanceHandoff::send(handoff.serverName(), links))
            return 0;
        Log::write("Mivora is running but did not take the link");
        return 1;
    }

    // A session's end (SIGTERM, SIGHUP) or Ctrl+C in a terminal (SIGINT)
    // quits as the Quit command does, on the event loop: the window's frame,
    // the tree file, the store and the quit-time synchronisation all get
    // their turn. Should the quit itself not end, the process still ends a
    // while after its longest wait.
    QuitSignals quitSignals;
    constexpr unsigned kSignalQuitLimitSeconds =
        (AppMain::defaultQuitSyncLimitMs + AppMain::kCancelGraceMs) / 1000 + 30;
    quitSignals.install(kSignalQuitLimitSeconds);
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, [] { QCoreApplication::quit(); },
                     Qt::QueuedConnection);

    AppMain appMain;
    appMain.setHandoff(handoff.isListening() ? &handoff : nullptr);
    appMain.applicationWillFinishLaunching();
    for (const QString &link : links)
        appMain.handleAE(link);
    QTimer::singleShot(0, &appMain, &AppMain::applicationDidFinishLaunching);
    const int result = QApplication::exec();
    // The quit runs now; a later signal must not end its waits early.
    quitSignals.stopListening();
    // The web panes' GL stays in the process to its end (see GLDispatch).
    GLDispatch::keepLoaded();
    appMain.applicationWillTerminate();
    return result;
}
