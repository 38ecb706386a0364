#pragma once

#include <QAbstractTableModel>
#include <QVariantList>
#include <QVariantMap>

// The custom pasteboard templates being edited: one row per record, the
// record's title in the only column. The template of a record is edited
// beside the table, through templateAt() and setTemplate().
class SnipvaneArrayModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static const QString kTitle;    // "cSnipvaneTitle"
    static const QString kTemplate; // "cSnipvaneTemplate"

    using QAbstractTableModel::QAbstractTableModel;

    // The records of a stored array: anything that is not a dictionary whose
    // values are all texts is dropped; an array that is not one gives none.
    static QList<QVariantMap> recordsOf(const QVariant &stored);

    void setRecords(const QList<QVariantMap> &records);
    QVariantList array() const;

    // Appends a record with the title and an empty template; its row.
    int addRecord(const QString &title);
    void removeRecord(int row);
    QString templateAt(int row) const;
    void setTemplate(int row, const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QVariantMap> mRecords;
};
