#include "MVSmartList.h"

#include <QHash>
#include <QUuid>

#include <memory>

namespace {

// Kept for the life of the program: cells and the outline look lists up by
// the identifier their node holds.
QHash<QString, std::shared_ptr<MVSmartList>> &Lists()
{
    static auto *sg_lists = new QHash<QString, std::shared_ptr<MVSmartList>>;
    return *sg_lists;
}

} // namespace

MVSmartList::MVSmartList()
    : mUUID(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      mReplaceColumns{QStringLiteral("entry.read_status"), QStringLiteral("entry.flag")}
{
}

MVSmartList::~MVSmartList() = default;

QList<QVariantMap> MVSmartList::getList()
{
    return {};
}

QString MVSmartList::keyword() const
{
    return {};
}

void MVSmartList::setListObj(std::unique_ptr<MVSmartList> list, const QString &uuid)
{
    if (!list || uuid.isEmpty())
        return;
    Lists().insert(uuid, std::shared_ptr<MVSmartList>(std::move(list)));
}

MVSmartList *MVSmartList::listObjForID(const QString &uuid)
{
    const auto it = Lists().constFind(uuid);
    return it == Lists().cend() ? nullptr : it->get();
}
