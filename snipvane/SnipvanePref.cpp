/*
 * Builds and drives the pasteboard template pane: a table of titles beside an editor for the
 * selected record's template, a placeholder pop-up, and add, remove, insert and apply buttons.
 * initWithBundle builds the widgets once and loads the stored list into the model. The table's
 * current row decides which template the editor shows, and every text change is copied straight
 * into that record. Nothing reaches the user defaults until apply writes the model's whole array
 * under "cSnipvaneArray" and synchronises.
 */
#include "SnipvanePref.h"

#include "SnipvaneArrayModel.h"
#include "UserDefaults.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kSnipvaneArray = QStringLiteral("cSnipvaneArray");

// The placeholders offered, in the order of the pop-up: the title (a text of
// the reader's translations) and the row key "table.column".
struct Placeholder {
    const char *title;
    const char *key;
};
// The pop-up order follows this table. Titles are only marked for translation here and are
// translated in the "Mivora" context when the pop-up is filled; the key becomes the item data.
constexpr Placeholder kPlaceholders[] = {
    {QT_TRANSLATE_NOOP("Mivora", "RSS URI"), "feed.rdf_uri"},
    {QT_TRANSLATE_NOOP("Mivora", "Homepage URI"), "feed.link"},
    {QT_TRANSLATE_NOOP("Mivora", "Site Title"), "feed.title"},
    {QT_TRANSLATE_NOOP("Mivora", "Site Description"), "feed.description"},
    {QT_TRANSLATE_NOOP("Mivora", "Site Creator"), "feed.creator"},
    {QT_TRANSLATE_NOOP("Mivora", "Site Date"), "feed.date"},
    {QT_TRANSLATE_NOOP("Mivora", "News URI"), "entry.link"},
    {QT_TRANSLATE_NOOP("Mivora", "News Title"), "entry.title"},
    {QT_TRANSLATE_NOOP("Mivora", "News Description"), "entry.description"},
    {QT_TRANSLATE_NOOP("Mivora", "News Content"), "entry.content"},
    {QT_TRANSLATE_NOOP("Mivora", "News Date"), "entry.date"},
};

} // namespace

SnipvanePref::SnipvanePref() = default;

// The QPointer turns null if the view was destroyed elsewhere, and deleting null does nothing.
SnipvanePref::~SnipvanePref()
{
    // Still ours when no window took it.
    delete oView.data();
}

bool SnipvanePref::initWithBundle(const PreferencePaneBundle &)
{
    // A second init reuses the widgets, but the stored list is reloaded every time.
    if (!oView)
        buildView();
    // A missing or non-list value becomes an empty list through toList, leaving the model empty.
    setCSnipvaneArray(UserDefaults::standard().value(kSnipvaneArray).toList());
    return true;
}

QWidget *SnipvanePref::mainView() const
{
    return oView.data();
}

