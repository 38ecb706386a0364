/*
 * Builds a non-modal panel around a read-only, unwrapped, fixed-width text view and fills it from
 * a cached file. showSourceOfFile reads and decodes the file first and touches the view and window
 * only when that succeeds.
 */
#include "MVXMLSourcePanel.h"

#include "KData.h"

#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

MVXMLSourcePanel::MVXMLSourcePanel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("XMLPanel"));
    setWindowTitle(tr("XML Source"));
    setModal(false);
    resize(640, 480);
    oXMLSource = new QPlainTextEdit;
    oXMLSource->setObjectName(QStringLiteral("XMLSource"));
    oXMLSource->setReadOnly(true);
    oXMLSource->setLineWrapMode(QPlainTextEdit::NoWrap);
    oXMLSource->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(oXMLSource);
}

MVXMLSourcePanel::Result MVXMLSourcePanel::showSourceOfFile(const QString &path)
{
    QFile file(path);
    // An empty path, a file that does not open, or one larger than 16 MiB gives NoFile before any
    // byte is read.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > maxSourceBytes)
        return Result::NoFile;
    const QByteArray bytes = file.read(maxSourceBytes);
    const QString text = KData::autoEncode(bytes);
    // A null string, not an empty one, is what marks bytes that no encoding fits.
    if (text.isNull())
        return Result::NoText;
    oXMLSource->setPlainText(text);
    show();
    raise();
    activateWindow();
    return Result::Shown;
}
