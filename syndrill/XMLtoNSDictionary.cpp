#include "XMLtoNSDictionary.h"

#include "CdataSection.h"
#include "DocumentLoader.h"
#include "Log.h"
#include "SyndrillLimits.h"
#include "XMLDepthScanner.h"
#include "XMLTranscoder.h"

#include <tinyxml.h>

XMLtoNSDictionary::XMLtoNSDictionary() = default;

XMLtoNSDictionary::XMLtoNSDictionary(const QUrl& url)
    : mURI(url)
{
}

int XMLtoNSDictionary::doParse()
{
    const DocumentLoader::Result loaded = DocumentLoader::load(mURI);
    if (!loaded.ok) {
        resetTree();
        mEncodingType = XMLEncodingNone;
        Log::write("could not read the document %@: %@", mURI, loaded.error);
        return 0;
    }
    return doParseWithData(loaded.data);
}

int XMLtoNSDictionary::doParseWithURL(const QUrl& url)
{
    mURI = url;
    return doParse();
}

int XMLtoNSDictionary::doParseWithFile(const QString& path)
{
    const DocumentLoader::Result loaded = DocumentLoader::loadFile(path);
    if (!loaded.ok) {
        resetTree();
        mEncodingType = XMLEncodingNone;
        Log::write("could not read the document %@: %@", path, loaded.error);
        return 0;
    }
    return doParseWithData(loaded.data);
}

int XMLtoNSDictionary::doParseWithData(const QByteArray& data)
{
    resetTree();
    mEncodingType = XMLEncodingNone;
    if (data.size() > SyndrillLimits::kMaxDocumentBytes) {
        Log::write("XML document larger than %lld bytes refused",
                   SyndrillLimits::kMaxDocumentBytes);
        return 1;
    }

    const XMLTranscoder::Result text = XMLTranscoder::toUTF8(data);
    if (text.hasDeclaration)
        mEncodingType = text.type;

    // The library parses recursively: refuse what would run it out of stack.
    // A node costs far more than the bytes of its tag: refuse documents
    // whose trees would not fit in memory.
    const XMLDepthScanner::Shape shape = XMLDepthScanner::measure(
        text.utf8, SyndrillLimits::kMaxElementDepth, SyndrillLimits::kMaxElementCount);
    if (shape.depth > SyndrillLimits::kMaxElementDepth) {
        Log::write("XML document nested deeper than %d elements refused",
                   SyndrillLimits::kMaxElementDepth);
        return 1;
    }
    if (shape.elements > SyndrillLimits::kMaxElementCount) {
        Log::write("XML document with more than %d elements refused",
                   SyndrillLimits::kMaxElementCount);
        return 1;
    }

    TiXmlDocument document;
    document.Parse(text.utf8.constData(), nullptr, TIXML_ENCODING_UTF8);
    if (const TiXmlElement* root = document.RootElement())
        convertElement(root);
    moveCurrentNodeToRoot();
    return 0;
}

void XMLtoNSDictionary::convertElement(const TiXmlElement* element)
{
    XMLNode* node = mCurDict->appendChild(QString::fromUtf8(element->Value()));
    XMLAttributes attributes;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        attributes.insert(QString::fromUtf8(a->Name()), QString::fromUtf8(a->Value()));
    node->attribute = std::move(attributes);

    for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlElement* childElement = child->ToElement()) {
            mCurDict = node;
            convertElement(childElement);
        } else if (const TiXmlText* text = child->ToText()) {
            // The last text run of an element wins.
            node->content = text->CDATA()
                ? QString::fromStdString(CdataSection::decode(text->ValueStr()))
                : QString::fromUtf8(text->Value());
        }
    }
}
