#include <QApplication>

#include <gtest/gtest.h>

// Runs under `dbus-run-session -- scripts/with-keyring`, which gives it a
// private session bus with an unlocked keyring and a scratch home, so the
// settings written here are not the user's.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mivora"));
    return RUN_ALL_TESTS();
}
