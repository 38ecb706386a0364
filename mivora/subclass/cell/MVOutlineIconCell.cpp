/*
 * Paints each outline node from the dictionary its model gives under ObjectValueRole. paint has
 * the style draw the row's background with text and icon removed, then drawInteriorWithFrame draws
 * createIcon's icon and createTitle's text by hand. Images come from a static table filled on
 * first use, or from the feed-icon lookup; the smart-list lookup gives a search node's keyword and
 * row count. The icon size is fixed by the first row that has an icon and is then kept for every
 * later row.
 */
#include "MVOutlineIconCell.h"

#include "MVTree.h"

#include <QApplication>
#include <QHash>
#include <QPainter>

namespace {

// The states of a feed's "loading" value that get their own image.
constexpr int kWaiting = -1;
constexpr int kLoading = 1;
constexpr int kError = -2;

} // namespace

MVOutlineIconCell::MVOutlineIconCell(QObject *parent) : MVIconCell(parent) {}

MVOutlineIconCell::~MVOutlineIconCell() = default;

QIcon MVOutlineIconCell::image(const QString &name)
{
    // Loaded once each and kept for the life of the program.
    static QHash<QString, QIcon> images;
    // Each name builds its QIcon on first request and is served from the table after that.
    auto it = images.find(name);
    if (it == images.end())
        it = images.insert(name, QIcon(QStringLiteral(":/cells/%1.png").arg(name)));
    return *it;
}

void MVOutlineIconCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Text and icon are taken out so the style draws only background and selection; the interior
    // is drawn below.
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    // Data that is not a map gives an empty dictionary, which draws nothing over the background.
    drawInteriorWithFrame(painter, QRectF(option.rect), index.data(ObjectValueRole).toMap(),
                          isFocusedSelection(option));
}

void MVOutlineIconCell::drawInteriorWithFrame(QPainter *painter, const QRectF &frame, const QVariantMap &node,
                                              bool focusedSelection) const
{
    if (node.isEmpty())
        return;
    const double x = frame.x();
    const double y = frame.y();
    const double h = frame.height();
    const QIcon icon = createIcon(node);
    double iconWidth = 0;
    if (!icon.isNull()) {
        // The first icon drawn fixes the size to a square of the row height, e.g. a 20-pixel row
        // gives 20 by 20.
        if (mIconSize.isEmpty())
            mIconSize = QSizeF(h, h);
        iconWidth = mIconSize.width();
        // Centred vertically: a 24-pixel row with a 20-pixel icon puts the icon at y + 2.
        const QRectF target(x + 5.0, y + (h - mIconSize.height()) / 2, mIconSize.width(), mIconSize.height());
        icon.paint(painter, target.toRect());
    }
    const Title title = createTitle(node, frame, focusedSelection);
    double left = x + 5.0;
    // With x = 0 and a 20-pixel icon the text starts at 30; with no icon it starts at 5.
    if (iconWidth > 0)
        left += iconWidth + 5.0;
    painter->save();
    painter->setFont(title.font);
    painter->setPen(title.color);
    painter->drawText(QRectF(left, y, std::max(0.0, frame.right() - left), h), Qt::AlignLeft | Qt::AlignVCenter,
                      title.text);
    painter->restore();
}

QIcon MVOutlineIconCell::createIcon(const QVariantMap &node) const
{
    const QVariant loading = node.value(MVTree::Loading);
    if (loading.isValid()) {
        // A loading value of -1, 1 or -2 shows its state image in place of the node's own icon;
        // any other value, such as 0, falls through to the node's kind.
        switch (loading.toInt()) {
        case kWaiting:
            return image(QStringLiteral("feed_waiting"));
        case kLoading:
            return image(QStringLiteral("feed_update"));
        case kError:
            return image(QStringLiteral("feed_error"));
        default:
            break;
        }
    }
    if (node.contains(MVTree::RdfUri))
        return mFeedIcon ? mFeedIcon(node.value(MVTree::RdfUri).toString()) : image(QStringLiteral("default_favicon"));
    if (node.contains(MVTree::SmartList))
        return image(QStringLiteral("search"));
    return image(QStringLiteral("folder"));
}

MVOutlineIconCell::Title MVOutlineIconCell::createTitle(const QVariantMap &node, const QRectF &frame,
                                                        bool focusedSelection) const
{
    // Presence decides: a present but empty custom title is an empty title.
    QString text = QStringLiteral("untitled");
    if (node.contains(MVTree::CustomTitle))
        text = node.value(MVTree::CustomTitle).toString();
    else if (node.contains(MVTree::BaseTitle))
        text = node.value(MVTree::BaseTitle).toString();

    Title title;
    title.font = QApplication::font();
    // The row's height less 5, in pixels, so the text fits the row.
    title.font.setPixelSize(std::max(1, static_cast<int>(frame.height() - 5.0)));
    title.color = Qt::black;

    const QVariant loading = node.value(MVTree::Loading);
    const int state = loading.toInt();
    if (node.contains(MVTree::SmartList)) {
        QString keyword;
        qsizetype rows = 0;
        // Without a lookup, or for a list it does not know, the node keeps its plain title.
        const bool known = mSmartList && mSmartList(node.value(MVTree::SmartList).toString(), &keyword, &rows);
        // E.g. keyword "qt" with two rows gives "Search (qt : 2)"; a search title is never bold.
        title.text = !known || keyword.isEmpty()
            ? text
            : QStringLiteral("%1 (%2 : %3)").arg(text, keyword, QString::number(rows));
    } else if (!loading.isValid() || state == 0 || state == kError) {
        const int count = node.value(MVTree::UnreadCount).toInt();
        if (count > 0) {
            title.font.setBold(true);
            // Both values go in one arg call, so a "%1" inside the title stays literal: "%1 %2"
            // with one unread gives "%1 %2 (1)".
            title.text = QStringLiteral("%1 (%2)").arg(text, QString::number(count));
        } else {
            title.text = text;
        }
    } else {
        // Loading or waiting: no count until the feed is stored.
        title.text = text;
        title.color = Qt::gray;
    }
    if (focusedSelection)
        title.color = Qt::white;
    return title;
}
