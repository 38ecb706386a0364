#pragma once

#include "EntryInfo.h"
#include "XMLNode.h"

// The values every entry record keeps, with their getters; each format's
// record fills them from its entry element.
class BasicEntryInfo : public EntryInfo
{
public:
    QString title() const override { return mTitle; }
    QString link() const override { return mLink; }
    QString creator() const override { return mCreator; }
    QDateTime date() const override { return mDate; }
    QString description() const override { return mDescription; }
    QString content() const override { return mContent; }
    QString category() const override { return mCategory; }

protected:
    BasicEntryInfo() = default;

    // The item rules shared by RSS 1.0 and 2.0: each child element in
    // document order sets its value, a later one of a kind replacing an
    // earlier one.
    void readDublinCoreItem(const XMLNode& item);

    QString mTitle;
    QString mDescription;
    QString mLink;
    QString mCreator;
    QString mContent;
    QString mCategory;
    QDateTime mDate;
};
