#pragma once

#include <QString>

// A column of a table as the SQL wrapper creates it. The row id is the
// table's integer row identifier, assigned by the database at insert.
struct SqlColumn {
    enum class Type { RowId, Text, Number, DateTime };

    QString name;
    Type type = Type::Text;
};
