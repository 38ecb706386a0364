#pragma once

// What reading a document into a tree came to.
enum class XMLParseResult : int {
    // A tree was built. A parse error part-way is logged with its line and
    // keeps what was read before it.
    Parsed = 0,
    // The document could not be fetched or read, or holds no element.
    Unreadable = 1,
    // The document passed a cap (size, nesting depth, number of elements).
    // The library tree is then empty; the event-driven tree keeps what it
    // read before the cap stopped it.
    Refused = 2,
};
