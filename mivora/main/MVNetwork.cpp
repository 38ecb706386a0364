/*
 * Stub synchronisation: setup and finalize do nothing; each synchronisation tells a non-null
 * delegate NothingDone at once.
 */
#include "MVNetwork.h"

#include "MVNetworkDelegate.h"

MVNetwork::MVNetwork(QObject *parent) : QObject(parent) {}

MVNetwork::~MVNetwork() = default;

void MVNetwork::setup() {}

void MVNetwork::finalize() {}

void MVNetwork::synchronizeAll(MVNetworkDelegate *delegate)
{
    if (delegate)
        delegate->mvNetworkDidSynchronizeAll(SyncResult::NothingDone);
}
