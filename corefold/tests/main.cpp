#include <QGuiApplication>

#include <gtest/gtest.h>

// Pasteboard and property observation run inside a Qt application, as they
// do in the programs. Test discovery runs this program without the test
// environment, hence the platform default here.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
