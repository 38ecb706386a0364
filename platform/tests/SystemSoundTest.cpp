/*
 * Tests the lookup and playing of named sounds. A lookup must resolve only bare names inside the
 * sound theme. Plays on a machine without a sound device must fail and log exactly one line
 * between them, which a temporary message handler collects into sgLogged.
 */
#include "SystemSound.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QtGlobal>

namespace {

QStringList sgLogged;

void Capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    sgLogged << message;
}

} // namespace

TEST(SystemSound, FindsThemeSoundsByPlainNameOnly)
{
    EXPECT_TRUE(SystemSound::findSound(QStringLiteral("complete")).endsWith(u"/sounds/freedesktop/stereo/complete.oga"));
    for (const char *name : {"", "no-such-sound", "../stereo/complete", "/usr/share/sounds/freedesktop/stereo/complete",
                             ".complete"})
        EXPECT_TRUE(SystemSound::findSound(QString::fromUtf8(name)).isEmpty()) << name;
}

TEST(SystemSound, WithoutSoundDeviceLogsOnceAndPlaysNothing)
{
    EXPECT_FALSE(SystemSound::play(QStringLiteral("no-such-sound")));
    sgLogged.clear();
    // The previous handler is restored before any expectation, so later output is not swallowed by
    // Capture.
    const QtMessageHandler previous = qInstallMessageHandler(Capture);
    // This machine has no sound card: both plays fail, one line says why.
    const bool first = SystemSound::play(QStringLiteral("complete"));
    const bool second = SystemSound::play(QStringLiteral("bell"));
    qInstallMessageHandler(previous);
    if (first || second)
        GTEST_SKIP() << "a sound device is present";
    EXPECT_EQ(sgLogged.size(), 1) << sgLogged.join(u'\n').toStdString();
}
