#pragma once

#include <QString>

// The reader's user-defaults keys. Each setting is read where it is used,
// through UserDefaultForKey and its typed helpers; nothing registers defaults
// here.
inline const QString cCheckUpdate = QStringLiteral("cCheckUpdate");         // bool: silent version check at launch
inline const QString cVersionURL = QStringLiteral("cVersionURL");           // string: URL of the version list; none: no check
inline const QString cUseSync = QStringLiteral("cUseSync");                 // bool: synchronisation in use
inline const QString cSyncLaunch = QStringLiteral("cSyncLaunch");           // bool: synchronise at launch and quit
inline const QString cReloadLaunch = QStringLiteral("cReloadLaunch");       // bool: load every feed after launch
inline const QString cAutoReload = QStringLiteral("cAutoReload");           // integer: reload period, 30 minutes a unit; 0 off
inline const QString cPlaySound = QStringLiteral("cPlaySound");             // bool: sound after a reload
inline const QString cBeepSound = QStringLiteral("cBeepSound");             // string: name of that sound
inline const QString cBounceDock = QStringLiteral("cBounceDock");           // bool: ask for attention after a reload
inline const QString cRepeatBounce = QStringLiteral("cRepeatBounce");       // bool: keep asking for attention
inline const QString cUserName = QStringLiteral("cUserName");               // string: online-disk user name
inline const QString cTransferTimeout = QStringLiteral("cTransferTimeout"); // integer: seconds; 30 when unset
inline const QString cPath = QStringLiteral("cPath");                       // string: folder on the online disk
inline const QString cOnlineDiskURL = QStringLiteral("cOnlineDiskURL");     // string: http(s) base URL of the online disk
inline const QString cMaxConnection = QStringLiteral("cMaxConnection");     // integer: parallel loads = value + 1
inline const QString cHistoryDays = QStringLiteral("cHistoryDays");         // integer: days of history kept
inline const QString cShowWebPage = QStringLiteral("cShowWebPage");         // bool: show the page of an entry without text
inline const QString cIs3Pane = QStringLiteral("cIs3Pane");                 // bool: three panes (the viewer's default YES)
inline const QString cSnipvaneArray = QStringLiteral("cSnipvaneArray");     // array: custom pasteboard templates
inline const QString SearchIndex = QStringLiteral("SearchIndex");           // integer: 0 all sites, 1 selected sites
