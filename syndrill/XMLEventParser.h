#pragma once

#include <QByteArray>
#include <QString>

class XMLEventParserDelegate;

// An event-driven XML parser over QXmlStreamReader: reports the start and
// end of the document and of each element and every run of characters to a
// delegate. Names are reported as written: prefixes need no declaration.
// Nesting beyond SyndrillLimits::kMaxElementDepth stops the parse with an
// error; a document of more than SyndrillLimits::kMaxElementCount elements,
// or with a start tag of more than SyndrillLimits::kMaxAttributesPerElement
// attributes, or with more nodes than SyndrillLimits::nodesLeftFor its bytes,
// is refused with one before any event, and so is one whose entity
// references expand to more characters than SyndrillLimits::kMaxDocumentBytes.
// The text is repaired first (XMLSourceRepair), so a document type
// declaration is ignored and its entities are never expanded.
class XMLEventParser
{
public:
    explicit XMLEventParser(const QByteArray& data);

    // Not owned; must outlive parse().
    void setDelegate(XMLEventParserDelegate* delegate) { mDelegate = delegate; }

    // Runs to the end of the data or the first error; false on an error.
    bool parse();
    const QString& errorString() const { return mError; }
    // The line of the error, from 1; 0 when the document was refused whole.
    qint64 errorLine() const { return mErrorLine; }
    // Whether the error was a cap on depth, elements, attributes or size.
    bool refusedByCap() const { return mRefused; }

private:
    QByteArray mData;
    XMLEventParserDelegate* mDelegate = nullptr;
    QString mError;
    qint64 mErrorLine = 0;
    bool mRefused = false;
};
