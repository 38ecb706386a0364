/*
 * RSS 1.0 entry whose fields all come from the shared Dublin Core item reader.
 */
#pragma once

#include "BasicEntryInfo.h"

class EntryInfoRSS10 : public BasicEntryInfo
{
public:
    explicit EntryInfoRSS10(const XMLNode& item) { readDublinCoreItem(item); }
};
