#include "XMLEventParser.h"

#include "SyndrillLimits.h"
#include "XMLDepthScanner.h"
#include "XMLEventParserDelegate.h"
#include "XMLSourceRepair.h"
#include "XMLTranscoder.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <limits>

namespace {

QString tooManyElements()
{
    return QStringLiteral("more than %1 elements").arg(SyndrillLimits::kMaxElementCount);
}

QString tooManyAttributes()
{
    return QStringLiteral("more than %1 attributes in one element")
        .arg(SyndrillLimits::kMaxAttributesPerElement);
}

QString tooManyNodes(qint64 nodes, qint64 bytes)
{
    return QStringLiteral("more than %1 nodes in a document of %2 bytes").arg(nodes).arg(bytes);
}

QString expandsTooFar()
{
    return QStringLiteral("entities expand to more than %1 characters")
        .arg(SyndrillLimits::kMaxDocumentBytes);
}

} // namespace

XMLEventParser::XMLEventParser(const QByteArray& data)
    : mData(data)
{
}

bool XMLEventParser::parse()
{
    mError.clear();
    mErrorLine = 0;
    mRefused = false;
    // Decoded here by the declared encoding, so the reader reads text and
    // never looks for a codec of its own. The node budget is counted on the
    // document's own bytes, or their UTF-8 when that is shorter: neither the
    // transcoding nor the repair widens it.
    qint64 budgetBytes = mData.size();
    QByteArray utf8;
    qint64 nodesLeft = 0;
    {
        const XMLTranscoder::Result decoded = XMLTranscoder::toUTF8(mData);
        budgetBytes = std::min<qint64>(budgetBytes, decoded.utf8.size());
        const XMLSourceRepair::Source repaired =
            XMLSourceRepair::repair(decoded.utf8, XMLSourceRepair::Reader::Stream);
        utf8 = repaired.text;
        nodesLeft = SyndrillLimits::nodesLeftFor(budgetBytes, repaired.escapedAmpersands);
    }
    // Too many elements or nodes, or too many attributes in one start tag
    // (the reader compares each with every earlier one before it reports the
    // tag), is refused before any element is reported, so no tree is built
    // for it; the counts in the loop below back the scan up.
    const XMLDepthScanner::Shape shape = XMLDepthScanner::measure(
        utf8,
        {std::numeric_limits<int>::max(), SyndrillLimits::kMaxElementCount,
         SyndrillLimits::kMaxAttributesPerElement, nodesLeft},
        XMLDepthScanner::Reader::Stream);
    if (shape.elements > SyndrillLimits::kMaxElementCount) {
        mError = tooManyElements();
    } else if (shape.attributes > SyndrillLimits::kMaxAttributesPerElement) {
        mError = tooManyAttributes();
    } else if (shape.nodes > nodesLeft) {
        mError = tooManyNodes(SyndrillLimits::maxNodesFor(budgetBytes), budgetBytes);
    }
    if (!mError.isEmpty()) {
        mRefused = true;
        return false;
    }
    // The text goes to the reader a piece at a time, as it asks for more:
    // whole, it would hold all of it decoded at once. The empty text first
    // fixes its encoding as UTF-8, whatever a declaration names.
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    reader.addData(QString());
    constexpr qsizetype kPiece = 64 * 1024;
    qsizetype handedOver = 0;
    const auto handOverMore = [&]() {
        if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError || handedOver == utf8.size())
            return false;
        const qsizetype piece = std::min(kPiece, utf8.size() - handedOver);
        reader.addData(utf8.sliced(handedOver, piece));
        handedOver += piece;
        return true;
    };
    int depth = 0;
    int elements = 0;
    bool refused = false;
    // Entities declared in the document's own DTD expand at every reference,
    // so a small document could report names and text without end. Without
    // them no document reports more characters than the size cap has bytes.
    qint64 reported = 0;
    const auto withinSize = [&reported](qsizetype characters) {
        reported += characters;
        return reported <= SyndrillLimits::kMaxDocumentBytes;
    };
    if (mDelegate)
        mDelegate->parserDidStartDocument(this);

    while (!reader.atEnd() || handOverMore()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            break;
        case QXmlStreamReader::StartElement: {
            if (++depth > SyndrillLimits::kMaxElementDepth) {
                refused = true;
                reader.raiseError(QStringLiteral("elements nested deeper than %1")
                                      .arg(SyndrillLimits::kMaxElementDepth));
                break;
            }
            if (++elements > SyndrillLimits::kMaxElementCount) {
                refused = true;
                reader.raiseError(tooManyElements());
                break;
            }
            if (reader.attributes().size() > SyndrillLimits::kMaxAttributesPerElement) {
                refused = true;
                reader.raiseError(tooManyAttributes());
                break;
            }
            qsizetype size = reader.qualifiedName().size();
            for (const QXmlStreamAttribute& a : reader.attributes())
                size += a.qualifiedName().size() + a.value().size();
            if (!withinSize(size)) {
                refused = true;
                reader.raiseError(expandsTooFar());
                break;
            }
            XMLAttributes attributes;
            for (const QXmlStreamAttribute& a : reader.attributes())
                attributes.insert(a.qualifiedName().toString(), a.value().toString());
            if (mDelegate)
                mDelegate->parserDidStartElement(this, reader.qualifiedName().toString(),
                                                 attributes);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            if (mDelegate)
                mDelegate->parserDidEndElement(this, reader.qualifiedName().toString());
            break;
        case QXmlStreamReader::Characters:
            if (!withinSize(reader.text().size())) {
                refused = true;
                reader.raiseError(expandsTooFar());
                break;
            }
            if (mDelegate && depth > 0)
                mDelegate->parserFoundCharacters(this, reader.text().toString());
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        mError = reader.errorString();
        mErrorLine = reader.lineNumber();
        mRefused = refused;
        return false;
    }
    if (mDelegate)
        mDelegate->parserDidEndDocument(this);
    return true;
}
