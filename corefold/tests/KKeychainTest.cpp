/*
 * Tests KKeychain against a running Secret Service, using the secret-tool command to inspect
 * stored items and the attributes KKeychain writes. Messages go to a shared list through a swapped
 * Qt message handler, so a test can require that calls log nothing, or log specific failures
 * without the secret. The no-daemon case runs this same program again through the launcher named
 * by DBUS_RUN_SESSION, on a private bus without a Secret Service. It selects only NoDaemonChild,
 * which skips itself unless the marker variable is set.
 */
#include "KKeychain.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList sgLines;

void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    sgLines << message;
}

// Log lines written while `run` runs.
template<typename Run>
QStringList logOf(Run run)
{
    // The list is cleared before the handler is installed, so only lines from run are returned,
    // and the previous handler goes back afterwards.
    sgLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    run();
    qInstallMessageHandler(previous);
    return sgLines;
}

// `secret-tool search --all` over the attributes: one block per item.
QString searchAll(const QStringList& attributes)
{
    QProcess tool;
    // search --all lists every matching item, not just the first, so duplicate items would show as
    // repeated blocks.
    tool.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("search"), QStringLiteral("--all")} + attributes);
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
    // Both streams are joined so that the checks see attribute, secret and error lines whichever
    // stream secret-tool prints them on.
    return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
}

// Set only in the child's environment; its presence is what lets NoDaemonChild run.
const char kNoDaemonVariable[] = "KKEYCHAIN_TEST_NO_DAEMON";

} // namespace

TEST(KKeychain, AddThenGetGivesTheExactText)
{
    // Non-ASCII characters and spaces check that the text comes back unchanged through the
    // keychain.
    const QString password = QStringLiteral("p\u00e4ss w\u00f6rd \u65e5\u672c");
    KKeychain::changePassword(password, QStringLiteral("alice"), QStringLiteral("Mivora sync"));
    EXPECT_EQ(KKeychain::getPassword(QStringLiteral("alice"), QStringLiteral("Mivora sync")), password);
    // A lookup that differs in either the account or the service finds nothing and gives null.
    EXPECT_TRUE(KKeychain::getPassword(QStringLiteral("bob"), QStringLiteral("Mivora sync")).isNull());
    EXPECT_TRUE(KKeychain::getPassword(QStringLiteral("alice"), QStringLiteral("other")).isNull());
}

TEST(KKeychain, ChangingTwiceLeavesOneItem)
{
    // Replacing an existing item must log nothing, so the second call hit no failure.
    const QStringList lines = logOf([] {
        KKeychain::changePassword(QStringLiteral("first"), QStringLiteral("carol"), QStringLiteral("svc"));
        KKeychain::changePassword(QStringLiteral("second"), QStringLiteral("carol"), QStringLiteral("svc"));
    });
    EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
    EXPECT_EQ(KKeychain::getPassword(QStringLiteral("carol"), QStringLiteral("svc")), QStringLiteral("second"));

    const QString found = searchAll({QStringLiteral("svce"), QStringLiteral("svc"), QStringLiteral("acct"),
                                     QStringLiteral("carol")});
    // Exactly one item matches the service and account, and it holds the newer secret.
    EXPECT_EQ(found.count(QStringLiteral("attribute.acct = carol")), 1) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("secret = second"))) << found.toStdString();
}

