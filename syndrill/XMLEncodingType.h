#pragma once

// The text encoding a document's XML declaration names.
enum XMLEncodingType : int {
    XMLEncodingNone = 0,      // no declaration, or an encoding not listed here
    XMLEncodingUTF8 = 1,      // "utf-8"
    XMLEncodingEUCJP = 2,     // "euc-jp"
    XMLEncodingShiftJIS = 3,  // "shift_jis"
    XMLEncodingISO88591 = 4,  // "iso-8859-1"
};
