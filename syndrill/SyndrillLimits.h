#pragma once

#include <QtGlobal>

#include <algorithm>

// Caps on what Syndrill reads from outside, so bad input ends in an error
// rather than a crash, a hang or unbounded memory.
namespace SyndrillLimits {

// Largest document or page read from a file or the network.
constexpr qint64 kMaxDocumentBytes = 16 * 1024 * 1024;
// Deepest element nesting accepted in a document.
constexpr int kMaxElementDepth = 512;
// Most elements accepted in a document: far above any real feed or list
// within the size cap, yet it keeps a document of nothing but empty
// elements from building millions of nodes. The XML library's node budget
// below is smaller still.
constexpr int kMaxElementCount = 1000000;
// Most nodes of every kind (elements, attributes, text runs, comments, CDATA
// sections and other markup) the XML library may build for a document of
// `bytes` bytes. Each costs the library a hundred bytes and more, an element
// with its tree node some 350, so a document of nothing but the smallest
// nodes would take near a hundred times its size. At one node per 32 bytes
// a document takes at most some 11 times its size, and the largest is read
// in about a second; the floor leaves any small document tens of thousands
// of nodes (some 20 MB at worst). Real feeds spend a hundred bytes and more
// on a node.
constexpr qint64 kMinNodeBudget = 64 * 1024;
constexpr qint64 kDocumentBytesPerNode = 32;
constexpr qint64 maxNodesFor(qint64 bytes)
{
    return std::max(kMinNodeBudget, bytes / kDocumentBytesPerNode);
}
// Most steps the XML library may take up from the nodes it reads to their
// document: it walks every ancestor of each node it reads, so its time grows
// with the depth of each node. Real feeds nest a few dozen levels at most;
// this is an average depth of 32 for the most nodes a document may hold, and
// a few tenths of a second of walking.
constexpr qint64 kMaxNodeDepthTotal = 16 * 1024 * 1024;
// Most attributes accepted in one start tag: real feeds and lists use a few
// dozen at most. Both parsers compare each attribute with every earlier one
// of its tag, so the time a tag takes grows with the square of its count;
// up to this many, reading the attributes costs more than comparing them,
// even in a document of nothing else.
constexpr int kMaxAttributesPerElement = 256;
// Longest a network fetch may take, in milliseconds.
constexpr int kFetchTimeoutMs = 60 * 1000;

} // namespace SyndrillLimits
