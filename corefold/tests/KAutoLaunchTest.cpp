/*
 * Tests KAutoLaunch against a private autostart folder. Before each test the fixture points
 * XDG_CONFIG_HOME at a fresh temporary directory, and afterwards it restores the saved value, so
 * every entry lands in that directory's autostart subfolder. The helpers read and plant files
 * there directly, so the tests can check the exact bytes KAutoLaunch writes and not only its
 * answers. EdgeCases walks one shared folder through a fixed sequence of steps, so each step's
 * expectations depend on the steps before it. The other tests cover quoting of odd paths and a
 * same-named entry that KAutoLaunch did not write.
 */
#include "KAutoLaunch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A temporary XDG_CONFIG_HOME for one test.
class KAutoLaunchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the temporary directory could not be made, the ASSERT stops SetUp here, and a fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_TRUE(mConfig.isValid());
        mSaved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", mConfig.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", mSaved); }

    QString autostart() const { return mConfig.filePath(QStringLiteral("autostart")); }
    QString read(const QString& name) const
    {
        QFile file(autostart() + u'/' + name);
        // A file that cannot be opened gives a null QString, which the tests take to mean that no
        // entry exists.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void write(const QString& name, const QByteArray& bytes) const
    {
        // mkpath creates the autostart folder first, since the fixture's temporary directory
        // starts empty.
        QDir().mkpath(autostart());
        QFile file(autostart() + u'/' + name);
        // An ASSERT inside a void helper only returns from the helper; the calling test carries on
        // after it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir mConfig;
    QByteArray mSaved;
};

} // namespace

TEST_F(KAutoLaunchTest, EdgeCases)
{
    const QString app = QStringLiteral("/opt/one/mivora");
    struct Step {
        const char* what;
        QString bundle;
        enum { Do, DoHidden, Cancel, None } action;
        bool isAutoLaunch;       // afterwards, as seen by `bundle`
        const char* pathLine;    // expected X-KAutoLaunch-Path line, or null for no file
        // Expected X-KAutoLaunch-Hide line, checked only when pathLine is set.
        const char* hideLine;
    } steps[] = {
        {"nothing yet (and no autostart folder)", app, Step::None, false, nullptr, nullptr},
        {"cancel without an entry writes nothing", app, Step::Cancel, false, nullptr, nullptr},
        {"do creates the folder and the entry", app, Step::Do, true, "X-KAutoLaunch-Path=/opt/one/mivora",
         "X-KAutoLaunch-Hide=false"},
        {"same file name elsewhere is the same app", QStringLiteral("/usr/local/bin/mivora"), Step::None, true,
         "X-KAutoLaunch-Path=/opt/one/mivora", "X-KAutoLaunch-Hide=false"},
        {"hidden keeps the stored path, changes only Hide", QStringLiteral("/usr/local/bin/mivora"),
         Step::DoHidden, true, "X-KAutoLaunch-Path=/opt/one/mivora", "X-KAutoLaunch-Hide=true"},
        {"another app has no entry", QStringLiteral("/opt/one/taskmoor"), Step::None, false,
         "X-KAutoLaunch-Path=/opt/one/mivora", "X-KAutoLaunch-Hide=true"},
        {"another app's cancel leaves it", QStringLiteral("/opt/one/taskmoor"), Step::Cancel, false,
         "X-KAutoLaunch-Path=/opt/one/mivora", "X-KAutoLaunch-Hide=true"},
        {"do again keeps one entry", app, Step::Do, true, "X-KAutoLaunch-Path=/opt/one/mivora",
         "X-KAutoLaunch-Hide=false"},
        {"cancel removes it", app, Step::Cancel, false, nullptr, nullptr},
    };
    // A foreign entry is planted before the steps; the checks after the loop show that no step,
    // including the final cancel, edits or removes it.
    write(QStringLiteral("other.desktop"), "[Desktop Entry]\nType=Application\nExec=other\n");

    // Each step builds a new KAutoLaunch for its bundle path, so only the files on disk carry over
    // between steps. Every step reads mivora.desktop, which /usr/local/bin/mivora finds as the
    // entry made for /opt/one/mivora while taskmoor does not.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        KAutoLaunch launch(step.bundle);
        if (step.action == Step::Do)
            launch.doAutoLaunch();
        else if (step.action == Step::DoHidden)
            launch.doAutoLaunchWithHide(true);
        else if (step.action == Step::Cancel)
            launch.cancelAutoLaunch();
        EXPECT_EQ(launch.isAutoLaunch(), step.isAutoLaunch);
        const QString entry = read(QStringLiteral("mivora.desktop"));
        if (!step.pathLine) {
            // Null from read means the file could not be opened, so this step expects no entry at
            // all; the line checks below need an entry and are skipped.
            EXPECT_TRUE(entry.isNull()) << entry.toStdString();
            continue;
        }
        // Lines are compared whole, so a Path or Hide line with extra text after the value would
        // not match.
        const QStringList lines = entry.split(u'\n');
        EXPECT_TRUE(lines.contains(QLatin1String(step.pathLine))) << entry.toStdString();
        EXPECT_TRUE(lines.contains(QLatin1String(step.hideLine))) << entry.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("Type=Application")));
        // A Hidden= key must never appear, whatever Hide value was asked for; hiding shows only
        // through X-KAutoLaunch-Hide.
        EXPECT_FALSE(entry.contains(QStringLiteral("Hidden=")));
    }
    // After the last step removed the entry, the folder holds only the planted file, so the
    // repeated do steps left no second entry behind.
    EXPECT_EQ(QDir(autostart()).entryList(QDir::Files), QStringList{QStringLiteral("other.desktop")});
    EXPECT_EQ(read(QStringLiteral("other.desktop")), QStringLiteral("[Desktop Entry]\nType=Application\nExec=other\n"));
}

