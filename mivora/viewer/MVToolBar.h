#pragma once

#include "MenuActionType.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QToolBar>
#include <QString>
#include <QStringList>

#include <optional>

class QAction;
class QLineEdit;
class QMainWindow;
class QToolBar;
class QWidget;

// The main window's toolbar: its items post their command codes on the
// command bus, the user rearranges them through "Customize Toolbar..." in
// its context menu, and the arrangement is kept in the user defaults under
// the toolbar's name. The "search" item holds the search field.
//
// Item identifiers: "update", "subscribe", "delete", "addFolder",
// "previousUnread", "nextUnread", "markAllAsRead", "changePane", "info",
// "search", and the spacers "separator", "space" and "flexibleSpace".
class MVToolBar : public QObject {
    Q_OBJECT

public:
    static inline const QString identifier = QStringLiteral("MivoraViewerToolBar");
    static inline const QString separatorItem = QStringLiteral("separator");
    static inline const QString spaceItem = QStringLiteral("space");
    static inline const QString flexibleSpaceItem = QStringLiteral("flexibleSpace");
    static inline const QString searchItem = QStringLiteral("search");

    // Builds the toolbar, puts it on the window and shows the saved
    // arrangement, or the default one.
    explicit MVToolBar(QMainWindow *window, QObject *parent = nullptr);
    ~MVToolBar() override;

    // The outline whose focus enables "delete" and "info", and the object
    // whose cSelectOutline property tells whether a row is selected (the
    // menu manager). Neither is owned.
    void setOutline(QWidget *outline);
    void setMenuFlags(QObject *flags);

    static QStringList defaultItemIdentifiers();
    static QStringList allowedItemIdentifiers();
    // The code an item posts; none for the search field and the spacers.
    static std::optional<MenuActionType> actionCode(const QString &identifier);

    QToolBar *toolbar() const { return mToolbar; }
    QLineEdit *searchView() const { return oSearchView; }
    // The identifiers of the items shown, in order.
    QStringList itemIdentifiers() const { return mItems; }
    // The action of a shown item (the first for a spacer); null when absent.
    QAction *actionForItem(const QString &identifier) const;

    // Shows these items (unknown ones and repeats of an item other than a
    // spacer are left out) and saves the arrangement.
    void setItemIdentifiers(const QStringList &identifiers);
    // Inserts one item at the index (clamped), unless it is shown already.
    void insertItemWithItemIdentifier(const QString &identifier, int index);

    // Posts the code of the item.
    void toolBarAction(const QString &identifier);
    // Opens the customisation dialog (not modal to the application).
    void runCustomizationPalette();

    // The label, palette label and tool tip of an item.
    static QString label(const QString &identifier);
    static QString toolTip(const QString &identifier);

public slots:
    // Enables each item by the current selection and focus.
    void validateToolbarItems();

private:
    QAction *makeSpacer(const QString &identifier);
    void rebuild();
    void save() const;
    static QStringList validated(const QStringList &identifiers);

    // A QWidget: focus changes reach us while the window is being destroyed.
    QPointer<QWidget> oViewerWindow;
    QPointer<QToolBar> mToolbar;
    QLineEdit *oSearchView = nullptr;
    QPointer<QWidget> oOutline;
    QPointer<QObject> mFlags;
    QHash<QString, QAction *> mItemDic;
    QList<QAction *> mSpacers;
    QStringList mItems;
};
