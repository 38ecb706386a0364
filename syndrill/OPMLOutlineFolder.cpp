/*
 * Builds folder outlines that keep their child outlines in order, and turns them into a logged
 * dump or an "outline" element. Children are shared pointers, so copy() gives a new folder holding
 * the very same child objects. toString and toOutlineTag both recurse into each child in order, so
 * a folder's dump or element covers its whole subtree.
 */
#include "OPMLOutlineFolder.h"

#include "Log.h"

#include <tinyxml.h>

OPMLOutlineFolder::OPMLOutlineFolder(const OPMLAttributes& attributes, const OPMLFolderPath& hierarchy)
    : OPMLOutlineBase(attributes, hierarchy)
{
}

// A null argument leaves its key out, but an empty non-null one is stored. initWithText passes an
// empty non-null description, so "description" is present yet never written.
OPMLOutlineFolder::OPMLOutlineFolder(const QString& text, const QString& title,
                                     const QString& description)
{
    if (!text.isNull())
        mAttributes.insert(QStringLiteral("text"), text);
    if (!title.isNull())
        mAttributes.insert(QStringLiteral("title"), title);
    if (!description.isNull())
        mAttributes.insert(QStringLiteral("description"), description);
}

std::shared_ptr<OPMLOutlineFolder> OPMLOutlineFolder::initWithTitle(const QString& title,
                                                                    const QString& description)
{
    return std::make_shared<OPMLOutlineFolder>(title, title, description);
}

std::shared_ptr<OPMLOutlineFolder> OPMLOutlineFolder::initWithText(const QString& text,
                                                                   const QString& title)
{
    return std::make_shared<OPMLOutlineFolder>(text, title, QStringLiteral(""));
}

void OPMLOutlineFolder::addChild(const OPMLOutlinePtr& child)
{
    // A null child is dropped, so the loops below can call through every pointer they hold.
    if (child)
        mChildren.push_back(child);
}

void OPMLOutlineFolder::toString() const
{
    const QString rule(65, u'=');
    Log::write("%@", rule);
    Log::write("title       = %@", title());
    Log::write("text        = %@", text());
    Log::write("description = %@", description());
    Log::write("%@", rule);
    for (const OPMLOutlinePtr& child : mChildren)
        child->toString();
}

OPMLOutlinePtr OPMLOutlineFolder::copy() const
{
    return std::make_shared<OPMLOutlineFolder>(*this);
}

std::unique_ptr<TiXmlElement> OPMLOutlineFolder::toOutlineTag() const
{
    auto element = std::make_unique<TiXmlElement>("outline");
    for (const char* key : {"text", "title"}) {
        const QString value = mAttributes.value(QLatin1String(key));
        if (!value.isEmpty())
            element->SetAttribute(key, value.toUtf8().constData());
    }
    // Each child's element is released into this element, which then owns it.
    for (const OPMLOutlinePtr& child : mChildren)
        element->LinkEndChild(child->toOutlineTag().release());
    // Set after "text" and "title", so "description" comes last among the attributes.
    const QString description = this->description();
    if (!description.isEmpty())
        element->SetAttribute("description", description.toUtf8().constData());
    return element;
}
