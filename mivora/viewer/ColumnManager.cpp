/*
 * Maps the entry table's five columns between identifiers and translatable menu titles, and shows
 * or hides them from the View menu. setColumns keeps the known columns, and it must run before
 * awakeFromNib. awakeFromNib records which of those the header shows and wires each plain menu
 * item to viewMenuAction. viewMenuAction then hides or shows a column, moving width to or from the
 * title column. mAllColumnDic holds every known column, and mColumnDic holds the ones currently
 * shown.
 */
#include "ColumnManager.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

#include <array>

namespace {

struct ColumnTitle {
    const char *identifier;
    const char *title;
};

// QT_TRANSLATE_NOOP only marks the titles for translation and stores the English text. tr() in the
// "ColumnManager" context translates them at lookup.
const std::array<ColumnTitle, 5> kTitles{{
    {"flag", QT_TRANSLATE_NOOP("ColumnManager", "Flag")},
    {"icon", QT_TRANSLATE_NOOP("ColumnManager", "Icon")},
    {"feed_title", QT_TRANSLATE_NOOP("ColumnManager", "Site Title")},
    {"title", QT_TRANSLATE_NOOP("ColumnManager", "News Title")},
    {"date", QT_TRANSLATE_NOOP("ColumnManager", "Date")},
}};

const QString kTitleColumn = QStringLiteral("title");

} // namespace

ColumnManager::ColumnManager(QTableView *table, QMenu *viewMenu, QObject *parent)
    : QObject(parent), oTable(table), mViewMenu(viewMenu)
{
}

QStringList ColumnManager::columnIdentifiers()
{
    QStringList identifiers;
    for (const ColumnTitle &column : kTitles)
        identifiers << QString::fromLatin1(column.identifier);
    return identifiers;
}

QStringList ColumnManager::menuTitles()
{
    QStringList titles;
    for (const ColumnTitle &column : kTitles)
        titles << QString::fromLatin1(column.title);
    return titles;
}

// The text is compared with each translated title, so the localized menu text maps back to its
// identifier. Any other text gives an empty string.
QString ColumnManager::identifierForTitle(const QString &title)
{
    for (const ColumnTitle &column : kTitles) {
        if (title == tr(column.title))
            return QString::fromLatin1(column.identifier);
    }
    return QString();
}

// Unknown identifiers and negative sections are dropped. For a repeated identifier, the later
// column replaces the earlier one.
void ColumnManager::setColumns(const QList<Column> &columns)
{
    mAllColumnDic.clear();
    for (const Column &column : columns) {
        if (columnIdentifiers().contains(column.identifier) && column.section >= 0)
            mAllColumnDic.insert(column.identifier, column);
    }
}

void ColumnManager::awakeFromNib()
{
    // The shown set is rebuilt from scratch. A column whose section is past the header's count, or
    // hidden, counts as not shown.
    mColumnDic.clear();
    if (oTable) {
        const QHeaderView *header = oTable->horizontalHeader();
        for (const Column &column : std::as_const(mAllColumnDic)) {
            if (column.section < header->count() && !header->isSectionHidden(column.section))
                mColumnDic.insert(column.identifier, column);
        }
    }
    if (!mViewMenu)
        return;
    for (QAction *item : mViewMenu->actions()) {
        // Separators and items that open a submenu are left untouched.
        if (item->isSeparator() || item->menu())
            continue;
        item->setCheckable(true);
        const QString id = identifierForTitle(item->text());
        // An item whose text matches no known title stays unchecked.
        item->setChecked(!id.isEmpty() && mColumnDic.contains(id));
        // The check mark is this manager's: the toggle the click made is
        // undone before the switch reads it.
        disconnect(item, &QAction::triggered, this, nullptr);
        // Earlier handlers are disconnected first, so calling awakeFromNib again still leaves one
        // handler per item.
        connect(item, &QAction::triggered, this, [this, item] {
            item->setChecked(!item->isChecked());
            // After the toggle is undone, a checked item means the column was shown, so
            // viewMenuAction hides it.
            viewMenuAction(item);
        });
    }
}

int ColumnManager::width(const QString &identifier) const
{
    const auto found = mAllColumnDic.constFind(identifier);
    // Gives 0 without a table or for an identifier that setColumns did not keep.
    if (!oTable || found == mAllColumnDic.cend())
        return 0;
    return oTable->horizontalHeader()->sectionSize(found->section);
}

void ColumnManager::viewMenuAction(QAction *item)
{
    if (!item || !oTable)
        return;
    const QString id = identifierForTitle(item->text());
    const auto found = mAllColumnDic.constFind(id);
    if (id.isEmpty() || found == mAllColumnDic.cend())
        return;
    const Column column = found.value();
    QHeaderView *header = oTable->horizontalHeader();
    if (column.section >= header->count())
        return;
    const auto title = mAllColumnDic.constFind(kTitleColumn);
    // Width moves to or from the title column only when that column is known and is not the one
    // being toggled.
    const bool otherThanTitle = id != kTitleColumn && title != mAllColumnDic.cend();

    if (item->isChecked()) {
        // Traced: hiding a 60-pixel date column while the title column is 300 widens the title
        // column to 360.
        const int columnWidth = header->sectionSize(column.section);
        header->hideSection(column.section);
        mColumnDic.remove(id);
        if (otherThanTitle)
            header->resizeSection(title->section, header->sectionSize(title->section) + columnWidth);
        item->setChecked(false);
    } else {
        if (otherThanTitle) {
            // Traced: showing a column with minimumWidth 16 narrows a 360-pixel title column to
            // 344, but never below the header's minimum section size.
            const int narrowed = header->sectionSize(title->section) - column.minimumWidth;
            header->resizeSection(title->section, std::max(narrowed, header->minimumSectionSize()));
        }
        header->showSection(column.section);
        // The shown column moves to the last visual position, whatever its place was before.
        header->moveSection(header->visualIndex(column.section), header->count() - 1);
        mColumnDic.insert(id, column);
        item->setChecked(true);
    }
}
