#pragma once

#include "XMLSourceText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Makes the UTF-8 text of a document readable by both XML parsers the way
// feeds are written in practice, without moving any line:
// - characters XML forbids (U+0000 to U+001F but tab, line feed and carriage
//   return) are dropped before anything else, so the bytes around one never
//   join into markup after the text has been read; character references to
//   them are dropped too;
// - a document type declaration is blanked out (its line breaks kept), so an
//   internal subset neither stops the parse nor declares entities: their
//   references then stay as written, like any other unknown one;
// - an "&" that starts neither one of the five predefined entities nor a
//   well-formed character reference ("AT&T", "?a=1&b=2", "&eacute;",
//   "&#123 ", "&#top", "&#X41;") is escaped, so the parsers keep it as
//   written instead of dropping it, stopping there or reading on to some
//   later ";" ("&amp;" for the library, "&#38;" for the stream reader,
//   which reads that one faster); Source counts them;
// - a character reference to a code point that is no character (a
//   surrogate, U+FFFE, U+FFFF, beyond U+10FFFF) becomes U+FFFD; the first
//   one of a document is logged.
// Comments and CDATA sections are left as they are but for the forbidden
// characters; what looks like one inside a quoted attribute value of a start
// tag is text and repaired as such. The declaration keyword is matched in
// any case ("<!doctype").
//
// For the XML library the text is brought to a form whose structure the
// library and XMLDepthScanner cannot read differently, since the scan's
// caps are all that stands between a document and the library's recursion:
// - the XML declaration (whose encoding XMLTranscoder has already used) and
//   every processing instruction are blanked like a DOCTYPE, ending at their
//   first "?>" as XML has it, whatever they hold; one never closed by "?>",
//   and a declaration closed by ">" alone (its "?>" comes only after the
//   next "<?"), end at their first ">", as the library would end them. The
//   library then never reads a declaration, whose words it compares in the
//   C library's locale and whose quoted values it reads past any quote;
// - markup the library reads up to its first ">" without references (an end
//   tag, any other "<!" and a stray "<") is left as it is, as the library
//   reads it, so a reference is repaired exactly where the library would
//   read one.
// The stream reader keeps its instructions, which it ends at "?>" itself.
class XMLSourceRepair
{
public:
    using Reader = XMLSourceText::Reader;

    // The text a parser is given: `text` from `start` on. A text for the
    // library that needs nothing but its leading declaration or instruction
    // blanked is given from past it rather than copied.
    struct Source
    {
        QByteArray text;
        qsizetype start = 0;
        // The bare "&" escaped: each makes a reference of one byte.
        qint64 escapedAmpersands = 0;

        QByteArrayView parsed() const { return QByteArrayView(text).sliced(start); }
        // The parsed bytes, NUL-terminated.
        const char* data() const { return text.constData() + start; }
        // The line breaks before `start`: the library counts its lines from
        // there.
        int linesSkipped() const;
    };

    // A text with nothing to repair comes back as it is, without a copy.
    static Source repair(const QByteArray& utf8, Reader reader);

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
    enum class Need { Nothing, LeadingInstruction, Lexing };
    // What `repair` has to do to `utf8`: nothing; only blank the declaration
    // or instruction the text starts with; or read all of it, because it
    // holds a forbidden character, a DOCTYPE, an "&" to escape, drop or
    // replace, or (for the library) some other "<?", anywhere, comments and
    // CDATA sections included (the copying pass then leaves those alone).
    static Need needsRepair(QByteArrayView utf8, Reader reader);
};
