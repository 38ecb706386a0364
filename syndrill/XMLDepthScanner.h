#pragma once

#include <QByteArray>

// Measures how deep the elements of an XML text nest, without building
// anything, so a document too deep for a recursive parser can be refused
// before one reads it. The count errs on the deep side: markup the parser
// would reject may still be counted, a start tag it would accept never goes
// uncounted.
class XMLDepthScanner
{
public:
    // The deepest nesting in `text`; the scan stops early, returning a
    // value above `limit`, once that is exceeded.
    static int maxDepth(const QByteArray& text, int limit);
};
