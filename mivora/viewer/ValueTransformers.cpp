#include "ValueTransformers.h"

#include "MVFeedInfo.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>

namespace {

// A number, a boolean or a text of a number that reads as true.
bool IsTrue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok)
        return number != 0;
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QIcon FlagIcon()
{
    static const QIcon icon = [] {
        const QString resource = QStringLiteral(":/cells/flag.png");
        if (QFile::exists(resource))
            return QIcon(resource);
        // Drawn when the image is not compiled in: an orange pennant.
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(90, 90, 90), 1.5));
        painter.drawLine(QPointF(3.5, 2), QPointF(3.5, 15));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(240, 130, 0));
        painter.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(14, 5.5), QPointF(4, 9)}));
        painter.end();
        return QIcon(pixmap);
    }();
    return icon;
}

} // namespace

QColor ReadStatusTransformer(const QVariant &readStatus)
{
    bool ok = false;
    const qlonglong status = readStatus.toLongLong(&ok);
    if (ok && status == 1)
        return QColor(Qt::red);
    if (ok && status == -1)
        return QColor(255, 128, 0);
    return QColor(Qt::black);
}

QIcon FlagTransformer(const QVariant &flag)
{
    return IsTrue(flag) ? FlagIcon() : QIcon();
}

QString FeedTitleTransformer(const QVariant &rdfUri)
{
    return MVFeedInfo::defaultMVFeedInfo().shortTitleForURI(rdfUri.toString());
}

QIcon FeedIconTransformer(const QVariant &rdfUri)
{
    return MVFeedInfo::defaultMVFeedInfo().iconForURI(rdfUri.toString());
}
