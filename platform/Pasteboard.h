#pragma once

#include <QString>
#include <QVariant>

class QMimeData;

// Named pasteboard types over QMimeData. A value put on a pasteboard under a
// type (such as "KTreePboardType") is a property list, carried as the XML
// text of the property-list codec under a MIME type derived from the name,
// so that it survives the system clipboard and drags between processes.
// Reading goes through the codec with its caps: data from another program is
// outside input.
namespace Pasteboard {

// The MIME type that carries a pasteboard type: "application/x-" + name.
QString mimeType(const QString &type);

bool hasType(const QMimeData *data, const QString &type);

// Puts the property list on the data under the type; false (and the reason
// in *error) when the value is no property list.
bool setPropertyList(QMimeData *data, const QVariant &plist, const QString &type, QString *error = nullptr);

// The property list held under the type, or an invalid QVariant when there
// is none or it does not read (the reason in *error).
QVariant propertyList(const QMimeData *data, const QString &type, QString *error = nullptr);

// The general pasteboard: the application's clipboard. Null without a
// QGuiApplication.
const QMimeData *general();

// Hands the data to the clipboard, which takes ownership; without a
// QGuiApplication the data is deleted and false returned.
bool setGeneral(QMimeData *data);

} // namespace Pasteboard
