#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class KTree;

// A list object that a node of the subscription tree stands for: the node
// names the list's identifier under "smart_list", and selecting the node
// shows the list's rows. Lists are registered by identifier; the registry
// keeps what it holds for the life of the program. Main thread only.
class MVSmartList {
public:
    MVSmartList();
    virtual ~MVSmartList();
    MVSmartList(const MVSmartList &) = delete;
    MVSmartList &operator=(const MVSmartList &) = delete;

    // The rows to show; none here.
    virtual QList<QVariantMap> getList();
    // The text the list was made from, shown beside the node's title; none
    // here.
    virtual QString keyword() const;

    // The node that shows the list (not owned; may be null).
    void setTree(KTree *tree) { mTree = tree; }
    KTree *tree() const { return mTree; }
    // A new identifier for each object, so a new one at each launch.
    QString uuid() const { return mUUID; }
    // The row keys refreshed from the store in shown rows.
    QStringList replaceColumns() const { return mReplaceColumns; }

    // The registry. A list registered under an identifier already held
    // replaces the old one, which is then destroyed.
    static void setListObj(std::unique_ptr<MVSmartList> list, const QString &uuid);
    static MVSmartList *listObjForID(const QString &uuid);

private:
    KTree *mTree = nullptr;
    QString mUUID;
    QStringList mReplaceColumns;
};
