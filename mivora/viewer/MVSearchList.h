#pragma once

#include "MVSmartList.h"

// The list behind the outline's "Search Result" node. For now it holds no
// results and no keyword; the search fills it.
class MVSearchList : public MVSmartList {
public:
    // A new search list, registered under its identifier; the registry owns
    // it.
    static MVSearchList *create();

    QList<QVariantMap> getList() override;
    QString keyword() const override;

protected:
    MVSearchList() = default;
};
