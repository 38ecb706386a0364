#pragma once

#include "MVIconCell.h"

#include <QPixmap>

// The header of the entry table's icon column: the default site icon,
// scaled to the header's height.
class MVTableIconHeaderCell : public MVIconCell {
    Q_OBJECT

public:
    explicit MVTableIconHeaderCell(QObject *parent = nullptr);
    ~MVTableIconHeaderCell() override;

    // The image at the icon size, which an unset size takes from the
    // header height.
    QPixmap preparedImage(double headerHeight);
    void drawInteriorWithFrame(QPainter *painter, const QRectF &frame);

    static QPixmap image();
};
