#pragma once

#include "MVSmartList.h"
#include "SearchReplaceDelegate.h"

#include <QObject>
#include <QPointer>

class QLineEdit;
class QMenu;
class ViewerOutline;

// The list behind the outline's "Search Result" node: the entries found by
// the toolbar's search field, their keywords marked for display. The field
// searches on Return only; its menu holds the scope ("All Sites" or
// "Selected Sites", kept in SearchIndex) and the recent searches (at most
// 10, kept in the user defaults under "Mivora Search"). Main thread only.
class MVSearchList : public QObject, public MVSmartList, public SearchReplaceDelegate {
    Q_OBJECT

public:
    static inline const QString recentsKey = QStringLiteral("Mivora Search");
    static constexpr int maxRecents = 10;
    static constexpr int recentsTag = 1001;
    static constexpr int clearRecentsTag = 1002;

    // A new search list, registered under its identifier; the registry owns
    // it.
    static MVSearchList *create();

    // The window's pieces (not owned); either may be null.
    void setSearchField(QLineEdit *field);
    void setViewerOutline(ViewerOutline *outline) { oViewerOutline = outline; }
    // Reads the scope and the recent searches and sets up the field.
    void awakeFromNib();

    // How a search text is cut into keywords: at every blank, all of them
    // required, when it holds a blank; else at every comma, any of them.
    // Empty pieces are dropped.
    static QStringList splitSearchText(const QString &text, bool *isAND);

    // The field's action, with its text.
    void doSearch(const QString &text);
    // The scope items and the recent searches of the field's menu.
    void selectSearchMenu(const QString &title);
    // Empties the recent searches.
    void clearRecents();

    int searchIndex() const { return mSearchIndex; }
    QStringList recentSearches() const { return mRecents; }
    // The field's menu, rebuilt whole by each change (owned by the list).
    QMenu *searchMenu() const { return mSearchMenu.get(); }

    QList<QVariantMap> getList() override;
    QString keyword() const override;
    QString replaceSearchKeyword(const SearchMatch &match, const QString &columnKey) override;

protected:
    MVSearchList();

private:
    void updateSearchMenu();
    void checkReadStatus();
    void saveRecents();

    QPointer<QLineEdit> oSearchField;
    ViewerOutline *oViewerOutline = nullptr;
    QList<QVariantMap> mSearchResults;
    int mSearchIndex = 0;
    QStringList mSearchMenuItems;
    QStringList mRecents;
    std::unique_ptr<QMenu> mSearchMenu;
};
