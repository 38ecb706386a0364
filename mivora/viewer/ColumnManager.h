#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class QTableView;

// Shows and hides the entry table's columns from the View menu's "Columns"
// items: an item is checked while its column is shown. Hiding a column
// widens the title column by its width; showing it narrows the title column
// by the column's minimum width and puts the column at the right end.
class ColumnManager : public QObject {
    Q_OBJECT

public:
    // A column of the table: its identifier ("flag", "icon", "feed_title",
    // "title", "date"), its section in the table's model and its minimum
    // width.
    struct Column {
        QString identifier;
        int section = -1;
        int minimumWidth = 16;
    };

    // Neither the table nor the menu is owned.
    ColumnManager(QTableView *table, QMenu *viewMenu, QObject *parent = nullptr);

    // The table's columns (the nib's connections); before awakeFromNib.
    void setColumns(const QList<Column> &columns);
    // Notes the columns the table shows and wires every item of the menu,
    // checking those whose column is shown.
    void awakeFromNib();
    // The action of every item of the menu.
    void viewMenuAction(QAction *item);

    static QStringList columnIdentifiers();
    // The identifier of a (localized) menu title; empty for any other.
    static QString identifierForTitle(const QString &title);
    // The English menu titles, in the order of columnIdentifiers().
    static QStringList menuTitles();

    bool isShown(const QString &identifier) const { return mColumnDic.contains(identifier); }
    int width(const QString &identifier) const;

private:
    QPointer<QTableView> oTable;
    QPointer<QMenu> mViewMenu;
    QHash<QString, Column> mAllColumnDic;
    QHash<QString, Column> mColumnDic;
};
