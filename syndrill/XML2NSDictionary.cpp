/*
 * Builds a node tree from a document through the event parser. doParse makes this object the
 * parser's delegate for one parse. The start, text and end callbacks append a child under the
 * current node, step down into it and back up, and feed a TagCache whose text becomes each node's
 * content at its end. The current node is moved to the root at the document's start and end and
 * after every parse.
 */
#include "XML2NSDictionary.h"

#include "DocumentLoader.h"
#include "Log.h"
#include "XMLEventParser.h"

XML2NSDictionary::XML2NSDictionary()
    : mXMLParser(std::make_unique<XMLEventParser>(QByteArray()))
{
}

XML2NSDictionary::XML2NSDictionary(const QUrl& url)
{
    const DocumentLoader::Result loaded = DocumentLoader::load(url);
    if (loaded.ok)
        mXMLParser = std::make_unique<XMLEventParser>(loaded.data);
    else
        Log::write("could not read the document %@: %@", url, loaded.error);
}

XML2NSDictionary::~XML2NSDictionary() = default;

XMLParseResult XML2NSDictionary::doParse()
{
    if (!mXMLParser)
        return XMLParseResult::Unreadable;
    resetTree();
    // A fresh TagCache drops records that an earlier parse, stopped part-way, left open.
    mTagCache = TagCache();
    mXMLParser->setDelegate(this);
    const bool parsed = mXMLParser->parse();
    // The delegate is cleared at once, so the parser keeps no pointer to this object between
    // parses.
    mXMLParser->setDelegate(nullptr);
    moveCurrentNodeToRoot();
    if (!parsed) {
        Log::write("XML parse error on line %d: %@", mXMLParser->errorLine(),
                   mXMLParser->errorString());
        // Refused is returned even when some elements were read before the cap stopped the parse.
        if (mXMLParser->refusedByCap())
            return XMLParseResult::Refused;
    }
    return documentElement() ? XMLParseResult::Parsed : XMLParseResult::Unreadable;
}

QString XML2NSDictionary::errorString() const
{
    return mXMLParser ? mXMLParser->errorString() : QString();
}

qint64 XML2NSDictionary::errorLine() const
{
    return mXMLParser ? mXMLParser->errorLine() : 0;
}

void XML2NSDictionary::parserDidStartDocument(XMLEventParser*)
{
    moveCurrentNodeToRoot();
}

void XML2NSDictionary::parserDidEndDocument(XMLEventParser*)
{
    moveCurrentNodeToRoot();
}

void XML2NSDictionary::parserDidStartElement(XMLEventParser*, const QString& elementName,
                                             const XMLAttributes& attributes)
{
    // With no current node the element is left out of both the tree and the TagCache.
    if (!mCurDict)
        return;
    XMLNode* node = mCurDict->appendChild(elementName);
    if (!attributes.isEmpty())
        node->attribute = attributes;
    mCurDict = node;
    mTagCache.didStartElement(elementName, attributes);
}

void XML2NSDictionary::parserFoundCharacters(XMLEventParser*, const QString& characters)
{
    mTagCache.foundCharacters(characters);
}

void XML2NSDictionary::parserDidEndElement(XMLEventParser*, const QString& elementName)
{
    if (!mCurDict)
        return;
    // Content is set only while a record of this name is left, so an element whose same-named
    // child has already ended gets none.
    if (const std::optional<QString> text = mTagCache.content(elementName))
        mCurDict->content = *text;
    mCurDict = mCurDict->parent;
    mTagCache.didEndElement(elementName);
}
