/*
 * Fills an RSS 0.91 or 0.92 item's title, link and description from its children in one pass. All
 * other children are ignored, and a repeated tag keeps the last child's content.
 */
#include "EntryInfoRSS091.h"

EntryInfoRSS091::EntryInfoRSS091(const XMLNode& item)
{
    for (const auto& child : item.child) {
        if (child->tag == QLatin1String("title"))
            mTitle = child->content;
        else if (child->tag == QLatin1String("link"))
            mLink = child->content;
        else if (child->tag == QLatin1String("description"))
            mDescription = child->content;
    }
}
