#pragma once

#include <QMap>
#include <QPoint>
#include <QRect>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// One run of the real reader under its own X server: a temporary home with
// its own data, configuration, cache and runtime folders, an Xvfb screen of
// 1280x800x24, the program, and the keyboard and screenshot tools that drive
// it from outside. Everything started here is ended by the destructor.
class MivoraSession {
public:
    MivoraSession();
    ~MivoraSession();

    // Starts Xvfb; false (the reason in error()) when it cannot be started.
    bool startServer();
    // Starts the reader; false when it does not start.
    bool startProgram();
    // Starts the reader through this program and its arguments from then
    // on (the reader's path is added last), as a session would through a
    // wrapper; empty for none.
    void setProgramWrapper(const QStringList &wrapper) { mWrapper = wrapper; }
    // Both of the above (the server only once: a later start runs the reader
    // again on the same display), then waits for the main window (its name
    // matching the pattern): its id, or empty with the reason in error().
    QString start(const QString &mainWindowPattern = QStringLiteral("^Mivora"));
    // The id of the first window whose name matches the regular expression,
    // polled until the limit; empty when none appears. The session keeps the
    // pattern: should the program make that window again, the calls below
    // that take its id find the new one.
    QString waitForWindow(const QString &namePattern, int limitMs = 60000);
    // The window's id now (see waitForWindow: the program may make it again).
    QString currentId(const QString &windowId) { return live(windowId); }
    // The id of a visible window whose name matches now, or empty.
    QString visibleWindowNamed(const QString &namePattern);
    // Polls until no visible window's name matches; false when one still does
    // by the limit.
    bool waitForNoWindow(const QString &namePattern, int limitMs = 60000);
    QString windowName(const QString &windowId);
    // Polls the window's name until it is the text; false when it is not
    // by the limit.
    bool waitForWindowName(const QString &windowId, const QString &name, int limitMs = 60000);
    // Starts the program a second time with the link, as a browser does; it
    // hands the link to the running reader. False unless it ends with 0.
    bool handOff(const QString &link);
    // Focuses the window and types the keys through XTEST ("ctrl+shift+p").
    bool pressKeys(const QString &windowId, const QString &keys);
    // The name of the window that has the keyboard focus.
    bool activeWindowName(QString *name);
    // Polls until the keyboard focus is on a window other than these (a sheet
    // or an alert they opened); its id, or empty when none has it by the
    // limit.
    QString waitForFocusAway(const QStringList &windowIds, int limitMs = 60000);
    // Focuses the window (none: the focus stays where it is) and types the
    // text through XTEST.
    bool typeText(const QString &windowId, const QString &text);
    // The whole screen into <screenshot folder>/<name>; false when it fails.
    bool screenshot(const QString &name);
    // Right-clicks at the point of the screen through XTEST.
    bool rightClick(const QPoint &onScreen);
    // Left-clicks there the same way.
    bool leftClick(const QPoint &onScreen);
    // The window's place and size on the screen (its client area); nothing,
    // the reason in error(), when it cannot be read.
    std::optional<QRect> windowFrame(const QString &windowId);
    // Moves and resizes the window as a window manager would, then polls
    // until it has that frame; false when it does not by the limit.
    bool setWindowFrame(const QString &windowId, const QRect &frame, int limitMs = 20000);
    // Asks the window to close as a window manager's close button does
    // (WM_DELETE_WINDOW).
    bool closeWindow(const QString &windowId);
    // The ways a user ends the reader from its main window.
    enum class QuitWay { CtrlQ, QuitItem, CloseButton };
    // Ends it that way: Ctrl+Q; Mivora > Quit Mivora (the menu bar's first
    // menu, its last item); or the close request. False, the reason in
    // error(), when it could not be done.
    bool quit(const QString &windowId, QuitWay way);
    // Every way, in that order, and how a test names it.
    static constexpr QuitWay kQuitWays[] = {QuitWay::CtrlQ, QuitWay::QuitItem, QuitWay::CloseButton};
    static const char *nameOf(QuitWay way);
    // The ids of the program's visible windows, menus and other pop-ups
    // included.
    QStringList visibleWindows();
    // Ends the X server at once, as a display that dies does.
    bool killServer();
    // Waits for the reader to end; its exit code, or -1 when it did not
    // (or a signal ended it).
    int waitForExit(int limitMs = 60000);
    // Sends the signal to the reader; false when it is not running.
    bool signalProgram(int signal);
    // The reader's process id; 0 when it is not running.
    qint64 programId() const;
    // Starts the program once more with these arguments, beside the
    // session's own: its exit code, or -1 when it is still running at the
    // limit (it is then killed) or a signal ended it.
    int runAgain(const QStringList &arguments, int limitMs);

    // The links of the entries the store holds as read, in order; nothing,
    // the reason in error(), when the store cannot be read.
    std::optional<QStringList> readLinks();

    // The X display of the session (":N"), for other programs run on it.
    QString display() const { return mDisplay; }
    QString dataHome() const { return mHome.filePath("data"); }
    QString configHome() const { return mHome.filePath("config"); }
    QString runtimeDir() const { return mHome.filePath("runtime"); }
    static QString screenshotFolder();
    QString error() const { return mError; }

private:
    bool run(const QString &program, const QStringList &arguments, QString *out = nullptr, int limitMs = 60000);
    QProcessEnvironment environment() const;
    // The window's id now: the one given while it exists, else that of the
    // window found again by the pattern it was found with.
    QString live(const QString &windowId);

    QTemporaryDir mHome;
    QProcess mServer;
    QProcess mProgram;
    QString mDisplay;
    QString mError;
    QMap<QString, QString> mPatterns; // window id -> the pattern it was found by
    QStringList mWrapper;
};
