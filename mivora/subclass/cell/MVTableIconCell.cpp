/*
 * Paints an entry-table cell from its row map: a title without markup is drawn as one clipped line
 * of text, and a title with markup goes through markupDocument into a rich-text document drawn at
 * the cell's inset corner. Both take their colour from the row's read status, white for the
 * focused selection. The markup layout uses shared preferences built once at the first draw: the
 * font family, a pixel size from the row height, and a style sheet read through a finder set on
 * the class.
 */
#include "MVTableIconCell.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>

namespace {

// A document that never loads anything: images and style sheets a title
// names are not fetched, neither from files nor from the network.
class OfflineDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    // Every resource request returns an empty value, so image and style-sheet URLs in a title stay
    // unloaded.
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

std::function<QString()> &StyleSheetFinder()
{
    // One finder for the whole program, set through setStyleSheetFinder.
    static std::function<QString()> finder;
    return finder;
}

// The largest style sheet read.
constexpr qint64 kMaxStyleSheetBytes = 256 * 1024;

QString ReadStyleSheet()
{
    const std::function<QString()> &finder = StyleSheetFinder();
    const QString path = finder ? finder() : QString();
    if (path.isEmpty())
        return {};
    QFile file(path);
    // A file that cannot be opened, or one over 256 KiB, gives no style sheet.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxStyleSheetBytes)
        return {};
    return QString::fromUtf8(file.read(kMaxStyleSheetBytes));
}

QString ColourWord(const QVariantMap &row, bool focusedSelection)
{
    if (focusedSelection)
        return QStringLiteral("white");
    // Status 1 is red and -1 purple here, against orange in PlainColour; a missing status reads as
    // 0 and is black.
    switch (row.value(QStringLiteral("entry.read_status")).toInt()) {
    case 1:
        return QStringLiteral("red");
    case -1:
        return QStringLiteral("purple");
    default:
        return QStringLiteral("black");
    }
}

QColor PlainColour(const QVariantMap &row, bool focusedSelection)
{
    if (focusedSelection)
        return Qt::white;
    switch (row.value(QStringLiteral("entry.read_status")).toInt()) {
    case 1:
        return Qt::red;
    case -1:
        return QColor(255, 128, 0);
    default:
        return Qt::black;
    }
}

} // namespace

MVTableIconCell::MVTableIconCell(QObject *parent) : MVIconCell(parent) {}

MVTableIconCell::~MVTableIconCell() = default;

void MVTableIconCell::setStyleSheetFinder(std::function<QString()> finder)
{
    StyleSheetFinder() = std::move(finder);
}

const MVTableIconCell::WebPreferences &MVTableIconCell::webPreferences(double rowHeight)
{
    // Made once, from the first row height drawn, and kept.
    static const WebPreferences sg_webpref = [rowHeight] {
        WebPreferences preferences;
        QFont font = QApplication::font();
        font.setPixelSize(std::max(1, static_cast<int>(rowHeight - 5.0)));
        preferences.defaultFontSize = font.pixelSize();
        preferences.standardFontFamily = font.family();
        preferences.userStyleSheet = ReadStyleSheet();
        return preferences;
    }();
    return sg_webpref;
}

bool MVTableIconCell::hasMarkup(const QString &title)
{
    // Any "<" with a ">" later on the same line counts, so "a < b > c" is treated as markup.
    static const QRegularExpression markup(QStringLiteral("<.*?>"));
    return markup.match(title).hasMatch();
}

std::unique_ptr<QTextDocument> MVTableIconCell::markupDocument(const QString &title, const QString &colourWord,
                                                               double width)
{
    auto document = std::make_unique<OfflineDocument>();
    const WebPreferences &preferences = webPreferences(0);
    QFont font(preferences.standardFontFamily);
    font.setPixelSize(std::max(1, preferences.defaultFontSize));
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    if (!preferences.userStyleSheet.isEmpty())
        document->setDefaultStyleSheet(preferences.userStyleSheet);
    // The title goes into the HTML unescaped, inside a div coloured by the word from ColourWord.
    document->setHtml(QStringLiteral("<div style='color:%1;'>%2</div>").arg(colourWord, title));
    // No row shows this many characters: a longer text is cut to it at once.
    constexpr int kMaxShown = 1000;
    // The count includes the closing paragraph separator; everything from position 1000 on is
    // removed.
    if (document->characterCount() > kMaxShown) {
        QTextCursor cursor(document.get());
        cursor.setPosition(kMaxShown);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // One line, cut at its end one character at a time until it fits.
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    document->setDefaultTextOption(option);
    // Each pass drops the last character and measures again: a long bold title in a 100-pixel
    // width loses characters from its end until idealWidth falls below 100.
    while (!document->isEmpty() && document->idealWidth() >= width) {
        QTextCursor cursor(document.get());
        cursor.movePosition(QTextCursor::End);
        if (!cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor))
            break;
        cursor.removeSelectedText();
        if (document->characterCount() <= 1)
            break;
    }
    // A count of 1 is only the final separator; clearing makes isEmpty true so the caller draws
    // nothing.
    if (document->characterCount() <= 1)
        document->clear();
    return document;
}

void MVTableIconCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    drawInteriorWithFrame(painter, QRectF(option.rect), index.data(ObjectValueRole).toMap(), isFocusedSelection(option));
}

void MVTableIconCell::drawInteriorWithFrame(QPainter *painter, const QRectF &frame, const QVariantMap &row,
                                            bool focusedSelection) const
{
    // Called before markupDocument, which passes 0, so the preferences take a real row height: a
    // 20-pixel row gives 15-pixel text rather than the 1-pixel floor.
    webPreferences(frame.height());
    const QString title = row.value(QStringLiteral("entry.title")).toString();
    if (title.isEmpty())
        return;
    // A frame under 5 wide gives a negative width, an empty intersection with the frame, and so a
    // clip that draws nothing.
    const QRectF rect(frame.x() + 5.0, frame.y(), frame.width() - 5.0, frame.height());
    painter->save();
    painter->setClipRect(rect.intersected(frame), Qt::IntersectClip);
    if (hasMarkup(title)) {
        std::unique_ptr<QTextDocument> document = markupDocument(title, ColourWord(row, focusedSelection), rect.width());
        if (!document->isEmpty()) {
            // The layout draws from (0, 0), so the painter moves to the inset corner and the clip
            // is given in document coordinates.
            painter->translate(rect.topLeft());
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, 0, rect.width(), rect.height());
            document->documentLayout()->draw(painter, context);
        }
    } else {
        QFont font = QApplication::font();
        // The same rule as the markup preferences: row height less 5, at least 1 pixel.
        font.setPixelSize(std::max(1, static_cast<int>(frame.height() - 5.0)));
        painter->setFont(font);
        painter->setPen(PlainColour(row, focusedSelection));
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    }
    painter->restore();
}
