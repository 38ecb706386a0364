#pragma once

#include "platform/f_httpclient_platform.h"

// The engine's HTTP client; everything is in its platform half.
class f_httpclient : public f_httpclient_platform
{
public:
    f_httpclient(f_display* display, unsigned long notifyId) : f_httpclient_platform(display, notifyId) {}
};
