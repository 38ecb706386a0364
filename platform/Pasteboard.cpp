/*
 * Stores and fetches property lists on QMimeData under MIME types built from pasteboard type
 * names, encoding through PropertyList::write and decoding through PropertyList::read. The
 * clipboard is reached only when the running application object is a QGuiApplication.
 */
#include "Pasteboard.h"

#include "PropertyList.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace Pasteboard {

QString mimeType(const QString &type)
{
    // The type KTreePboardType becomes application/x-KTreePboardType; hasType, setPropertyList and
    // propertyList all build the format name here, so they always agree on it.
    return QStringLiteral("application/x-") + type;
}

bool hasType(const QMimeData *data, const QString &type)
{
    return data && data->hasFormat(mimeType(type));
}

bool setPropertyList(QMimeData *data, const QVariant &plist, const QString &type, QString *error)
{
    if (!data) {
        if (error)
            *error = QStringLiteral("no pasteboard");
        return false;
    }
    const QByteArray xml = PropertyList::write(plist, error);
    // write returns an empty array on failure and has already set *error, so nothing is put on the
    // data then.
    if (xml.isEmpty())
        return false;
    data->setData(mimeType(type), xml);
    return true;
}

QVariant propertyList(const QMimeData *data, const QString &type, QString *error)
{
    if (!hasType(data, type)) {
        if (error)
            *error = QStringLiteral("the pasteboard holds no %1").arg(type);
        return {};
    }
    return PropertyList::read(data->data(mimeType(type)), error);
}

const QMimeData *general()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard()->mimeData();
}

bool setGeneral(QMimeData *data)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        delete data;
        return false;
    }
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

} // namespace Pasteboard
