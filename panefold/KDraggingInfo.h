#pragma once

#include <QString>
#include <QVariant>
#include <Qt>

class QMimeData;

// What a drop offers the data source and its delegate: the dragged data and
// the operations its source allows. Data dragged from other programs is
// outside input and is only ever read through the capped readers here.
class KDraggingInfo {
public:
    // URLs dragged from other programs (text/uri-list) are offered under this
    // pasteboard type as an array of their texts.
    static inline const QString urlType = QStringLiteral("NSURLPboardType");

    // A uri-list larger than this is not read at all.
    static constexpr qsizetype maxUriListBytes = 1024 * 1024;

    KDraggingInfo(const QMimeData *pasteboard, Qt::DropActions sourceOperationMask)
        : mPasteboard(pasteboard), mMask(sourceOperationMask)
    {
    }

    const QMimeData *draggingPasteboard() const { return mPasteboard; }
    Qt::DropActions draggingSourceOperationMask() const { return mMask; }

    // Whether the data holds the named pasteboard type.
    bool hasType(const QString &type) const;

    // The property list held under the named type; an invalid QVariant when
    // there is none or it does not read. The URL type gives the non-empty
    // lines of a uri-list, comments aside.
    QVariant propertyList(const QString &type) const;

private:
    QVariant urlList() const;

    const QMimeData *mPasteboard;
    Qt::DropActions mMask;
};
