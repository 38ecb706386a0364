#pragma once

#include <QString>

#include <memory>

// The folder path an outline was read at: a backslash, then each enclosing
// folder's "text" and a backslash. The outlines of one folder share its
// path, and a folder's path shares the one around it, each level keeping
// only its own folder's text: a list nested deep with long folder names
// takes memory in proportion to the file, not to its depth times its size.
class OPMLFolderPath
{
public:
    // The top level: a single backslash.
    OPMLFolderPath();
    // A path given whole, such as "\News\".
    OPMLFolderPath(const QString& path);

    // The path of the folder with the text `folderText` inside this one.
    OPMLFolderPath inFolder(const QString& folderText) const;

    // The path as text: made anew at each call.
    QString toString() const;

private:
    struct Level
    {
        std::shared_ptr<const Level> outer;
        QString text;
    };

    // The path's first part as given ("\" for a path read), then each
    // folder's text and a backslash from the outermost level in.
    QString mStart;
    std::shared_ptr<const Level> mInnermost;
};
