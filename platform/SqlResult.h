#pragma once

#include <QList>
#include <QVariantMap>

#include <utility>

// The outcome of one statement: whether it ran to its end, and the rows it
// gave, each keyed "table.column" (an expression without a table under its
// text as written, such as "min(entry.date)").
class SqlResult {
public:
    SqlResult() = default;
    SqlResult(bool ok, QList<QVariantMap> rows) : mOk(ok), mRows(std::move(rows)) {}

    bool ok() const { return mOk; }
    int rowCount() const { return static_cast<int>(mRows.size()); }
    const QList<QVariantMap> &rows() const & { return mRows; }
    // The rows of a result about to go away, moved out of it.
    QList<QVariantMap> rows() && { return std::move(mRows); }

private:
    bool mOk = false;
    QList<QVariantMap> mRows;
};
