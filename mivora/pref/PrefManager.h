#pragma once

#include "ActionTable.h"
#include "MivoraComponent.h"
#include "NotificationCenter.h"
#include "PreferenceManager.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <memory>

class QPluginLoader;

// The preference manager: opens the preference window that the Optiloom
// bundle builds, and turns changes of watched user-defaults keys into
// MVUserDefaultsDidChangeNotification.
//
// The bundle is the folder "Optiloom.bundle" in the application's plug-ins
// folder, holding the plug-in library "Optiloom" (or "libOptiloom"). Its root
// object is the window object and answers these invokable methods:
//   bool initWithPanePath(QString folder, QString extension, QStringList order)
//   void showPanel(QObject *sender)
//   void showPanel(QObject *sender, QString identifier)
// Without the bundle there is no window; watching keys works all the same.
class PrefManager : public QObject, public MivoraComponent, public PreferenceManager {
    Q_OBJECT

public:
    // The folders of the application: plug-ins and preference panes.
    static QString defaultPlugInsPath();
    static QString defaultPanesPath();

    explicit PrefManager(QObject *parent = nullptr);
    PrefManager(const QString &plugInsPath, const QString &panesPath, QObject *parent = nullptr);
    ~PrefManager() override;

    void setup() override;
    void finalize() override;

    void showPrefPanelWithIdentifier(const QString &identifier) override;
    void addObserveKey(const QString &key) override;

    // Command 20: opens the preference window on its first pane.
    void doShowPreference(MenuActionType code);

    // The window object; null when the bundle is missing or failed to load.
    QObject *panel() const { return mPanel; }

private:
    void loadPanel(const QString &plugInsPath, const QString &panesPath);
    void prefMenuAction(const Notification &notification);
    void userDefaultsChanged();

    std::unique_ptr<QPluginLoader> mLoader;
    QPointer<QObject> mPanel;
    ActionTable<PrefManager> mActionDic;
    QVariantMap mUserDefaultsObjects;
    bool mObserving = false;
};
