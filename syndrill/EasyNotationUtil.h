#pragma once

#include "CallbackInfo.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

// Fetches a web page on a worker thread and tells a delegate the bracketed
// start of its title ("[News] Today" gives "[News]"), or null when the page
// cannot be had, is not plain ASCII or its title does not start that way.
class EasyNotationUtil
{
public:
    // Returns at once; the delegate hears on the worker thread.
    void sendRequestWithURI(const QUrl& uri, std::shared_ptr<EasyNotationDelegate> delegate);

private:
    static void threadProc(const CallbackInfo& info);
};

// The bytes as ASCII text, or null when any byte is not ASCII.
QString toUTF8String(const char* bytes, qsizetype length);
