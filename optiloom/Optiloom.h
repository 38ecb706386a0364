#pragma once

#include "PreferencePaneBundle.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <memory>
#include <vector>

class PreferencePane;
class QAction;
class QActionGroup;
class QPluginLoader;
class QStackedWidget;
class QToolBar;
class QWidget;

// The preference window built from pane bundles: one toolbar item and one
// page per pane, the window resized to each pane's view as the user switches.
// The reader's preference manager loads this plug-in and calls its three
// invokable methods; everything runs on the main thread.
class Optiloom : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Mivora.Optiloom" FILE "Optiloom.json")
    Q_PROPERTY(double toolbarHeight READ toolbarHeight)

public:
    Optiloom();
    ~Optiloom() override;

    // Loads every pane bundle of the folder whose extension is exactly the
    // given one, in the order the folder lists them, and builds the window.
    // A non-empty order becomes the identifier list: panes missing from it
    // stay loaded but are never shown, identifiers without a pane get no item.
    Q_INVOKABLE bool initWithPanePath(const QString &folder, const QString &extension, const QStringList &order);
    // Shows the window on its first page, centred.
    Q_INVOKABLE void showPanel(QObject *sender);
    // Shows the window on the page of the identifier, centred.
    Q_INVOKABLE void showPanel(QObject *sender, const QString &identifier);

    Q_INVOKABLE QWidget *prefPanel() const;
    double toolbarHeight() const { return mToolbarHeight; }

private:
    struct LoadedPane {
        std::unique_ptr<QPluginLoader> loader;
        PreferencePane *pane = nullptr;
    };

    void loadPane(const QString &path);
    void buildToolbar();
    QAction *toolbarItem(const QString &identifier);
    void toolBarAction(const QString &identifier);
    void selectTab(const QString &identifier);
    void tabViewDidSelect(int index);
    void selectToolbarItem(const QString &identifier);
    void centreAndShow();
    void closeWindow();
    // Closes the window and unloads every pane, while the application that
    // their objects belong to still exists.
    void releasePanes();

    QPointer<QWidget> oPrefPanel;
    QStackedWidget *oPrefTab = nullptr;
    QToolBar *mToolbar = nullptr;
    QActionGroup *mToolbarGroup = nullptr;
    std::vector<std::pair<QString, LoadedPane>> mPaneDic;
    QMap<QString, PreferencePaneBundle> mPaneInfoDic;
    QMap<QString, QSize> mPaneSizeDic;
    QMap<QString, QWidget *> mPaneViews;
    QStringList mTabIdentifiers; // page index -> identifier
    QStringList mToolbarItems;
    double mToolbarHeight = 0;
};
