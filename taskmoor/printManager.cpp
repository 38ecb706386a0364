/*
 * Appends the title that TmConnect reports to a QTextEdit's document in a fixed title font, and
 * prints or previews that document. generatePrintJob only adds text; print and preview render
 * whatever the view holds at that moment, so titles pile up across calls.
 */
#include "printManager.h"

#include "TmConnect.h"

#include <QDebug>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

printManager::printManager(TmConnect* interface, QTextEdit* printView, QObject* parent)
    : QObject(parent)
    , interface(interface)
    , printView(printView)
{
}

QFont printManager::titleFont()
{
    QFont font(QStringLiteral("Lucida Grande"));
    // Font matching takes the first of these that is installed: the Lucida
    // family itself, then the humanist sans-serifs closest to it.
    font.setFamilies({ QStringLiteral("Lucida Grande"), QStringLiteral("Lucida Sans Unicode"), QStringLiteral("Lucida Sans"),
        QStringLiteral("DejaVu Sans"), QStringLiteral("Bitstream Vera Sans"), QStringLiteral("Verdana"),
        QStringLiteral("Liberation Sans") });
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(16);
    return font;
}

void printManager::generatePrintJob()
{
    const QString title = interface->currentTitle();
    qInfo().noquote() << title;
    QTextCharFormat format;
    format.setFont(titleFont());
    QTextCursor cursor(printView->document());
    // Moving to End makes each call append after the text already there instead of inserting at
    // the start.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(title, format);
}

void printManager::print(QPrinter* printer) const
{
    printView->document()->print(printer);
}

void printManager::preview(QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, parent);
    // The preview asks for its pages through paintRequested; each request renders the whole print
    // view again onto the preview's printer.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { print(target); });
    dialog.exec();
}
