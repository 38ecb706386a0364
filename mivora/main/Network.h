#pragma once

class MVNetworkDelegate;

// The synchronisation component's interface.
class Network {
public:
    virtual ~Network() = default;

    // Synchronises the tree and the store with the online disk; the delegate
    // (not owned; null for none) hears of the end exactly once.
    virtual void synchronizeAll(MVNetworkDelegate *delegate) = 0;
};
