#pragma once

#include <QString>

// The preference manager's interface.
class PreferenceManager {
public:
    virtual ~PreferenceManager() = default;

    // Opens the preference window on the pane with that identifier (the
    // pane bundle's name, never translated); nothing when the window is not
    // available.
    virtual void showPrefPanelWithIdentifier(const QString &identifier) = 0;
    // Starts watching a user-defaults key: each later change of its value
    // posts MVUserDefaultsDidChangeNotification with the key.
    virtual void addObserveKey(const QString &key) = 0;
};
