/*
 * Asks, after a file panel, how an OPML file is to be read or written. runImport and runExport
 * first show the open or save panel, starting in the home folder. They then show a modal dialog
 * that the constructor builds. It has a Format group (flat or with folders) and, for export only,
 * an Export group (whole tree or selected rows). Cancelling either step gives no Choice. The
 * accessors read the radio buttons after exec returns, so they only mean something while the
 * dialog object still exists.
 */
#include "MVOPMLOptionsDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Stacks two radio buttons in a titled box and puts them in one button group, so they exclude each
// other. The group is parented to the box and is destroyed with it. The box has no parent until
// the caller adds it to a layout.
QGroupBox *Group(const QString &title, QRadioButton *first, QRadioButton *second)
{
    auto *box = new QGroupBox(title);
    auto *layout = new QVBoxLayout(box);
    auto *group = new QButtonGroup(box);
    for (QRadioButton *button : {first, second}) {
        group->addButton(button);
        layout->addWidget(button);
    }
    return box;
}

} // namespace

MVOPMLOptionsDialog::MVOPMLOptionsDialog(bool forExport, QWidget *parent) : QDialog(parent)
{
    setObjectName(forExport ? QStringLiteral("OPMLExportOptions") : QStringLiteral("OPMLImportOptions"));
    setWindowTitle(forExport ? tr("Export OPML File") : tr("Import OPML File"));
    auto *layout = new QVBoxLayout(this);
    // An import dialog never creates mWhole or mSelection; both stay null, and selection() relies
    // on that.
    if (forExport) {
        mWhole = new QRadioButton(tr("Whole tree"));
        mSelection = new QRadioButton(tr("Selected rows"));
        mWhole->setChecked(true);
        layout->addWidget(Group(tr("Export"), mWhole, mSelection));
    }
    mFlat = new QRadioButton(tr("Flat"));
    mFolders = new QRadioButton(tr("With folders"));
    mFolders->setChecked(true);
    layout->addWidget(Group(tr("Format"), mFlat, mFolders));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Wide enough for the whole title beside the title bar's icon and
    // buttons, which window managers draw in a bold font.
    QFont titleFont = font();
    titleFont.setBold(true);
    // Example: if the bold title measures 150 pixels, the minimum width is the larger of the size
    // hint's width and 350.
    setMinimumWidth(std::max(sizeHint().width(), QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 200));
}

bool MVOPMLOptionsDialog::withFolders() const
{
    return mFolders->isChecked();
}

bool MVOPMLOptionsDialog::selection() const
{
    // mSelection is null on an import dialog, so this gives false there instead of dereferencing
    // null.
    return mSelection && mSelection->isChecked();
}

std::optional<MVOPMLOptionsDialog::Choice> MVOPMLOptionsDialog::runImport(QWidget *parent)
{
    // The home folder: the working folder of a program started from a menu
    // means nothing to the user.
    const QString path = QFileDialog::getOpenFileName(parent, tr("Import OPML File"), QDir::homePath(),
                                                      tr("OPML files (*.opml)"));
    if (path.isEmpty())
        return std::nullopt;
    MVOPMLOptionsDialog options(false, parent);
    if (options.exec() != QDialog::Accepted)
        return std::nullopt;
    // The selection flag is always false for an import, because that dialog shows no such choice.
    return Choice{path, options.withFolders(), false};
}

std::optional<MVOPMLOptionsDialog::Choice> MVOPMLOptionsDialog::runExport(QWidget *parent)
{
    QString path = QFileDialog::getSaveFileName(parent, tr("Export OPML File"), QDir::homePath(),
                                                tr("OPML files (*.opml)"));
    if (path.isEmpty())
        return std::nullopt;
    // Only the last suffix is compared. "feeds" becomes "feeds.opml", "feeds.OPML" is kept as it
    // is, and "feeds.xml" becomes "feeds.xml.opml".
    if (QFileInfo(path).suffix().compare(QLatin1String("opml"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".opml");
    MVOPMLOptionsDialog options(true, parent);
    if (options.exec() != QDialog::Accepted)
        return std::nullopt;
    return Choice{path, options.withFolders(), options.selection()};
}
