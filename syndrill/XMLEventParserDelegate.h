#pragma once

#include "XMLNode.h"

#include <QString>

class XMLEventParser;

// Receives the events of an XMLEventParser in document order. Element names
// are the names as written, prefix included ("dc:date"); attributes are keyed
// the same way.
class XMLEventParserDelegate
{
public:
    virtual ~XMLEventParserDelegate() = default;

    virtual void parserDidStartDocument(XMLEventParser* parser) = 0;
    virtual void parserDidEndDocument(XMLEventParser* parser) = 0;
    virtual void parserDidStartElement(XMLEventParser* parser, const QString& elementName,
                                       const XMLAttributes& attributes) = 0;
    virtual void parserFoundCharacters(XMLEventParser* parser, const QString& characters) = 0;
    virtual void parserDidEndElement(XMLEventParser* parser, const QString& elementName) = 0;
};
