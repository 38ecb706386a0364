/*
 * Drives the version checker against a local HTTP server whose reply body the fixture sets for
 * each case, and records alerts and opened links through hooks instead of showing them. SetUp
 * points the version URL default at the server, fixes the program's date and installs both hooks,
 * and TearDown removes them again. Each check() stores a body, clears earlier alerts, starts a
 * check and waits until no check is running, so the alerts it leaves belong to that one call.
 */
#include "KCurl.h"
#include "MVVersionChecker.h"
#include "MivoraKeys.h"
#include "TestHttpServer.h"
#include "UserDefaults.h"

#include <QMutex>
#include <QTest>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The program's date in the tests.
const QDateTime kProgramDate(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::OffsetFromUTC, 9 * 3600);

// Builds a plist dictionary from the given date fragment, a fixed version string and the two
// links, so each case can vary only the part it tests.
QByteArray VersionList(const QByteArray &date, const QByteArray &download = "http://example.com/get",
                       const QByteArray &info = "https://example.com/info")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + date +
           "<key>version</key><string>2.0 %1 %s</string>"
           "<key>download</key><string>" + download + "</string>"
           "<key>info</key><string>" + info + "</string></dict></plist>";
}

QByteArray TextDate(const char *text)
{
    return QByteArray("<key>date</key><string>") + text + "</string>";
}

class MVVersionCheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KCurlInitialize();
        // The handler gets its own copies of the shared pointers, so it keeps reading the same
        // body and mutex that check() writes under the lock.
        auto body = mBody;
        auto lock = mLock;
        mServer = std::make_unique<TestHttpServer>([body, lock](const TestHttpServer::Request &) {
            QMutexLocker locker(lock.get());
            // A null body answers 404, while QByteArray("") is not null and answers 200 with an
            // empty body; this separates "no list on the server" from "an empty list".
            return body->isNull() ? TestHttpServer::Response{404, {}, "gone"} : TestHttpServer::Response{200, {}, *body};
        });
        // The checker reads its URL from the defaults, so this points every check at the local
        // server.
        UserDefaults::standard().setValue(cVersionURL, mServer->url("/mivora/version.plist"));
        MVVersionChecker::setProgramDate(kProgramDate);
        // Alerts are collected rather than shown; a test answers one by calling respond() with a
        // button index.
        MVVersionChecker::setAlertFunction([this](const MVVersionChecker::Alert &alert) { mAlerts << alert; });
        MVVersionChecker::setOpenFunction([this](const QUrl &url) { mOpened << url.toString(); });
    }
    void TearDown() override
    {
        UserDefaults::standard().remove(cVersionURL);
        MVVersionChecker::setProgramDate({});
        MVVersionChecker::setAlertFunction(nullptr);
        MVVersionChecker::setOpenFunction(nullptr);
    }

    void check(const QByteArray &body, bool report)
    {
        {
            QMutexLocker locker(mLock.get());
            *mBody = body;
        }
        mAlerts.clear();
        MVVersionChecker::checkVersion(report);
        // The assertion fails the test if a check is still running after 60 seconds, instead of
        // letting it hang.
        ASSERT_TRUE(QTest::qWaitFor([] { return MVVersionChecker::runningChecks() == 0; }, 60000));
    }

    std::shared_ptr<QMutex> mLock = std::make_shared<QMutex>();
    std::shared_ptr<QByteArray> mBody = std::make_shared<QByteArray>();
    std::unique_ptr<TestHttpServer> mServer;
    QList<MVVersionChecker::Alert> mAlerts;
    QStringList mOpened;
};

