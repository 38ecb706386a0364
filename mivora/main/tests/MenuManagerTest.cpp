/*
 * Tests the menu command path. Titles and menu items become codes posted as
 * MVMenuActionNotification, CodeRecorder collects each code seen on that notification, and
 * ActionTable passes codes to an owner's handlers. Other tests check three things: how
 * MenuManager's boolean properties, set by name through the Qt property system, enable, disable
 * and check MainMenu's items; how cSelectOutline follows the feed and folder flags; and which
 * menus menuWithType returns. Each test builds its own manager, and a MainMenu is built from an
 * existing one.
 */
#include "ActionTable.h"
#include "MainMenu.h"
#include "MenuManager.h"
#include "MivoraNotifications.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Every code posted on the command bus while it lives.
class CodeRecorder {
public:
    CodeRecorder()
    {
        // Observes for the recorder's whole life through its own QObject. A post whose code cannot
        // be read is recorded as -100, so it still appears as a mismatch in the exact-list
        // comparisons.
        NotificationCenter::defaultCenter().addObserver(
            &mObserver,
            [this](const Notification &n) {
                const std::optional<MenuActionType> code = MenuActionCode(n);
                mCodes << (code ? *code : -100);
            },
            MVMenuActionNotification);
    }
    // Hands back the codes collected since the last call and empties the list, so each check sees
    // only the posts from its own step.
    QList<int> take() { return std::exchange(mCodes, {}); }

private:
    QObject mObserver;
    QList<int> mCodes;
};

TEST(MenuManager, EveryCommandTitlePostsItsCodeFromEveryItem)
{
    MenuManager manager;
    MainMenu menus(manager);
    CodeRecorder recorder;
    // Pins the table at twenty entries, so adding or removing a command makes this test fail until
    // the count is updated.
    ASSERT_EQ(MenuAction::Titles.size(), 20u);
    for (const MenuAction::Title &entry : MenuAction::Titles) {
        // Looked up by translated title; exactly one post carrying exactly this entry's code is
        // expected.
        manager.doMenuActionWithTitle(MenuManager::tr(entry.title));
        EXPECT_EQ(recorder.take(), QList<int>{entry.code}) << entry.title;

        const QList<QAction *> items = menus.itemsWithTitle(entry.title);
        ASSERT_FALSE(items.isEmpty()) << entry.title;
        for (QAction *item : items) {
            // Forced on because, with no selection flags set, many items start disabled, and
            // trigger does nothing on a disabled QAction.
            item->setEnabled(true);
            item->trigger();
            EXPECT_EQ(recorder.take(), QList<int>{entry.code}) << entry.title;
        }
    }
}

TEST(MenuManager, TitlesThatNameNoCommandPostNothing)
{
    MenuManager manager;
    MainMenu menus(manager);
    CodeRecorder recorder;
    // Wrong case, a trailing space, the empty string, "Subscribe" without its dots, and items that
    // are not commands must all post nothing. A null sender and the Last Update item must post
    // nothing too.
    for (const char *title : {"Quit Mivora", "Last Update", "", "update all", "Delete ", "Subscribe"})
        manager.doMenuActionWithTitle(title);
    manager.menuAction(nullptr);
    menus.lastUpdateItem()->trigger();
    EXPECT_TRUE(recorder.take().isEmpty());
}

TEST(MenuManager, ControllersRunOnlyTheCodesOfTheirTable)
{
    struct Owner {
        QList<int> handled;
        void handle(MenuActionType code) { handled << code; }
    } owner;
    // The table names two commands, and both are routed to the same member function.
    const ActionTable<Owner> table{{MenuAction::UpdateAll, &Owner::handle}, {MenuAction::OpenWebPage, &Owner::handle}};
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(
        &observer, [&](const Notification &n) { table.perform(&owner, n); }, MVMenuActionNotification);

    // Only 8 and 6 are expected to run, in posting order; the other codes, -1 included, are not in
    // the table.
    for (MenuActionType code : {8, 6, 14, 23, -1, 22})
        PostMenuAction(code);
    // Malformed posts follow: a code given as a string, a post with no code, and 1 << 40 =
    // 1099511627776, which does not fit an int. None of them may reach the handler.
    PostMVNotification(MVMenuActionNotification, nullptr, QString("8"));
    PostMVNotification(MVMenuActionNotification, nullptr);
    PostMVNotification(MVMenuActionNotification, nullptr, qlonglong(1) << 40);
    EXPECT_EQ(owner.handled, (QList<int>{8, 6}));
}

