#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QListWidgetItem;

// The "Customize Toolbar..." dialog: the items the toolbar may show on the
// left, its current items on the right, in order. OK hands the new order to
// itemsChosen; Cancel changes nothing.
class MVToolBarCustomizer : public QDialog {
    Q_OBJECT

public:
    MVToolBarCustomizer(const QStringList &current, QWidget *parent = nullptr);

    // The identifiers on the right, in order.
    QStringList chosenItems() const;
    QListWidget *palette() const { return mPalette; }
    QListWidget *current() const { return mCurrent; }

    // The buttons' actions.
    void addSelected();
    void removeSelected();
    void moveSelected(int by);
    void useDefault();

signals:
    void itemsChosen(const QStringList &identifiers);

private:
    static QListWidgetItem *makeItem(const QString &identifier);
    void setCurrent(const QStringList &identifiers);

    QListWidget *mPalette = nullptr;
    QListWidget *mCurrent = nullptr;
};
