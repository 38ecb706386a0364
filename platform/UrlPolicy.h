#pragma once

#include <QString>
#include <QUrl>

class QNetworkRequest;

// What every network fetch of the platform may load and follow: the
// transfer service and the synchronous loader both go by these rules.
//
// Only http and https URLs with a host are loaded. Redirects are followed at
// most kMaxRedirects times, only to http and https, never from https down to
// http, and, for a request that carries credentials, only within its own
// scheme, host and port.
namespace UrlPolicy {

inline constexpr int kMaxRedirects = 10;

// The URL when it may be loaded; an empty URL otherwise.
QUrl loadableUrl(const QUrl &url);
QUrl loadableUrl(const QString &text);

// Whether credentials may be sent to the URL: over https, or to a loopback
// host.
bool mayCarryCredentials(const QUrl &url);

// Whether a redirect from one URL to another may be followed by these
// rules; withCredentials when the request carries credentials. A target
// that names credentials of its own must be allowed to carry them.
bool mayFollow(const QUrl &from, const QUrl &to, bool withCredentials);

// Sets the request's redirect handling by these rules; withCredentials when
// the request carries credentials.
void prepare(QNetworkRequest &request, bool withCredentials);

} // namespace UrlPolicy
