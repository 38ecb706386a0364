#pragma once

#include <QString>
#include <QVariantList>

// One SQL statement and the values bound to its "?" parameters, in order.
// Values never enter the statement text.
struct SqlQuery {
    QString statement;
    QVariantList values;
};
