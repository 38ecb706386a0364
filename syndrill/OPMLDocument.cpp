#include "OPMLDocument.h"

#include <QSaveFile>

#include <tinyxml.h>

void OPMLDocument::addOPMLOutline(const OPMLOutlinePtr& outline)
{
    if (outline)
        mOutlines.push_back(outline);
}

QByteArray OPMLDocument::toXML() const
{
    TiXmlDocument document;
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

bool OPMLDocument::saveToFile(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray xml = toXML();
    if (file.write(xml) != xml.size())
        return false;
    return file.commit();
}

void OPMLDocument::toString() const
{
    for (const OPMLOutlinePtr& outline : mOutlines)
        outline->toString();
}
