/*
 * Test doubles for the parsed channel and entry records. Each override returns the public field of
 * the same name, so a test fills in fields by hand and passes the object to code that reads
 * ChannelInfo or EntryInfo. makeEntry builds the usual entry from a link, a date and a title.
 */
#pragma once

#include "ChannelInfo.h"
#include "EntryInfo.h"

// Parsed records with values set by hand.
struct FakeChannel : ChannelInfo {
    QString mTitle, mLink, mCreator, mDescription;
    QDateTime mDate;

    QString title() override { return mTitle; }
    QString link() override { return mLink; }
    QString creator() override { return mCreator; }
    QDateTime date() override { return mDate; }
    QString description() override { return mDescription; }
};

struct FakeEntry : EntryInfo {
    QString mTitle, mLink, mCreator, mDescription, mContent, mCategory;
    QDateTime mDate;

    QString title() const override { return mTitle; }
    QString link() const override { return mLink; }
    QString creator() const override { return mCreator; }
    QDateTime date() const override { return mDate; }
    QString description() const override { return mDescription; }
    QString content() const override { return mContent; }
    QString category() const override { return mCategory; }
};

// The description is always "d". Creator, content and category are left as default QStrings, so
// they read back null.
inline FakeEntry makeEntry(const QString &link, const QDateTime &date, const QString &title = QStringLiteral("t"))
{
    FakeEntry entry;
    entry.mLink = link;
    entry.mDate = date;
    entry.mTitle = title;
    entry.mDescription = QStringLiteral("d");
    return entry;
}
