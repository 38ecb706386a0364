#include "XMLEventParser.h"

#include "SyndrillLimits.h"
#include "XMLDepthScanner.h"
#include "XMLEventParserDelegate.h"
#include "XMLSourceRepair.h"
#include "XMLTranscoder.h"

#include <QXmlStreamReader>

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
    // never looks for a codec of its own.
    const QByteArray utf8 = XMLSourceRepair::repair(XMLTranscoder::toUTF8(mData).utf8,
                                                     XMLSourceRepair::Reader::Stream)
                                .text;
    // Too many elements, or too many attributes in one start tag (the reader
    // compares each with every earlier one before it reports the tag), is
    // refused before any element is reported, so no tree is built for it;
    // the counts in the loop below back the scan up.
    const XMLDepthScanner::Shape shape = XMLDepthScanner::measure(
        utf8,
        {std::numeric_limits<int>::max(), SyndrillLimits::kMaxElementCount,
         SyndrillLimits::kMaxAttributesPerElement},
        XMLDepthScanner::Reader::Stream);
    if (shape.elements > SyndrillLimits::kMaxElementCount
        || shape.attributes > SyndrillLimits::kMaxAttributesPerElement) {
        mError = shape.elements > SyndrillLimits::kMaxElementCount ? tooManyElements()
                                                                   : tooManyAttributes();
        mRefused = true;
        return false;
    }
    QXmlStreamReader reader(QString::fromUtf8(utf8));
    reader.setNamespaceProcessing(false);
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

    while (!reader.atEnd()) {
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
