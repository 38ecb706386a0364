#pragma once

#include "KCurl.h"

#include <memory>

// A WebDAV MKCOL: makes the folder at the remote URL, which ends with "/".
// A server answers 201 when it made the folder and 405 when one is already
// there; the target tells them apart by the result's status.
class KCurlMakeCollection : public KCurl {
    Q_OBJECT

public:
    // Null unless remote is an http or https URL.
    static std::unique_ptr<KCurlMakeCollection> create(const QString &remote);

    // Starts the request; the target's kCurlDidMakeCollection gets it back.
    static void makeCollection(std::unique_ptr<KCurlMakeCollection> curl, KCurlTarget *target,
                               const QVariant &object);

protected:
    using KCurl::KCurl;

    Method method() const override { return Method::MakeCollection; }
    void deliver(std::unique_ptr<KCurl> self, KCurlTarget *target, const KCurlResult &result) override;
};
