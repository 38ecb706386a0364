#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

// The pages the web panes show, built from Database rows without touching
// anything else. Feed content stays HTML (the panes run no scripts and
// follow no navigation); a link is put into an attribute escaped, and only
// an http, https or mailto link becomes an anchor.
class EntryPage {
public:
    // What the three-pane web view shows for one entry: the page text, or,
    // when webUrl is set, that web page instead.
    struct Result {
        QString html;
        QUrl webUrl;
    };

    // The entry's page: its content, else its description, else (with
    // showWebPage) its web page or "no web page", else "no description",
    // under its linked title.
    static Result entryPage(const QVariantMap &row, bool showWebPage);

    // The site title of a feed URL (may be empty).
    using SiteTitle = std::function<QString(const QString &rdfUri)>;
    // Every entry of the rows on one page, in order.
    static QString twoPanePage(const QList<QVariantMap> &rows, const SiteTitle &siteTitle);

    // The link when it may become an anchor (http, https, mailto); empty
    // otherwise.
    static QUrl anchorUrl(const QString &link);
    // The text escaped for an attribute in either kind of quotes.
    static QString attributeEscaped(const QString &text);
    // "<a href='link'>title</a>" for a link that may be an anchor, else the
    // title alone.
    static QString linkedTitle(const QString &link, const QString &title);
    // A date as the pages and the copy templates write it, in local time.
    static QString dateText(const QDateTime &date);
};