TEST_F(MVVersionCheckerTest, TheAnswerDependsOnTheListsDateAndOnWhoAsked)
{
    const QString newer = "Newer version exists";
    const QString none = "No update";
    // A list that cannot be had or read is a failed check, never "newest".
    const QString failed = "Update check failed";
    const QByteArray noVersion =
        VersionList(TextDate("2020-01-01 00:00:00 +0000")).replace("<key>version</key><string>2.0 %1 %s</string>", "");
    // A case with an empty title expects no alert at all; for example, silent checks that fail or
    // find no newer version stay quiet.
    const struct {
        const char *what;
        QByteArray body;
        bool report;
        QString title; // empty: no alert
    } cases[] = {
        {"later by a second", VersionList(TextDate("2024-05-01 03:00:01 +0000")), false, newer},
        {"the same moment", VersionList(TextDate("2024-05-01 12:00:00 +0900")), true, none},
        {"the same moment, silent", VersionList(TextDate("2024-05-01 12:00:00 +0900")), false, ""},
        {"a property-list date", VersionList("<key>date</key><date>2030-01-01T00:00:00Z</date>"), false, newer},
        {"an earlier date", VersionList(TextDate("2020-01-01 00:00:00 -0500")), true, none},
        {"a date that does not read", VersionList(TextDate("yesterday")), true, failed},
        {"no date", VersionList(""), true, failed},
        {"no version", noVersion, true, failed},
        {"not a property list", "<html>oops</html>", true, failed},
        {"not a dictionary", "<plist version=\"1.0\"><array/></plist>", true, failed},
        {"too large", VersionList(TextDate("2030-01-01 00:00:00 +0000")) + QByteArray(70000, ' '), true, failed},
        {"not a property list, silent", "garbage", false, ""},
        {"no date, silent", VersionList(""), false, ""},
        {"no list on the server", QByteArray(), true, failed},
        {"no list on the server, silent", QByteArray(), false, ""},
        {"an empty list", QByteArray(""), true, failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        check(c.body, c.report);
        if (c.title.isEmpty()) {
            EXPECT_TRUE(mAlerts.isEmpty());
            continue;
        }
        ASSERT_EQ(mAlerts.size(), 1);
        EXPECT_EQ(mAlerts.front().title, c.title);
        // Failure alerts must not claim the program is the newest, and offer only OK.
        if (c.title == failed) {
            EXPECT_FALSE(mAlerts.front().text.contains("newest"));
            EXPECT_EQ(mAlerts.front().buttons, QStringList{"OK"});
        }
    }

    // The server's texts are shown as they are.
    check(VersionList(TextDate("2024-05-01 12:00:00 +0900")), true);
    ASSERT_EQ(mAlerts.size(), 1);
    // The placeholders in the version string are expected to appear unchanged in the text.
    EXPECT_EQ(mAlerts.front().text, "This version (2.0 %1 %s) is the newest.");
    EXPECT_EQ(mAlerts.front().buttons, QStringList{"OK"});
}

TEST_F(MVVersionCheckerTest, TheButtonsOpenOnlyWebLinks)
{
    check(VersionList(TextDate("2030-01-01 00:00:00 +0000")), false);
    ASSERT_EQ(mAlerts.size(), 1);
    const MVVersionChecker::Alert alert = mAlerts.front();
    EXPECT_EQ(alert.text, "Version 2.0 %1 %s is the newest.");
    EXPECT_EQ(alert.buttons, (QStringList{"Download now", "Later", "More info"}));
    // Index 0 is Download now and 2 is More info; index 1, Later, is expected to open nothing.
    alert.respond(0);
    alert.respond(1);
    alert.respond(2);
    EXPECT_EQ(mOpened, (QStringList{"http://example.com/get", "https://example.com/info"}));

    mOpened.clear();
    // With a file link and a script link, neither button may open anything; only the http and
    // https links earlier were opened.
    check(VersionList(TextDate("2030-01-01 00:00:00 +0000"), "file:///etc/passwd", "javascript:alert(1)"), false);
    ASSERT_EQ(mAlerts.size(), 1);
    mAlerts.front().respond(0);
    mAlerts.front().respond(2);
    EXPECT_TRUE(mOpened.isEmpty());
}

TEST_F(MVVersionCheckerTest, WithoutAURLThereIsNoCheck)
{
    // An empty URL must stop the check before any request, so the server counts no GET.
    UserDefaults::standard().setValue(cVersionURL, QString());
    check(VersionList(TextDate("2030-01-01 00:00:00 +0000")), true);
    EXPECT_TRUE(mAlerts.isEmpty());
    EXPECT_EQ(mServer->count("GET"), 0);
}

} // namespace
