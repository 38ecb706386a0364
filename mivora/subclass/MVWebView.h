#pragma once

#include "WebPane.h"

// The three-pane web view of one entry: a page-down at the end of the page
// (Space or Page Down) goes on to the next unread entry (code 12).
class MVWebView : public WebPane {
    Q_OBJECT

public:
    using WebPane::WebPane;

protected:
    void scrollPageDown() override;
};
