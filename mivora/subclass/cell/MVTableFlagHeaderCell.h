#pragma once

#include "MVIconCell.h"

#include <QPixmap>

// The header of the entry table's flag column: it holds the flag image.
class MVTableFlagHeaderCell : public MVIconCell {
    Q_OBJECT

public:
    explicit MVTableFlagHeaderCell(QObject *parent = nullptr);
    ~MVTableFlagHeaderCell() override;

    static QPixmap image();
};
