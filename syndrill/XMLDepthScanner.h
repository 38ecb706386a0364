#pragma once

#include "XMLSourceText.h"

#include <QByteArrayView>
#include <QtGlobal>

// Measures how deep the elements of an XML text nest, how many there are, how
// many attributes the fullest start tag holds and how many nodes of every
// kind the text makes, without building anything, so a document too deep
// for a recursive parser, with too many nodes to hold or too costly to read
// can be refused before one reads it. The text measured is the one the
// parser is given, after XMLSourceRepair: the scan reads markup through the
// same XMLSourceText::markupAt as the repair. The counts err on the high
// side: markup the parser would reject may still be counted, a node it would
// build never goes uncounted.
class XMLDepthScanner
{
public:
    // The parser that will read the text. After the repair the library's
    // text holds no "<?" where markup may start; one met there anyway ends at
    // its first ">", as the library ends any instruction but the
    // declaration. The stream reader ends every "<?" at "?>".
    using Reader = XMLSourceText::Reader;

    struct Limits
    {
        int depth;
        int elements;
        int attributes;  // in one start tag
        qint64 nodes = kUnlimited;
        qint64 nodeDepths = kUnlimited;
    };

    struct Shape
    {
        int depth = 0;       // the deepest nesting
        int elements = 0;    // start tags, self-closed ones included
        int attributes = 0;  // the most in one start tag
        // Elements, attributes, text runs, comments, CDATA sections and other
        // markup: every node and attribute the library would build.
        qint64 nodes = 0;
        // The sum over those nodes but attributes of the elements above each
        // one, itself and the document included: the library finds a node's
        // document by walking up to it, once for every node it reads.
        qint64 nodeDepths = 0;
    };

    static constexpr qint64 kUnlimited = Q_INT64_C(0x7FFFFFFFFFFFFFFF);

    // The shape of `text` as `reader` will read it; the scan stops early once
    // a limit is exceeded, the value that went over then above its limit.
    static Shape measure(QByteArrayView text, const Limits& limits, Reader reader);

    // Whether `text` holds too few "<" and "=" for its nodes to pass any
    // limit, counted far faster than `measure` reads it. False means only
    // that it has to be measured.
    static bool surelyWithin(QByteArrayView text, const Limits& limits);

    // The deepest nesting in `text` as the XML library reads it; the scan
    // stops early, returning a value above `limit`, once that is exceeded.
    static int maxDepth(QByteArrayView text, int limit);
};