TEST(MenuManager, SelectOutlineFollowsTheFeedAndFolderFlags)
{
    MenuManager manager;
    // Counts the change signal; the final expectation shows it fires only when cSelectOutline
    // actually changes.
    QSignalSpy outlineChanged(&manager, &MenuManager::cSelectOutlineChanged);
    const struct {
        const char *flag;
        bool value;
        bool outline;
    } steps[] = {
        {"cSelectFeed", true, true},    {"cSelectFolder", true, true}, {"cSelectFeed", false, true},
        {"cSelectFolder", false, false}, {"cSelectFolder", false, false},
    };
    // cSelectOutline is feed or folder, giving true, true, true (folder still set), false, false.
    // It changes at the first and fourth steps only, hence two signals.
    for (const auto &step : steps) {
        // setProperty returns true only for a declared property, so a misspelt flag fails here
        // instead of quietly adding a dynamic property.
        ASSERT_TRUE(manager.setProperty(step.flag, step.value));
        EXPECT_EQ(manager.cSelectOutline(), step.outline) << step.flag << step.value;
    }
    EXPECT_EQ(outlineChanged.count(), 2);
}

TEST(MenuManager, FlagsEnableAndDisableTheMenuItems)
{
    MenuManager manager;
    MainMenu menus(manager);
    manager.awakeFromNib();
    // True when every item with the title is enabled; a title with no items also counts as
    // enabled.
    auto enabled = [&](const char *title) {
        bool all = true;
        for (QAction *item : menus.itemsWithTitle(title))
            all = all && item->isEnabled();
        return all;
    };
    // True as soon as one item is enabled, so listing a title as disabled means every one of its
    // items is off.
    auto anyEnabled = [&](const char *title) {
        for (QAction *item : menus.itemsWithTitle(title)) {
            if (item->isEnabled())
                return true;
        }
        return false;
    };

    const struct {
        QMap<QString, bool> flags;
        QStringList enabledTitles;
        QStringList disabledTitles;
    } cases[] = {
        {{},
         {"Subscribe...", "Add Folder...", "Update All", "Import...", "Preferences...", "Select Next Unread News"},
         {"Delete", "Show Info", "Display XML Source", "Mark All as Read", "Flag", "Synchronize",
          "Update Selected Site", "Open Web Page", "Check Update"}},
        {{{"cSelectFeed", true}},
         {"Delete", "Show Info", "Display XML Source", "Mark All as Read", "Update Selected Site"},
         {"Flag", "Synchronize"}},
        {{{"cSelectFolder", true}}, {"Delete", "Show Info", "Mark All as Read"}, {"Display XML Source"}},
        {{{"cSelectEntry", true}}, {"Flag"}, {"Delete"}},
        {{{"cEnableSync", true}}, {"Synchronize"}, {"Check Update"}},
        {{{"cEnableSync", true}, {"cSelectFeed", true}, {"cProgressShown", true}},
         {"Delete"},
         {"Synchronize", "Update All", "Update Selected Site", "Import...", "Export..."}},
    };
    for (const auto &c : cases) {
        // Each flag is set in every case, to false when the case leaves it out, so no case
        // inherits the flags of the one before. In the last case, progress being shown turns the
        // reload, import and export items off even with a feed selected.
        for (const char *flag : {"cSelectFeed", "cSelectFolder", "cSelectEntry", "cEnableSync", "cProgressShown"})
            manager.setProperty(flag, c.flags.value(flag, false));
        for (const QString &title : c.enabledTitles)
            EXPECT_TRUE(enabled(title.toUtf8().constData())) << title.toStdString();
        for (const QString &title : c.disabledTitles)
            EXPECT_FALSE(anyEnabled(title.toUtf8().constData())) << title.toStdString();
    }
    // The Flag items show the flag, and choosing one does not change it.
    manager.setProperty("cSelectEntry", true);
    manager.setProperty("cFlagChecked", true);
    // Triggering a checkable QAction normally toggles it; here the item must stay checked, so its
    // state comes from cFlagChecked alone.
    for (QAction *item : menus.itemsWithTitle("Flag")) {
        EXPECT_TRUE(item->isChecked());
        item->trigger();
        EXPECT_TRUE(item->isChecked());
    }
    manager.setProperty("cFlagChecked", false);
    for (QAction *item : menus.itemsWithTitle("Flag"))
        EXPECT_FALSE(item->isChecked());
}

TEST(MenuManager, MenusByType)
{
    MenuManager manager;
    EXPECT_EQ(manager.menuWithType(MenuManager::OutlineMenu), nullptr);
    MainMenu menus(manager);
    // Types 0, 1 and 2 give the outline, table and columns menus. Types 3 and -1 give null, and so
    // does any type asked for before a MainMenu exists.
    EXPECT_EQ(manager.menuWithType(0), menus.outlineMenu());
    EXPECT_EQ(manager.menuWithType(1), menus.tableMenu());
    EXPECT_EQ(manager.menuWithType(2), menus.columnsMenu());
    EXPECT_TRUE(menus.viewMenu()->actions().contains(menus.columnsMenu()->menuAction()));
    EXPECT_EQ(manager.menuWithType(3), nullptr);
    EXPECT_EQ(manager.menuWithType(-1), nullptr);
    EXPECT_EQ(manager.mainMenus().size(), 5);
    EXPECT_TRUE(menus.viewMenu()->actions().contains(menus.itemsWithTitle("Change Pane").value(0)));
}

} // namespace
