#pragma once

#include "KOutlineDataSource.h"

#include <QRecursiveMutex>

#include <memory>

// The subscription outline's data source over the live tree. Besides the
// base's drag and drop it gives each row's whole node dictionary to the
// title cell, and reports changes the controller makes to the tree (new,
// removed and redrawn nodes) to the views. Its mutex keeps recounts of the
// unread counts from interleaving.
class MVOutlineDataSource : public KOutlineDataSource {
    Q_OBJECT

public:
    // The role under which a row's node dictionary is given.
    static constexpr int NodeDictionaryRole = Qt::UserRole + 1;

    explicit MVOutlineDataSource(KTree *tree = nullptr, QObject *parent = nullptr);
    ~MVOutlineDataSource() override;

    // The node (not owned) is inserted under the parent (null: the root) at
    // the index; a negative index appends. False when refused.
    bool insertItem(KTree *parent, KTree *node, int index);
    // The node leaves its parent and is handed back to the caller; null when
    // it has no parent.
    std::unique_ptr<KTree> removeItem(KTree *node);
    // The node's row is drawn again.
    void reloadItem(KTree *node);

    QRecursiveMutex &recountLock() { return mRecountLock; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QRecursiveMutex mRecountLock;
};
