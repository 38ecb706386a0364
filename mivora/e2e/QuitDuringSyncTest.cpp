#include "MivoraSession.h"

#include "PropertyList.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

namespace {

const char kPassword[] = "sync password";

// The reader under its own session bus with an unlocked keyring that holds
// the online disk's password for the account "alice" (the reader's keychain
// service is its executable's name).
QStringList KeyringWrapper()
{
    const QString script = QStringLiteral(
        "set -e\n"
        "for line in $(printf '%%s' 'e2e keyring' | gnome-keyring-daemon --daemonize --unlock --components=secrets); do\n"
        "  export \"$line\"\n"
        "done\n"
        "printf '%%s' '%1' | secret-tool store --label=Mivora svce mivora acct alice\n"
        "set +e\n"
        "\"$@\"\n"
        "status=$?\n"
        "[ -n \"${GNOME_KEYRING_PID:-}\" ] && kill \"$GNOME_KEYRING_PID\" 2>/dev/null\n"
        "exit $status\n")
                               .arg(QString::fromLatin1(kPassword));
    return {QStringLiteral("dbus-run-session"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
            QStringLiteral("sh")};
}

// With "synchronise at launch and at quit" and a slow online disk, a quit
// while the launch-time run shows "Synchronizing... : Site List" is taken,
// however it is given: the reader ends once that run has reported and the
// quit-time run after it, each having uploaded the store.
TEST(e2e, QuitDuringASynchronisationEndsTheReaderAfterIt)
{
    std::atomic<bool> slow{false};
    TestHttpServer server([&slow](const TestHttpServer::Request &request) {
        TestHttpServer::Response response;
        if (request.method == "HEAD") {
            // Older than the local tree file: it is uploaded.
            response.headers.append(qMakePair(QByteArray("Last-Modified"), TestHttpServer::httpDate(946684800)));
            if (slow.exchange(false))
                response.delayMs = 15000;
        } else if (request.method == "PUT" || request.method == "MKCOL") {
            response.status = 201;
        } else {
            response.status = 404;
        }
        return response;
    });

    MivoraSession session;
    session.setProgramWrapper(KeyringWrapper());
    const QString data = session.dataHome() + "/Mivora";
    const QString config = session.configHome() + "/Mivora";
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_TRUE(PropertyList::save(data + "/MivoraTree.plist", QVariantMap{{"child", QVariantList{}}}));
    ASSERT_TRUE(PropertyList::save(config + "/Mivora.plist",
                                   QVariantMap{{"cUseSync", true},
                                               {"cSyncLaunch", true},
                                               {"cUserName", "alice"},
                                               {"cOnlineDiskURL", server.url("/dav/")}}));
    const QString storeOnDisk = QStringLiteral("/dav/alice/Mivora.db");

    for (const MivoraSession::QuitWay way : MivoraSession::kQuitWays) {
        SCOPED_TRACE(MivoraSession::nameOf(way));
        const int uploads = server.count("PUT", storeOnDisk);
        slow = true;
        const QString window = session.start(QStringLiteral("^Mivora$"));
        ASSERT_FALSE(window.isEmpty()) << session.error().toStdString();
        ASSERT_FALSE(session.waitForWindow(QStringLiteral("^Progress$"), 20000).isEmpty())
            << "the synchronisation did not show its panel";
        ASSERT_TRUE(slow == false && server.count("PUT", storeOnDisk) == uploads)
            << "the launch-time run was not under way";

        ASSERT_TRUE(session.quit(window, way)) << session.error().toStdString();
        // What the quit waits for stays in sight, with its Cancel: the quit
        // closes every window, then shows the panel again.
        EXPECT_TRUE(session.waitForNoWindow(QStringLiteral("^Mivora$"), 10000)) << "the main window stayed";
        EXPECT_FALSE(session.waitForWindow(QStringLiteral("^Progress$"), 5000).isEmpty()) << "the panel went with the quit";
        ASSERT_EQ(session.waitForExit(40000), 0) << "the reader did not end after the synchronisation";
        EXPECT_EQ(server.count("PUT", storeOnDisk), uploads + 2) << "the launch-time and quit-time runs did not both end";
    }
}

} // namespace
