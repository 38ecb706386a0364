#pragma once

#include "FeedCache.h"
#include "XMLEncodingType.h"
#include "XMLParseResult.h"

#include <QByteArray>
#include <QUrl>

#include <string_view>

class TiXmlElement;

// The tree of a document read with the TinyXml library. Documents are
// turned into UTF-8 (XMLTranscoder) and repaired (XMLSourceRepair) first; a parse error is logged with its line, and whatever the library
// built before it is kept.
class XMLtoNSDictionary : public FeedCache
{
public:
    XMLtoNSDictionary();
    explicit XMLtoNSDictionary(const QUrl& url);

    // Each parse replaces the tree; unless it comes back Parsed, the tree is
    // empty.
    XMLParseResult doParse();
    XMLParseResult doParseWithURL(const QUrl& url);
    XMLParseResult doParseWithFile(const QString& path);
    XMLParseResult doParseWithData(const QByteArray& data);

    XMLEncodingType encodingType() const { return mEncodingType; }
    const QUrl& url() const { return mURI; }

private:
    void convertElement(const TiXmlElement* element);
    static QString textOf(std::string_view utf8);
    // Element and attribute names repeat: a small cache converts each one
    // once and shares it.
    static QString nameOf(const char* utf8);
    XMLParseResult unreadable(const QString& source, const QString& error);

    QUrl mURI;
    XMLEncodingType mEncodingType = XMLEncodingNone;
};
