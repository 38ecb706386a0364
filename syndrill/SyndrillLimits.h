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
// Longest a network fetch may take, in milliseconds.
constexpr int kFetchTimeoutMs = 60 * 1000;

} // namespace SyndrillLimits
