#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class MenuManager;
class QAction;
class QMenu;

// The reader's menus: the top-level menus of the main window's menu bar and
// the context menus of the outline and the entry table. Command items call
// the menu manager; their enabled state follows its flags.
class MainMenu : public QObject {
    Q_OBJECT

public:
    // Builds the menus and connects them to the manager, which must outlive
    // this object.
    explicit MainMenu(MenuManager &manager, QObject *parent = nullptr);
    ~MainMenu() override;

    QList<QMenu *> mainMenus() const;
    QMenu *outlineMenu() const { return mOutlineMenu.get(); }
    QMenu *tableMenu() const { return mTableMenu.get(); }
    QMenu *viewMenu() const { return mViewMenu; }
    // The View menu's "Columns" submenu: the menu of type 2.
    QMenu *columnsMenu() const { return mColumnsMenu; }
    // The item whose title tells when the last reload of all feeds started.
    QAction *lastUpdateItem() const { return mLastUpdateItem; }
    // The item that quits the application.
    QAction *quitItem() const { return mQuitItem; }

    // Every command item with that English title, in every menu.
    QList<QAction *> itemsWithTitle(const char *title) const;

private:
    using Condition = std::function<bool(const MenuManager &)>;

    QMenu *addTopMenu(const QString &title);
    QAction *addCommand(QMenu *menu, const char *title, Condition enabled = {});
    void updateItems();

    MenuManager &mManager;
    std::vector<std::unique_ptr<QMenu>> mTopMenus;
    std::unique_ptr<QMenu> mOutlineMenu;
    std::unique_ptr<QMenu> mTableMenu;
    QMenu *mViewMenu = nullptr;
    QMenu *mColumnsMenu = nullptr;
    QAction *mLastUpdateItem = nullptr;
    QAction *mQuitItem = nullptr;
    std::vector<std::pair<QAction *, Condition>> mBindings;
};
