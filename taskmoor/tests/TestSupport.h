#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Helpers shared by the Taskmoor tests.
namespace TestSupport {

// The one application object of the test program, made on first use (so
// that listing the tests needs no platform plug-in).
void ensureApplication();

// Runs the system gzip tool with `arguments`, feeding it `input`; returns
// what it writes to its output. Fails the test when the tool fails.
QByteArray runGzip(const QStringList& arguments, const QByteArray& input);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace TestSupport
