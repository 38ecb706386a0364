/*
 * Turns a flag into an integer sort key, with invalid, null or non-numeric values counting as 0,
 * and compares two flags by those keys.
 */
#include "MVFlagSortDescriptor.h"

qlonglong MVFlagSortDescriptor::sortValue(const QVariant &flag)
{
    if (!flag.isValid() || flag.isNull())
        return 0;
    bool ok = false;
    const qlonglong value = flag.toLongLong(&ok);
    return ok ? value : 0;
}

int MVFlagSortDescriptor::compareObject(const QVariant &a, const QVariant &b)
{
    const qlonglong x = sortValue(a);
    const qlonglong y = sortValue(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}
