#pragma once

#include <QSharedPointer>
#include <QString>
#include <QVariantMap>

#include <limits>

// One entry as the entry list keeps it: what its columns show and sort by,
// and the row id that fetches the rest from the store when it is needed.
// The feed address is shared by every row of a feed. A row handed over as
// a whole map (search results) keeps that map and reads everything from it.
struct EntryRow {
    static constexpr qint64 noDate = std::numeric_limits<qint64>::min();

    qint64 rowId = -1;
    qint64 dateMs = noDate; // UTC milliseconds since the epoch
    QString rdfUri;
    QString title;
    QSharedPointer<const QVariantMap> map;
    qint32 readStatus = 0;
    qint32 flag = 0;
    bool hasReadStatus = false; // false: the column is null
    bool hasFlag = false;

    // A row that keeps the map as it is.
    static EntryRow fromMap(const QVariantMap &map);
    // The values the list shows, taken from a map of the row.
    void updateFrom(const QVariantMap &map);
    QVariant readStatusValue() const { return hasReadStatus ? QVariant(qlonglong(readStatus)) : QVariant(); }
    QVariant flagValue() const { return hasFlag ? QVariant(qlonglong(flag)) : QVariant(); }
};

// Moved as bytes when a list of rows grows: a list of 100,000 rows is
// built row by row.
Q_DECLARE_TYPEINFO(EntryRow, Q_RELOCATABLE_TYPE);
