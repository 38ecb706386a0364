#include "ViewerWeb4Pane3.h"

ViewerWeb4Pane3::ViewerWeb4Pane3(WebPane *web, RSSViewer *rssMain, QObject *parent) : ViewerWeb(web, rssMain, parent)
{
    // The style sheet marks a search's hits on the entry's page too.
    usePreferences(QStringLiteral("Mivora_Pane3"));
}
