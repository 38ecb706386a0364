#pragma once

#include "KCurl.h"

// An HTTP HEAD. Its local path is never written; it only travels to the
// callback.
class KCurlHead : public KCurl {
    Q_OBJECT

public:
    // Null unless remote is an http or https URL.
    static std::unique_ptr<KCurlHead> create(const QString &remote, const QString &local = QString());

    // Starts the HEAD; the target's kCurlDidGetHeader gets the transfer back
    // with the reply's header text and the object in its result.
    static void getHeaderInBackground(std::unique_ptr<KCurlHead> curl, KCurlTarget *target, const QVariant &object);

protected:
    using KCurl::KCurl;

    Method method() const override { return Method::Head; }
    void deliver(std::unique_ptr<KCurl> self, KCurlTarget *target, const KCurlResult &result) override;
};
