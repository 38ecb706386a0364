#include <QCoreApplication>

#include <gtest/gtest.h>

// The test's own HTTP server needs a Qt application in this process; the
// reader under test runs in its own.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
