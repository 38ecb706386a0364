#pragma once

#include "XMLEncodingType.h"

#include <QByteArray>
#include <QString>

// Turns the bytes of an XML document into well-formed UTF-8: UTF-16 and
// UTF-32 (with a byte order mark or without) by their bytes, anything else
// by the encoding its declaration names, so the XML library reads every document in its
// UTF-8 mode (its legacy 8-bit mode mangles numeric character references,
// and malformed UTF-8 sends it past the end of its input). Bytes that do not
// decode become U+FFFD; nothing else is lost.
class XMLTranscoder
{
public:
    struct Result
    {
        QByteArray utf8;
        bool hasDeclaration = false;
        QString declaredEncoding;  // lower-cased; empty without one
        XMLEncodingType type = XMLEncodingNone;
    };

    static Result toUTF8(const QByteArray& data);

    // The type of a lower-cased encoding name.
    static XMLEncodingType typeOfEncoding(const QString& lowerName);
};
