#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class KCurlTarget;

// One remote file of the online disk and its local copy: the file name, the
// credentials and the local folder (the support folder's "tmp" at first).
// The base knows no remote URL; DotMacTransfer gives the online disk's.
class MVTransfer {
public:
    // Null when any of the three is missing or empty.
    static std::unique_ptr<MVTransfer> create(const QString &filename, const QString &username,
                                              const QString &password);
    virtual ~MVTransfer() = default;

    // The remote URL of a file; null when there is none (error, when given,
    // tells why).
    virtual QString remotePath(const QString &filename, QString *error = nullptr) const;
    // The folders above the remote file that the online disk may lack, from
    // the top down, each ending with "/"; empty in the base.
    virtual QStringList remoteFolders() const;
    QString localPath(const QString &filename) const;
    // Null restores the support folder's "tmp".
    void setLocalDirectory(const QString &folder);
    QString localDirectory() const { return mLocalDir; }
    QString filename() const { return mFilename; }

    // Each starts one transfer of this file with the credentials and the
    // transfer itself (as a number) as object; false, with nothing started,
    // when the file has no remote URL (error tells why). Downloads and
    // uploads have no limit on their whole length.
    bool getHeaderWithTarget(KCurlTarget *target, QString *error);
    bool downloadWithTarget(KCurlTarget *target, QString *error);
    // Sends the local file, or the one given.
    bool uploadWithTarget(KCurlTarget *target, QString *error, const QString &localFile = QString());
    // Makes one folder of remoteFolders().
    bool makeCollectionWithTarget(const QString &folderUrl, KCurlTarget *target, QString *error);

protected:
    MVTransfer(const QString &filename, const QString &username, const QString &password);

    QString mFilename;
    QString mUsername;
    QString mPassword;
    QString mLocalDir;
};
