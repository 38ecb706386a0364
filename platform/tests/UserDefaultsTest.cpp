/*
 * Tests the property-list settings store. Values must keep their types across a save and a load,
 * registered defaults must answer without being saved, and valueChanged must fire once per real
 * change. Saves that change nothing must leave the file alone. Files, folders and lock files that
 * cannot be used must never hang a read or a save, and must be left as found. Cases that need
 * another user, a file size limit or a full disk run in a child process, through runInChild or
 * runWithFileSizeLimit. The child reports back through a property list or a result struct.
 */
#include "UserDefaults.h"
#include "FileSizeLimit.h"
#include "InChildProcess.h"
#include "PropertyList.h"
#include "ReturnsWithoutAWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

// Each test gets a fresh temporary folder, which starts without the store's file.
class UserDefaultsTest : public ::testing::Test {
protected:
    QString path() const { return mDir.filePath("Defaults.plist"); }
    QTemporaryDir mDir;
};

} // namespace

TEST_F(UserDefaultsTest, TypesSurviveSavingAndLoading)
{
    // Each property-list type appears once. This includes a bool, which must not turn into a
    // number, and bytes with a zero among them.
    const QVariantMap values{
        {"cIs3Pane", true},
        {"cCount", -12},
        {"cRatio", 0.25},
        {"cTitle", QStringLiteral("Feeds")},
        {"cWhen", QDateTime(QDate(2006, 5, 4), QTime(3, 2, 1), Qt::UTC)},
        {"cBlob", QByteArray("\x00\xff", 2)},
        {"cList", QVariantList{1, "two"}},
        {"KSplitView main", QVariantMap{{"frames", QVariantList{"{{0, 0}, {10, 10}}"}}}},
    };
    {
        // Scoped, so this store is gone before a fresh one reads the file back.
        UserDefaults defaults(path());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ASSERT_TRUE(defaults.setValue(it.key(), it.value())) << it.key().toStdString();
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults loaded(path());
    EXPECT_EQ(loaded.status(), QSettings::NoError);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        EXPECT_EQ(loaded.value(it.key()), it.value()) << it.key().toStdString();
        // Checked apart from equality, so that a bool and a number never stand in for each other
        // in either direction.
        EXPECT_EQ(loaded.value(it.key()).userType() == QMetaType::Bool, it.value().userType() == QMetaType::Bool);
    }
    EXPECT_EQ(loaded.value("cBlob").typeId(), QMetaType::QByteArray);
    EXPECT_EQ(loaded.value("cWhen").typeId(), QMetaType::QDateTime);
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerButAreNotSaved)
{
    {
        UserDefaults defaults(path());
        // Registered values answer value() but not contains(), and a stored value hides one only
        // until it is removed.
        defaults.registerDefaults({{"cReload", 30}, {"cSound", true}});
        EXPECT_EQ(defaults.value("cReload"), QVariant(30));
        EXPECT_FALSE(defaults.contains("cReload"));
        defaults.setValue("cReload", 60);
        EXPECT_EQ(defaults.value("cReload"), QVariant(60));
        defaults.remove("cReload");
        EXPECT_EQ(defaults.value("cReload"), QVariant(30));
        EXPECT_FALSE(defaults.value("cMissing").isValid());
        defaults.synchronize();
    }
    UserDefaults loaded(path());
    // Neither the defaults nor the key that was set and then removed reach the file.
    EXPECT_TRUE(loaded.keys().isEmpty());
}

TEST_F(UserDefaultsTest, ChangeSignalOncePerChangedKey)
{
    UserDefaults defaults(path());
    QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
    defaults.setValue("a", 1);
    defaults.setValue("a", 1); // unchanged
    defaults.setValue("b", "x");
    defaults.registerDefaults({{"a", 5}, {"c", true}}); // a is stored, so only c changes
    defaults.remove("a");                               // falls back to the default 5
    // Each signal carries the key and the value that value() now answers. For a removed key, that
    // is its registered default.
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.at(0), (QVariantList{"a", 1}));
    EXPECT_EQ(spy.at(1), (QVariantList{"b", "x"}));
    EXPECT_EQ(spy.at(2), (QVariantList{"c", true}));
    EXPECT_EQ(spy.at(3), (QVariantList{"a", 5}));
}

