#pragma once

#include <QtGlobal>

// Caps on what Syndrill reads from outside, so bad input ends in an error
// rather than a crash, a hang or unbounded memory.
namespace SyndrillLimits {

// Largest document or page read from a file or the network.
constexpr qint64 kMaxDocumentBytes = 16 * 1024 * 1024;
// Deepest element nesting accepted in a document.
constexpr int kMaxElementDepth = 512;
// Most elements accepted in a document: far above any real feed or list
// within the size cap, yet it keeps a document of nothing but empty
// elements from building millions of nodes.
constexpr int kMaxElementCount = 1000000;
// Most attributes accepted in one start tag: real feeds and lists use a few
// dozen at most. Both parsers compare each attribute with every earlier one
// of its tag, so the time a tag takes grows with the square of its count;
// up to this many, reading the attributes costs more than comparing them,
// even in a document of nothing else.
constexpr int kMaxAttributesPerElement = 256;
// Longest a network fetch may take, in milliseconds.
constexpr int kFetchTimeoutMs = 60 * 1000;

} // namespace SyndrillLimits
