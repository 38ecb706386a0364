#pragma once

#include "OPMLOutline.h"

// A feed outline of type "rss" and version "RSS".
class OPMLOutlineFeed : public OPMLOutline
{
public:
    OPMLOutlineFeed(const QString& title, const QString& htmlUrl, const QString& xmlUrl,
                    const QString& description = QString());

    OPMLOutlinePtr copy() const override;
};
