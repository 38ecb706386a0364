#include "UserDefaults.h"
#include "FileSizeLimit.h"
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

class UserDefaultsTest : public ::testing::Test {
protected:
    QString path() const { return mDir.filePath("Defaults.plist"); }
    QTemporaryDir mDir;
};

} // namespace

TEST_F(UserDefaultsTest, TypesSurviveSavingAndLoading)
{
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
        UserDefaults defaults(path());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ASSERT_TRUE(defaults.setValue(it.key(), it.value())) << it.key().toStdString();
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults loaded(path());
    EXPECT_EQ(loaded.status(), QSettings::NoError);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        EXPECT_EQ(loaded.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(loaded.value(it.key()).userType() == QMetaType::Bool, it.value().userType() == QMetaType::Bool);
    }
    EXPECT_EQ(loaded.value("cBlob").typeId(), QMetaType::QByteArray);
    EXPECT_EQ(loaded.value("cWhen").typeId(), QMetaType::QDateTime);
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerButAreNotSaved)
{
    {
        UserDefaults defaults(path());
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
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.at(0), (QVariantList{"a", 1}));
    EXPECT_EQ(spy.at(1), (QVariantList{"b", "x"}));
    EXPECT_EQ(spy.at(2), (QVariantList{"c", true}));
    EXPECT_EQ(spy.at(3), (QVariantList{"a", 5}));
}

TEST_F(UserDefaultsTest, ValuesNoPropertyListHoldsAreRefused)
{
    UserDefaults defaults(path());
    QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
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
        file.write("<plist><dict><key>a</key></plist>");
    }
    UserDefaults defaults(path());
    EXPECT_EQ(defaults.status(), QSettings::FormatError);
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
    defaults.reset();
    EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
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

    const LimitedSave result = runWithFileSizeLimit(4096, [&](QString *error) {
        UserDefaults defaults(path());
        defaults.setValue("cTitle", QString(12000, u'x'));
        return defaults.synchronize(error);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.error, "File too large");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), QStringList{"Defaults.plist"});
    EXPECT_EQ(UserDefaults(path()).value("cTitle"), QVariant("old"));
}

TEST(UserDefaults, StandardStoreLivesInTheConfigFolderUnderTheApplicationName)
{
    QTemporaryDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString oldName = QCoreApplication::applicationName();
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QCoreApplication::setApplicationName("Mivora");
    EXPECT_EQ(UserDefaults::standardPath(), config.path() + "/Mivora/Mivora.plist");
    QCoreApplication::setApplicationName(oldName);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}
