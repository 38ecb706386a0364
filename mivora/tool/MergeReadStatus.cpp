/*
 * Gives 1 when the dates differ. Otherwise it keeps mine for a null or 1 from the other side,
 * gives 0 for 0, and gives 1 for anything else.
 */
#include "MergeReadStatus.h"

QVariant MergeReadStatus::merge(const QVariant &mine, const QVariant &other, int compareDate) const
{
    if (compareDate != 0)
        return 1;
    if (!other.isValid() || other.isNull())
        return mine;
    bool number = false;
    const double value = other.toDouble(&number);
    if (number && value == 0)
        return 0;
    if (number && value == 1)
        return mine;
    return 1;
}
