#pragma once

#include <QVariant>

// The flag column's order: a value that is not a number counts as 0, then
// the numbers compare as usual.
class MVFlagSortDescriptor {
public:
    // The value a flag sorts as.
    static qlonglong sortValue(const QVariant &flag);
    // Negative, zero or positive as a sorts before, with or after b.
    static int compareObject(const QVariant &a, const QVariant &b);
};
