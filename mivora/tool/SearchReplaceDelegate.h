#pragma once

#include <QString>
#include <QStringView>

// One place where a search keyword matched an entry's text.
struct SearchMatch {
    QStringView text;   // the matched text, in the entry's own letters and case
    QStringView before; // the whole text before it
    QStringView after;  // the whole text after it
};

// Marks the keywords a search found in an entry's title, description and
// content.
class SearchReplaceDelegate {
public:
    virtual ~SearchReplaceDelegate() = default;

    // The text that replaces the match, or a null text to leave it as it is.
    // columnKey names the text: "entry.title", "entry.description" or
    // "entry.content".
    virtual QString replaceSearchKeyword(const SearchMatch &match, const QString &columnKey) = 0;
};
