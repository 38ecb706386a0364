/*
 * Builds the reader's main window when the component is made, titled and sized, with the menu
 * manager's menus already in its menu bar so that they are in place before the first show; setup
 * shows the window and finalize closes it.
 */
#include "RSSViewer.h"

#include "GetProtocol.h"
#include "MenuManager.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

RSSViewer::RSSViewer(QObject *parent) : QObject(parent), mWindow(std::make_unique<QMainWindow>())
{
    mWindow->setWindowTitle(tr("Mivora"));
    mWindow->resize(900, 600);
    if (MenuManager *menus = GetMenuManager()) {
        for (QMenu *menu : menus->mainMenus())
            mWindow->menuBar()->addMenu(menu);
    }
}

RSSViewer::~RSSViewer() = default;

void RSSViewer::setup()
{
    mWindow->show();
}

void RSSViewer::finalize()
{
    mWindow->close();
}

void RSSViewer::reloadAll() {}

void RSSViewer::reloadTreeData() {}

void RSSViewer::reloadTreeDataFromFile(const QString &) {}

void RSSViewer::writeTreeData() {}
