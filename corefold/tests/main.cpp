#include <QGuiApplication>

#include <gtest/gtest.h>

// The clipboard needs a QGuiApplication, and queued notifications need the
// application's main thread. Test discovery runs this program without the
// test environment, hence the platform default here.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
