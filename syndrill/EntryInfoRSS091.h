#pragma once

#include "BasicEntryInfo.h"

// An RSS 0.91 or 0.92 item: title, link and description only.
class EntryInfoRSS091 : public BasicEntryInfo
{
public:
    explicit EntryInfoRSS091(const XMLNode& item);
};
