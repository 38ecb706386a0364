#pragma once

#include "MenuActionType.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class QAction;
class QMenu;

// The bridge from the menus to the command bus: every command menu item
// calls menuAction(), which posts MVMenuActionNotification with the code of
// the item's title. It also holds the menus other parts attach to their views
// and the flags to which menu items bind their enabled state. Writers set the
// flags through setProperty() so that every binding follows.
class MenuManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool cSelectFeed READ cSelectFeed WRITE setCSelectFeed NOTIFY cSelectFeedChanged)
    Q_PROPERTY(bool cSelectFolder READ cSelectFolder WRITE setCSelectFolder NOTIFY cSelectFolderChanged)
    Q_PROPERTY(bool cSelectOutline READ cSelectOutline WRITE setCSelectOutline NOTIFY cSelectOutlineChanged)
    Q_PROPERTY(bool cSelectEntry READ cSelectEntry WRITE setCSelectEntry NOTIFY cSelectEntryChanged)
    Q_PROPERTY(bool cEnableSync READ cEnableSync WRITE setCEnableSync NOTIFY cEnableSyncChanged)
    Q_PROPERTY(bool cMenuEnable READ cMenuEnable WRITE setCMenuEnable NOTIFY cMenuEnableChanged)
    Q_PROPERTY(bool cFlagChecked READ cFlagChecked WRITE setCFlagChecked NOTIFY cFlagCheckedChanged)
    Q_PROPERTY(bool cProgressShown READ cProgressShown WRITE setCProgressShown NOTIFY cProgressShownChanged)

public:
    enum MenuType { OutlineMenu = 0, TableMenu = 1, ViewMenu = 2 };

    explicit MenuManager(QObject *parent = nullptr);
    ~MenuManager() override;

    // Connects the menus the menu bar was built with (not owned).
    void setMenus(QMenu *outlineMenu, QMenu *tableMenu, QMenu *viewMenu, const QList<QMenu *> &mainMenus);
    // Called once the menus are connected: the flags that start off.
    void awakeFromNib();

    // The action of every command menu item.
    void menuAction(QAction *sender);
    // Posts the command of the (localized) title; nothing for a title that
    // names no command.
    void doMenuActionWithTitle(const QString &title);
    // 0 the outline's context menu, 1 the entry table's, 2 the View menu's
    // "Columns" submenu;
    // null for any other type or before the menus are connected.
    QMenu *menuWithType(int type) const;
    // The top-level menus of the menu bar, in order.
    QList<QMenu *> mainMenus() const;

    bool cSelectFeed() const { return mSelectFeed; }
    bool cSelectFolder() const { return mSelectFolder; }
    bool cSelectOutline() const { return mSelectOutline; }
    bool cSelectEntry() const { return mSelectEntry; }
    bool cEnableSync() const { return mEnableSync; }
    bool cMenuEnable() const { return mMenuEnable; }
    bool cFlagChecked() const { return mFlagChecked; }
    bool cProgressShown() const { return mProgressShown; }

    // A feed or a folder being selected also sets cSelectOutline.
    void setCSelectFeed(bool value);
    void setCSelectFolder(bool value);
    void setCSelectOutline(bool value);
    void setCSelectEntry(bool value);
    void setCEnableSync(bool value);
    void setCMenuEnable(bool value);
    void setCFlagChecked(bool value);
    void setCProgressShown(bool value);

signals:
    void cSelectFeedChanged(bool value);
    void cSelectFolderChanged(bool value);
    void cSelectOutlineChanged(bool value);
    void cSelectEntryChanged(bool value);
    void cEnableSyncChanged(bool value);
    void cMenuEnableChanged(bool value);
    void cFlagCheckedChanged(bool value);
    void cProgressShownChanged(bool value);

private:
    std::optional<MenuActionType> actionTypeWithMenuTitle(const QString &title) const;
    void updateSelectOutline();

    QPointer<QMenu> oOutlineMenu;
    QPointer<QMenu> oTableMenu;
    QPointer<QMenu> oViewMenu;
    QList<QPointer<QMenu>> mMainMenus;
    QHash<QString, MenuActionType> mActionTypeDic;
    bool mSelectFeed = false;
    bool mSelectFolder = false;
    bool mSelectOutline = false;
    bool mSelectEntry = false;
    bool mEnableSync = false;
    bool mMenuEnable = false;
    bool mFlagChecked = false;
    bool mProgressShown = false;
};
