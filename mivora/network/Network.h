#pragma once

class MVNetworkDelegate;

// The synchronisation component's interface.
class Network {
public:
    virtual ~Network() = default;

    // Synchronises the tree and the store with the online disk; the delegate
    // (not owned; null for none) hears of the end exactly once.
    virtual void synchronizeAll(MVNetworkDelegate *delegate) = 0;
    // Whether a run is under way, and stopping it: a running transfer or
    // merge is cancelled and the run ends as it does then.
    virtual bool isSynchronizing() const { return false; }
    virtual void cancelSynchronization() {}
};
