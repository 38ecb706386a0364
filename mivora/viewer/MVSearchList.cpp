/*
 * Runs the full-text search behind the search list and keeps the search field's menu. create
 * builds a list and hands it to the MVSmartList registry, returning a pointer the registry owns.
 * setSearchField wires the field's Return key and context menu; awakeFromNib loads the saved scope
 * and recents and then builds the menu. doSearch splits the text, queries the store inside a
 * transaction, records the text among the recents, selects the list's node and posts a selection
 * change. getList refreshes the read and flag columns of the kept rows from the store each time it
 * is called, and the menu is rebuilt from mSearchMenuItems and mRecents after each change.
 */
#include "MVSearchList.h"

#include "DatabaseTool.h"
#include "MVOutlineView.h"
#include "MivoraKeys.h"
#include "NotificationCenter.h"
#include "OutlineViewNotifications.h"
#include "SearchMarker.h"
#include "UserDefaultForKey.h"
#include "UserDefaults.h"
#include "ViewerOutline.h"

#include <QLineEdit>
#include <QMenu>

// The identifier is read into a local first. If list->uuid() were an argument beside
// std::move(list), the by-value parameter could be move-constructed first, leaving list null when
// uuid() runs.
MVSearchList *MVSearchList::create()
{
    std::unique_ptr<MVSearchList> list(new MVSearchList);
    MVSearchList *found = list.get();
    const QString uuid = list->uuid();
    MVSmartList::setListObj(std::move(list), uuid);
    return found;
}

// Indexes 0 and 1 of mSearchMenuItems are the two scopes that mSearchIndex selects. The menu is
// owned by this object, not by any widget.
MVSearchList::MVSearchList()
    : mSearchMenuItems{tr("All Sites"), tr("Selected Sites")}, mSearchMenu(std::make_unique<QMenu>())
{
}

void MVSearchList::setSearchField(QLineEdit *field)
{
    // Drops every connection from the old field to this object, so a replaced field no longer
    // starts searches or opens the menu.
    if (oSearchField)
        disconnect(oSearchField, nullptr, this, nullptr);
    oSearchField = field;
    if (!field)
        return;
    // Return only: a search per keystroke would run a full-text scan each time.
    connect(field, &QLineEdit::returnPressed, this, [this] {
        // oSearchField is a QPointer: it reads null once the field has been destroyed, and the
        // text searched is always that of the current field.
        if (oSearchField)
            doSearch(oSearchField->text());
    });
    // The custom policy replaces the line edit's standard context menu with the search menu at the
    // click position.
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(field, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (oSearchField)
            mSearchMenu->popup(oSearchField->mapToGlobal(pos));
    });
}

void MVSearchList::awakeFromNib()
{
    // Clamped to the two scopes: a stored 5 becomes 1 and a stored -1 becomes 0.
    mSearchIndex = std::clamp(UserDefaultForKey(SearchIndex).toInt(), 0, 1);
    mRecents.clear();
    // Keeps the stored order and drops empty texts, repeats and anything past the first maxRecents
    // kept.
    for (const QVariant &value : UserDefaults::standard().value(recentsKey).toList()) {
        const QString text = value.toString();
        if (!text.isEmpty() && !mRecents.contains(text) && mRecents.size() < maxRecents)
            mRecents.append(text);
    }
    updateSearchMenu();
}

// Example: "apple pie" gives [apple, pie] with isAND true, and "apple,pie" gives [apple, pie] with
// isAND false. "apple, pie" holds a blank, so it splits at blanks into [apple,, pie] with isAND
// true.
QStringList MVSearchList::splitSearchText(const QString &text, bool *isAND)
{
    const bool blank = text.contains(u' ');
    if (isAND)
        *isAND = blank;
    return text.split(blank ? u' ' : u',', Qt::SkipEmptyParts);
}

void MVSearchList::doSearch(const QString &text)
{
    // A text that gives no keyword (blanks or commas only) is an empty one:
    // it searches nothing and is not worth keeping among the recents.
    bool isAND = false;
    const QStringList keywords = splitSearchText(text, &isAND);
    // Returns only when there is also nothing to clear. An empty search after a real one falls
    // through, empties the results and posts the change, so the outline shows no rows.
    if (mSearchResults.isEmpty() && keywords.isEmpty())
        return;
    mSearchResults.clear();
    if (!keywords.isEmpty()) {
        // An empty address list searches every feed, as does scope 0.
        const QStringList uris = mSearchIndex == 1 && oViewerOutline ? oViewerOutline->selectedURIs() : QStringList();
        // Without a default database the results stay empty, but the recents, the node selection
        // and the notification below still go ahead.
        if (DatabaseTool *store = DatabaseTool::defaultDatabase()) {
            DatabaseTool::Transaction transaction(store);
            mSearchResults = store->search(keywords, uris, this, isAND);
            transaction.commit();
        }
        // The raw text is kept, not its keywords. A text already among the recents keeps its
        // place; a new one goes to the front, and an eleventh drops the oldest.
        if (!mRecents.contains(text)) {
            mRecents.prepend(text);
            while (mRecents.size() > maxRecents)
                mRecents.removeLast();
            saveRecents();
            updateSearchMenu();
        }
        // The results are read from the outline, as if it had been clicked:
        // the arrow keys go on from there.
        if (oViewerOutline && tree() && oViewerOutline->selectTree(tree()) && oViewerOutline->outlineView())
            oViewerOutline->outlineView()->setFocus(Qt::OtherFocusReason);
    }
    // Posted on every path past the early return, including an emptied search. The sender is null
    // when there is no outline.
    NotificationCenter::defaultCenter().post(NSOutlineViewSelectionDidChangeNotification,
                                             oViewerOutline ? oViewerOutline->outlineView() : nullptr);
}

