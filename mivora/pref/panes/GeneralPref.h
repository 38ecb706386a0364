#pragma once

#include "ReaderPane.h"

// The "General" pane: the version check and reload at launch, the reload
// period, the parallel connections and the days of history kept.
class GeneralPref : public ReaderPane {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PreferencePane_iid FILE "General.json")

protected:
    void buildView(QWidget *view, const PreferencePaneBundle &bundle) override;
};
