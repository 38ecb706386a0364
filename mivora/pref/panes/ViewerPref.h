#pragma once

#include "ReaderPane.h"

// The "Viewer" pane: the web page of entries without text, and the sound
// and the attention request after a reload.
class ViewerPref : public ReaderPane {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PreferencePane_iid FILE "Viewer.json")

protected:
    void buildView(QWidget *view, const PreferencePaneBundle &bundle) override;
};
