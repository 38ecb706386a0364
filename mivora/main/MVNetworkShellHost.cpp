#include "MVNetworkShellHost.h"

#include "GetProtocol.h"
#include "KTree.h"
#include "MVTreeFile.h"
#include "MenuManager.h"
#include "PreferenceManager.h"
#include "ProgressPanel.h"
#include "RSSViewer.h"
#include "RSSViewerProtocol.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QWidget>

#include <algorithm>

ProgressPanelProtocol *MVNetworkShellHost::progressPanel()
{
    return GetProgressPanel();
}

void MVNetworkShellHost::showProgressPanel()
{
    ProgressPanel *panel = GetProgressPanel();
    if (!panel)
        return;
    holdMainWindow(true);
    panel->showInThread();
}

void MVNetworkShellHost::hideProgressPanel()
{
    ProgressPanel *panel = GetProgressPanel();
    if (!panel)
        return;
    panel->stop();
    panel->hide();
    holdMainWindow(false);
}

// While a run lasts the store is the synchronisation's (a merge holds its
// lock throughout), so the main window's controls, its toolbar and every
// menu but the application menu take nothing that would wait for it there.
// Quitting stays at hand (that menu, Ctrl+Q, the close button): the panel is
// not modal, as a modal panel blocks them and refuses the quit outright.
void MVNetworkShellHost::holdMainWindow(bool hold)
{
    if (hold == mHolding)
        return;
    RSSViewer *viewer = GetProtocol<RSSViewer>();
    QMainWindow *window = viewer ? viewer->window() : nullptr;
    if (hold && !window)
        return;
    mHolding = hold;
    if (hold)
        mFocus = window->focusWidget();
    QList<QWidget *> parts;
    if (window) {
        parts << window->centralWidget();
        for (QToolBar *bar : window->findChildren<QToolBar *>())
            parts << bar;
    }
    for (QWidget *part : parts) {
        if (part)
            part->setEnabled(!hold);
    }
    if (MenuManager *manager = GetMenuManager()) {
        for (QMenu *menu : manager->mainMenus()) {
            const QList<QAction *> items = menu->actions();
            const bool quits = std::any_of(items.cbegin(), items.cend(),
                                           [](const QAction *item) { return item->menuRole() == QAction::QuitRole; });
            if (!quits)
                menu->setEnabled(!hold);
        }
    }
    if (!hold && mFocus && window && window->isVisible())
        mFocus->setFocus(Qt::OtherFocusReason);
    if (!hold)
        mFocus = nullptr;
}

void MVNetworkShellHost::setEnableSync(bool enabled)
{
    if (MenuManager *manager = GetMenuManager())
        manager->setCEnableSync(enabled);
}

void MVNetworkShellHost::observeUserDefault(const QString &key)
{
    if (PreferenceManager *preferences = GetProtocol<PreferenceManager>())
        preferences->addObserveKey(key);
}

bool MVNetworkShellHost::canReadTreeFile(const QString &path, QString *error)
{
    const MVTreeFile::ReadResult result = MVTreeFile::read(path);
    if (result.status == MVTreeFile::Status::Loaded)
        return true;
    if (error)
        *error = result.reason;
    return false;
}

void MVNetworkShellHost::reloadTreeDataFromFile(const QString &path)
{
    if (RSSViewerProtocol *viewer = GetProtocol<RSSViewerProtocol>())
        viewer->reloadTreeDataFromFile(path);
}

void MVNetworkShellHost::writeTreeData()
{
    if (RSSViewerProtocol *viewer = GetProtocol<RSSViewerProtocol>())
        viewer->writeTreeData();
}

void MVNetworkShellHost::showAlert(const QString &message)
{
    // Not a nested event loop: the end of the run goes on meanwhile.
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->open();
}
