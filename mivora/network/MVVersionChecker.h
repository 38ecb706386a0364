#pragma once

#include "KCurlTarget.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Tells the user whether a newer version of the reader exists: downloads the
// version list (a property list with "date", "version", "download" and
// "info") from the URL of the user default cVersionURL, whose default is
// fixed when the program is built, and compares its date with the program
// file's. With no URL there is no check. A list that cannot be downloaded
// or read, or lacks its date or version, is a failed check, which a check
// the user asked for reports as such.
//
// What the server sends is shown literally, in plain-text alerts; only its
// http and https links are opened.
class MVVersionChecker : public KCurlTarget {
public:
    // Largest version list read.
    static constexpr qint64 maxListBytes = 64 * 1024;

    struct VersionList {
        bool readable = false;
        QDateTime date; // invalid when missing or unreadable
        QString version;
        QString download;
        QString info;
    };

    // An alert: its title, text and buttons (the first the default); the
    // shower calls respond with the index of the chosen button.
    struct Alert {
        QString title;
        QString text;
        QStringList buttons;
        std::function<void(int button)> respond;
    };
    using AlertFunction = std::function<void(const Alert &)>;
    using OpenFunction = std::function<void(const QUrl &)>;

    // Starts a check; report: tell also when there is no newer version.
    // Nothing happens without a version URL.
    static void checkVersion(bool report);
    // The user default cVersionURL, else the built-in default (may be empty).
    static QString versionURL();
    static QString builtInVersionURL();

    // The list the bytes hold; not readable when they are too large, not a
    // property list or not a dictionary.
    static VersionList readVersionList(const QByteArray &bytes);
    // "date" as text ("2024-05-01 12:00:00 +0900") or a property-list date.
    static QDateTime dateFromValue(const QVariant &value);
    // The list's date lies after the program file's by more than 0 seconds.
    static bool isNewer(const VersionList &list, const QDateTime &programDate);

    // Seams: how alerts are shown (by default a plain-text message box that
    // does not block) and how links are opened (by default the browser).
    static void setAlertFunction(AlertFunction alert);
    static void setOpenFunction(OpenFunction open);
    // The date compared with; by default the program file's modification
    // date.
    static void setProgramDate(const QDateTime &date);

    ~MVVersionChecker() override;

    // Checks started and not yet answered.
    static int runningChecks();

    void kCurlDidFinishDownloadWithData(std::unique_ptr<KCurlDownload> curl, const KCurlResult &result,
                                        const QByteArray &data) override;

private:
    explicit MVVersionChecker(bool report);
    void answer(const VersionList &list);
    // The check failed: told only when the user asked for it.
    void fail(const QString &reason);
    static void open(const QString &link);

    bool mReport = false;
};
