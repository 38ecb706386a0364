#include "MVSearchList.h"

MVSearchList *MVSearchList::create()
{
    std::unique_ptr<MVSearchList> list(new MVSearchList);
    MVSearchList *found = list.get();
    const QString uuid = list->uuid();
    MVSmartList::setListObj(std::move(list), uuid);
    return found;
}

QList<QVariantMap> MVSearchList::getList()
{
    return {};
}

QString MVSearchList::keyword() const
{
    return {};
}
