#pragma once

// The format of a feed as the format check finds it.
enum FeedTypeCode : int {
    FeedTypeUnknown = 0,
    FeedTypeRSS091 = 1,
    FeedTypeRSS092 = 2,
    FeedTypeRSS10 = 3,
    FeedTypeRSS20 = 4,
    FeedTypeAtom03 = 5,
};
