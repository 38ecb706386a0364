/*
 * Copies an Atom 0.3 entry's values out of its child elements in one pass, using no state beyond
 * its own fields. When a tag repeats, the later child overwrites the earlier one, so the last
 * "title" or "link" wins.
 */
#include "EntryInfoAtom03.h"

#include "FeedDateParser.h"

EntryInfoAtom03::EntryInfoAtom03(const XMLNode& entry)
{
    for (const auto& child : entry.child) {
        const QString& tag = child->tag;
        if (tag == QLatin1String("title")) {
            mTitle = child->content;
        } else if (tag == QLatin1String("summary")) {
            mDescription = child->content;
        } else if (tag == QLatin1String("modified")) {
            // Null content skips the parser and leaves an invalid date.
            mDate = child->content.isNull() ? QDateTime() : FeedDateParser::fromAtom(child->content);
        } else if (tag == QLatin1String("dc:subject")) {
            mCategory = child->content;
        } else if (tag == QLatin1String("content")) {
            mContent = child->content;
        } else if (tag == QLatin1String("author")) {
            // Only the first "name" under the author is used. An author element without one sets
            // the creator back to null.
            const XMLNode* name = child->firstChild(QStringLiteral("name"));
            mCreator = name ? name->content : QString();
        } else if (tag == QLatin1String("link")) {
            // A "link" with no attributes sets a null link, even if an earlier link had set one.
            mLink = child->attribute ? child->attribute->value(QStringLiteral("href")) : QString();
        }
    }
}
