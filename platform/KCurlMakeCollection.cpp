/*
 * Builds an MKCOL transfer that never has a local path, starts it, and hands it back through
 * kCurlDidMakeCollection with its result, whatever the status.
 */
#include "KCurlMakeCollection.h"

#include "KCurlTarget.h"

std::unique_ptr<KCurlMakeCollection> KCurlMakeCollection::create(const QString &remote)
{
    const QUrl url = remoteUrl(remote);
    // An empty URL means the remote was refused, so no transfer is made.
    if (url.isEmpty())
        return nullptr;
    return std::unique_ptr<KCurlMakeCollection>(new KCurlMakeCollection(url, remote, QString()));
}

void KCurlMakeCollection::makeCollection(std::unique_ptr<KCurlMakeCollection> curl, KCurlTarget *target,
                                         const QVariant &object)
{
    // A null transfer from a failed create() is ignored.
    if (curl)
        start(std::move(curl), target, object);
}

void KCurlMakeCollection::deliver(std::unique_ptr<KCurl> self, KCurlTarget *target, const KCurlResult &result)
{
    // self owns this object; it is passed on as its derived type.
    target->kCurlDidMakeCollection(
        std::unique_ptr<KCurlMakeCollection>(static_cast<KCurlMakeCollection *>(self.release())), result);
}
