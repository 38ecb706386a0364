#pragma once

#include "PreferencePaneBundle.h"

#include <QObject>

class QWidget;

// A preference pane: the root object of a pane bundle's plug-in library.
//
// The preference window creates the pane with initWithBundle() and then only
// asks it for mainView(), so a pane builds its view completely inside
// initWithBundle(). The view stays the pane's: the window may take it into its
// own widget tree (and then deletes it with the window), so a pane keeps it in
// a QPointer and deletes it itself only when it is still there.
class PreferencePane {
public:
    virtual ~PreferencePane() = default;

    // Builds the pane from its bundle; false when it cannot be used.
    virtual bool initWithBundle(const PreferencePaneBundle &bundle) = 0;
    // The pane's view; null for a pane that has none.
    virtual QWidget *mainView() const = 0;
    // Called once the view is loaded, for a pane that wants to know.
    virtual void mainViewDidLoad() {}
};

#define PreferencePane_iid "Mivora.PreferencePane/1"
Q_DECLARE_INTERFACE(PreferencePane, PreferencePane_iid)
