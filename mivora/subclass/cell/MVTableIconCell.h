#pragma once

#include "MVIconCell.h"

#include <QFont>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QTextDocument;

// Draws an entry's title in the colour of its read status: unread red, -1
// orange, others black, white in the focused table's selection. A title
// with markup is laid out as HTML (resources never loaded) in the same
// colours, purple for -1, and cut one character at a time at its end until
// it fits; a plain title is clipped.
class MVTableIconCell : public MVIconCell {
    Q_OBJECT

public:
    // What markup titles are laid out with, fixed at the first draw.
    struct WebPreferences {
        int defaultFontSize = 0;
        QString standardFontFamily;
        QString userStyleSheet; // empty: none
    };

    explicit MVTableIconCell(QObject *parent = nullptr);
    ~MVTableIconCell() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    void drawInteriorWithFrame(QPainter *painter, const QRectF &frame, const QVariantMap &row,
                               bool focusedSelection) const;

    // Whether the title holds markup.
    static bool hasMarkup(const QString &title);
    // The markup title as it is drawn in a rectangle of that width: the HTML
    // document after the cut (empty text when nothing fits).
    static std::unique_ptr<QTextDocument> markupDocument(const QString &title, const QString &colourWord,
                                                         double width);

    // The shared preferences; made at the first draw from the row height.
    static const WebPreferences &webPreferences(double rowHeight);
    // Finds the reader's style sheet "mivora.css" (a path, or empty when
    // there is none); without a finder there is no style sheet.
    static void setStyleSheetFinder(std::function<QString()> finder);
};
