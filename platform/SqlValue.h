#pragma once

#include <QByteArray>
#include <QVarLengthArray>
#include <QVariant>

struct sqlite3_stmt;

// Moving values between Qt and the SQL engine.
namespace SqlValue {

// The bytes of values bound without a copy, kept until the statement has
// run and its values are cleared.
using Kept = QVarLengthArray<QByteArray, 12>;

// Binds the value to the 1-based parameter: null and invalid values as
// NULL, booleans and integers as integers, reals as reals, texts as text,
// byte arrays as blobs and dates in their stored text form. False for any
// other type, or when the engine refuses the value. With kept, texts and
// byte arrays are bound by reference and their bytes added to it; without,
// the engine copies them.
bool bind(sqlite3_stmt *stmt, int parameter, const QVariant &value, Kept *kept = nullptr);

// Whether a result column is declared as a date-time; read once per
// statement run, not per row.
bool isDateColumn(sqlite3_stmt *stmt, int column);

// The value of one column of the current row: null, a number, a text, a
// byte array, or a date for a column declared as a date-time whose text
// reads as one (null when it does not).
QVariant column(sqlite3_stmt *stmt, int column);
// The same, told whether the column is declared as a date-time.
QVariant column(sqlite3_stmt *stmt, int column, bool isDate);

// The key of a result column: "table.column" for a column of a table, the
// column's name (an expression's text as written) otherwise.
QString key(sqlite3_stmt *stmt, int column);

} // namespace SqlValue
