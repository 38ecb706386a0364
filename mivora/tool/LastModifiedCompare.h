#pragma once

// The outcome of comparing a reply's Last-Modified date with a local file.
enum class LastModifiedCompare : int {
    Compared = 0,      // the interval has been set
    NoDate = 1,        // no place for the interval, or the field is no readable date
    NoFileDate = 2,    // the file has no attributes or no modification date
    NoField = 3,       // the header has no Last-Modified field
};
