#pragma once

#include "MVTransfer.h"

// A file of the user's folder on the online disk: the base URL of the user
// default cOnlineDiskURL (http or https), the user name, each folder of the
// user default cPath and the file name, each percent-encoded as one path
// segment.
class DotMacTransfer : public MVTransfer {
public:
    static std::unique_ptr<DotMacTransfer> create(const QString &filename, const QString &username,
                                                  const QString &password);

    QString remotePath(const QString &filename, QString *error = nullptr) const override;
    QStringList remoteFolders() const override;

    // The base URL of the online disk, ending with "/"; null when the
    // setting is unset or no http or https URL.
    static QString baseURL();
    // The folders of the user's path, each a segment; false with error
    // naming the path when a segment is empty, "." or "..".
    static bool pathSegments(const QString &path, QStringList *segments, QString *error);

private:
    using MVTransfer::MVTransfer;
    bool folderURLs(QStringList *urls, QString *error) const;
};
