#pragma once

#include "ReaderPane.h"

// The "Web" pane: the font family and size of the entry pages, the same for
// both web panes. Its Resources/ folder also holds the style sheet
// "mivora.css" of the entry titles.
class WebPref : public ReaderPane {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PreferencePane_iid FILE "Web.json")

public:
    // The identifiers whose web preferences the pane sets.
    static const QStringList &identifiers();

protected:
    void buildView(QWidget *view, const PreferencePaneBundle &bundle) override;
};
