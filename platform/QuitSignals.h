#pragma once

#include <QObject>

class QSocketNotifier;

// The signals by which a session, a terminal or a service manager asks a
// program to end (SIGTERM, SIGHUP, SIGINT), turned into one call on the
// event loop's thread, so that the program ends through its own quit.
//
// The handler only writes a byte into a socket pair; the event loop reads it
// and emits quitRequested() once. From the first signal on, the process ends
// by itself (SIGALRM's default action) when it is still running after the
// limit, in case the quit cannot run.
//
// One object per process, made on the main thread after the application
// object; it restores nothing when destroyed (the process is ending).
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // Installs the handlers; false (nothing installed) when the socket pair
    // or a handler cannot be made. limitSeconds: how long the process may
    // take to end after the first signal (0: no limit).
    bool install(unsigned limitSeconds);
    // Ignores SIGXFSZ: a write past the file-size limit then fails with
    // EFBIG like any failed write, and is reported as one, instead of
    // killing the process. Call it first thing: the libraries' caches are
    // written while the application is made.
    static void ignoreFileSizeLimit();
    // Signals after this emit nothing (the quit already runs).
    void stopListening();

signals:
    void quitRequested(int signal);

private:
    void readSignal();

    QSocketNotifier *mNotifier = nullptr; // a child
    bool mEmitted = false;
};
