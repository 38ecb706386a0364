#include <QCoreApplication>

#include <gtest/gtest.h>

// Runs under `dbus-run-session -- scripts/with-keyring`, which gives it a
// private session bus with an unlocked keyring.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
