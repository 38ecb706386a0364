#include "KCurlHead.h"

#include "KCurlTarget.h"

std::unique_ptr<KCurlHead> KCurlHead::create(const QString &remote, const QString &local)
{
    const QUrl url = remoteUrl(remote);
    if (url.isEmpty())
        return nullptr;
    return std::unique_ptr<KCurlHead>(new KCurlHead(url, remote, local));
}

void KCurlHead::getHeaderInBackground(std::unique_ptr<KCurlHead> curl, KCurlTarget *target, const QVariant &object)
{
    if (curl)
        start(std::move(curl), target, object);
}

void KCurlHead::deliver(std::unique_ptr<KCurl> self, KCurlTarget *target, const KCurlResult &result)
{
    // An error status hands back no header: nothing in it describes the
    // document that was asked for.
    const QString header = result.resultCode == KCurlOK ? headerText() : QString();
    target->kCurlDidGetHeader(std::unique_ptr<KCurlHead>(static_cast<KCurlHead *>(self.release())), header, result);
}
