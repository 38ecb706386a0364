#include "ViewerWeb4Pane3.h"

#include <QFile>

namespace {

const QString kIdentifier = QStringLiteral("Mivora_Pane3");

} // namespace

ViewerWeb4Pane3::ViewerWeb4Pane3(WebPane *web, RSSViewer *rssMain, QObject *parent) : ViewerWeb(web, rssMain, parent)
{
    if (oWeb)
        oWeb->setPreferencesIdentifier(kIdentifier);
    // The reader's style sheet marks a search's hits on the entry's page
    // too; its other rules are for the two-pane page's own classes.
    QFile css(QStringLiteral(":/mivora/style.css"));
    if (css.open(QIODevice::ReadOnly))
        WebPane::setUserStyleSheet(kIdentifier, QString::fromUtf8(css.readAll()));
}
