/*
 * Checks ColumnManager against a real QTableView header and a QMenu holding its column titles.
 * Each toggle of a menu item hides or shows its section, keeps the item's check mark and isShown
 * in step, and trades width with the title column, section 3. Each case reads the title width
 * afresh, so the cases build on one another.
 */
#include "ColumnManager.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

struct ColumnSetup {
    const char *id;
    int section;
    int width;
    int minimum;
};

const ColumnSetup kColumns[] = {
    {"flag", 0, 20, 16}, {"icon", 1, 24, 18}, {"feed_title", 2, 120, 60}, {"title", 3, 300, 100}, {"date", 4, 100, 80},
};

class ColumnManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mModel.setColumnCount(5);
        // Set below every width of the setup, 20 being the smallest, so none of them is raised to
        // the header's minimum.
        mTable.horizontalHeader()->setMinimumSectionSize(10);
        mTable.setModel(&mModel);
        QList<ColumnManager::Column> columns;
        for (const ColumnSetup &c : kColumns) {
            mTable.horizontalHeader()->resizeSection(c.section, c.width);
            columns.append({c.id, c.section, c.minimum});
        }
        for (const QString &title : ColumnManager::menuTitles())
            mMenu.addAction(title);
        // A title ColumnManager does not know; triggering it later must change no section.
        mMenu.addAction("Something Else");
        mManager.setColumns(columns);
    }

    QAction *item(const QString &title) const
    {
        for (QAction *action : mMenu.actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }
    QHeaderView *header() const { return mTable.horizontalHeader(); }

    QStandardItemModel mModel;
    QTableView mTable;
    QMenu mMenu;
    // Declared after mTable and mMenu, so it is built after the two it points to and destroyed
    // before them.
    ColumnManager mManager{&mTable, &mMenu};
};

TEST_F(ColumnManagerTest, HidingWidensTheTitleAndShowingNarrowsItAndPutsTheColumnLast)
{
    header()->hideSection(4); // the date column starts hidden
    // awakeFromNib reads the header's hidden sections into the check marks; it runs again after
    // showing the date, so every item starts checked.
    mManager.awakeFromNib();
    EXPECT_FALSE(item("Date")->isChecked());
    EXPECT_TRUE(item("Flag")->isChecked());
    header()->showSection(4);
    mManager.awakeFromNib();

    const struct {
        const char *title;
        int section;
        int width;
        int minimum;
    } cases[] = {
        {"Flag", 0, 20, 16}, {"Icon", 1, 24, 18}, {"Site Title", 2, 120, 60}, {"Date", 4, 100, 80},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const int title = header()->sectionSize(3);
        item(c.title)->trigger();
        EXPECT_TRUE(header()->isSectionHidden(c.section));
        EXPECT_FALSE(item(c.title)->isChecked());
        EXPECT_FALSE(mManager.isShown(ColumnManager::identifierForTitle(c.title)));
        // Hiding hands the column's whole width to the title: for the flag, 20 wide, a title of
        // 300 becomes 320.
        EXPECT_EQ(header()->sectionSize(3), title + c.width);

        item(c.title)->trigger();
        EXPECT_FALSE(header()->isSectionHidden(c.section));
        EXPECT_TRUE(item(c.title)->isChecked());
        // Showing gives the column back its own width but takes only its minimum from the title:
        // 320 becomes 304 with the flag again 20 wide, and the column moves to the last visual
        // place.
        EXPECT_EQ(header()->sectionSize(3), title + c.width - c.minimum);
        EXPECT_EQ(header()->visualIndex(c.section), 4);
        EXPECT_EQ(header()->sectionSize(c.section), c.width);
    }

    // The title column itself changes no other width; an unknown item does
    // nothing.
    const int flag = header()->sectionSize(0);
    item("News Title")->trigger();
    EXPECT_TRUE(header()->isSectionHidden(3));
    EXPECT_EQ(header()->sectionSize(0), flag);
    item("News Title")->trigger();
    EXPECT_EQ(header()->visualIndex(3), 4);
    item("Something Else")->trigger();
    for (int section = 0; section < 5; ++section)
        EXPECT_FALSE(header()->isSectionHidden(section));
}

} // namespace
