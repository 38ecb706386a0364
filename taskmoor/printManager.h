#pragma once

#include <QFont>
#include <QObject>

class QPrinter;
class QTextEdit;
class QWidget;
class TmConnect;

// Collects task titles in the print view, each in the title font, and
// prints that view (directly or through the print preview).
class printManager : public QObject {
    Q_OBJECT

public:
    printManager(TmConnect* interface, QTextEdit* printView, QObject* parent = nullptr);

    // Appends the current task's title to the print view.
    void generatePrintJob();

    // Renders the print view's text on `printer`.
    void print(QPrinter* printer) const;
    // Shows the print preview of the print view, from which it can be printed.
    void preview(QWidget* parent);

    // "Lucida Grande" at 16 points, with close sans-serif substitutes for
    // systems that do not have it.
    static QFont titleFont();

private:
    TmConnect* interface;
    QTextEdit* printView;
};
