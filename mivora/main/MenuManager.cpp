/*
 * Maps translated menu titles to command codes and posts the code of a triggered item, keeps
 * guarded pointers to the menus it was given, and stores the boolean flags that menu items bind
 * to. Each flag setter stores and signals only on a real change. The feed and folder setters then
 * recompute cSelectOutline from both flags.
 */
#include "MenuManager.h"

#include <QAction>
#include <QMenu>

MenuManager::MenuManager(QObject *parent) : QObject(parent)
{
    // QHash::insert replaces, so if two entries translate to the same title, the later code wins.
    for (const MenuAction::Title &entry : MenuAction::Titles)
        mActionTypeDic.insert(tr(entry.title), entry.code);
}

MenuManager::~MenuManager() = default;

// QPointer members read as null once a menu is destroyed; clearing first makes a second call
// replace the list rather than extend it.
void MenuManager::setMenus(QMenu *outlineMenu, QMenu *tableMenu, QMenu *viewMenu, const QList<QMenu *> &mainMenus)
{
    oOutlineMenu = outlineMenu;
    oTableMenu = tableMenu;
    oViewMenu = viewMenu;
    mMainMenus.clear();
    for (QMenu *menu : mainMenus)
        mMainMenus << menu;
}

// Both members already start false, so going through the setters signals only for a flag that was
// set true before.
void MenuManager::awakeFromNib()
{
    setProperty("cMenuEnable", false);
    setProperty("cProgressShown", false);
}

void MenuManager::menuAction(QAction *sender)
{
    if (sender)
        doMenuActionWithTitle(sender->text());
}

void MenuManager::doMenuActionWithTitle(const QString &title)
{
    // A title that names no command would only reach observers that all
    // ignore it, so nothing is posted.
    if (const std::optional<MenuActionType> code = actionTypeWithMenuTitle(title))
        PostMenuAction(*code, this);
}

QMenu *MenuManager::menuWithType(int type) const
{
    switch (type) {
    case OutlineMenu:
        return oOutlineMenu;
    case TableMenu:
        return oTableMenu;
    case ViewMenu:
        return oViewMenu;
    default:
        return nullptr;
    }
}

QList<QMenu *> MenuManager::mainMenus() const
{
    QList<QMenu *> menus;
    for (const QPointer<QMenu> &menu : mMainMenus) {
        if (menu)
            menus << menu.data();
    }
    return menus;
}

std::optional<MenuActionType> MenuManager::actionTypeWithMenuTitle(const QString &title) const
{
    const auto it = mActionTypeDic.constFind(title);
    if (it == mActionTypeDic.cend())
        return std::nullopt;
    return it.value();
}

void MenuManager::setCSelectFeed(bool value)
{
    if (mSelectFeed != value) {
        mSelectFeed = value;
        emit cSelectFeedChanged(value);
    }
    // Recomputed even when the feed flag is unchanged. cSelectFeedChanged fires before this, so a
    // listener to it still sees the old cSelectOutline; cSelectOutlineChanged follows. Example:
    // feed false and folder true give true.
    updateSelectOutline();
}

void MenuManager::setCSelectFolder(bool value)
{
    if (mSelectFolder != value) {
        mSelectFolder = value;
        emit cSelectFolderChanged(value);
    }
    updateSelectOutline();
}

void MenuManager::updateSelectOutline()
{
    setProperty("cSelectOutline", mSelectFeed || mSelectFolder);
}

#define MENU_MANAGER_PLAIN_SETTER(setter, member, signal) \
    void MenuManager::setter(bool value)                  \
    {                                                     \
        if (member == value)                              \
            return;                                       \
        member = value;                                   \
        emit signal(value);                               \
    }

MENU_MANAGER_PLAIN_SETTER(setCSelectOutline, mSelectOutline, cSelectOutlineChanged)
MENU_MANAGER_PLAIN_SETTER(setCSelectEntry, mSelectEntry, cSelectEntryChanged)
MENU_MANAGER_PLAIN_SETTER(setCEnableSync, mEnableSync, cEnableSyncChanged)
MENU_MANAGER_PLAIN_SETTER(setCMenuEnable, mMenuEnable, cMenuEnableChanged)
MENU_MANAGER_PLAIN_SETTER(setCFlagChecked, mFlagChecked, cFlagCheckedChanged)
MENU_MANAGER_PLAIN_SETTER(setCProgressShown, mProgressShown, cProgressShownChanged)

#undef MENU_MANAGER_PLAIN_SETTER
