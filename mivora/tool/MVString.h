#pragma once

#include "LastModifiedCompare.h"

#include <QDateTime>
#include <QString>

// Text operations shared by the feed loader, the store, the site icons, the
// outline commands and the synchronisation. All are safe to call from any
// thread.
namespace MVString {

// The text after the first "://" with every "/" and "." made "_": the name
// of a feed's cache file, of its icon file and the key of its icon. A text
// without "://" gives the empty text.
QString uriToFilename(const QString &text);

// Every match of the pattern replaced by the replacement, taken literally.
// A pattern that does not compile leaves the text as it is.
QString replaceOccurrencesOfRegularExpressionString(const QString &text, const QString &pattern,
                                                    const QString &replacement);

// The references &lt; &gt; &amp; &nbsp; and &quot; decoded, each once from
// left to right; any other reference (numeric, in capitals, or unknown)
// stays as it is.
QString replaceHTMLCharacterReferences(const QString &text);

// Compares the Last-Modified field of an HTTP reply's header text with the
// modification date of the file at path (a final symbolic link itself, not
// its target). On Compared, *interval is the server's date minus the file's
// in whole seconds, truncated toward zero; otherwise it is left alone.
LastModifiedCompare compareLastModifiedDateAndFile(const QString &header, const QString &path, qint32 *interval);

// The date of the Last-Modified field of a reply's header text; invalid when
// there is none or it does not read as a date.
QDateTime lastModifiedDate(const QString &header);

} // namespace MVString
