#pragma once

#include <string>

// Text of a CDATA section read the way the XML library reads element text:
// character references and the predefined entities are decoded and, while
// the library condenses white space (its default), leading white space is
// dropped and every run of white space becomes one space. The library keeps
// CDATA text raw; feeds rely on it reading like any other text.
class CdataSection
{
public:
    static std::string decode(const std::string& raw);
};
