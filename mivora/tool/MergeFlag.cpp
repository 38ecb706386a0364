/*
 * ORs the two flag values. A side counts as set when it is numeric and non-zero, else when it
 * converts to true. The result is 1 or 0.
 */
#include "MergeFlag.h"

namespace {

bool isSet(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    bool number = false;
    const double flag = value.toDouble(&number);
    return number ? flag != 0 : value.toBool();
}

} // namespace

QVariant MergeFlag::merge(const QVariant &mine, const QVariant &other, int) const
{
    return isSet(mine) || isSet(other) ? 1 : 0;
}