TEST(KKeychain, InternetItemKeepsItsSixAttributes)
{
    const quint32 https = 0x68747073; // 'htps'
    KKeychain::addInternetPassword(QStringLiteral("pw"), QStringLiteral("dave"), QStringLiteral("disk.example.org"),
                                   QStringLiteral("Mivora online disk"), QStringLiteral("/dav/mivora"), https, 8443);
    // The item is looked up by its server attribute alone.
    const QString found = searchAll({QStringLiteral("srvr"), QStringLiteral("disk.example.org")});
    const QStringList expected{
        QStringLiteral("attribute.labl = Mivora online disk"),
        QStringLiteral("attribute.acct = dave"),
        QStringLiteral("attribute.srvr = disk.example.org"),
        QStringLiteral("attribute.port = 8443"),
        QStringLiteral("attribute.ptcl = %1").arg(https),
        QStringLiteral("attribute.path = /dav/mivora"),
        QStringLiteral("secret = pw"),
    };
    for (const QString& line : expected)
        EXPECT_TRUE(found.contains(line)) << line.toStdString() << " not in\n" << found.toStdString();

    // A missing text adds nothing.
    KKeychain::addInternetPassword(QStringLiteral("pw"), QStringLiteral("erin"), QStringLiteral("other.example.org"),
                                   QStringLiteral("label"), QString(), https, 443);
    // With a null path no item is stored at all, so a search for the second server does not show
    // its account.
    EXPECT_FALSE(searchAll({QStringLiteral("srvr"), QStringLiteral("other.example.org")}).contains(QStringLiteral("erin")));
}

TEST(KKeychain, NonUtf8ItemDataGivesReplacementCharacters)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("store"), QStringLiteral("--label=raw"),
                                               QStringLiteral("svce"), QStringLiteral("raw"), QStringLiteral("acct"),
                                               QStringLiteral("frank")});
    // The secret is fed on stdin and contains a byte that is not valid UTF-8.
    tool.write(QByteArray("ab\xff" "c", 4));
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(-1));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // getPassword decodes the item data as UTF-8 and replaces the invalid byte with U+FFFD instead
    // of failing.
    EXPECT_EQ(KKeychain::getPassword(QStringLiteral("frank"), QStringLiteral("raw")), QStringLiteral("ab\ufffdc"));
}

// Runs this program's NoDaemonChild case on a bus where nothing provides the
// Secret Service (no service folders, so nothing is started on demand).
TEST(KKeychain, BusWithoutDaemonGivesNullAndStoresNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("session.conf"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The config lists no service directories, so the bus cannot start a Secret Service on demand;
    // its policy allows any send and any name.
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>\n"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kNoDaemonVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // The channels are merged so that the child's gtest report and log lines all arrive through
    // one readAll.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(DBUS_RUN_SESSION),
                {QStringLiteral("--config-file=") + config, QStringLiteral("--"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=KKeychain.NoDaemonChild")});
    ASSERT_TRUE(child.waitForFinished(-1));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A skipped child would also exit with 0, so this line shows that the child test really ran
    // and passed.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST(KKeychain, NoDaemonChild)
{
    // Outside the child the variable is unset, and the test is skipped.
    if (!qEnvironmentVariableIsSet(kNoDaemonVariable))
        GTEST_SKIP() << "runs as the child of BusWithoutDaemonGivesNullAndStoresNothing";

    // An empty or null name is answered without asking the keychain: nothing
    // fails, so nothing is logged.
    QStringList lines = logOf([] {
        EXPECT_TRUE(KKeychain::getPassword(QString(), QStringLiteral("svc")).isNull());
        EXPECT_TRUE(KKeychain::getPassword(QStringLiteral(""), QStringLiteral("svc")).isNull());
        EXPECT_TRUE(KKeychain::getPassword(QStringLiteral("a"), QString()).isNull());
    });
    EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();

    const QString secret = QStringLiteral("never-logged-secret");
    // With a real account and service, each call reaches the missing keychain and logs one line.
    lines = logOf([&] {
        EXPECT_TRUE(KKeychain::getPassword(QStringLiteral("a"), QStringLiteral("svc")).isNull());
        KKeychain::changePassword(secret, QStringLiteral("a"), QStringLiteral("svc"));
        KKeychain::addInternetPassword(secret, QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("l"),
                                       QStringLiteral("/"), 0x68747470, 80);
    });
    // There is one line per call, in call order, each naming its method; the secret itself must
    // not appear in any of them.
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("KKeychain getPassword: keychain unavailable"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("KKeychain changePassword: keychain unavailable")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("KKeychain addInternetPassword: keychain unavailable")));
    EXPECT_FALSE(lines.join(u'\n').contains(secret));
}
