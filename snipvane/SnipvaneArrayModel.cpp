/*
 * Presents a list of string-valued dictionaries as a one-column Qt table whose cells are the
 * records' titles. recordsOf filters a stored value into records, setRecords swaps them in with a
 * model reset, and array returns them in the same order for storing. addRecord and removeRecord
 * send row insert and remove notifications. Templates are read and written by row without emitting
 * any signal.
 */
#include "SnipvaneArrayModel.h"

const QString SnipvaneArrayModel::kTitle = QStringLiteral("cSnipvaneTitle");
const QString SnipvaneArrayModel::kTemplate = QStringLiteral("cSnipvaneTemplate");

QList<QVariantMap> SnipvaneArrayModel::recordsOf(const QVariant &stored)
{
    QList<QVariantMap> records;
    if (stored.typeId() != QMetaType::QVariantList)
        return records;
    const QVariantList array = stored.toList();
    for (const QVariant &item : array) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap record = item.toMap();
        bool texts = true;
        // A record is kept only when every value is a QString; the loop stops at the first other
        // type. A record lacking the template key still passes, and templateAt then gives an empty
        // text for it.
        for (auto it = record.cbegin(); it != record.cend() && texts; ++it)
            texts = it.value().typeId() == QMetaType::QString;
        if (texts)
            records << record;
    }
    return records;
}

void SnipvaneArrayModel::setRecords(const QList<QVariantMap> &records)
{
    // A reset rather than row signals, because the whole list is replaced; attached views lose
    // their current index.
    beginResetModel();
    mRecords = records;
    endResetModel();
}

QVariantList SnipvaneArrayModel::array() const
{
    QVariantList array;
    for (const QVariantMap &record : mRecords)
        array << record;
    return array;
}

int SnipvaneArrayModel::addRecord(const QString &title)
{
    // The new row is the old size, so with 3 records the new one becomes row 3, at the end.
    const int row = int(mRecords.size());
    beginInsertRows({}, row, row);
    mRecords << QVariantMap{{kTitle, title}, {kTemplate, QString()}};
    endInsertRows();
    return row;
}

void SnipvaneArrayModel::removeRecord(int row)
{
    if (row < 0 || row >= mRecords.size())
        return;
    beginRemoveRows({}, row, row);
    mRecords.removeAt(row);
    endRemoveRows();
}

QString SnipvaneArrayModel::templateAt(int row) const
{
    if (row < 0 || row >= mRecords.size())
        return {};
    return mRecords.at(row).value(kTemplate).toString();
}

void SnipvaneArrayModel::setTemplate(int row, const QString &text)
{
    // Rows out of range are ignored, including -1 when the view has no current row.
    if (row >= 0 && row < mRecords.size())
        mRecords[row].insert(kTemplate, text);
}

int SnipvaneArrayModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(mRecords.size());
}

int SnipvaneArrayModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant SnipvaneArrayModel::data(const QModelIndex &index, int role) const
{
    // checkIndex confirms the index belongs to this model and is in range before mRecords.at is
    // used.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return mRecords.at(index.row()).value(kTitle).toString();
}

bool SnipvaneArrayModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::EditRole)
        return false;
    // Only the title key is replaced; the record's template is left as it was.
    mRecords[index.row()].insert(kTitle, value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags SnipvaneArrayModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

QVariant SnipvaneArrayModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return tr("Title");
    return {};
}
