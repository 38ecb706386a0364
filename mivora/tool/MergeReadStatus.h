#pragma once

#include "MVMerge.h"

// The read-status rule: an entry whose date changed is unread again; with
// the same date, a read mark from the other side wins, an unread one keeps
// ours, and an unknown status counts as unread. Stateless.
class MergeReadStatus : public MVMerge {
public:
    QVariant merge(const QVariant &mine, const QVariant &other, int compareDate) const override;
};
