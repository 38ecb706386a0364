#pragma once

#include "OPMLFolderPath.h"

#include <QMap>
#include <QMetaType>
#include <QString>

#include <memory>

class TiXmlElement;
class OPMLOutlineBase;

using OPMLAttributes = QMap<QString, QString>;
// Outline objects are shared: a folder's children are the very objects the
// tree nodes under it hold, as the tree is read.
using OPMLOutlinePtr = std::shared_ptr<OPMLOutlineBase>;

// One outline of an OPML subscription list: its attributes (name to text)
// and the folder path it was read at — a backslash, then each enclosing
// folder's "text" and a backslash.
class OPMLOutlineBase
{
public:
    OPMLOutlineBase() = default;
    OPMLOutlineBase(const OPMLAttributes& attributes, const OPMLFolderPath& hierarchy);
    virtual ~OPMLOutlineBase();

    QString title() const { return mAttributes.value(QStringLiteral("title")); }
    QString text() const { return mAttributes.value(QStringLiteral("text")); }
    QString description() const { return mAttributes.value(QStringLiteral("description")); }
    const OPMLAttributes& attributes() const { return mAttributes; }
    QString hierarchy() const { return mFullPath.toString(); }

    // A feed has an "htmlUrl" or an "xmlUrl"; anything else is a folder.
    bool isFeed() const;
    bool isDirectory() const { return !isFeed(); }

    // Only folders keep children; elsewhere this does nothing.
    virtual void addChild(const OPMLOutlinePtr& child);
    // Logs the outline's debugging dump.
    virtual void toString() const = 0;
    // A new object with the same attributes and path (a folder's children
    // are shared, not copied).
    virtual OPMLOutlinePtr copy() const = 0;
    // The "outline" element written for this outline.
    virtual std::unique_ptr<TiXmlElement> toOutlineTag() const = 0;

protected:
    // Sets `key` only when `value` is neither null nor empty.
    void setIfNotEmpty(const QString& key, const QString& value);

    OPMLAttributes mAttributes;
    OPMLFolderPath mFullPath;
};

Q_DECLARE_METATYPE(OPMLOutlinePtr)
