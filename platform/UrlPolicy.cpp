#include "UrlPolicy.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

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

int effectivePort(const QUrl &url)
{
    return url.port(isHttps(url) ? 443 : 80);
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

bool mayFollowRedirect(const QUrl &from, const QUrl &to, bool withCredentials)
{
    if (loadableUrl(to).isEmpty())
        return false;
    if (isHttps(from) && !isHttps(to))
        return false;
    if (withCredentials) {
        return from.scheme().compare(to.scheme(), Qt::CaseInsensitive) == 0
               && from.host().compare(to.host(), Qt::CaseInsensitive) == 0 && effectivePort(from) == effectivePort(to);
    }
    return true;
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

void prepare(QNetworkRequest &request)
{
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
}

void follow(QNetworkReply *reply, bool withCredentials, std::function<void(const QString &reason)> refused)
{
    // The URL each redirect leaves from.
    auto current = std::make_shared<QUrl>(reply->request().url());
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [reply, withCredentials, current, refused = std::move(refused)](const QUrl &to) {
                         const QUrl target = current->resolved(to);
                         if (!mayFollowRedirect(*current, target, withCredentials)) {
                             refused(QStringLiteral("the redirect to %1 is not followed")
                                         .arg(target.toDisplayString(QUrl::RemoveUserInfo)));
                             return;
                         }
                         *current = target;
                         emit reply->redirectAllowed();
                     });
}

} // namespace UrlPolicy
