#pragma once

#include "MVIconCell.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QVariantMap>

#include <functional>

// Draws a node of the subscription outline: an icon for a folder, a feed's
// site, the search list or a feed's loading state, then the title with the
// unread count in bold, grey while the feed loads, the search keyword and
// count for the search node, and white in the focused outline's selection.
class MVOutlineIconCell : public MVIconCell {
    Q_OBJECT

public:
    struct Title {
        QString text;
        QFont font;
        QColor color;
    };

    explicit MVOutlineIconCell(QObject *parent = nullptr);
    ~MVOutlineIconCell() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Draws the node in the frame; nothing for an empty dictionary.
    void drawInteriorWithFrame(QPainter *painter, const QRectF &frame, const QVariantMap &node,
                               bool focusedSelection) const;
    // The icon, or a null icon.
    QIcon createIcon(const QVariantMap &node) const;
    Title createTitle(const QVariantMap &node, const QRectF &frame, bool focusedSelection) const;

    // The shared images, by base name ("folder", "feed_update", ...).
    static QIcon image(const QString &name);

    // What the cell asks of the reader, which sits above it: a feed's site
    // icon, and a smart list's keyword and number of rows (false for a list
    // it does not know). Without them a feed shows the default icon and the
    // search node its plain title.
    using FeedIconLookup = std::function<QIcon(const QString &rdfUri)>;
    using SmartListLookup = std::function<bool(const QString &listId, QString *keyword, qsizetype *rows)>;
    void setFeedIconLookup(FeedIconLookup lookup) { mFeedIcon = std::move(lookup); }
    void setSmartListLookup(SmartListLookup lookup) { mSmartList = std::move(lookup); }

private:
    FeedIconLookup mFeedIcon;
    SmartListLookup mSmartList;
};
