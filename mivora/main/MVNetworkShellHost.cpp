#include "MVNetworkShellHost.h"

#include "GetProtocol.h"
#include "KTree.h"
#include "MVTreeFile.h"
#include "MenuManager.h"
#include "PreferenceManager.h"
#include "ProgressPanel.h"
#include "RSSViewerProtocol.h"

#include <QMessageBox>
#include <QWidget>

ProgressPanelProtocol *MVNetworkShellHost::progressPanel()
{
    return GetProgressPanel();
}

void MVNetworkShellHost::showProgressPanel()
{
    ProgressPanel *panel = GetProgressPanel();
    if (!panel)
        return;
    // While the store is being merged nothing else may start on it.
    if (QWidget *window = panel->panel(); window && !window->isVisible())
        window->setWindowModality(Qt::ApplicationModal);
    panel->showInThread();
}

void MVNetworkShellHost::hideProgressPanel()
{
    ProgressPanel *panel = GetProgressPanel();
    if (!panel)
        return;
    panel->stop();
    panel->hide();
    if (QWidget *window = panel->panel(); window && !window->isVisible())
        window->setWindowModality(Qt::NonModal);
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
