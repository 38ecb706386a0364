/*
 * Fills an entry's values from the child elements of an RSS item, matching tag names exactly,
 * prefix included.
 */
#include "BasicEntryInfo.h"

#include "FeedDateParser.h"

void BasicEntryInfo::readDublinCoreItem(const XMLNode& item)
{
    // Because the prefix is part of the match, an element such as "d:creator" bound to another
    // prefix is skipped.
    for (const auto& child : item.child) {
        const QString& tag = child->tag;
        if (tag == QLatin1String("title"))
            mTitle = child->content;
        else if (tag == QLatin1String("link"))
            mLink = child->content;
        else if (tag == QLatin1String("description"))
            mDescription = child->content;
        else if (tag == QLatin1String("dc:creator"))
            mCreator = child->content;
        else if (tag == QLatin1String("dc:subject"))
            mCategory = child->content;
        else if (tag == QLatin1String("content:encoded"))
            mContent = child->content;
        else if (tag == QLatin1String("dc:date"))
            mDate = child->content.isNull() ? QDateTime() : FeedDateParser::fromW3C(child->content);
    }
}
