#pragma once

#include "NotificationCenter.h"

#include <QtGlobal>

#include <array>
#include <optional>

// The code of a reader command, carried by MVMenuActionNotification.
using MenuActionType = qint32;

namespace MenuAction {
constexpr MenuActionType Subscribe = 0;
constexpr MenuActionType AddFolder = 1;
constexpr MenuActionType Delete = 2;
constexpr MenuActionType Synchronize = 3;
constexpr MenuActionType Import = 4;
constexpr MenuActionType Export = 5;
constexpr MenuActionType OpenWebPage = 6;
constexpr MenuActionType OpenWebPageInBackground = 7;
constexpr MenuActionType UpdateAll = 8;
constexpr MenuActionType UpdateSelectedSite = 9;
constexpr MenuActionType MarkAllAsRead = 10;
constexpr MenuActionType SelectPreviousUnread = 11;
constexpr MenuActionType SelectNextUnread = 12;
constexpr MenuActionType DisplayXMLSource = 13;
// 14 is no command.
constexpr MenuActionType ChangePane = 15;
constexpr MenuActionType CheckUpdate = 16;
constexpr MenuActionType Flag = 17;
constexpr MenuActionType OptimizeDatabase = 18; // posted after every synchronisation
constexpr MenuActionType ClearHistory = 19;
constexpr MenuActionType ShowPreferences = 20;
constexpr MenuActionType Viewer = 21;
constexpr MenuActionType ShowInfo = 22;

struct Title {
    MenuActionType code;
    const char *title; // English; the key of the translation
};

// The menu items that post a code, by their English titles. Translations
// live in the "MenuManager" context.
constexpr std::array<Title, 20> Titles{{
    {Subscribe, QT_TRANSLATE_NOOP("MenuManager", "Subscribe...")},
    {AddFolder, QT_TRANSLATE_NOOP("MenuManager", "Add Folder...")},
    {Delete, QT_TRANSLATE_NOOP("MenuManager", "Delete")},
    {Synchronize, QT_TRANSLATE_NOOP("MenuManager", "Synchronize")},
    {Import, QT_TRANSLATE_NOOP("MenuManager", "Import...")},
    {Export, QT_TRANSLATE_NOOP("MenuManager", "Export...")},
    {OpenWebPage, QT_TRANSLATE_NOOP("MenuManager", "Open Web Page")},
    {OpenWebPageInBackground, QT_TRANSLATE_NOOP("MenuManager", "Open Web Page in Background")},
    {UpdateAll, QT_TRANSLATE_NOOP("MenuManager", "Update All")},
    {UpdateSelectedSite, QT_TRANSLATE_NOOP("MenuManager", "Update Selected Site")},
    {MarkAllAsRead, QT_TRANSLATE_NOOP("MenuManager", "Mark All as Read")},
    {SelectPreviousUnread, QT_TRANSLATE_NOOP("MenuManager", "Select Previous Unread News")},
    {SelectNextUnread, QT_TRANSLATE_NOOP("MenuManager", "Select Next Unread News")},
    {DisplayXMLSource, QT_TRANSLATE_NOOP("MenuManager", "Display XML Source")},
    {ChangePane, QT_TRANSLATE_NOOP("MenuManager", "Change Pane")},
    {CheckUpdate, QT_TRANSLATE_NOOP("MenuManager", "Check Update")},
    {Flag, QT_TRANSLATE_NOOP("MenuManager", "Flag")},
    {ShowPreferences, QT_TRANSLATE_NOOP("MenuManager", "Preferences...")},
    {Viewer, QT_TRANSLATE_NOOP("MenuManager", "Viewer")},
    {ShowInfo, QT_TRANSLATE_NOOP("MenuManager", "Show Info")},
}};

} // namespace MenuAction

// The code an MVMenuActionNotification carries; none when its object is
// missing or not an integer.
std::optional<MenuActionType> MenuActionCode(const Notification &notification);

// Posts MVMenuActionNotification with the code.
void PostMenuAction(MenuActionType code, QObject *sender = nullptr);
