#pragma once

#include "SearchReplaceDelegate.h"

// Marks a found keyword for display: the match is wrapped in a span of the
// class "search", keeping the entry's own letters and case, unless it lies
// inside an HTML tag (an opened tag before it that closes after it), which
// is left as it is.
class SearchMarker : public SearchReplaceDelegate {
public:
    QString replaceSearchKeyword(const SearchMatch &match, const QString &columnKey) override;
};
