#include "MivoraSession.h"

#include "PropertyList.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The signals the process is told to ignore, from /proc/<pid>/status.
quint64 IgnoredSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

// A session's end (SIGTERM, SIGHUP) or Ctrl+C in a terminal (SIGINT) ends
// the reader as Quit does: it exits with 0, the window's frame is saved, and
// no temporary of the tree file is left beside it. And a write past
// a file-size limit is not the end of it: SIGXFSZ is ignored, so the write
// fails and is reported like any other.
TEST(e2e, QuitSignalsEndTheReaderAsQuitDoes)
{
    const struct {
        const char *name;
        int signal;
        QRect frame;
    } cases[] = {
        {"SIGTERM", SIGTERM, QRect(40, 30, 700, 480)},
        {"SIGHUP", SIGHUP, QRect(130, 90, 820, 520)},
        {"SIGINT", SIGINT, QRect(210, 60, 760, 600)},
    };
    MivoraSession session;
    const QString data = session.dataHome() + "/Mivora";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString window = session.start(QStringLiteral("^Mivora$"));
        ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();
        EXPECT_TRUE(IgnoredSignals(session.programId()) & (quint64(1) << (SIGXFSZ - 1))) << "SIGXFSZ is not ignored";
        ASSERT_TRUE(session.setWindowFrame(window, c.frame)) << session.error().toStdString();

        ASSERT_TRUE(session.signalProgram(c.signal));
        ASSERT_EQ(session.waitForExit(), 0);

        QFile defaults(session.configHome() + "/Mivora/Mivora.plist");
        ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
        EXPECT_EQ(PropertyList::read(defaults.readAll()).toMap().value("ViewerWindow Frame").toString(),
                  QStringLiteral("{{%1, %2}, {%3, %4}}")
                      .arg(c.frame.x()).arg(c.frame.y()).arg(c.frame.width()).arg(c.frame.height()));
        EXPECT_TRUE(QDir(data).entryList({".MivoraTree.plist.save-*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

} // namespace
