/*
 * Builds folder paths as a chain of shared levels that never change, and spells them out as text
 * when asked.
 */
#include "OPMLFolderPath.h"

#include <vector>

OPMLFolderPath::OPMLFolderPath()
    : mStart(QStringLiteral("\\"))
{
}

OPMLFolderPath::OPMLFolderPath(const QString& path)
    : mStart(path)
{
}

OPMLFolderPath OPMLFolderPath::inFolder(const QString& folderText) const
{
    OPMLFolderPath path(mStart);
    // The new level points at this path's innermost level, which both paths then share; this path
    // is left as it was.
    path.mInnermost = std::make_shared<const Level>(Level{mInnermost, folderText});
    return path;
}

QString OPMLFolderPath::toString() const
{
    if (!mInnermost)
        return mStart;
    std::vector<const Level*> levels;
    qsizetype size = mStart.size();
    for (const Level* level = mInnermost.get(); level; level = level->outer.get()) {
        levels.push_back(level);
        // Each level adds its text and a backslash: "\" in "News" in "Tech" reserves 1 + 5 + 5 =
        // 11 characters and gives "\News\Tech\".
        size += level->text.size() + 1;
    }
    QString path;
    path.reserve(size);
    path.append(mStart);
    // The levels were collected innermost first, so they are appended in reverse.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        path.append((*level)->text).append(QLatin1Char('\\'));
    return path;
}
