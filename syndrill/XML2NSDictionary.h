#pragma once

#include "FeedCache.h"
#include "TagCache.h"
#include "XMLEventParserDelegate.h"
#include "XMLParseResult.h"

#include <QUrl>

#include <memory>

class XMLEventParser;

// The tree of a document read with the event-driven parser, its text
// collected through a TagCache: an element keeps the text before its first
// child, and has no "attribute" when it has no attributes.
class XML2NSDictionary : public FeedCache, private XMLEventParserDelegate
{
public:
    // An empty tree and a parser over no data.
    XML2NSDictionary();
    // An empty tree and a parser over the document at `url`; no parser when
    // the document cannot be read.
    explicit XML2NSDictionary(const QUrl& url);
    ~XML2NSDictionary() override;

    // Builds the tree, replacing any earlier one: Unreadable when there is
    // no parser (or no element was read), Refused when a cap stopped the
    // parse, else Parsed. A parse error part-way is logged with its line and
    // keeps what was read before it.
    XMLParseResult doParse();

    bool hasParser() const { return mXMLParser != nullptr; }

    // The error that stopped the last doParse(), empty when none did, and
    // its line from 1 (0 for a document refused whole).
    QString errorString() const;
    qint64 errorLine() const;

private:
    void parserDidStartDocument(XMLEventParser* parser) override;
    void parserDidEndDocument(XMLEventParser* parser) override;
    void parserDidStartElement(XMLEventParser* parser, const QString& elementName,
                               const XMLAttributes& attributes) override;
    void parserFoundCharacters(XMLEventParser* parser, const QString& characters) override;
    void parserDidEndElement(XMLEventParser* parser, const QString& elementName) override;

    std::unique_ptr<XMLEventParser> mXMLParser;
    TagCache mTagCache;
};
