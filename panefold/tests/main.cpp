#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Widgets need an application; test discovery runs this program without the
// test environment, hence the platform default here. User defaults go to
// Qt's test folders, never the user's own.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("panefold_tests"));
    return RUN_ALL_TESTS();
}
