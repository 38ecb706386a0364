#include "MivoraSession.h"

#include "PropertyList.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The window the X property WM_TRANSIENT_FOR of the window names, as a
// number; 0 when it has none.
quint64 TransientFor(const MivoraSession &session, const QString &windowId)
{
    QProcess xprop;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", session.display());
    xprop.setProcessEnvironment(environment);
    xprop.start("xprop", {"-id", windowId, "WM_TRANSIENT_FOR"});
    if (!xprop.waitForFinished(10000))
        return 0;
    // "WM_TRANSIENT_FOR(WINDOW): window id # 0x1e00007"
    static const QRegularExpression id(QStringLiteral("# (0x[0-9a-fA-F]+)"));
    const QRegularExpressionMatch match = id.match(QString::fromLatin1(xprop.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toULongLong(nullptr, 16) : 0;
}

// The progress panel belongs to the main window: the window manager keeps it
// above that window, so a click in the window during a long pass never
// hides Cancel behind it.
TEST(e2e, TheProgressPanelIsTransientForTheMainWindow)
{
    TestHttpServer server([](const TestHttpServer::Request &) {
        TestHttpServer::Response response;
        response.hang = true; // the pass lasts until the reader quits
        return response;
    });
    MivoraSession session;
    const QString folder = session.dataHome() + "/Mivora";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(PropertyList::save(folder + "/MivoraTree.plist",
                                   QVariantMap{{"child", QVariantList{QVariantMap{{"rdf_uri", server.url("/slow.xml")},
                                                                                  {"base_title", "Slow"}}}}}));
    const QString main = session.start(QStringLiteral("^Mivora$"));
    ASSERT_FALSE(main.isEmpty()) << session.error().toStdString();

    ASSERT_TRUE(session.pressKeys(main, "ctrl+r")) << session.error().toStdString();
    const QString panel = session.waitForWindow(QStringLiteral("^Progress$"));
    ASSERT_FALSE(panel.isEmpty()) << "the progress panel did not show";
    EXPECT_EQ(TransientFor(session, panel), main.toULongLong());

    ASSERT_TRUE(session.pressKeys(main, "ctrl+q")) << session.error().toStdString();
    EXPECT_EQ(session.waitForExit(), 0);
}

} // namespace
