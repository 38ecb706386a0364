/*
 * Decides which URLs and redirects network fetches may use. loadableUrl() admits only valid http
 * and https URLs with a host. mayCarryCredentials() and mayFollow() judge a redirect target, and
 * prepare() sets a request's redirect limit and policy to match.
 */
#include "UrlPolicy.h"

#include <QHostAddress>
#include <QNetworkRequest>

namespace UrlPolicy {

namespace {

bool isWebScheme(const QString &scheme)
{
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
           || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool isHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

} // namespace

QUrl loadableUrl(const QUrl &url)
{
    if (!url.isValid() || !isWebScheme(url.scheme()) || url.host().isEmpty())
        return {};
    return url;
}

QUrl loadableUrl(const QString &text)
{
    return loadableUrl(QUrl(text, QUrl::StrictMode));
}

bool mayCarryCredentials(const QUrl &url)
{
    if (isHttps(url))
        return true;
    const QString host = url.host();
    const QHostAddress address(host);
    if (!address.isNull())
        return address.isLoopback();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

bool mayFollow(const QUrl &from, const QUrl &to, bool withCredentials)
{
    if (loadableUrl(to).isEmpty())
        return false;
    if (isHttps(from) && !isHttps(to))
        return false;
    // A target naming user info of its own over plain http to a remote host is refused, even for a
    // request without credentials.
    if (!to.userInfo().isEmpty() && !mayCarryCredentials(to))
        return false;
    if (!withCredentials)
        return true;
    const int port = isHttps(from) ? 443 : 80;
    return from.scheme().compare(to.scheme(), Qt::CaseInsensitive) == 0
           && from.host().compare(to.host(), Qt::CaseInsensitive) == 0 && from.port(port) == to.port(port);
}

void prepare(QNetworkRequest &request, bool withCredentials)
{
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // The network layer follows redirects to http and https only; these two
    // policies add the rest: never from https down to http, and with
    // credentials never to another scheme, host or port.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         withCredentials ? QNetworkRequest::SameOriginRedirectPolicy
                                         : QNetworkRequest::NoLessSafeRedirectPolicy);
}

} // namespace UrlPolicy
