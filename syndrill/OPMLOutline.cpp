/*
 * Makes feed outlines, either from attributes read from a file or from fields given one by one. It
 * also logs them, copies them and turns them into TinyXML outline elements for an OPML document.
 */
#include "OPMLOutline.h"

#include "Log.h"

#include <tinyxml.h>

OPMLOutline::OPMLOutline(const OPMLAttributes& attributes, const OPMLFolderPath& hierarchy)
    : OPMLOutlineBase(attributes, hierarchy)
{
}

OPMLOutline::OPMLOutline(const QString& text, const QString& title, const QString& htmlUrl,
                         const QString& xmlUrl, const QString& type, const QString& version,
                         const QString& description)
{
    // No hierarchy is passed here, so the folder path is left to the base class's default.
    setIfNotEmpty(QStringLiteral("text"), text);
    setIfNotEmpty(QStringLiteral("title"), title);
    setIfNotEmpty(QStringLiteral("htmlUrl"), htmlUrl);
    setIfNotEmpty(QStringLiteral("xmlUrl"), xmlUrl);
    setIfNotEmpty(QStringLiteral("type"), type);
    setIfNotEmpty(QStringLiteral("version"), version);
    setIfNotEmpty(QStringLiteral("description"), description);
}

std::shared_ptr<OPMLOutline> OPMLOutline::initWithTitle(const QString& title,
                                                        const QString& htmlUrl,
                                                        const QString& xmlUrl,
                                                        const QString& description)
{
    // The title fills both "text" and "title"; the empty type and version strings are not stored.
    return std::make_shared<OPMLOutline>(title, title, htmlUrl, xmlUrl, QString(), QString(),
                                         description);
}

std::shared_ptr<OPMLOutline> OPMLOutline::initAsFeedWithTitle(const QString& title,
                                                              const QString& htmlUrl,
                                                              const QString& xmlUrl,
                                                              const QString& description)
{
    return std::make_shared<OPMLOutline>(title, title, htmlUrl, xmlUrl, QStringLiteral("rss"),
                                         QStringLiteral("RSS"), description);
}

void OPMLOutline::toString() const
{
    // A line of 50 dashes frames each dump.
    const QString dashes(50, u'-');
    Log::write("%@", dashes);
    Log::write("title       = %@", title());
    Log::write("text        = %@", text());
    Log::write("htmlUrl     = %@", htmlUrl());
    Log::write("xmlUrl      = %@", xmlUrl());
    Log::write("type        = %@", type());
    Log::write("version     = %@", version());
    Log::write("description = %@", description());
    Log::write("%@", dashes);
}

OPMLOutlinePtr OPMLOutline::copy() const
{
    // A copy keeps the attributes and shares the folder path's levels, which never change.
    return std::make_shared<OPMLOutline>(*this);
}

std::unique_ptr<TiXmlElement> OPMLOutline::toOutlineTag() const
{
    auto element = std::make_unique<TiXmlElement>("outline");
    // The fixed list sets the attribute order of the output, and keys missing from the map are
    // skipped. Because "type" and "version" are not written, they are not there when the file is
    // read again.
    for (const char* key : {"text", "title", "htmlUrl", "xmlUrl", "description"}) {
        const auto it = mAttributes.constFind(QLatin1String(key));
        if (it != mAttributes.constEnd())
            element->SetAttribute(key, it.value().toUtf8().constData());
    }
    return element;
}
