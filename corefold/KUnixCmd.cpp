/*
 * Runs a program through QProcess with its arguments passed directly. It waits with no time limit,
 * first for the program to start and then for it to exit, and returns what the program wrote to
 * standard output.
 */
#include "KUnixCmd.h"

#include "Log.h"

#include <QProcess>

namespace {

QString text(const QByteArray& bytes)
{
    QString decoded = QString::fromUtf8(bytes);
    // Empty output gives an empty, non-null text, so only a program that failed to start yields
    // null.
    return decoded.isNull() ? QStringLiteral("") : decoded;
}

} // namespace

QString KUnixCmd::execCmd(const QString& path, const QStringList& args, QString* error)
{
    QProcess process;
    process.setProgram(path);
    process.setArguments(args);
    // Without an error pointer, standard error goes to this process's own standard error instead
    // of being captured.
    process.setProcessChannelMode(error ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) {
        Log::write("Exception! %@, %@ : %@, %@", "KUnixCmd", "execCmd", "QProcess::FailedToStart",
                   process.errorString());
        if (error)
            *error = QString();
        return QString();
    }
    process.closeWriteChannel();
    // QProcess drains both pipes while it waits, so neither can fill up.
    process.waitForFinished(-1);
    if (error)
        *error = text(process.readAllStandardError());
    return text(process.readAllStandardOutput());
}

QString KUnixCmd::execCmd(const QString& path, const QStringList& args)
{
    return execCmd(path, args, nullptr);
}

QString KUnixCmd::execCmd(const QString& path)
{
    return execCmd(path, QStringList(), nullptr);
}
