#pragma once

#include "FeedCache.h"
#include "XMLEncodingType.h"

#include <QByteArray>
#include <QUrl>

class TiXmlElement;

// The tree of a document read with the TinyXml library. Documents are
// turned into UTF-8 by their declared encoding first; parse errors are not
// reported, and whatever the library built before one is kept.
class XMLtoNSDictionary : public FeedCache
{
public:
    XMLtoNSDictionary();
    explicit XMLtoNSDictionary(const QUrl& url);

    // Each parse replaces the tree. They return 0, or 1 when the document
    // was refused for its size, nesting depth or number of elements (the
    // tree is then empty);
    // a document that could not be fetched or read is an empty tree too.
    int doParse();
    int doParseWithURL(const QUrl& url);
    int doParseWithFile(const QString& path);
    int doParseWithData(const QByteArray& data);

    XMLEncodingType encodingType() const { return mEncodingType; }
    const QUrl& url() const { return mURI; }

private:
    void convertElement(const TiXmlElement* element);

    QUrl mURI;
    XMLEncodingType mEncodingType = XMLEncodingNone;
};
