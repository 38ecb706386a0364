#pragma once

// How a synchronisation with the online disk ended.
enum class SyncResult {
    Done = 0,
    Error = 1,          // the failing step's message, when it has one, was shown
    MergeCancelled = 2, // the merge of the downloaded store was cancelled
    NothingDone = 3,    // no credentials, a run already under way, or nothing changed
};

// Told once when a synchronisation with the online disk has ended, on the
// main thread, with its result.
class MVNetworkDelegate {
public:
    virtual ~MVNetworkDelegate() = default;

    virtual void mvNetworkDidSynchronizeAll(SyncResult result) = 0;
};
