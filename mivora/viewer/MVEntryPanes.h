#pragma once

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
    // Two panes: the page shows these rows.
    virtual void setEntries(const QList<QVariantMap> &rows) = 0;

    // The entry list becomes empty.
    virtual void clearEntryList() = 0;
    // The web pane under the entry list (three panes) shows nothing.
    virtual void clearWebPane() = 0;
    // The two-pane page shows nothing.
    virtual void clearTwoPane() = 0;
};
