#pragma once

#include "EasyNotationDelegate.h"

#include <QUrl>

#include <memory>

// One page-title request: the page and the delegate to tell, both held
// until the request has ended.
class CallbackInfo
{
public:
    CallbackInfo() = default;
    CallbackInfo(std::shared_ptr<EasyNotationDelegate> delegate, const QUrl& uri)
        : mDelegate(std::move(delegate))
        , mURI(uri)
    {
    }

    const std::shared_ptr<EasyNotationDelegate>& delegate() const { return mDelegate; }
    const QUrl& uri() const { return mURI; }

private:
    std::shared_ptr<EasyNotationDelegate> mDelegate;
    QUrl mURI;
};
