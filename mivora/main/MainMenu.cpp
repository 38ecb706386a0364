/*
 * Builds the menu bar's top-level menus and the outline and entry-table context menus, and keeps
 * command items' enabled state in step with MenuManager's flags. addCommand titles items in
 * MenuManager's translation context, sends their triggers to MenuManager::menuAction, and records
 * any Condition in mBindings. Every flag change signal reruns updateItems, which re-evaluates
 * every binding and sets the Flag check marks from cFlagChecked. The menus are owned here through
 * unique_ptr; the manager gets raw pointers through setMenus.
 */
#include "MainMenu.h"

#include "MenuActionType.h"
#include "MenuManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>

namespace {

// These conditions are read fresh from the manager on each updateItems; SelectAny holds when
// either an outline item or an entry is selected.
bool SelectOutline(const MenuManager &m) { return m.cSelectOutline(); }
bool SelectFeed(const MenuManager &m) { return m.cSelectFeed(); }
bool SelectEntry(const MenuManager &m) { return m.cSelectEntry(); }
bool SelectAny(const MenuManager &m) { return m.cSelectOutline() || m.cSelectEntry(); }
bool NoProgress(const MenuManager &m) { return !m.cProgressShown(); }
bool SelectOutlineNoProgress(const MenuManager &m) { return m.cSelectOutline() && !m.cProgressShown(); }
bool SyncNoProgress(const MenuManager &m) { return m.cEnableSync() && !m.cProgressShown(); }
// There is no version checker yet: an item that did nothing would mislead.
bool NoVersionChecker(const MenuManager &) { return false; }

} // namespace

MainMenu::MainMenu(MenuManager &manager, QObject *parent) : QObject(parent), mManager(manager)
{
    QMenu *app = addTopMenu(tr("Mivora"));
    // Items added without a Condition, such as Preferences, Subscribe... or Change Pane, get no
    // binding and stay enabled.
    QAction *preferences = addCommand(app, "Preferences...");
    // Set explicitly: the platform's standard key is empty on a bare X server.
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    preferences->setMenuRole(QAction::PreferencesRole);
    addCommand(app, "Check Update", NoVersionChecker);
    app->addSeparator();
    // Added with addAction rather than addCommand, so it posts no command and gets no binding; it
    // stays disabled as set below.
    mLastUpdateItem = app->addAction(tr("Last Update"));
    mLastUpdateItem->setEnabled(false);
    app->addSeparator();
    mQuitItem = app->addAction(tr("Quit Mivora"));
    mQuitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // MVNetworkShellHost::holdMainWindow leaves enabled any top menu holding a QuitRole item, so
    // this role keeps the application menu usable while a synchronisation holds the window.
    mQuitItem->setMenuRole(QAction::QuitRole);
    connect(mQuitItem, &QAction::triggered, this, [] { QCoreApplication::quit(); });

    QMenu *file = addTopMenu(tr("File"));
    addCommand(file, "Subscribe...")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    addCommand(file, "Add Folder...")->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    addCommand(file, "Delete", SelectOutline);
    file->addSeparator();
    addCommand(file, "Import...", NoProgress);
    addCommand(file, "Export...", NoProgress);
    file->addSeparator();
    addCommand(file, "Synchronize", SyncNoProgress);

    mViewMenu = addTopMenu(tr("View"));
    addCommand(mViewMenu, "Change Pane")->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    addCommand(mViewMenu, "Display XML Source", SelectFeed);

    QMenu *feed = addTopMenu(tr("Feed"));
    addCommand(feed, "Update All", NoProgress)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    addCommand(feed, "Update Selected Site", SelectOutlineNoProgress);
    addCommand(feed, "Mark All as Read", SelectOutline);
    feed->addSeparator();
    addCommand(feed, "Select Previous Unread News");
    addCommand(feed, "Select Next Unread News");
    feed->addSeparator();
    addCommand(feed, "Open Web Page", SelectAny);
    addCommand(feed, "Open Web Page in Background", SelectAny);
    addCommand(feed, "Flag", SelectEntry);
    addCommand(feed, "Show Info", SelectOutline);

    QMenu *window = addTopMenu(tr("Window"));
    addCommand(window, "Viewer");

    // The context menus have no parent; the unique_ptrs own them, and the manager receives them
    // through setMenus to attach to views.
    mOutlineMenu = std::make_unique<QMenu>();
    addCommand(mOutlineMenu.get(), "Update Selected Site", SelectOutlineNoProgress);
    addCommand(mOutlineMenu.get(), "Mark All as Read", SelectOutline);
    mOutlineMenu->addSeparator();
    addCommand(mOutlineMenu.get(), "Open Web Page", SelectOutline);
    addCommand(mOutlineMenu.get(), "Open Web Page in Background", SelectOutline);
    mOutlineMenu->addSeparator();
    addCommand(mOutlineMenu.get(), "Show Info", SelectOutline);
    addCommand(mOutlineMenu.get(), "Delete", SelectOutline);
    mOutlineMenu->addSeparator();
    // Its submenu is built by the outline's controller.
    mOutlineMenu->addAction(tr("Copy to Pasteboard"));

    mTableMenu = std::make_unique<QMenu>();
    addCommand(mTableMenu.get(), "Open Web Page", SelectEntry);
    addCommand(mTableMenu.get(), "Open Web Page in Background", SelectEntry);
    addCommand(mTableMenu.get(), "Flag", SelectEntry);
    // Both Flag items, in the Feed menu and the table menu, become checkable; itemsWithTitle finds
    // them by translated text.
    for (QAction *flag : itemsWithTitle("Flag"))
        flag->setCheckable(true);

    // All eight signals are void(bool), so one loop connects them; updateItems takes no argument,
    // and the bool is dropped.
    for (auto changed : {&MenuManager::cSelectFeedChanged, &MenuManager::cSelectFolderChanged,
                         &MenuManager::cSelectOutlineChanged, &MenuManager::cSelectEntryChanged,
                         &MenuManager::cEnableSyncChanged, &MenuManager::cMenuEnableChanged,
                         &MenuManager::cFlagCheckedChanged, &MenuManager::cProgressShownChanged})
        connect(&manager, changed, this, &MainMenu::updateItems);
    manager.setMenus(mOutlineMenu.get(), mTableMenu.get(), mViewMenu, mainMenus());
    // Sets the starting states: with every flag false, Delete, Mark All as Read, Show Info and
    // Synchronize start disabled, while Import..., Export... and Update All start enabled.
    updateItems();
}

