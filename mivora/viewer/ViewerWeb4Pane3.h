#pragma once

#include "ViewerWeb.h"

// The web pane of the three-pane layout, showing one entry.
class ViewerWeb4Pane3 : public ViewerWeb {
    Q_OBJECT

public:
    ViewerWeb4Pane3(WebPane *web, RSSViewer *rssMain, QObject *parent = nullptr);
};
