#pragma once

#include <QVariant>

class QDialog;

// Told when a sheet of the main window ends: the sheet, 1 for OK or 0 for
// Cancel, and the context given when the sheet was opened.
class SheetDelegate {
public:
    virtual ~SheetDelegate() = default;
    virtual void sheetDidEnd(QDialog *sheet, int returnCode, const QVariant &context) = 0;
};
