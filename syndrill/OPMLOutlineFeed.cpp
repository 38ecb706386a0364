/*
 * Builds feed outlines whose title is both "text" and "title", typed "rss" with version "RSS";
 * copy() uses the copy constructor.
 */
#include "OPMLOutlineFeed.h"

OPMLOutlineFeed::OPMLOutlineFeed(const QString& title, const QString& htmlUrl,
                                 const QString& xmlUrl, const QString& description)
    : OPMLOutline(title, title, htmlUrl, xmlUrl, QStringLiteral("rss"), QStringLiteral("RSS"),
                  description)
{
}

OPMLOutlinePtr OPMLOutlineFeed::copy() const
{
    return std::make_shared<OPMLOutlineFeed>(*this);
}
