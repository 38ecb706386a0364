#pragma once

#include <QByteArray>

// Measures how deep the elements of an XML text nest and how many there
// are, without building anything, so a document too deep for a recursive
// parser, or with too many elements to hold, can be refused before one reads
// it. The counts err on the high side: markup the parser would reject may
// still be counted, a start tag it would accept never goes uncounted.
class XMLDepthScanner
{
public:
    struct Shape
    {
        int depth = 0;     // the deepest nesting
        int elements = 0;  // start tags, self-closed ones included
    };

    // The shape of `text`; the scan stops early once either limit is
    // exceeded, the value that went over then above its limit.
    static Shape measure(const QByteArray& text, int depthLimit, int elementLimit);

    // Whether `text` holds too few "<" for its elements to pass either
    // limit, counted far faster than `measure` reads it. False means only
    // that it has to be measured.
    static bool surelyWithin(const QByteArray& text, int depthLimit, int elementLimit);

    // The deepest nesting in `text`; the scan stops early, returning a
    // value above `limit`, once that is exceeded.
    static int maxDepth(const QByteArray& text, int limit);
};
