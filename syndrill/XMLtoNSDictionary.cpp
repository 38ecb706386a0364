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
#include <array>
#include <cstdint>
#include <string>

namespace {

// The line where the library stopped: the one it names, else (an error
// inside an element's text carries no place) the line of the last node it
// read, which is where that text began.
int errorLineOf(const TiXmlDocument& document, int linesSkipped)
{
    if (document.ErrorRow() > 0)
        return linesSkipped + document.ErrorRow();
    int row = 1;
    for (const TiXmlNode* node = document.LastChild(); node; node = node->LastChild())
        row = std::max(row, node->Row());
    return linesSkipped + row;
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
    // The node budget is counted on the document's own bytes, or on their
    // UTF-8 when that is shorter (UTF-16 and UTF-32): neither the transcoding
    // (three bytes for a byte that does not decode) nor the repair (five for
    // a bare "&") widens it.
    const qint64 budgetBytes = std::min<qint64>(data.size(), text.utf8.size());
    const XMLSourceRepair::Source source =
        XMLSourceRepair::repair(text.utf8, XMLSourceRepair::Reader::Library);

    // The library parses recursively: refuse what would run it out of stack.
    // A node costs far more than the bytes of its tag: refuse documents
    // whose trees would not fit in memory. The library walks up from every
    // node it reads to the document: refuse documents whose nodes lie too
    // deep, on the whole, to be read in time. Attributes cost time in the
    // square of their number in one tag: refuse tags with too many. Most
    // feeds have too few tags and attributes to need measuring.
    const XMLDepthScanner::Limits limits{SyndrillLimits::kMaxElementDepth,
                                         SyndrillLimits::kMaxElementCount,
                                         SyndrillLimits::kMaxAttributesPerElement,
                                         SyndrillLimits::nodesLeftFor(budgetBytes, source.escapedAmpersands),
                                         SyndrillLimits::kMaxNodeDepthTotal};
    if (!XMLDepthScanner::surelyWithin(source.parsed(), limits)) {
        const XMLDepthScanner::Shape shape =
            XMLDepthScanner::measure(source.parsed(), limits, XMLDepthScanner::Reader::Library);
        if (shape.depth > limits.depth) {
            Log::write("XML document nested deeper than %d elements refused", limits.depth);
            return XMLParseResult::Refused;
        }
        if (shape.elements > limits.elements) {
            Log::write("XML document with more than %d elements refused", limits.elements);
            return XMLParseResult::Refused;
        }
        if (shape.attributes > limits.attributes) {
            Log::write("XML document with more than %d attributes in one element refused",
                       limits.attributes);
            return XMLParseResult::Refused;
        }
        if (shape.nodes > limits.nodes) {
            Log::write("XML document of %lld bytes with more than %lld nodes refused", budgetBytes,
                       SyndrillLimits::maxNodesFor(budgetBytes));
            return XMLParseResult::Refused;
        }
        if (shape.nodeDepths > limits.nodeDepths) {
            Log::write("XML document whose nodes lie deeper than %lld levels in all refused",
                       limits.nodeDepths);
            return XMLParseResult::Refused;
        }
    }

    TiXmlDocument document;
    document.Parse(source.data(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        Log::write("XML parse error on line %d: %@", errorLineOf(document, source.linesSkipped()),
                   QString::fromUtf8(document.ErrorDesc()));
    }
    const TiXmlElement* root = document.RootElement();
    if (!root) {
        moveCurrentNodeToRoot();
        return XMLParseResult::Unreadable;
    }
    convertElement(root);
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

QString XMLtoNSDictionary::nameOf(const char* utf8)
{
    // A few dozen names make up nearly every feed. A name has two slots to be
    // in (by FNV-1a); when both hold others, it takes the place of the
    // first. The cache belongs to the thread, so it serves every document
    // the thread reads.
    struct Slot
    {
        std::string utf8;
        QString name;
    };
    thread_local std::array<Slot, 256> names;

    uint32_t hash = 2166136261u;
    size_t length = 0;
    for (; utf8[length] != 0; ++length)
        hash = (hash ^ static_cast<unsigned char>(utf8[length])) * 16777619u;
    // Long names are rare and not kept: the cache stays small whatever a
    // document holds.
    constexpr size_t kLongestCached = 64;
    if (length == 0 || length > kLongestCached)
        return QString::fromUtf8(utf8, static_cast<qsizetype>(length));
    const size_t index = (hash * 0x9E3779B1u) >> 24;  // the top 8 bits, well mixed
    const std::string_view name(utf8, length);
    Slot& first = names[index];
    if (first.utf8 == name)
        return first.name;
    Slot& second = names[index ^ 1];
    if (second.utf8 == name)
        return second.name;
    Slot& slot = !first.name.isNull() && second.name.isNull() ? second : first;
    slot.utf8.assign(name);
    slot.name = QString::fromUtf8(name.data(), static_cast<qsizetype>(length));
    return slot.name;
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
