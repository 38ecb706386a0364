/*
 * Holds the attribute map and the folder path that the outline kinds share.
 */
#include "OPMLOutlineBase.h"

OPMLOutlineBase::OPMLOutlineBase(const OPMLAttributes& attributes, const OPMLFolderPath& hierarchy)
    : mAttributes(attributes)
    , mFullPath(hierarchy)
{
}

OPMLOutlineBase::~OPMLOutlineBase() = default;

bool OPMLOutlineBase::isFeed() const
{
    // This is the same test OPMLAnalyzer uses to choose a feed over a folder.
    return mAttributes.contains(QStringLiteral("htmlUrl"))
        || mAttributes.contains(QStringLiteral("xmlUrl"));
}

// On this class a child is not kept.
void OPMLOutlineBase::addChild(const OPMLOutlinePtr&)
{
}

void OPMLOutlineBase::setIfNotEmpty(const QString& key, const QString& value)
{
    // Null and empty values are both left out, so an absent field never shows up as an empty
    // attribute.
    if (!value.isEmpty())
        mAttributes.insert(key, value);
}
