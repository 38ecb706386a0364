#pragma once

#include <QString>

// Fetches the site icon of a feed; the feed loader asks for it whenever it
// starts loading the feed.
class FaviconDownloader {
public:
    virtual ~FaviconDownloader() = default;

    virtual void downloadFavicon(const QString &feedURL) = 0;
};