TEST_F(KAutoLaunchTest, OddPathsAreQuotedAndReadBack)
{
    // The path holds a space, a double quote, a dollar sign, a backquote, a backslash and a
    // percent sign.
    const QString path = QStringLiteral("/opt/my apps/a\"b$c`d\\e%f/mivora");
    KAutoLaunch launch(path);
    launch.doAutoLaunchWithHide(true);
    EXPECT_TRUE(launch.isAutoLaunch());
    const QString entry = read(QStringLiteral("mivora.desktop"));
    // Quoted with \" \$ \` \\ and %%, then the string escape doubles each backslash.
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"/opt/my apps/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f/mivora\"\n")))
        << entry.toStdString();
    // The Path line keeps the path as given except that its backslash is doubled; isAutoLaunch
    // being true above shows this form reads back as the same path.
    EXPECT_TRUE(entry.contains(QStringLiteral("X-KAutoLaunch-Path=/opt/my apps/a\"b$c`d\\\\e%f/mivora\n")));
    launch.cancelAutoLaunch();
    // entryPath names the file that cancelAutoLaunch must have deleted.
    EXPECT_FALSE(QFile::exists(launch.entryPath()));
}

TEST_F(KAutoLaunchTest, FileItDidNotWriteIsLeftAlone)
{
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nExec=/usr/bin/mivora --user-made\n";
    // The planted entry has the file name KAutoLaunch uses but no X-KAutoLaunch-Path line.
    write(QStringLiteral("mivora.desktop"), foreign);
    KAutoLaunch launch(QStringLiteral("/usr/bin/mivora"));
    // Without its Path line the entry is not treated as this app's auto-launch entry.
    EXPECT_FALSE(launch.isAutoLaunch());
    launch.doAutoLaunch();
    launch.cancelAutoLaunch();
    // Neither doAutoLaunch nor cancelAutoLaunch replaces or deletes the foreign file: its bytes
    // come back unchanged.
    EXPECT_EQ(read(QStringLiteral("mivora.desktop")).toUtf8(), foreign);
}
