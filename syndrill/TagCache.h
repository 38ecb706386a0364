#pragma once

#include "XMLNode.h"

#include <QString>

#include <map>
#include <optional>

// Collects the text of elements as an event-driven parse reports it, one
// record per tag name. Only the text that comes before an element's first
// child is collected: a child's end leaves no buffer open. Trailing newlines
// and tabs of each run are dropped; leading white space and spaces stay.
class TagCache
{
public:
    void didStartElement(const QString& tag, const XMLAttributes& attributes);
    void foundCharacters(const QString& characters);
    void didEndElement(const QString& tag);

    // The text collected for the open element named `tag`, or nothing.
    std::optional<QString> content(const QString& tag) const;
    // The value of attribute `name` of the open element named `tag`.
    QString attribute(const QString& name, const QString& tag) const;

private:
    struct Record
    {
        QString content;
        XMLAttributes attribute;
    };

    // A node-based map: the current buffer points into it.
    std::map<QString, Record> mTagCache;
    QString* mContBuffer = nullptr;
};
