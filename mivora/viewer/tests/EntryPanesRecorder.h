#pragma once

#include "MVEntryPanes.h"

// Entry panes for tests: shows nothing, and keeps the last rows each list
// was given, so that a test sees what the outline's selection handed on.
class EntryPanesRecorder : public MVEntryPanes {
public:
    void setCEntryArray(const QList<QVariantMap> &rows) override { mEntryArray = rows; }
    void setEntries(const QList<QVariantMap> &rows) override { mEntries = rows; }
    void clearEntryList() override { mEntryArray.clear(); }
    void clearWebPane() override {}
    void clearTwoPane() override { mEntries.clear(); }

    QList<QVariantMap> entryArray() const { return mEntryArray; }
    QList<QVariantMap> entries() const { return mEntries; }

private:
    QList<QVariantMap> mEntryArray;
    QList<QVariantMap> mEntries;
};
