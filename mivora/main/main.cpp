#include "AppMain.h"
#include "GLDispatch.h"
#include "InstanceHandoff.h"
#include "Log.h"
#include "WebPane.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>

// The reader runs once per user. Started again, with a "feed://" link or
// without, it hands the link to the running reader and ends.
int main(int argc, char **argv)
{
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
    if (handoff.listen() == InstanceHandoff::ListenResult::AlreadyRunning) {
        if (links.isEmpty()) {
            Log::write("Mivora is already running");
            return 0;
        }
        if (InstanceHandoff::send(handoff.serverName(), links))
            return 0;
        Log::write("Mivora is running but did not take the link");
        return 1;
    }

    AppMain appMain;
    appMain.setHandoff(handoff.isListening() ? &handoff : nullptr);
    appMain.applicationWillFinishLaunching();
    for (const QString &link : links)
        appMain.handleAE(link);
    QTimer::singleShot(0, &appMain, &AppMain::applicationDidFinishLaunching);
    const int result = QApplication::exec();
    // The web panes' GL stays in the process to its end (see GLDispatch).
    GLDispatch::keepLoaded();
    appMain.applicationWillTerminate();
    return result;
}
