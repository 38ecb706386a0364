/*
 * Implements the panel interface with modal Qt file dialogs and message boxes parented to the
 * stored window. Each open or save call builds a QFileDialog on the stack, limits it with a name
 * filter derived from the type extension, and hands it to chosenPath, which runs it and returns
 * the first chosen file or an empty string. The message-box methods block in exec until the user
 * answers, and the caller then gets that answer.
 */
#include "TmDialogPanels.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Translates under the "TmDialogPanels" context, so strings in these free helpers and in the class
// methods share one translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("TmDialogPanels", text);
}

// Three known types get a named filter; any other extension falls back to a generic pattern, e.g.
// "csv" gives "Files (*.csv)".
QString filterFor(const QString& type)
{
    if (type == QLatin1String("tmdoc"))
        return tr("Taskmoor documents (*.tmdoc)");
    if (type == QLatin1String("html"))
        return tr("HTML files (*.html)");
    if (type == QLatin1String("txt"))
        return tr("Text files (*.txt)");
    return tr("Files (*.%1)").arg(type);
}

QString chosenPath(QFileDialog& dialog)
{
    // A rejected dialog and an accepted one with no selection both give an empty string, which
    // callers read as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

TmDialogPanels::TmDialogPanels(QWidget* window)
    : m_window(window)
{
}

QString TmDialogPanels::openPath(const QString& type)
{
    QFileDialog dialog(m_window, tr("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(filterFor(type));
    return chosenPath(dialog);
}

QString TmDialogPanels::savePath(const QString& type)
{
    QFileDialog dialog(m_window, tr("Save"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filterFor(type));
    // A typed name without a suffix gets the type added, e.g. "plan" with type "tmdoc" becomes
    // "plan.tmdoc".
    dialog.setDefaultSuffix(type);
    return chosenPath(dialog);
}

bool TmDialogPanels::confirmReplace(const QString& path)
{
    QMessageBox box(QMessageBox::Warning, QString(), tr("“%1” already exists. Do you want to replace it?").arg(QFileInfo(path).fileName()),
        QMessageBox::Cancel, m_window);
    box.setInformativeText(tr("Replacing it will overwrite its current contents."));
    QPushButton* replace = box.addButton(tr("Replace"), QMessageBox::DestructiveRole);
    // Cancel is the default, so pressing Enter never overwrites the file.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // Escape or Cancel leaves clickedButton different from replace, so only the Replace button
    // gives true.
    return box.clickedButton() == replace;
}

void TmDialogPanels::alert(const QString& message, const QString& reason)
{
    QMessageBox box(QMessageBox::Warning, QString(), message, QMessageBox::Ok, m_window);
    box.setInformativeText(reason);
    box.exec();
}

TmPanels::UnsavedAnswer TmDialogPanels::askToSave()
{
    QMessageBox box(QMessageBox::Warning, QString(), tr("Do you want to save the changes to this document?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_window);
    box.setInformativeText(tr("Your changes will be lost if you don't save them."));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return UnsavedAnswer::Save;
    case QMessageBox::Discard:
        return UnsavedAnswer::Discard;
    // Cancel and any other result, such as closing the box, count as Cancel, so the document is
    // then kept open.
    default:
        return UnsavedAnswer::Cancel;
    }
}
