/*
 * Runs the reader under test on a private Xvfb display with its own home and XDG folders, and
 * drives it from outside with xdotool and raw xcb requests. start() brings up Xvfb once per
 * session and launches the program with environment(), which points HOME, every XDG folder and
 * DISPLAY into the session; later starts reuse the same display. waitForWindow() records each
 * window id together with the pattern that found it, so live() can find the replacement when the
 * window is made again. Helpers that fail leave a message in mError for the test to print, and the
 * destructor stops both processes.
 */
#include "MivoraSession.h"

#include "SqlDatabase.h"
#include "SqlResult.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <signal.h>

MivoraSession::MivoraSession()
{
    // The runtime folder is limited to its owner, as the XDG rules require of a runtime folder.
    for (const char *folder : {"data", "config", "cache", "runtime"})
        QDir(mHome.path()).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(mHome.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

MivoraSession::~MivoraSession()
{
    // The reader is handled before Xvfb, so it is stopped before its display goes away. Each
    // process gets terminate() and, if it has not ended after 5 seconds, kill().
    for (QProcess *process : {&mProgram, &mServer}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

QString MivoraSession::screenshotFolder()
{
    // MIVORA_SCREENSHOT_DIR overrides the built-in folder. The folder is made on every call, and a
    // failure to make it is not reported.
    const QString folder = qEnvironmentVariable("MIVORA_SCREENSHOT_DIR", QStringLiteral(MIVORA_DEFAULT_SCREENSHOT_DIR));
    QDir().mkpath(folder);
    return folder;
}

QProcessEnvironment MivoraSession::environment() const
{
    // The test's own environment is the base; only the home, the XDG folders, the Qt platform and
    // the display are replaced, so the reader reads and writes only inside the session.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", mHome.path());
    env.insert("XDG_DATA_HOME", mHome.filePath("data"));
    env.insert("XDG_CONFIG_HOME", mHome.filePath("config"));
    env.insert("XDG_CACHE_HOME", mHome.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", mHome.filePath("runtime"));
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", mDisplay);
    return env;
}

bool MivoraSession::startServer()
{
    // Xvfb picks a free display and writes its number on the descriptor.
    mServer.setProcessChannelMode(QProcess::SeparateChannels);
    mServer.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    if (!mServer.waitForStarted(10000)) {
        mError = "Xvfb did not start: " + mServer.errorString();
        return false;
    }
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    // The number can come in pieces, so output is added up until a whole line arrives, Xvfb ends,
    // or 60 seconds pass.
    while (!number.contains('\n') && clock.elapsed() < 60000 && mServer.state() == QProcess::Running) {
        mServer.waitForReadyRead(500);
        number += mServer.readAllStandardOutput();
    }
    bool ok = false;
    // For example, "1\n" trims to 1 and gives ":1". Empty or non-numeric output fails.
    const int display = number.trimmed().toInt(&ok);
    if (!ok) {
        mError = "Xvfb gave no display number";
        return false;
    }
    mDisplay = QStringLiteral(":%1").arg(display);
    return true;
}

bool MivoraSession::startProgram()
{
    mProgram.setProcessEnvironment(environment());
    mProgram.setProcessChannelMode(QProcess::ForwardedChannels);
    // With a wrapper, its first word is run and its other words come before the executable. For
    // example, {"prlimit", "--fsize=N", "--"} runs "prlimit --fsize=N -- <executable>". The call
    // waits only for the start, not for a window.
    if (mWrapper.isEmpty())
        mProgram.start(QStringLiteral(MIVORA_EXECUTABLE), {});
    else
        mProgram.start(mWrapper.first(), mWrapper.mid(1) << QStringLiteral(MIVORA_EXECUTABLE));
    if (!mProgram.waitForStarted(10000)) {
        mError = "mivora did not start: " + mProgram.errorString();
        return false;
    }
    return true;
}

// Runs a helper in the session's environment, so xdotool talks to the session's display. A helper
// that runs past limitMs is killed. Its trimmed output is written to out even when it then fails
// on its exit code.
bool MivoraSession::run(const QString &program, const QStringList &arguments, QString *out, int limitMs)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(5000);
        mError = program + " did not finish";
        return false;
    }
    if (out)
        *out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        mError = program + " failed: " + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

QString MivoraSession::start(const QString &mainWindowPattern)
{
    // A later start runs the reader again on the session's own display.
    const bool serverUp = mServer.state() == QProcess::Running;
    // An empty id means failure, and mError names the step that failed.
    if ((!serverUp && !startServer()) || !startProgram())
        return {};
    const QString window = waitForWindow(mainWindowPattern);
    if (window.isEmpty())
        mError = QStringLiteral("the main window did not appear");
    return window;
}

QString MivoraSession::waitForWindow(const QString &namePattern, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    // The time spent in the 2.5-second check counts against limitMs. If the first id is not found
    // again, the search starts over.
    while (clock.elapsed() < limitMs && mProgram.state() == QProcess::Running) {
        QString ids;
        if (run("xdotool", {"search", "--onlyvisible", "--name", namePattern}, &ids) && !ids.isEmpty()) {
            // The window is made again once when its web views start (their
            // GL surfaces). A window that stays a moment is most likely the
            // one; should it still be made again later, live() finds the new
            // one by the pattern.
            const QString id = ids.split('\n').first().trimmed();
            QThread::msleep(2500);
            QString again;
            if (run("xdotool", {"search", "--onlyvisible", "--name", namePattern}, &again)
                && again.split('\n').first().trimmed() == id) {
                mPatterns.insert(id, namePattern);
                return id;
            }
            continue;
        }
        QThread::msleep(200);
    }
    return {};
}

// Returns the first matching window, or an empty id when there is none or xdotool fails.
QString MivoraSession::visibleWindowNamed(const QString &namePattern)
{
    QString ids;
    if (!run("xdotool", {"search", "--onlyvisible", "--name", namePattern}, &ids))
        return {};
    return ids.split('\n').first().trimmed();
}

bool MivoraSession::waitForNoWindow(const QString &namePattern, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        QString ids;
        // xdotool ends with 1 when it finds nothing.
        if (!run("xdotool", {"search", "--onlyvisible", "--name", namePattern}, &ids) || ids.isEmpty())
            return true;
        QThread::msleep(200);
    }
    return false;
}

QString MivoraSession::live(const QString &windowId)
{
    // An id that did not come from waitForWindow, or that still answers getwindowname, is returned
    // unchanged. Otherwise the first visible window matching the recorded pattern is returned, or
    // the old id if none matches.
    if (windowId.isEmpty() || !mPatterns.contains(windowId))
        return windowId;
    QString name;
    if (run("xdotool", {"getwindowname", windowId}, &name))
        return windowId;
    QString ids;
    if (!run("xdotool", {"search", "--onlyvisible", "--name", mPatterns.value(windowId)}, &ids) || ids.isEmpty())
        return windowId;
    return ids.split('\n').first().trimmed();
}

QString MivoraSession::windowName(const QString &windowId)
{
    QString name;
    run("xdotool", {"getwindowname", live(windowId)}, &name);
    return name;
}

bool MivoraSession::waitForWindowName(const QString &windowId, const QString &name, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs && mProgram.state() == QProcess::Running) {
        if (windowName(windowId) == name)
            return true;
        QThread::msleep(200);
    }
    // One last comparison after the loop, so a name reached at the limit or as the reader ends
    // still counts.
    return windowName(windowId) == name;
}

bool MivoraSession::handOff(const QString &link)
{
    // Runs a second copy of the executable with the link as its only argument. It succeeds only if
    // that copy exits with 0 within run()'s limit.
    return run(QStringLiteral(MIVORA_EXECUTABLE), {link});
}

bool MivoraSession::pressKeys(const QString &windowId, const QString &keys)
{
    // Without a window manager the window is focused by hand; the keys then
    // go through XTEST like a real keyboard's.
    // An empty id leaves the focus where it is (a sheet or an alert).
    return (windowId.isEmpty() || run("xdotool", {"windowfocus", "--sync", live(windowId)})) &&
           run("xdotool", {"key", "--delay", "100", keys});
}

bool MivoraSession::activeWindowName(QString *name)
{
    QString id;
    // Both steps must succeed: finding the focused window, then reading its name.
    return run("xdotool", {"getwindowfocus"}, &id) && run("xdotool", {"getwindowname", id}, name);
}

QString MivoraSession::waitForFocusAway(const QStringList &windowIds, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs && mProgram.state() == QProcess::Running) {
        QStringList away;
        // Ids are resolved through live() on every pass, so a window that was made again still
        // counts as one to look away from.
        for (const QString &id : windowIds)
            away << live(id);
        QString focus, name;
        // A window that exists (not one of the root's stand-ins).
        if (run("xdotool", {"getwindowfocus"}, &focus) && !focus.isEmpty() && !away.contains(focus)
            && run("xdotool", {"getwindowname", focus}, &name))
            return focus;
        QThread::msleep(200);
    }
    return {};
}

bool MivoraSession::typeText(const QString &windowId, const QString &text)
{
    // The "--" keeps text that starts with a dash from being read as an option.
    return (windowId.isEmpty() || run("xdotool", {"windowfocus", "--sync", live(windowId)})) &&
           run("xdotool", {"type", "--delay", "30", "--", text});
}

bool MivoraSession::screenshot(const QString &name)
{
    // Captures the whole root window of the session's display, not only the reader's window.
    return run("import", {"-display", mDisplay, "-window", "root", QDir(screenshotFolder()).filePath(name)});
}

bool MivoraSession::rightClick(const QPoint &onScreen)
{
    // The --sync flag waits until the pointer has arrived, so the click lands at that point.
    // Button 3 is the right button.
    return run("xdotool", {"mousemove", "--sync", QString::number(onScreen.x()), QString::number(onScreen.y())})
        && run("xdotool", {"click", "3"});
}

bool MivoraSession::leftClick(const QPoint &onScreen)
{
    return run("xdotool", {"mousemove", "--sync", QString::number(onScreen.x()), QString::number(onScreen.y())})
        && run("xdotool", {"click", "1"});
}

std::optional<QRect> MivoraSession::windowFrame(const QString &windowId)
{
    QString out;
    if (!run("xdotool", {"getwindowgeometry", "--shell", live(windowId)}, &out))
        return std::nullopt;
    QMap<QString, int> values;
    // Reads KEY=value lines. For example, X=10, Y=20, WIDTH=800 and HEIGHT=600 give QRect(10, 20,
    // 800, 600). A value that is not a number becomes 0.
    for (const QString &line : out.split('\n')) {
        const QStringList pair = line.trimmed().split('=');
        if (pair.size() == 2)
            values.insert(pair[0], pair[1].toInt());
    }
    for (const char *key : {"X", "Y", "WIDTH", "HEIGHT"}) {
        if (!values.contains(QString::fromLatin1(key))) {
            mError = "xdotool gave no " + QString::fromLatin1(key);
            return std::nullopt;
        }
    }
    return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

bool MivoraSession::setWindowFrame(const QString &windowId, const QRect &frame, int limitMs)
{
    // The id is resolved once, so the move, the resize and the polling all act on the same window.
    const QString id = live(windowId);
    if (!run("xdotool", {"windowmove", id, QString::number(frame.x()), QString::number(frame.y())})
        || !run("xdotool", {"windowsize", id, QString::number(frame.width()), QString::number(frame.height())}))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        if (windowFrame(id) == frame)
            return true;
        QThread::msleep(200);
    }
    mError = QStringLiteral("the window did not take the frame");
    return false;
}

bool MivoraSession::closeWindow(const QString &windowId)
{
    // Sends WM_DELETE_WINDOW as a WM_PROTOCOLS client message, the request a close button's window
    // manager would send.
    bool ok = false;
    const xcb_window_t window = live(windowId).toUInt(&ok);
    if (!ok) {
        mError = QStringLiteral("no window to close");
        return false;
    }
    // Opens a connection of its own to the session's display, apart from the ones xdotool makes.
    xcb_connection_t *connection = xcb_connect(mDisplay.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        mError = QStringLiteral("no connection to the X server");
        return false;
    }
    // Interns the name and creates the atom if it does not exist yet. Gives XCB_ATOM_NONE when
    // there is no reply.
    const auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask, the X server delivers the event to the client that created the
    // window, which is the reader.
    const xcb_void_cookie_t sent = xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                          reinterpret_cast<const char *>(&event));
    xcb_generic_error_t *error = xcb_request_check(connection, sent);
    // Success needs no protocol error and both atoms found.
    ok = error == nullptr && event.type != XCB_ATOM_NONE && event.data.data32[0] != XCB_ATOM_NONE;
    std::free(error);
    xcb_disconnect(connection);
    if (!ok)
        mError = QStringLiteral("the close request was not sent");
    return ok;
}