// The file's identity: a save writes a new file in its place.
static ino_t FileIdOf(const QString &path)
{
    struct stat info {};
    // Gives 0 when stat fails, which the test rules out before relying on the id.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(UserDefaultsTest, TheSameValueStoredAgainWritesNothing)
{
    const QVariantList frames{QStringLiteral("{{0, 0}, {220, 524}}"), QStringLiteral("{{224, 0}, {676, 524}}")};
    UserDefaults defaults(path());
    ASSERT_TRUE(defaults.setValue("KSplitView MainSplit", frames));
    ASSERT_TRUE(defaults.setValue("cCount", 1));
    ASSERT_TRUE(defaults.synchronize());
    const ino_t saved = FileIdOf(path());
    ASSERT_NE(saved, ino_t(0));
    // What the file holds already, the list's elements and the number's
    // type alike: no save.
    ASSERT_TRUE(defaults.setValue("KSplitView MainSplit", frames));
    ASSERT_TRUE(defaults.setValue("cCount", 1));
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(FileIdOf(path()), saved);
    // A value that compares equal but is stored in another form is saved.
    ASSERT_TRUE(defaults.setValue("cCount", true));
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_NE(FileIdOf(path()), saved);
    // The value is read back as a bool, not as the 1 it replaced.
    EXPECT_EQ(UserDefaults(path()).value("cCount").typeId(), QMetaType::Bool);
}

TEST_F(UserDefaultsTest, ValuesNoPropertyListHoldsAreRefused)
{
    UserDefaults defaults(path());
    QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
    // A null value and a size have no property-list form. They are refused, not stored and not
    // signalled, and they leave nothing for synchronize() to fail on.
    EXPECT_FALSE(defaults.setValue("null", QVariant()));
    EXPECT_FALSE(defaults.setValue("size", QSize(1, 1)));
    EXPECT_FALSE(defaults.contains("null"));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsKeptAside)
{
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // This is a dict whose key has no value and that is never closed, so the file cannot be
        // parsed.
        file.write("<plist><dict><key>a</key></plist>");
    }
    UserDefaults defaults(path());
    EXPECT_EQ(defaults.status(), QSettings::FormatError);
    // The bytes that could not be read are kept, unchanged, under the .unreadable name.
    QFile kept(path() + ".unreadable");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("<plist><dict><key>a</key></plist>"));
}

// A FIFO in place of the file is never opened (a read would wait for a
// writer for ever): the store starts empty, keeps its values for the run
// without saving them, says why, and leaves the FIFO as it was found.
TEST_F(UserDefaultsTest, AFileThatIsNoRegularFileIsNotUsedAndLeftAsFound)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    std::unique_ptr<UserDefaults> defaults;
    QThread *here = QThread::currentThread();
    // The helper fails if building the store waits for a writer on the FIFO. The store is moved to
    // the test's thread from inside the helper, for the signal spy and the later calls.
    ASSERT_TRUE(ReturnsWithoutAWriter(path(), [&] {
        defaults = std::make_unique<UserDefaults>(path());
        defaults->moveToThread(here);
    }));
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->fileNotUsedReason(), "not a regular file");
    EXPECT_TRUE(defaults->keys().isEmpty());
    defaults->registerDefaults({{"cIs3Pane", true}});
    EXPECT_EQ(defaults->value("cIs3Pane"), QVariant(true));
    QSignalSpy spy(defaults.get(), &UserDefaults::valueChanged);
    EXPECT_TRUE(defaults->setValue("cTitle", "for this run"));
    EXPECT_EQ(defaults->value("cTitle"), QVariant("for this run"));
    EXPECT_TRUE(defaults->contains("cTitle"));
    EXPECT_EQ(spy.count(), 1);
    QString error;
    EXPECT_FALSE(defaults->synchronize(&error));
    // The store is destroyed before the checks on disk, so a write at destruction would also show
    // up in them.
    defaults.reset();
    EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // Only the FIFO remains, with no temporary file, lock or .unreadable copy beside it.
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"Defaults.plist"});
}

// The new values fit QSaveFile's buffer, so only its final flush meets the
// full disk: the case its commit() lets through.
TEST_F(UserDefaultsTest, AFullDiskKeepsTheOldFileAndNamesTheReason)
{
    {
        UserDefaults defaults(path());
        ASSERT_TRUE(defaults.setValue("cTitle", "old"));
        ASSERT_TRUE(defaults.synchronize());
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // Runs the save in a child with files capped at 4096 bytes. A 12000-character title cannot
    // fit, so the commit meets EFBIG, whose message is "File too large".
    const LimitedSave result = runWithFileSizeLimit(4096, [&](QString *error) {
        UserDefaults defaults(path());
        defaults.setValue("cTitle", QString(12000, u'x'));
        return defaults.synchronize(error);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.error, "File too large");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old file is unchanged, no temporary file is left behind, and a fresh store still reads
    // the old title.
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), QStringList{"Defaults.plist"});
    EXPECT_EQ(UserDefaults(path()).value("cTitle"), QVariant("old"));
}

