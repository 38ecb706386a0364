#pragma once

#include <QString>
#include <QStringList>

// The reader's support folder, "Mivora" in the user's data folder
// ($XDG_DATA_HOME/Mivora), and the places inside it: the store "Mivora.db",
// the tree file "MivoraTree.plist", cache/{favicon,feed,html}, tmp, backup.
// Every part builds its paths here, so that they all agree.
class SupportFolder {
public:
    static QString path();
    // The file or folder at the relative path inside the support folder.
    static QString filePath(const QString &relativePath);
    // The folders launch makes sure of, each after its parent, starting with
    // the support folder itself.
    static QStringList folders(const QString &support = path());
};
