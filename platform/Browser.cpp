/*
 * Links pass through mayOpen before anything opens; open() then hands allowed links to the opener
 * held in CurrentOpener's function-local static when one is set, else to the desktop, and
 * setOpener swaps that opener at any time.
 */
#include "Browser.h"

#include <QDesktopServices>

namespace {

Browser::Opener &CurrentOpener()
{
    static Browser::Opener opener;
    return opener;
}

} // namespace

namespace Browser {

bool mayOpen(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto link has no host, so it needs a non-empty path, the address, instead.
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool open(const QUrl &url, bool background)
{
    if (!mayOpen(url))
        return false;
    if (const Opener &opener = CurrentOpener())
        return opener(url, background);
    // The desktop's URL handler offers no way to keep the browser behind.
    return QDesktopServices::openUrl(url);
}

void setOpener(Opener opener)
{
    CurrentOpener() = std::move(opener);
}

} // namespace Browser
