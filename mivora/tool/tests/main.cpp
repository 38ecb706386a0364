#include "WebPane.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The reader's code runs inside a widget application named as the reader, as
// in the program, with its data, configuration and runtime folders in a
// temporary folder, so that no test reads or writes the user's own; a test
// that needs a fresh data folder points XDG_DATA_HOME at its own. Test
// discovery runs this program without the test environment, hence the
// platform default here.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    for (const char *folder : {"config", "data", "runtime"})
        QDir(home.path()).mkdir(QString::fromLatin1(folder));
    QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath("runtime")));

    ::testing::InitGoogleTest(&argc, argv);
    WebPane::registerScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mivora"));
    return RUN_ALL_TESTS();
}
