#pragma once

#include "SqlColumn.h"

#include <QList>
#include <QString>
#include <QStringList>

class SqlDatabase;

// The tables and columns of the reader's database. Every table and column
// name that enters a statement comes from here, never from a row or a file.
class DatabaseSchema {
public:
    static const QString &feedTable();  // "feed"
    static const QString &entryTable(); // "entry"
    static const QStringList &tables(); // feed, then entry

    // The table's columns in order, the row id first; empty for a table
    // that is not ours.
    static const QList<SqlColumn> &columns(const QString &table);
    static bool hasColumn(const QString &table, const QString &column);
    // The column that identifies a row together with rdf_uri: rdf_uri for
    // feed, link for entry.
    static QString keyColumn(const QString &table);

    // Splits a column key "table.column" into its parts when both are ours.
    static bool splitKey(const QString &key, QString *table, QString *column);

    // Whether a database from elsewhere holds only what the reader makes:
    // the tables feed and entry (plain tables with our columns, no
    // generated ones), our plain indexes on them, and SQLite's statistics;
    // no trigger, no view, no other table or index. A file of an older
    // version may lack columns or tables: *current tells whether it has
    // them all. False with the reason otherwise. Reads the schema only.
    static bool checkForeign(SqlDatabase &db, bool *current, QString *reason);
};

// A column key: table name, full stop, column name.
QString MakeTableColumn(const QString &table, const QString &column);
