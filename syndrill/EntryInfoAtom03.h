#pragma once

#include "BasicEntryInfo.h"

// An Atom 0.3 entry: the link is the "href" of its last "link", the creator
// the name of its "author".
class EntryInfoAtom03 : public BasicEntryInfo
{
public:
    explicit EntryInfoAtom03(const XMLNode& entry);
};
