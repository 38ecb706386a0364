#pragma once

// Told once when a synchronisation with the online disk has ended, on the
// main thread, with its SyncResult: 0 done, 1 error, 2 merge cancelled,
// 3 nothing done.
class MVNetworkDelegate {
public:
    virtual ~MVNetworkDelegate() = default;

    virtual void mvNetworkDidSynchronizeAll(int result) = 0;
};