TEST(UserDefaults, StandardStoreLivesInTheConfigFolderUnderTheApplicationName)
{
    QTemporaryDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString oldName = QCoreApplication::applicationName();
    // This changes process-wide state, which is restored at the end. The expected path is the
    // config folder, then the application name, then that name with ".plist".
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QCoreApplication::setApplicationName("Mivora");
    EXPECT_EQ(UserDefaults::standardPath(), config.path() + "/Mivora/Mivora.plist");
    QCoreApplication::setApplicationName(oldName);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

namespace {

// Settings in a folder an ordinary user may write, as the child process
// of runInChild runs as one.
class UnusableSettingsTest : public ::testing::Test {
protected:
    // The temporary folder and the settings folder are opened to all users, so the child, running
    // as an ordinary user, can enter and write them.
    void SetUp() override
    {
        ASSERT_TRUE(QFile::setPermissions(mDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                           | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        ASSERT_TRUE(QDir(mDir.path()).mkdir("Mivora"));
        ASSERT_TRUE(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    }
    QString folder() const { return mDir.filePath("Mivora"); }
    QString path() const { return mDir.filePath("Mivora/Mivora.plist"); }
    QString lock() const { return path() + ".lock"; }
    // Writes cTitle as "old" and makes the file readable and writable by both owner and others, so
    // the child can read it as another user.
    bool writeOld()
    {
        QFile file(path());
        return file.open(QIODevice::WriteOnly)
            && file.write(PropertyList::write(QVariantMap{{"cTitle", "old"}})) > 0
            && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    }
    QByteArray contents() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // What a child made of the settings: a save of a changed value, twice.
    static QByteArray saveTwice(const QString &file)
    {
        UserDefaults defaults(file);
        int told = 0;
        QString toldReason;
        // Counts saveFailed signals and keeps the last reason. This lets the tests check that a
        // failure is told only once and says the same as synchronize()'s error.
        QObject::connect(&defaults, &UserDefaults::saveFailed, [&](const QString &reason) { ++told, toldReason = reason; });
        defaults.synchronize(); // nothing changed: only read again
        defaults.setValue("cTitle", "new");
        QString error;
        const bool saved = defaults.synchronize(&error);
        // The change is still unsaved, so this tries again. A failure already told is not told
        // again, which is why the lock test expects told to be 1.
        defaults.synchronize();
        return PropertyList::write(QVariantMap{{"notUsed", defaults.fileNotUsedReason()},
                                               {"saved", saved},
                                               {"error", error},
                                               {"told", told},
                                               {"toldReason", toldReason},
                                               {"value", defaults.value("cTitle")}});
    }
    QTemporaryDir mDir;
};

// Returns the file-type bits of the path itself, not of whatever a link points to, or 0 when
// nothing is there.
mode_t Kind(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

} // namespace

// QSettings waits for ever for a lock it can neither read nor remove. A
// lock that cannot be taken fails the save at once, says why, is told once,
// and is left as found; the values stay for the run and the file as it was.
// Nothing in the way: the save goes through.
TEST_F(UnusableSettingsTest, ALockThatCannotBeTakenFailsTheSaveAtOnceAndSaysWhy)
{
    const struct {
        const char *name;
        std::function<bool(const QString &)> make;
    } cases[] = {
        {"a FIFO", [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0666) == 0; }},
        {"a folder", [](const QString &p) { return QDir().mkdir(p); }},
        {"a link to nothing", [](const QString &p) { return QFile::link(p + ".gone", p); }},
        {"a link to /dev/zero", [](const QString &p) { return QFile::link("/dev/zero", p); }},
        {"a new file that cannot be read", [](const QString &p) {
             QFile file(p);
             // setPermissions({}) leaves the new lock with no permission bits at all.
             return file.open(QIODevice::WriteOnly) && file.setPermissions({});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeOld());
        const QByteArray before = contents();
        // The kind is recorded, to check afterwards that the child left the lock as it was, for
        // example a link still a link.
        ASSERT_TRUE(c.make(lock()));
        const mode_t kind = Kind(lock());

        // The true argument asks for an ordinary user, which asUser confirms, so that permissions
        // bind the child. ended is what shows the save did not wait on the lock.
        const ChildRun run = runInChild([this] { return saveTwice(path()); }, true);
        ASSERT_TRUE(run.asUser) << "the child could not become an ordinary user";
        ASSERT_TRUE(run.ended) << "the save waited for the lock";
        const QVariantMap out = PropertyList::read(run.output).toMap();
        // The settings file itself is usable here; only its lock is in the way.
        EXPECT_EQ(out.value("notUsed").toString(), "");
        EXPECT_FALSE(out.value("saved").toBool());
        EXPECT_TRUE(out.value("error").toString().contains(lock())) << out.value("error").toString().toStdString();
        EXPECT_EQ(out.value("told").toInt(), 1);
        EXPECT_EQ(out.value("toldReason"), out.value("error"));
        EXPECT_EQ(out.value("value").toString(), "new");
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(Kind(lock()), kind);

        // A folder lock needs rmdir, while files, FIFOs and links are removed with remove().
        ASSERT_TRUE(QFile::remove(lock()) || QDir().rmdir(lock()));
    }

    // With no lock left in the way, the same child save succeeds and tells nothing, and the parent
    // reads the new title.
    ASSERT_TRUE(writeOld());
    const ChildRun run = runInChild([this] { return saveTwice(path()); }, true);
    ASSERT_TRUE(run.ended);
    const QVariantMap out = PropertyList::read(run.output).toMap();
    EXPECT_TRUE(out.value("saved").toBool()) << out.value("error").toString().toStdString();
    EXPECT_EQ(out.value("told").toInt(), 0);
    EXPECT_EQ(UserDefaults(path()).value("cTitle"), QVariant("new"));
}

// Settings that are there but cannot be used (a file that cannot be read, a
// folder that is no folder or cannot be entered) are not used, as a FIFO in
// place of the file is not: the reason says so, and nothing is written.
TEST_F(UnusableSettingsTest, SettingsThatCannotBeReadAreNotUsedAndSaySo)
{
    // Each case breaks either the file or the folder, and the end of each loop run rebuilds the
    // folder.
    const struct {
        const char *name;
        std::function<bool()> make;
    } cases[] = {
        {"a file that cannot be read", [this] { return writeOld() && QFile::setPermissions(path(), {}); }},
        {"a folder that cannot be entered", [this] { return QFile::setPermissions(folder(), {}); }},
        {"a FIFO as the folder",
         [this] { return QDir(folder()).removeRecursively() && ::mkfifo(QFile::encodeName(folder()).constData(), 0666) == 0; }},
        {"a link to nothing as the folder",
         [this] { return QDir(folder()).removeRecursively() && QFile::link(folder() + ".gone", folder()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        const ChildRun run = runInChild([this] { return saveTwice(path()); }, true);
        ASSERT_TRUE(run.asUser) << "the child could not become an ordinary user";
        ASSERT_TRUE(run.ended);
        const QVariantMap out = PropertyList::read(run.output).toMap();
        // A non-empty reason marks the settings as not used, and the save fails.
        EXPECT_FALSE(out.value("notUsed").toString().isEmpty());
        EXPECT_FALSE(out.value("saved").toBool());
        EXPECT_EQ(out.value("value").toString(), "new"); // for the run

        // Puts permissions back so the owner can remove what the case made. remove() handles a
        // FIFO or link in the folder's place, and removeRecursively() handles a real folder. A
        // fresh world-writable folder then replaces it.
        QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(folder());
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir(mDir.path()).mkdir("Mivora"));
        ASSERT_TRUE(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    }
}

// On a full disk the lock itself cannot be written, so the save fails
// before any write of its own: it is logged, and told once.
TEST_F(UserDefaultsTest, ASaveWhoseLockCannotBeWrittenIsLoggedAndToldOnce)
{
    // false runs the child without the switch to an ordinary user.
    const ChildRun run = runInChild(
        [this] {
            // Static, because qInstallMessageHandler needs a function pointer, which only a lambda
            // that captures nothing converts to.
            static QByteArray logged;
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
                logged += message.toUtf8() + '\n';
            });
            // With a file size limit of 0, any write that grows a file fails with an error.
            // SIGXFSZ is ignored, so the child is not killed by it.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
            UserDefaults defaults(path());
            int told = 0;
            QObject::connect(&defaults, &UserDefaults::saveFailed, [&](const QString &) { ++told; });
            defaults.setValue("cTitle", "new");
            // The second save runs only after the first fails, and told must still be 1 across
            // both.
            const bool saved = defaults.synchronize() || defaults.synchronize();
            return PropertyList::write(QVariantMap{{"saved", saved}, {"told", told}, {"log", QString::fromUtf8(logged)}});
        },
        false);
    ASSERT_TRUE(run.ended);
    const QVariantMap out = PropertyList::read(run.output).toMap();
    EXPECT_FALSE(out.value("saved").toBool());
    EXPECT_EQ(out.value("told").toInt(), 1);
    EXPECT_TRUE(out.value("log").toString().contains("cannot be saved to " + path())) << out.value("log").toString().toStdString();
}
