/*
 * A dialog for editing the toolbar's item list. The left list shows every allowed identifier once;
 * the right list shows the current arrangement, each row carrying its identifier under
 * Qt::UserRole. Add, Remove, Move Up, Move Down, Use Default and dragging change only the right
 * list. On OK, chosenItems reads the identifiers back in row order and itemsChosen hands them on
 * before the dialog accepts; Cancel emits nothing.
 */
#include "MVToolBarCustomizer.h"

#include "MVToolBar.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

MVToolBarCustomizer::MVToolBarCustomizer(const QStringList &current, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Customize Toolbar"));
    setObjectName(QStringLiteral("ToolBarCustomizer"));

    mPalette = new QListWidget;
    mPalette->setObjectName(QStringLiteral("Palette"));
    for (const QString &id : MVToolBar::allowedItemIdentifiers())
        mPalette->addItem(makeItem(id));
    mCurrent = new QListWidget;
    mCurrent->setObjectName(QStringLiteral("CurrentItems"));
    // InternalMove lets rows be dragged to reorder within this list only; nothing is dragged in
    // from the palette.
    mCurrent->setDragDropMode(QAbstractItemView::InternalMove);
    setCurrent(current);

    auto *add = new QPushButton(tr("Add"));
    auto *remove = new QPushButton(tr("Remove"));
    auto *up = new QPushButton(tr("Move Up"));
    auto *down = new QPushButton(tr("Move Down"));
    auto *reset = new QPushButton(tr("Use Default"));
    connect(add, &QPushButton::clicked, this, &MVToolBarCustomizer::addSelected);
    connect(remove, &QPushButton::clicked, this, &MVToolBarCustomizer::removeSelected);
    connect(up, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveSelected(1); });
    connect(reset, &QPushButton::clicked, this, &MVToolBarCustomizer::useDefault);
    // A double click adds the palette's current item, which the click has just made current.
    connect(mPalette, &QListWidget::itemDoubleClicked, this, &MVToolBarCustomizer::addSelected);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {add, remove, up, down, reset})
        buttons->addWidget(button);
    buttons->addStretch();

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Items")), 0, 0);
    grid->addWidget(new QLabel(tr("Toolbar")), 0, 2);
    grid->addWidget(mPalette, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(mCurrent, 1, 2);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Emitted before accept(), while both lists still exist.
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        emit itemsChosen(chosenItems());
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(box);
}

QListWidgetItem *MVToolBarCustomizer::makeItem(const QString &identifier)
{
    auto *item = new QListWidgetItem(MVToolBar::label(identifier));
    item->setData(Qt::UserRole, identifier);
    item->setToolTip(MVToolBar::toolTip(identifier));
    // Only table items get an icon. Spacers have neither a code nor the search identifier, so they
    // show text alone.
    if (MVToolBar::actionCode(identifier) || identifier == MVToolBar::searchItem)
        item->setIcon(QIcon(QStringLiteral(":/mivora/%1.png").arg(identifier)));
    return item;
}

void MVToolBarCustomizer::setCurrent(const QStringList &identifiers)
{
    mCurrent->clear();
    for (const QString &id : identifiers)
        mCurrent->addItem(makeItem(id));
}

QStringList MVToolBarCustomizer::chosenItems() const
{
    QStringList items;
    for (int i = 0; i < mCurrent->count(); ++i)
        items << mCurrent->item(i)->data(Qt::UserRole).toString();
    return items;
}

void MVToolBarCustomizer::addSelected()
{
    const QListWidgetItem *chosen = mPalette->currentItem();
    if (!chosen)
        return;
    const QString id = chosen->data(Qt::UserRole).toString();
    // A spacer is any identifier with no code that is not the search field. The palette holds only
    // allowed identifiers, so these are the three spacers.
    const bool spacer = !MVToolBar::actionCode(id) && id != MVToolBar::searchItem;
    // A non-spacer already in the right list is not added twice, the same rule
    // MVToolBar::validated applies.
    if (!spacer && chosenItems().contains(id))
        return;
    const int row = mCurrent->currentRow();
    // With row 2 selected, the new item goes to row 3 and becomes current, so repeated adds stay
    // in order. With nothing selected, it is appended.
    mCurrent->insertItem(row < 0 ? mCurrent->count() : row + 1, makeItem(id));
    mCurrent->setCurrentRow(row < 0 ? mCurrent->count() - 1 : row + 1);
}

void MVToolBarCustomizer::removeSelected()
{
    const int row = mCurrent->currentRow();
    // takeItem hands ownership back, so the item is deleted here.
    if (row >= 0)
        delete mCurrent->takeItem(row);
}

void MVToolBarCustomizer::moveSelected(int by)
{
    const int row = mCurrent->currentRow();
    const int to = row + by;
    // Nothing happens with no selection, Move Up on row 0, or Move Down on the last row.
    if (row < 0 || to < 0 || to >= mCurrent->count())
        return;
    // takeItem removes the row without deleting it, so the same item is reinserted at its new
    // position.
    mCurrent->insertItem(to, mCurrent->takeItem(row));
    mCurrent->setCurrentRow(to);
}

void MVToolBarCustomizer::useDefault()
{
    // Only the right list changes; nothing reaches the toolbar until OK.
    setCurrent(MVToolBar::defaultItemIdentifiers());
}
