/*
 * Builds and refreshes a list row from a column map. fromMap keeps the map and takes the row id
 * from entry.ROWID, and both paths then read the shown columns through updateFrom.
 */
#include "EntryRow.h"

#include <QDateTime>

EntryRow EntryRow::fromMap(const QVariantMap &map)
{
    EntryRow row;
    row.map = QSharedPointer<const QVariantMap>::create(map);
    bool ok = false;
    const qint64 id = map.value(QStringLiteral("entry.ROWID")).toLongLong(&ok);
    // A missing or non-numeric ROWID leaves -1.
    row.rowId = ok ? id : -1;
    row.updateFrom(map);
    return row;
}

void EntryRow::updateFrom(const QVariantMap &values)
{
    // Only a row that already keeps a map has it replaced; a row without one keeps none.
    if (map)
        map = QSharedPointer<const QVariantMap>::create(values);
    rdfUri = values.value(QStringLiteral("entry.rdf_uri")).toString();
    title = values.value(QStringLiteral("entry.title")).toString();
    const QDateTime date = values.value(QStringLiteral("entry.date")).toDateTime();
    dateMs = date.isValid() ? date.toMSecsSinceEpoch() : noDate;
    const QVariant status = values.value(QStringLiteral("entry.read_status"));
    const QVariant flagged = values.value(QStringLiteral("entry.flag"));
    // A null column and an absent one both clear the has-flag and store 0, so the value getters
    // give back a null QVariant.
    hasReadStatus = status.isValid() && !status.isNull();
    readStatus = hasReadStatus ? static_cast<qint32>(status.toLongLong()) : 0;
    hasFlag = flagged.isValid() && !flagged.isNull();
    flag = hasFlag ? static_cast<qint32>(flagged.toLongLong()) : 0;
}
