#pragma once

#include <QVariant>

// A rule that decides a column's value when a stored row meets another
// version of it: mine is the stored value, other the incoming one (null
// when there is none), compareDate the stored row's date against the other
// date (-1 earlier, 0 same or unknown, 1 later).
class MVMerge {
public:
    virtual ~MVMerge() = default;
    virtual QVariant merge(const QVariant &mine, const QVariant &other, int compareDate) const = 0;
};