const char *MivoraSession::nameOf(QuitWay way)
{
    switch (way) {
    case QuitWay::CtrlQ:
        return "Ctrl+Q";
    case QuitWay::QuitItem:
        return "Mivora > Quit Mivora";
    case QuitWay::CloseButton:
        return "the close button";
    }
    // A value outside the listed cases gives an empty name.
    return "";
}

bool MivoraSession::quit(const QString &windowId, QuitWay way)
{
    switch (way) {
    case QuitWay::CtrlQ:
        return pressKeys(windowId, QStringLiteral("ctrl+q"));
    case QuitWay::QuitItem: {
        const std::optional<QRect> frame = windowFrame(windowId);
        const QStringList before = visibleWindows();
        // The click lands 20,10 from the frame's corner, where the first menu sits. The menu
        // counts as open once more windows are visible than before the click.
        if (!frame || !leftClick(frame->topLeft() + QPoint(20, 10)))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (visibleWindows().size() <= before.size() && clock.elapsed() < 20000)
            QThread::msleep(50);
        if (visibleWindows().size() <= before.size()) {
            mError = QStringLiteral("the menu did not open");
            return false;
        }
        // The focus is left on the open menu. Up then Return pick the item reached from the top.
        return pressKeys({}, QStringLiteral("Up")) && pressKeys({}, QStringLiteral("Return"));
    }
    case QuitWay::CloseButton:
        return closeWindow(windowId);
    }
    return false;
}

