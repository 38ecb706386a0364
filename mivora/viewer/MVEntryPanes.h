#pragma once

#include "DatabaseTool.h"
#include "EntryRow.h"

#include <QList>
#include <QVariantMap>

// Where the rows of an outline selection are shown: the entry list of the
// three-pane layout, or the page of every entry in the two-pane layout.
// Rows are Database rows ("entry.title", "entry.read_status", ...), the
// search list's rows first when the search node is selected. The outline
// controller clears all three panes before each selection and then hands the
// rows to one of the two lists. Main thread only.
class MVEntryPanes {
public:
    virtual ~MVEntryPanes() = default;

    // Three panes: the entry list shows these rows.
    virtual void setCEntryArray(const QList<QVariantMap> &rows) = 0;
    // Three panes: the entry list shows these compact rows. Panes without
    // a compact list are given the rows' whole maps.
    virtual void setCEntryRows(const QList<EntryRow> &rows)
    {
        QList<qint64> ids;
        for (const EntryRow &row : rows) {
            if (!row.map)
                ids << row.rowId;
        }
        DatabaseTool *store = DatabaseTool::defaultDatabase();
        const QList<QVariantMap> stored = store ? store->entriesWithRowIds(ids) : QList<QVariantMap>();
        QList<QVariantMap> maps;
        qsizetype next = 0;
        for (const EntryRow &row : rows) {
            if (row.map)
                maps << *row.map;
            else if (next < stored.size() && stored.at(next).value(QStringLiteral("entry.ROWID")).toLongLong() == row.rowId)
                maps << stored.at(next++);
        }
        setCEntryArray(maps);
    }
    // Two panes: the page shows these rows.
    virtual void setEntries(const QList<QVariantMap> &rows) = 0;

    // The entry list becomes empty.
    virtual void clearEntryList() = 0;
    // The web pane under the entry list (three panes) shows nothing.
    virtual void clearWebPane() = 0;
    // The two-pane page shows nothing.
    virtual void clearTwoPane() = 0;
};
