#include <gtest/gtest.h>

#include <QCoreApplication>

// The page-title fetch and its test server need an application object and
// an event loop on the main thread.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
