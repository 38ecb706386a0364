/*
 * Builds the HTML shown in the web panes from Database rows keyed "entry.*". anchorUrl decides
 * which links may become anchors, and linkedTitle wraps a title in one with the link
 * attribute-escaped. entryPage chooses the body for one entry or hands back a URL to load instead.
 * twoPanePage writes every row under its title, site and date line.
 */
#include "EntryPage.h"

#include <QDateTime>

namespace {

QString Text(const QVariantMap &row, const QString &key)
{
    // A missing or null value gives an empty string.
    const QVariant value = row.value(key);
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

} // namespace

QUrl EntryPage::anchorUrl(const QString &link)
{
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return url.path().isEmpty() ? QUrl() : url;
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        return url;
    return {};
}

QString EntryPage::attributeEscaped(const QString &text)
{
    QString escaped = text.toHtmlEscaped(); // & < > "
    // The single quote is escaped too, because linkedTitle puts the link inside single quotes.
    escaped.replace(u'\'', QStringLiteral("&#39;"));
    return escaped;
}

QString EntryPage::linkedTitle(const QString &link, const QString &title)
{
    if (anchorUrl(link).isEmpty())
        return title;
    // The trimmed link is used, the same form that anchorUrl accepted.
    return QStringLiteral("<a href='%1'>%2</a>").arg(attributeEscaped(link.trimmed()), title);
}

QString EntryPage::dateText(const QDateTime &date)
{
    // An invalid date gives an empty string, which twoPanePage treats as no date.
    return date.isValid() ? date.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : QString();
}

EntryPage::Result EntryPage::entryPage(const QVariantMap &row, bool showWebPage)
{
    const QString link = Text(row, QStringLiteral("entry.link"));
    const QString content = Text(row, QStringLiteral("entry.content"));
    const QString description = Text(row, QStringLiteral("entry.description"));
    QString body;
    // Content comes first, then the description wrapped in a paragraph, then the web page, then a
    // fixed message.
    if (!content.isEmpty()) {
        body = content;
    } else if (!description.isEmpty()) {
        body = QStringLiteral("<p>%1</p>").arg(description);
    } else if (showWebPage) {
        // The pane loads only web pages; any other link makes no page.
        const QUrl url = anchorUrl(link);
        // A mailto link is never loaded as a page. A web link comes back with empty HTML, so the
        // caller loads the URL instead.
        if (!url.isEmpty() && url.scheme().toLower() != u"mailto")
            return {QString(), url};
        body = QStringLiteral("<p>no web page</p>");
    } else {
        body = QStringLiteral("<p>no description</p>");
    }
    return {QStringLiteral("<h2>%1</h2>\n%2").arg(linkedTitle(link, Text(row, QStringLiteral("entry.title"))), body),
            QUrl()};
}

QString EntryPage::twoPanePage(const QList<QVariantMap> &rows, const SiteTitle &siteTitle)
{
    QString page = QStringLiteral("<html><body><div class='mivora'>");
    for (const QVariantMap &row : rows) {
        const QVariant title = row.value(QStringLiteral("entry.title"));
        // A row with a null or missing title gets no heading.
        if (title.isValid() && !title.isNull())
            page += QStringLiteral("<h3>%1</h3>").arg(linkedTitle(Text(row, QStringLiteral("entry.link")), title.toString()));
        const QString date = dateText(row.value(QStringLiteral("entry.date")).toDateTime());
        const QString site = siteTitle ? siteTitle(Text(row, QStringLiteral("entry.rdf_uri"))) : QString();
        // Both parts give "(site : date)", one part gives "(part)", and neither gives no date
        // line.
        if (!site.isEmpty() && !date.isEmpty())
            page += QStringLiteral("<p class='date'>(%1 : %2)</p>").arg(site, date);
        else if (!site.isEmpty() || !date.isEmpty())
            page += QStringLiteral("<p class='date'>(%1)</p>").arg(site.isEmpty() ? date : site);
        const QVariant description = row.value(QStringLiteral("entry.description"));
        if (description.isValid() && !description.isNull())
            page += QStringLiteral("<p class='desc'>%1</p>").arg(description.toString());
        // Each row ends with a rule, including the last.
        page += QStringLiteral("<hr>");
    }
    page += QStringLiteral("</div></body></html>");
    return page;
}
