/*
 * Builds an OPML document in memory with TinyXML and prints it to bytes, which saveToFile hands to
 * SaveFile. Each call builds the document anew from the outlines held.
 */
#include "OPMLDocument.h"

#include "SaveFile.h"

#include <tinyxml.h>

void OPMLDocument::addOPMLOutline(const OPMLOutlinePtr& outline)
{
    if (outline)
        mOutlines.push_back(outline);
}

QByteArray OPMLDocument::toXML() const
{
    TiXmlDocument document;
    // Each node made with new is owned by the node it is linked to, and the whole tree by
    // document, so nothing is freed here.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));

    auto* opml = new TiXmlElement("opml");
    opml->SetAttribute("version", "1.0");
    document.LinkEndChild(opml);

    auto* head = new TiXmlElement("head");
    auto* title = new TiXmlElement("title");
    title->LinkEndChild(new TiXmlText("Mivora RSS feeds"));
    head->LinkEndChild(title);
    opml->LinkEndChild(head);

    auto* body = new TiXmlElement("body");
    for (const OPMLOutlinePtr& outline : mOutlines)
        body->LinkEndChild(outline->toOutlineTag().release());
    opml->LinkEndChild(body);

    TiXmlPrinter printer;
    document.Accept(&printer);
    return QByteArray(printer.CStr(), static_cast<qsizetype>(printer.Size()));
}

bool OPMLDocument::saveToFile(const QString& path, QString* error) const
{
    return SaveFile::write(path, toXML(), error);
}

void OPMLDocument::toString() const
{
    for (const OPMLOutlinePtr& outline : mOutlines)
        outline->toString();
}
