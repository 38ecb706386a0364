#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Makes the UTF-8 text of a document readable by both XML parsers the way
// feeds are written in practice, without moving any line:
// - a document type declaration is blanked out (its line breaks kept), so an
//   internal subset neither stops the parse nor declares entities: their
//   references then stay as written, like any other unknown one;
// - an "&" that starts neither one of the five predefined entities nor a
//   well-formed character reference ("AT&T", "?a=1&b=2", "&eacute;",
//   "&#123 ", "&#top", "&#X41;") is escaped, so the parsers keep it as
//   written instead of dropping it, stopping there or reading on to some
//   later ";";
// - characters XML forbids (U+0000 to U+001F but tab, line feed and carriage
//   return) are dropped, and so are character references to them;
// - a character reference to a code point that is no character (a
//   surrogate, U+FFFE, U+FFFF, beyond U+10FFFF) becomes U+FFFD; the first
//   one of a document is logged.
// Comments, CDATA sections and processing instructions are left as they are
// but for the forbidden characters; what looks like one inside a quoted
// attribute value of a start tag is text and repaired as such. The
// declaration keyword is matched in any case ("<!doctype").
class XMLSourceRepair
{
public:
    // A text with nothing to repair comes back as it is, without a copy.
    static QByteArray repair(const QByteArray& utf8);

    // `text` without the characters XML forbids; character references can
    // still bring them into a parsed text.
    static QString withoutForbiddenCharacters(const QString& text);

    // Whether the UTF-8 text `utf8` holds a character XML forbids (all of
    // them are ASCII).
    static bool containsForbidden(QByteArrayView utf8);

    static bool isForbidden(char32_t c)
    {
        return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
    }

private:
    // Whether `repair` could change `utf8`: a forbidden character, a DOCTYPE
    // or an "&" to escape, drop or replace anywhere, comments and CDATA
    // sections included (the copying pass then leaves those alone).
    static bool needsRepair(QByteArrayView utf8);
};
