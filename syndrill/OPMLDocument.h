#pragma once

#include "OPMLOutlineBase.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <vector>

// Writes a list of outlines as an OPML 1.0 file in UTF-8, under the fixed
// head title "Mivora RSS feeds". The header values are kept but not written.
class OPMLDocument
{
public:
    void setTitle(const QString& title) { mHeaderTags.insert(QStringLiteral("title"), title); }
    QString title() const { return mHeaderTags.value(QStringLiteral("title")); }
    void setOwnerName(const QString& name) { mHeaderTags.insert(QStringLiteral("ownerName"), name); }
    QString ownerName() const { return mHeaderTags.value(QStringLiteral("ownerName")); }
    void setOwnerEmail(const QString& email)
    {
        mHeaderTags.insert(QStringLiteral("ownerEmail"), email);
    }
    QString ownerEmail() const { return mHeaderTags.value(QStringLiteral("ownerEmail")); }
    // Dates are neither kept nor written.
    void setDateCreated(const QDateTime&) {}
    void setDateModified(const QDateTime&) {}
    QDateTime dateCreated() const { return QDateTime(); }
    QDateTime dateModified() const { return QDateTime(); }

    // Appends a top-level outline.
    void addOPMLOutline(const OPMLOutlinePtr& outline);
    // Writes the file through a checked temporary one, so a failed write
    // (a full disk included) leaves any earlier file whole; false when it
    // cannot be written, with the system's reason in `error`.
    bool saveToFile(const QString& path, QString* error = nullptr) const;
    // Logs the outlines' debugging dumps.
    void toString() const;

private:
    QByteArray toXML() const;

    QMap<QString, QString> mHeaderTags;
    std::vector<OPMLOutlinePtr> mOutlines;
};
