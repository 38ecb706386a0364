#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QNetworkReply;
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

// Whether the redirect from `from` to `to` may be followed.
bool mayFollowRedirect(const QUrl &from, const QUrl &to, bool withCredentials);

// Whether credentials may be sent to the URL: over https, or to a loopback
// host.
bool mayCarryCredentials(const QUrl &url);

// Sets the request's redirect handling; call follow() on its reply.
void prepare(QNetworkRequest &request);
// Lets the reply follow only the redirects the rules allow. The first one
// they refuse is handed to `refused` with the reason, which must end the
// reply (abort it, say): it waits otherwise.
void follow(QNetworkReply *reply, bool withCredentials, std::function<void(const QString &reason)> refused);

} // namespace UrlPolicy
