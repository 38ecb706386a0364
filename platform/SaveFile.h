#pragma once

#include <QByteArray>
#include <QString>

// Writes user data so that the old file survives any failure: the bytes go to
// a temporary file beside the target, every write and the final sync are
// checked, and only a complete file is renamed over the old one. On failure
// the temporary file is removed and the system's reason is returned
// ("No space left on device", "File too large", ...). The temporary file is
// named "." + the file's name + ".save-" + six letters or digits; one that a
// killed save left behind is removed by the next save of the same file.
//
// QSaveFile is not enough here: it reports success from commit() even when
// its final flush failed, leaving a short file in place of the document.
class SaveFile
{
public:
    static bool write(const QString& path, const QByteArray& data, QString* error = nullptr);
};
