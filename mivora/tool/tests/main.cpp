#include <QApplication>

#include <gtest/gtest.h>

// The reader's code runs inside a widget application, as in the program.
// Test discovery runs this program without the test environment, hence the
// platform default here.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
