#pragma once

#include "WebPane.h"

// The two-pane web view of all entries of the selection: Right arrow, and a
// page-down at the end of the page, mark the page's entries read (code 10).
class MVHtmlView : public WebPane {
    Q_OBJECT

public:
    using WebPane::WebPane;

protected:
    bool pageKeyPress(QKeyEvent *event) override;
    void scrollPageDown() override;
};
