#pragma once

#include <QString>
#include <QStringList>

// Runs a program (no shell is involved) and returns its standard output.
//
// Standard input is closed at once, so a program that reads it sees its end
// instead of waiting forever. Standard output, and standard error when it is
// asked for, are read to their ends on separate channels at the same time, so
// a program that writes much to either never blocks. Output is decoded as
// UTF-8, invalid bytes becoming U+FFFD. The exit status is not examined.
class KUnixCmd
{
public:
    // Null when the program cannot be started: then "Exception! %@, %@ : %@, %@"
    // is logged and *error (when given) becomes null. Otherwise *error
    // (when given) receives standard error; without it, standard error goes
    // to this process's own.
    static QString execCmd(const QString& path, const QStringList& args, QString* error);
    static QString execCmd(const QString& path, const QStringList& args);
    static QString execCmd(const QString& path);
};
