#pragma once

#include <QByteArray>

// Measures how deep the elements of an XML text nest, how many there are and
// how many attributes the fullest start tag holds, without building anything,
// so a document too deep for a recursive parser, with too many elements to
// hold or with a start tag too costly to read, can be refused before one
// reads it. The counts err on the high side: markup the parser would reject
// may still be counted, a start tag or attribute it would accept never goes
// uncounted.
class XMLDepthScanner
{
public:
    // The parser that will read the text: the two take "<?" differently, and
    // what one reads as the inside of a declaration may be markup to the
    // other.
    enum class Reader {
        // The XML library: "<?xml", in any case, starts a declaration whose
        // "version", "encoding" and "standalone" values it reads in quotes, so
        // a ">" or "<" inside them neither ends it nor starts a tag; any
        // other "<?" ends at its first ">".
        Library,
        // The stream reader: every "<?" ends at "?>".
        Stream,
    };

    struct Limits
    {
        int depth;
        int elements;
        int attributes;  // in one start tag
    };

    struct Shape
    {
        int depth = 0;       // the deepest nesting
        int elements = 0;    // start tags, self-closed ones included
        int attributes = 0;  // the most in one start tag
    };

    // The shape of `text` as `reader` will read it; the scan stops early once
    // a limit is exceeded, the value that went over then above its limit.
    static Shape measure(const QByteArray& text, const Limits& limits, Reader reader);

    // Whether `text` holds too few "<" and "=" for its elements to pass any
    // limit, counted far faster than `measure` reads it. False means only
    // that it has to be measured.
    static bool surelyWithin(const QByteArray& text, const Limits& limits);

    // The deepest nesting in `text` as the XML library reads it; the scan
    // stops early, returning a value above `limit`, once that is exceeded.
    static int maxDepth(const QByteArray& text, int limit);
};
