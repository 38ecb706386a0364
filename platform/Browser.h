#pragma once

#include <QUrl>

#include <functional>

// The user's web browser. Only http, https and mailto links leave the
// program; anything else (file:, javascript:, data:, a custom scheme) opens
// nothing.
namespace Browser {

// Whether the link may be handed to the browser.
bool mayOpen(const QUrl &url);

// Opens the link in the browser; false when it was refused or could not be
// handed over. In the background when asked: on Linux that is best effort,
// the desktop decides whether the browser comes forward.
bool open(const QUrl &url, bool background);

// Where open() sends the links it allows instead of the desktop (the tests'
// seam); null restores the desktop.
using Opener = std::function<bool(const QUrl &url, bool background)>;
void setOpener(Opener opener);

} // namespace Browser
