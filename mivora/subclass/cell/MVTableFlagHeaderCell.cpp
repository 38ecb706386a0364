/*
 * Gives the flag column's header image, loaded once from the cells resources into a static pixmap.
 */
#include "MVTableFlagHeaderCell.h"

MVTableFlagHeaderCell::MVTableFlagHeaderCell(QObject *parent) : MVIconCell(parent) {}

MVTableFlagHeaderCell::~MVTableFlagHeaderCell() = default;

QPixmap MVTableFlagHeaderCell::image()
{
    static const QPixmap s_flag(QStringLiteral(":/cells/flag.png"));
    return s_flag;
}