QStringList MivoraSession::visibleWindows()
{
    QString ids;
    // xdotool ends with 1 when it finds nothing.
    if (!run("xdotool", {"search", "--onlyvisible", "--class", "."}, &ids))
        return {};
    return ids.split('\n', Qt::SkipEmptyParts);
}

bool MivoraSession::killServer()
{
    // Returns false when the server has already stopped. Otherwise it sends SIGKILL and waits up
    // to 10 seconds for the end.
    if (mServer.state() == QProcess::NotRunning)
        return false;
    mServer.kill();
    return mServer.waitForFinished(10000);
}

int MivoraSession::waitForExit(int limitMs)
{
    // Gives -1 when the reader runs past the limit or ends by a signal or crash. A SIGKILL
    // therefore reads as -1.
    if (!mProgram.waitForFinished(limitMs))
        return -1;
    return mProgram.exitStatus() == QProcess::NormalExit ? mProgram.exitCode() : -1;
}

bool MivoraSession::signalProgram(int signal)
{
    const qint64 pid = programId();
    // Sends the signal straight to the reader's pid. Returns false when the reader is not running.
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}

qint64 MivoraSession::programId() const
{
    // Returns 0 once the reader has stopped, which lets callers tell a reader that has ended.
    return mProgram.state() == QProcess::Running ? mProgram.processId() : 0;
}

int MivoraSession::runAgain(const QStringList &arguments, int limitMs)
{
    // Like run(), but for the executable itself: its output goes to the test's own, and mError is
    // left untouched. Returns -1 on a timeout or an abnormal end.
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral(MIVORA_EXECUTABLE), arguments);
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::optional<QStringList> MivoraSession::readLinks()
{
    // Opens the reader's store directly and lists the links of entries whose read_status is 0,
    // sorted by link. Returns nullopt, with a message in mError, when the store cannot be opened
    // or queried.
    SqlDatabase database;
    if (!database.open(dataHome() + "/Mivora/Mivora.db")) {
        mError = QStringLiteral("the store cannot be opened");
        return std::nullopt;
    }
    const SqlResult read = database.tryQuery({"SELECT link FROM entry WHERE read_status=? ORDER BY link;", {0}});
    if (!read.ok()) {
        mError = QStringLiteral("the store cannot be read");
        return std::nullopt;
    }
    QStringList links;
    for (const QVariantMap &row : read.rows())
        links << row.first().toString();
    return links;
}
