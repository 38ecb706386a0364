/*
 * Draws the icon column's header: the default site icon, scaled to a size fixed by the first call
 * and centred across the top of the frame.
 */
#include "MVTableIconHeaderCell.h"

#include <QPainter>

MVTableIconHeaderCell::MVTableIconHeaderCell(QObject *parent) : MVIconCell(parent) {}

MVTableIconHeaderCell::~MVTableIconHeaderCell() = default;

QPixmap MVTableIconHeaderCell::image()
{
    static const QPixmap s_favicon(QStringLiteral(":/cells/default_favicon.png"));
    return s_favicon;
}

QPixmap MVTableIconHeaderCell::preparedImage(double headerHeight)
{
    const QPixmap source = image();
    // Without the image the size stays unset and nothing is drawn.
    if (source.isNull())
        return {};
    if (mIconSize.isEmpty())
        mIconSize = QSizeF(headerHeight, headerHeight);
    // Stretched to exactly the kept size, e.g. a 17 by 17 square.
    return source.scaled(mIconSize.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void MVTableIconHeaderCell::drawInteriorWithFrame(QPainter *painter, const QRectF &frame)
{
    const QPixmap pixmap = preparedImage(frame.height());
    if (pixmap.isNull())
        return;
    painter->drawPixmap(QPointF(frame.x() + (frame.width() - pixmap.width()) / 2, frame.y()), pixmap);
}
