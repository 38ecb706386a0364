#pragma once

#include <QString>

class QFile;

// Files the launch reads on threads it then waits for (the store, the tree
// file): only a regular file is opened. Opening a FIFO for reading waits for
// a writer for ever, a device may never answer; such a file is reported as
// one that cannot be read. Any thread.
namespace RegularFile {

// Opens the file at file's name for reading when it is a regular file,
// checked on the descriptor itself, without waiting; false otherwise, with
// the reason when one is asked for.
bool open(QFile *file, QString *reason = nullptr);

// Whether the path names a regular file (through a link), checked without
// opening it. For files opened by a library that takes only a path.
bool isRegular(const QString &path);

} // namespace RegularFile
