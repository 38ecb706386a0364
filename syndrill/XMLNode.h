#pragma once

#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

using XMLAttributes = QMap<QString, QString>;

// One element of a parsed document, in the shape every path query walks:
// its tag as written (prefix included), its child elements in document
// order, a non-owning link to its parent, its attributes and its text.
// A null `content` means the element has no text; an absent `attribute`
// means the builder recorded none (the event-driven tree leaves it out for
// elements without attributes).
struct XMLNode
{
    QString tag;
    std::vector<std::unique_ptr<XMLNode>> child;
    XMLNode* parent = nullptr;
    std::optional<XMLAttributes> attribute;
    QString content;

    // Appends a new child element and returns it.
    XMLNode* appendChild(const QString& childTag);

    // The first child element whose tag is `childTag`, or null.
    XMLNode* firstChild(QStringView childTag) const;
};
