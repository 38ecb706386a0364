#pragma once

#include <QPointer>
#include <QString>
#include <QTableView>

class MVTableViewDelegate;
class QMenu;

// Posted (sender: the table, or none when a key view asks for it) whenever
// the entry table's selection may have changed, so that the entry list
// shows the selected entry.
inline const QString NSTableViewSelectionDidChangeNotification =
    QStringLiteral("NSTableViewSelectionDidChangeNotification");

// The entry table: keys and clicks become commands and focus moves, and its
// context menu is filled by its delegate before it shows.
//
// Space hands the key to the next view (the web view scrolls a page);
// Return, Enter and Right open the entry's web page (code 7 with Ctrl, else
// 6); Left goes back to the outline; a double click opens the page; a click
// on the first row shows that entry again even when it is selected already.
class MVTableView : public QTableView {
    Q_OBJECT

public:
    explicit MVTableView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // The context menu (not owned) and who fills it (not owned; may be null).
    void setMenu(QMenu *menu) { mMenu = menu; }
    QMenu *menu() const { return mMenu; }
    void setMenuDelegate(MVTableViewDelegate *delegate) { mMenuDelegate = delegate; }

    // Posts the selection notification with no sender.
    static void postSelectionDidChange(QObject *sender = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QPointer<QMenu> mMenu;
    MVTableViewDelegate *mMenuDelegate = nullptr;
};
