/*
 * Shared test helpers: one application object made on demand, a run of the system gzip tool
 * through its standard input and output, and whole-file reads and writes that report failures
 * through gtest.
 */
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace TestSupport {

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // These are static because QApplication keeps references to argc and argv for its whole life,
    // and locals would dangle once this function returns.
    static int argc = 1;
    static char name[] = "taskmoor_tests";
    static char* argv[] = { name, nullptr };
    new QApplication(argc, argv); // lives as long as the test program
    QApplication::setQuitOnLastWindowClosed(false);
}

QByteArray runGzip(const QStringList& arguments, const QByteArray& input)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), arguments);
    // EXPECT is used rather than ASSERT because this function returns a value. A failed step marks
    // the test failed but still returns whatever output was read.
    EXPECT_TRUE(gzip.waitForStarted()) << "gzip could not be started";
    gzip.write(input);
    gzip.closeWriteChannel();
    EXPECT_TRUE(gzip.waitForFinished(60000));
    EXPECT_EQ(gzip.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gzip.exitCode(), 0) << gzip.readAllStandardError().toStdString();
    return gzip.readAllStandardOutput();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT here returns only from this helper, not from the calling test, so callers keep
    // running after a failed write.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace TestSupport
