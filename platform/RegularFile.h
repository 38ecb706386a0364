#pragma once

#include <QString>

class QFile;

// Files the reader's launch waits for (the store and the files beside it,
// the tree file, the user defaults): only a regular file is opened. Opening
// a FIFO for reading waits for a writer for ever, a device may never answer;
// such a file is reported as one that cannot be read. Any thread.
namespace RegularFile {

// Opens the file at file's name for reading when it is a regular file,
// checked on the descriptor itself, without waiting; false otherwise, with
// the reason when one is asked for.
bool open(QFile *file, QString *reason = nullptr);

// Whether the path names a regular file (through a link), checked without
// opening it. For files opened by a library that takes only a path.
bool isRegular(const QString &path);

// Whether something other than a regular file is at the path (through a
// link): a FIFO, a device, a socket, a folder. False when nothing is there,
// so that a file not made yet may be.
bool isOtherThanRegular(const QString &path);

} // namespace RegularFile