void MVSearchList::selectSearchMenu(const QString &title)
{
    // Scope titles are tried first, so a recent search whose text equals a scope title selects
    // that scope instead of searching.
    const qsizetype scope = mSearchMenuItems.indexOf(title);
    if (scope >= 0) {
        mSearchIndex = int(scope);
        UserDefaults::standard().setValue(SearchIndex, mSearchIndex);
        UserDefaults::standard().synchronize();
        updateSearchMenu();
        return;
    }
    // A title that is neither a scope nor a recent search only rebuilds the menu.
    if (mRecents.contains(title)) {
        if (oSearchField)
            oSearchField->setText(title);
        doSearch(title);
    }
    updateSearchMenu();
}

void MVSearchList::clearRecents()
{
    mRecents.clear();
    saveRecents();
    updateSearchMenu();
}

void MVSearchList::saveRecents()
{
    UserDefaults::standard().setValue(recentsKey, mRecents);
    UserDefaults::standard().synchronize();
}

void MVSearchList::updateSearchMenu()
{
    QMenu *menu = mSearchMenu.get();
    // Cleared first, so the menu holds exactly the scope items, then the recents section when
    // there are any.
    menu->clear();
    for (int i = 0; i < mSearchMenuItems.size(); ++i) {
        const QString title = mSearchMenuItems.at(i);
        QAction *item = menu->addAction(title, this, [this, title] { selectSearchMenu(title); });
        item->setCheckable(true);
        item->setChecked(i == mSearchIndex);
    }
    if (mRecents.isEmpty())
        return;
    menu->addSeparator();
    QAction *recents = menu->addAction(tr("Recents"));
    // The heading is tagged with recentsTag and disabled: it labels the recent searches and
    // triggers nothing.
    recents->setData(recentsTag);
    recents->setEnabled(false);
    for (const QString &text : std::as_const(mRecents))
        menu->addAction(text, this, [this, text] { selectSearchMenu(text); });
    menu->addSeparator();
    QAction *clear = menu->addAction(tr("Clear Recents"), this, [this] { clearRecents(); });
    clear->setData(clearRecentsTag);
}

QList<QVariantMap> MVSearchList::getList()
{
    // The kept rows are refreshed on each call, so read or flag changes made since the search show
    // up.
    checkReadStatus();
    return mSearchResults;
}

void MVSearchList::checkReadStatus()
{
    if (mSearchResults.isEmpty())
        return;
    DatabaseTool *store = DatabaseTool::defaultDatabase();
    if (!store)
        return;
    // Rows are matched by entry.link, and one query fetches the current values for every kept row.
    QStringList links;
    for (const QVariantMap &row : std::as_const(mSearchResults))
        links.append(row.value(QStringLiteral("entry.link")).toString());
    QList<QVariantMap> fetched;
    {
        DatabaseTool::Transaction transaction(store);
        fetched = store->performQuery(DatabaseTool::searchRefreshQuery(links));
        transaction.commit();
    }
    // Each fetched row updates only the first kept row with the same link, and only in
    // replaceColumns. A fetched row with no match is ignored.
    for (const QVariantMap &current : std::as_const(fetched)) {
        const QString link = current.value(QStringLiteral("entry.link")).toString();
        for (QVariantMap &row : mSearchResults) {
            if (row.value(QStringLiteral("entry.link")).toString() != link)
                continue;
            for (const QString &column : replaceColumns())
                row.insert(column, current.value(column));
            break;
        }
    }
}

QString MVSearchList::keyword() const
{
    return oSearchField ? oSearchField->text() : QString();
}

// A new SearchMarker does the marking on each call; the list keeps no marker state between calls.
QString MVSearchList::replaceSearchKeyword(const SearchMatch &match, const QString &columnKey)
{
    SearchMarker marker;
    return marker.replaceSearchKeyword(match, columnKey);
}
