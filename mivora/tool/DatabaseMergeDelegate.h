#pragma once

// Hears how far a merge of another database has come. Called on the merging
// thread, between two rows; it must not block, and may call cancelMerge.
class DatabaseMergeDelegate {
public:
    virtual ~DatabaseMergeDelegate() = default;

    // fraction: from 0 to 1, 1 when the merge has ended.
    virtual void dbToolMergeProgress(double fraction) = 0;
};
