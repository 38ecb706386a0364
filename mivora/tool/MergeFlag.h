#pragma once

#include "MVMerge.h"

// The flag rule: a flag set on either side stays set, so a side that has not
// seen the other's flag yet never clears it. Stateless.
class MergeFlag : public MVMerge {
public:
    QVariant merge(const QVariant &mine, const QVariant &other, int compareDate) const override;
};
