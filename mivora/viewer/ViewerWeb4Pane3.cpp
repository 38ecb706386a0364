#include "ViewerWeb4Pane3.h"

ViewerWeb4Pane3::ViewerWeb4Pane3(WebPane *web, RSSViewer *rssMain, QObject *parent) : ViewerWeb(web, rssMain, parent)
{
    if (oWeb)
        oWeb->setPreferencesIdentifier(QStringLiteral("Mivora_Pane3"));
}
