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
// elements from building millions of nodes. The node budget below comes to
// about as many at the size cap, and is smaller below it.
constexpr int kMaxElementCount = 1000000;
// Most nodes of every kind (elements, attributes, text runs, comments, CDATA
// sections and other markup) a document of `bytes` bytes may make, counted on
// its own bytes as received (or their UTF-8, when shorter), never on the
// longer text the transcoding or the repair may make of them. Real feeds
// spend 22 (a long podcast archive) to 89 bytes a node, OPML lists some 20
// and more; at 16 bytes a node the densest of them is read up to the size
// cap. A node costs the library and the tree some 110 (other markup) to 330
// bytes (an element), so a document packed to the budget takes at most some
// 1.5 times the memory of a real-shaped feed of its size, and no more time
// (bench/syndrill_shapes measures both). The floor leaves any document under
// 1 MiB tens of thousands of nodes (some 20 MB at worst).
constexpr qint64 kMinNodeBudget = 64 * 1024;
constexpr qint64 kDocumentBytesPerNode = 16;
constexpr qint64 maxNodesFor(qint64 bytes)
{
    return std::max(kMinNodeBudget, bytes / kDocumentBytesPerNode);
}
// Each bare "&" the repair escapes takes an eighth of a node of that budget:
// one byte of the document becomes a reference, which the stream reader
// reads in about an eighth of the time it spends on a node of a real list.
// Real documents hold a few; a document of little else is refused before it
// costs three times a real one of its size.
constexpr qint64 kEscapedAmpersandsPerNode = 8;
constexpr qint64 nodesLeftFor(qint64 bytes, qint64 escapedAmpersands)
{
    return maxNodesFor(bytes) - escapedAmpersands / kEscapedAmpersandsPerNode;
}
// Most steps the XML library may take up from the nodes it reads to their
// document: it walks every ancestor of each node it reads, so its time grows
// with the depth of each node. Real feeds nest a few dozen levels at most,
// their nodes five deep on average; this is an average depth of 16 for the
// most nodes a document may hold, and a few tenths of a second of walking.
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
