#pragma once

#include <QDialog>

class QPlainTextEdit;

// The panel that shows the last downloaded copy of a feed as text, its
// encoding detected from the bytes. Read-only and not modal.
class MVXMLSourcePanel : public QDialog {
    Q_OBJECT

public:
    // Largest cached copy shown.
    static constexpr qint64 maxSourceBytes = 16 * 1024 * 1024;

    enum class Result {
        NoFile, // no cached copy (or one too large to show)
        NoText, // the bytes decode with no encoding we know
        Shown,
    };

    explicit MVXMLSourcePanel(QWidget *parent = nullptr);

    // Shows the file's text; the panel and its text stay as they were
    // unless the result is Shown.
    Result showSourceOfFile(const QString &path);
    QPlainTextEdit *textView() const { return oXMLSource; }

private:
    QPlainTextEdit *oXMLSource = nullptr;
};
