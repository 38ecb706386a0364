#pragma once

#include <QString>
#include <QUrl>

// Told the outcome of a page-title fetch. It is called on the worker thread
// that made the fetch: anything touching the user interface must move to
// the main thread itself. Overriding the callback is optional.
class EasyNotationDelegate
{
public:
    virtual ~EasyNotationDelegate() = default;

    // `easyNotation` is the bracketed start of the page's title, brackets
    // included, or null.
    virtual void didRequestWithURI(const QUrl& uri, const QString& easyNotation);
};