MainMenu::~MainMenu() = default;

QList<QMenu *> MainMenu::mainMenus() const
{
    QList<QMenu *> menus;
    for (const auto &menu : mTopMenus)
        menus << menu.get();
    return menus;
}

QList<QAction *> MainMenu::itemsWithTitle(const char *title) const
{
    // Compared after the same MenuManager::tr translation that addCommand applied, so the English
    // title matches in any locale.
    const QString text = MenuManager::tr(title);
    QList<QAction *> items;
    QList<QMenu *> menus = mainMenus();
    menus << mOutlineMenu.get() << mTableMenu.get();
    for (QMenu *menu : menus) {
        for (QAction *item : menu->actions()) {
            if (!item->isSeparator() && item->text() == text)
                items << item;
        }
    }
    return items;
}

QMenu *MainMenu::addTopMenu(const QString &title)
{
    mTopMenus.push_back(std::make_unique<QMenu>(title));
    return mTopMenus.back().get();
}

QAction *MainMenu::addCommand(QMenu *menu, const char *title, Condition enabled)
{
    // Translated in MenuManager's context, the same one its constructor uses for its title-to-code
    // table, so menuAction can look the item's text back up.
    QAction *item = menu->addAction(MenuManager::tr(title));
    // A checkable item toggles itself when chosen; its check mark is the
    // manager's flag, so it is put back after the command has run.
    connect(item, &QAction::triggered, this, [this, item] {
        mManager.menuAction(item);
        updateItems();
    });
    if (enabled)
        mBindings.emplace_back(item, std::move(enabled));
    return item;
}

void MainMenu::updateItems()
{
    // Re-evaluated in full on any flag change, so each binding follows every flag it reads,
    // whichever one changed.
    for (const auto &[item, enabled] : mBindings)
        item->setEnabled(enabled(mManager));
    for (QAction *item : itemsWithTitle("Flag"))
        item->setChecked(mManager.cFlagChecked());
}
