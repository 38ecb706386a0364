#include "InstanceHandoff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Lets the server take every connection and line sent so far: a last
// "end" message marks that everything before it has been read.
QStringList receiveUntilEnd(QSignalSpy &spy)
{
    QStringList received;
    while (!received.contains("end")) {
        if (spy.isEmpty() && !spy.wait(10000))
            break;
        while (!spy.isEmpty())
            received << spy.takeFirst().at(0).toString();
    }
    received.removeAll("end");
    return received;
}

} // namespace

TEST(InstanceHandoff, SecondInstanceHandsItsMessagesOverOnce)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("reader.handoff");
    InstanceHandoff first(name);
    ASSERT_EQ(first.listen(), InstanceHandoff::ListenResult::Listening);
    QSignalSpy spy(&first, &InstanceHandoff::messageReceived);

    InstanceHandoff second(name);
    EXPECT_EQ(second.listen(), InstanceHandoff::ListenResult::AlreadyRunning);
    EXPECT_TRUE(InstanceHandoff::send(name, {"feed://example.com/a", "two\nlines", "", "feed://example.com/é"}));
    EXPECT_TRUE(InstanceHandoff::send(name, {"end"}));

    EXPECT_EQ(receiveUntilEnd(spy), (QStringList{"feed://example.com/a", "feed://example.com/é"}));
}

TEST(InstanceHandoff, ReplacesASocketFileLeftBehindAndFailsToSendToNobody)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("reader.handoff");
    EXPECT_FALSE(InstanceHandoff::send(name, {"feed://example.com/a"}, 200));

    QFile stale(name);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    InstanceHandoff server(name);
    EXPECT_EQ(server.listen(), InstanceHandoff::ListenResult::Listening);
    EXPECT_TRUE(server.isListening());
}

TEST(InstanceHandoff, DropsAnOverlongMessageAndKeepsServing)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("reader.handoff");
    InstanceHandoff server(name);
    ASSERT_EQ(server.listen(), InstanceHandoff::ListenResult::Listening);
    QSignalSpy spy(&server, &InstanceHandoff::messageReceived);

    QLocalSocket flood;
    flood.connectToServer(name);
    ASSERT_TRUE(flood.waitForConnected(2000));
    flood.write(QByteArray(InstanceHandoff::maxMessageBytes + 10, 'x') + "\nafter\n");
    flood.waitForBytesWritten(2000);
    flood.disconnectFromServer();

    EXPECT_TRUE(InstanceHandoff::send(name, {"feed://example.com/ok", "end"}));
    EXPECT_EQ(receiveUntilEnd(spy), QStringList{"feed://example.com/ok"});
}

// Whatever lies at the socket's path, the lock decides: the first instance
// holds it and runs without hand-off, a second is told that one runs, and
// once the first has gone the next one runs.
TEST(InstanceHandoff, TheLockDecidesWhateverLiesAtTheSocketPath)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("reader.handoff");
    ASSERT_TRUE(QDir(dir.path()).mkdir("reader.handoff"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("profile"));
    const QString profile = dir.filePath("profile");

    auto first = std::make_unique<InstanceHandoff>(name);
    first->setLockPath(profile);
    EXPECT_EQ(first->listen(), InstanceHandoff::ListenResult::Failed);
    EXPECT_TRUE(first->holdsLock());

    InstanceHandoff second(name);
    second.setLockPath(profile);
    EXPECT_EQ(second.listen(), InstanceHandoff::ListenResult::AlreadyRunning);
    EXPECT_FALSE(second.holdsLock());

    first.reset();
    InstanceHandoff third(name);
    third.setLockPath(profile);
    EXPECT_EQ(third.listen(), InstanceHandoff::ListenResult::Failed);
    EXPECT_TRUE(third.holdsLock());
    EXPECT_TRUE(QFileInfo(name).isDir());
}
