#pragma once

#include <QSizeF>
#include <QStyledItemDelegate>

// The base of the reader's cells: an icon size, (0, 0) until it is set or
// taken from the first row drawn.
class MVIconCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The role under which a model gives the cell its object value: the
    // node's dictionary in the outline, the Database row in the entry table.
    static constexpr int ObjectValueRole = Qt::UserRole + 1;

    explicit MVIconCell(QObject *parent = nullptr);
    ~MVIconCell() override;

    void setIconSize(const QSizeF &size) { mIconSize = size; }
    QSizeF iconSize() const { return mIconSize; }

    // Whether a row draws as the selected row of the focused view in the
    // active main window, where titles turn white.
    static bool isFocusedSelection(const QStyleOptionViewItem &option);

protected:
    // Set by the first draw when still (0, 0); drawing is const in Qt.
    mutable QSizeF mIconSize;
    bool mIsSelected = false;
};
