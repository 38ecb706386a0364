/*
 * RSS 2.0 entry whose fields all come from the shared Dublin Core item reader.
 */
#pragma once

#include "BasicEntryInfo.h"

class EntryInfoRSS20 : public BasicEntryInfo
{
public:
    explicit EntryInfoRSS20(const XMLNode& item) { readDublinCoreItem(item); }
};