void SnipvanePref::buildView()
{
    oView = new QWidget;
    oView->setObjectName(QStringLiteral("oView"));
    // Parented to oView, so the model is deleted together with the view.
    mModel = new SnipvaneArrayModel(oView);

    oTable = new QTableView(oView);
    oTable->setObjectName(QStringLiteral("oTable"));
    oTable->setModel(mModel);
    oTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    oTable->setSelectionMode(QAbstractItemView::SingleSelection);
    oTable->horizontalHeader()->setStretchLastSection(true);
    oTable->verticalHeader()->hide();
    auto *add = new QPushButton(QStringLiteral("+"), oView);
    add->setObjectName(QStringLiteral("addButton"));
    add->setToolTip(tr("Add a template"));
    auto *remove = new QPushButton(QStringLiteral("-"), oView);
    remove->setObjectName(QStringLiteral("removeButton"));
    remove->setToolTip(tr("Remove the selected template"));

    oTemplateText = new QPlainTextEdit(oView);
    oTemplateText->setObjectName(QStringLiteral("oTemplateText"));
    oTagPopup = new QComboBox(oView);
    oTagPopup->setObjectName(QStringLiteral("oTagPopup"));
    for (const Placeholder &placeholder : kPlaceholders) {
        oTagPopup->addItem(QCoreApplication::translate("Mivora", placeholder.title),
                           QString::fromLatin1(placeholder.key));
    }
    auto *insert = new QPushButton(tr("Insert"), oView);
    insert->setObjectName(QStringLiteral("insertButton"));
    auto *apply = new QPushButton(tr("Apply"), oView);
    apply->setObjectName(QStringLiteral("applyButton"));

    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(add);
    listButtons->addWidget(remove);
    listButtons->addStretch();
    auto *list = new QVBoxLayout;
    list->addWidget(oTable);
    list->addLayout(listButtons);

    auto *tagRow = new QHBoxLayout;
    tagRow->addWidget(new QLabel(tr("Placeholder:"), oView));
    tagRow->addWidget(oTagPopup, 1);
    tagRow->addWidget(insert);
    auto *applyRow = new QHBoxLayout;
    applyRow->addStretch();
    applyRow->addWidget(apply);
    auto *editor = new QVBoxLayout;
    editor->addWidget(new QLabel(tr("Template:"), oView));
    editor->addWidget(oTemplateText, 1);
    editor->addLayout(tagRow);
    editor->addLayout(applyRow);

    auto *layout = new QHBoxLayout(oView);
    layout->addLayout(list, 2);
    layout->addLayout(editor, 3);
    // Starts at no less than 560 by 320, or larger if the layout asks for it.
    oView->resize(oView->sizeHint().expandedTo(QSize(560, 320)));

    // A change of current row shows that row's template; a cleared current row gives -1, which
    // disables the editor.
    connect(oTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { showTemplateOfRow(current.row()); });
    // After setRecords no row is current, so the editor is emptied and disabled.
    connect(mModel, &QAbstractItemModel::modelReset, this, [this] { showTemplateOfRow(-1); });
    // Each text change copies the whole text into the current record. With no current row, the row
    // is -1 and setTemplate ignores it.
    connect(oTemplateText, &QPlainTextEdit::textChanged, this, [this] {
        mModel->setTemplate(oTable->currentIndex().row(), oTemplateText->toPlainText());
    });
    connect(add, &QPushButton::clicked, this, &SnipvanePref::addRecord);
    connect(remove, &QPushButton::clicked, this, &SnipvanePref::removeRecord);
    connect(insert, &QPushButton::clicked, this, &SnipvanePref::insertTag);
    connect(apply, &QPushButton::clicked, this, &SnipvanePref::applyPBChange);
    // The pane opens with no record shown and the editor disabled.
    showTemplateOfRow(-1);
}

void SnipvanePref::showTemplateOfRow(int row)
{
    // Blocked so that loading a template does not fire textChanged and get written back as an
    // edit.
    const QSignalBlocker blocker(oTemplateText);
    oTemplateText->setPlainText(mModel->templateAt(row));
    oTemplateText->setEnabled(row >= 0);
}

void SnipvanePref::addRecord()
{
    const int row = mModel->addRecord(tr("Untitled"));
    const QModelIndex index = mModel->index(row, 0);
    // Making the new row current shows its empty template, and edit opens the title for typing
    // straight away.
    oTable->setCurrentIndex(index);
    oTable->edit(index);
}

void SnipvanePref::removeRecord()
{
    // The current row is read again after removal, so the editor follows whichever row is current
    // then, or is disabled at -1.
    mModel->removeRecord(oTable->currentIndex().row());
    showTemplateOfRow(oTable->currentIndex().row());
}

void SnipvanePref::insertTag()
{
    const QString key = oTagPopup->currentData().toString();
    // Nothing is inserted while the editor is disabled, since no record would receive the text.
    if (key.isEmpty() || !oTemplateText->isEnabled())
        return;
    // For the key "feed.link" this inserts "%%_feed.link_%%" at the cursor, replacing any selected
    // text.
    oTemplateText->insertPlainText(QStringLiteral("%%_") + key + QStringLiteral("_%%"));
}

void SnipvanePref::applyPBChange()
{
    // Taking the current cell away commits a title still being typed.
    const QModelIndex current = oTable->currentIndex();
    oTable->setCurrentIndex(QModelIndex());
    oTable->clearSelection();

    // The whole array replaces the stored list, and synchronize writes it out at once.
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(kSnipvaneArray, mModel->array());
    defaults.synchronize();

    // Clearing the current index disabled the editor, so the same row number is made current again
    // to show that record; removing the current index leaves the rows unchanged, so the number
    // still fits.
    if (current.isValid())
        oTable->setCurrentIndex(mModel->index(current.row(), 0));
}

void SnipvanePref::setCSnipvaneArray(const QVariantList &array)
{
    // Goes through recordsOf so malformed entries are dropped. The resulting model reset also
    // clears the editor.
    mModel->setRecords(SnipvaneArrayModel::recordsOf(array));
}

QVariantList SnipvanePref::cSnipvaneArray() const
{
    return mModel->array();
}
