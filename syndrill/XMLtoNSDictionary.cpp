#include "XMLtoNSDictionary.h"

#include "CdataSection.h"
#include "DocumentLoader.h"
#include "Log.h"
#include "SyndrillLimits.h"
#include "XMLDepthScanner.h"
#include "XMLSourceRepair.h"
#include "XMLTranscoder.h"

#include <tinyxml.h>

#include <algorithm>

namespace {

// The line where the library stopped: the one it names, else (an error
// inside an element's text carries no place) the line of the last node it
// read, which is where that text began.
int errorLineOf(const TiXmlDocument& document)
{
    if (document.ErrorRow() > 0)
        return document.ErrorRow();
    int row = 1;
    for (const TiXmlNode* node = document.LastChild(); node; node = node->LastChild())
        row = std::max(row, node->Row());
    return row;
}

} // namespace

XMLtoNSDictionary::XMLtoNSDictionary() = default;

XMLtoNSDictionary::XMLtoNSDictionary(const QUrl& url)
    : mURI(url)
{
}

XMLParseResult XMLtoNSDictionary::unreadable(const QString& source, const QString& error)
{
    resetTree();
    mEncodingType = XMLEncodingNone;
    Log::write("could not read the document %@: %@", source, error);
    return XMLParseResult::Unreadable;
}

XMLParseResult XMLtoNSDictionary::doParse()
{
    const DocumentLoader::Result loaded = DocumentLoader::load(mURI);
    if (!loaded.ok)
        return unreadable(mURI.toString(), loaded.error);
    return doParseWithData(loaded.data);
}

XMLParseResult XMLtoNSDictionary::doParseWithURL(const QUrl& url)
{
    mURI = url;
    return doParse();
}

XMLParseResult XMLtoNSDictionary::doParseWithFile(const QString& path)
{
    const DocumentLoader::Result loaded = DocumentLoader::loadFile(path);
    if (!loaded.ok)
        return unreadable(path, loaded.error);
    return doParseWithData(loaded.data);
}

XMLParseResult XMLtoNSDictionary::doParseWithData(const QByteArray& data)
{
    resetTree();
    mEncodingType = XMLEncodingNone;
    if (data.size() > SyndrillLimits::kMaxDocumentBytes) {
        Log::write("XML document larger than %lld bytes refused",
                   SyndrillLimits::kMaxDocumentBytes);
        return XMLParseResult::Refused;
    }

    const XMLTranscoder::Result text = XMLTranscoder::toUTF8(data);
    if (text.hasDeclaration)
        mEncodingType = text.type;
    const QByteArray source = XMLSourceRepair::repair(text.utf8);

    // The library parses recursively: refuse what would run it out of stack.
    // A node costs far more than the bytes of its tag: refuse documents
    // whose trees would not fit in memory.
    const XMLDepthScanner::Shape shape = XMLDepthScanner::measure(
        source, SyndrillLimits::kMaxElementDepth, SyndrillLimits::kMaxElementCount);
    if (shape.depth > SyndrillLimits::kMaxElementDepth) {
        Log::write("XML document nested deeper than %d elements refused",
                   SyndrillLimits::kMaxElementDepth);
        return XMLParseResult::Refused;
    }
    if (shape.elements > SyndrillLimits::kMaxElementCount) {
        Log::write("XML document with more than %d elements refused",
                   SyndrillLimits::kMaxElementCount);
        return XMLParseResult::Refused;
    }

    TiXmlDocument document;
    document.Parse(source.constData(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        Log::write("XML parse error on line %d: %@", errorLineOf(document),
                   QString::fromUtf8(document.ErrorDesc()));
    }
    const TiXmlElement* root = document.RootElement();
    if (!root) {
        moveCurrentNodeToRoot();
        return XMLParseResult::Unreadable;
    }
    convertElement(root);
    mNames.clear();
    moveCurrentNodeToRoot();
    return XMLParseResult::Parsed;
}

// Text as read by the library, without the characters XML forbids. Those
// are all ASCII, so the bytes tell whether there is anything to drop.
QString XMLtoNSDictionary::textOf(std::string_view utf8)
{
    const QByteArrayView bytes(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QString text = QString::fromUtf8(bytes);
    if (XMLSourceRepair::containsForbidden(bytes))
        return XMLSourceRepair::withoutForbiddenCharacters(text);
    return text;
}

const QString& XMLtoNSDictionary::nameOf(const char* utf8)
{
    const std::string_view name(utf8);
    const auto found = mNames.find(name);
    if (found != mNames.end())
        return found->second;
    return mNames.emplace(name, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
        .first->second;
}

void XMLtoNSDictionary::convertElement(const TiXmlElement* element)
{
    XMLNode* node = mCurDict->appendChild(nameOf(element->Value()));
    XMLAttributes attributes;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        attributes.insert(nameOf(a->Name()), textOf(a->Value()));
    node->attribute = std::move(attributes);

    // The last text run of an element wins: only that one is converted.
    const TiXmlText* lastText = nullptr;
    size_t elements = 0;
    for (const TiXmlElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement())
        ++elements;
    node->child.reserve(elements);
    for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlElement* childElement = child->ToElement()) {
            mCurDict = node;
            convertElement(childElement);
        } else if (const TiXmlText* text = child->ToText()) {
            lastText = text;
        }
    }
    if (lastText) {
        node->content = lastText->CDATA() ? textOf(CdataSection::decode(lastText->ValueStr()))
                                          : textOf(lastText->Value());
    }
}
