#pragma once

#include <QObject>
#include <QSettings>
#include <QVariant>

#include <memory>

// User defaults: a QSettings store in the property-list format, so every
// value keeps its type (integer, real, boolean, date, data, string, array,
// dictionary) across a save and a load. Values registered with
// registerDefaults() answer for keys the store lacks and are never saved.
// valueChanged() is emitted once for each key whose value (as value() sees
// it) changes.
//
// Only a regular file (or none yet) that can be read, in a folder that can
// be used (or none yet), is used. Anything else (a FIFO, a device or a folder
// of the file's name, which is never opened since a read of it could wait for
// ever; a file that cannot be read; a folder that is no folder, a link to
// nothing or one that cannot be entered) is not: the store then starts
// empty, keeps its values for the run without saving them, and leaves the
// file as it found it; fileNotUsedReason() says why.
//
// Saves never wait without bound. QSettings takes a lock file beside the
// file ("<file>.lock") for each save and would wait for ever on one it can
// neither read nor remove (a FIFO, a folder, a link, a file it may not
// open): such a lock is checked for before every save, which then fails,
// saying why, and changes are kept for the run. Changes are saved by
// synchronize() and, as QSettings does, shortly after they are made; a
// failed save is logged, and the first one of the object is also signalled.
//
// Not thread-safe: use one object from one thread (the main thread for the
// standard store).
class UserDefaults : public QObject {
    Q_OBJECT

public:
    // The store in the given property-list file.
    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);
    ~UserDefaults() override;

    // The application's store: $XDG_CONFIG_HOME/<application>/<application>.plist,
    // the application name being QCoreApplication's.
    static UserDefaults &standard();
    static QString standardPath();

    // The property-list format as registered with QSettings.
    static QSettings::Format format();

    // The stored value, else the registered default, else an invalid QVariant.
    QVariant value(const QString &key) const;
    // Whether the store itself holds the key (registered defaults aside).
    bool contains(const QString &key) const;
    QStringList keys() const;

    // Stores the value; false (and nothing stored) when it is no property
    // list, such as a null QVariant or a type the format cannot hold.
    bool setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    void registerDefaults(const QVariantMap &defaults);
    QVariantMap registeredDefaults() const { return mRegistered; }

    // Writes pending changes and reads changes made by others; false (the
    // reason in *error, the system's own for a failed write) when the file
    // cannot be written or read. A failed write keeps the old file and the
    // pending changes.
    bool synchronize(QString *error = nullptr);
    QSettings::Status status() const;
    QString fileName() const;
    // Why the file is not used; empty when it is.
    QString fileNotUsedReason() const { return mNotUsedReason; }
    // Why changes cannot be saved now although the file is used (the lock
    // beside it cannot be taken), checked without waiting; empty when they
    // can be.
    QString saveBlockedReason() const;

signals:
    void valueChanged(const QString &key, const QVariant &value);
    // The first save of this object that fails, with its reason.
    void saveFailed(const QString &reason);

protected:
    // Takes over QSettings' own delayed save, which would not check the lock.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepUnreadableFile();
    void saveDidFail(const QString &reason, bool logged);

    const QString mFileName;
    const QString mNotUsedReason;
    bool mChanged = false;
    bool mSaveFailureTold = false;
    QString mLastFailure; // the reason of the last failed save logged here
    // Null while the file is not used; the values of the run are then kept
    // in mUnsaved.
    std::unique_ptr<QSettings> mSettings;
    QVariantMap mUnsaved;
    QVariantMap mRegistered;
};
