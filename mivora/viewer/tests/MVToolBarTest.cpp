/*
 * Tests the viewer toolbar: its default arrangement, which items it enables, the codes its items
 * post, and how a user's arrangement is stored and cleaned. A fixture wipes the stored arrangement
 * before and after each test. It also listens for menu-action notifications and collects every
 * code they carry in mCodes. Flags is a QObject with one notifying property; it is handed to the
 * toolbar through setMenuFlags so a test can switch the selection state the toolbar reads. The
 * customizer test drives the dialog's list widgets directly and connects its itemsChosen signal to
 * setItemIdentifiers, so the chosen arrangement must survive a freshly built toolbar.
 */
#include "MVToolBar.h"
#include "MVToolBarCustomizer.h"
#include "MivoraNotifications.h"
#include "UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QToolBar>
#include <QTreeView>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The menu manager's flag, as the toolbar reads it.
class Flags : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool cSelectOutline READ cSelectOutline WRITE setCSelectOutline NOTIFY cSelectOutlineChanged)

public:
    bool cSelectOutline() const { return mValue; }
    // Emits on every call, even when the value is unchanged, so each set gives listeners a chance
    // to re-evaluate.
    void setCSelectOutline(bool value)
    {
        mValue = value;
        emit cSelectOutlineChanged(value);
    }

signals:
    void cSelectOutlineChanged(bool value);

private:
    bool mValue = false;
};

class MVToolBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from the default arrangement, because a stored one would override it;
        // TearDown removes it again so no test leaks its layout into the next.
        UserDefaults::standard().remove(MVToolBar::identifier);
        NotificationCenter::defaultCenter().addObserver(
            &mObserver,
            [this](const Notification &n) {
                // MenuActionCode yields no value for notifications without a code; only coded ones
                // are recorded, in arrival order.
                if (const std::optional<MenuActionType> code = MenuActionCode(n))
                    mCodes << *code;
            },
            MVMenuActionNotification);
    }
    void TearDown() override
    {
        // The observer's callback captures this fixture, so it must be unregistered before the
        // fixture is destroyed, or a later notification would reach a dead object.
        NotificationCenter::defaultCenter().removeObserver(&mObserver);
        UserDefaults::standard().remove(MVToolBar::identifier);
    }

    QObject mObserver;
    QList<MenuActionType> mCodes;
};

TEST_F(MVToolBarTest, AFreshToolbarShowsTheDefaultItemsAndThePaletteOffersTheRest)
{
    QMainWindow window;
    MVToolBar toolbar(&window);
    EXPECT_EQ(toolbar.toolbar()->objectName(), "MivoraViewerToolBar");
    // Ten identifiers, separators and flexible space included; each becomes one toolbar action,
    // which is why the action count below is also ten and index 1 is a separator.
    EXPECT_EQ(toolbar.itemIdentifiers(),
              (QStringList{"update", "separator", "markAllAsRead", "separator", "subscribe", "addFolder", "delete",
                           "flexibleSpace", "search", "info"}));
    const QList<QAction *> actions = toolbar.toolbar()->actions();
    ASSERT_EQ(actions.size(), 10);
    EXPECT_TRUE(actions.at(1)->isSeparator());
    EXPECT_EQ(actions.at(0)->text(), "Update All");
    // An allowed item that is not on the bar has no action at all, not a hidden one.
    EXPECT_EQ(toolbar.actionForItem("nextUnread"), nullptr);
    // The search item is a widget action hosting the toolbar's search view.
    EXPECT_EQ(toolbar.toolbar()->widgetForAction(toolbar.actionForItem("search")), toolbar.searchView());

    // The palette is built from the current arrangement; each row keeps its identifier in
    // Qt::UserRole, which is how offered is collected.
    MVToolBarCustomizer palette(toolbar.itemIdentifiers());
    QStringList offered;
    for (int i = 0; i < palette.palette()->count(); ++i)
        offered << palette.palette()->item(i)->data(Qt::UserRole).toString();
    for (const char *id : {"previousUnread", "nextUnread", "changePane"})
        EXPECT_TRUE(offered.contains(id)) << id;
    const QListWidgetItem *previous = palette.palette()->item(int(offered.indexOf("previousUnread")));
    EXPECT_EQ(previous->text(), "Previous Unread");
    EXPECT_EQ(previous->toolTip(), "Select Previous Unread News");
}

TEST_F(MVToolBarTest, ItemsAreEnabledBySelectionAndFocus)
{
    QMainWindow window;
    auto *outline = new QTreeView;
    auto *table = new QTreeView;
    outline->setParent(&window);
    table->setParent(&window);
    MVToolBar toolbar(&window);
    // Every allowed item is put on the bar so each identifier in the cases below has an action.
    toolbar.setItemIdentifiers(MVToolBar::allowedItemIdentifiers());
    Flags flags;
    toolbar.setOutline(outline);
    toolbar.setMenuFlags(&flags);
    window.show();

    // Each case sets focus and the outline-selection flag, then lists items that must be on or
    // off; unlisted items are not checked. With nothing selected and focus in the outline, delete
    // and info are off but changePane is on; with a selection and focus in the table, delete and
    // info stay off.
    const struct {
        bool selected;
        QWidget *focus;
        QStringList enabled;
        QStringList disabled;
    } cases[] = {
        {false, outline, {"update", "subscribe", "addFolder", "changePane"},
         {"delete", "info", "markAllAsRead", "previousUnread", "nextUnread"}},
        {true, table, {"markAllAsRead", "previousUnread", "nextUnread", "update"}, {"delete", "info"}},
        {true, outline, {"delete", "info", "markAllAsRead"}, {}},
    };
    for (const auto &c : cases) {
        c.focus->setFocus();
        // Lets the focus change be delivered before the flag changes.
        QApplication::processEvents();
        flags.setCSelectOutline(c.selected);
        toolbar.validateToolbarItems(); // offscreen focus may not report a change
        for (const QString &id : c.enabled)
            EXPECT_TRUE(toolbar.actionForItem(id)->isEnabled()) << id.toStdString();
        for (const QString &id : c.disabled)
            EXPECT_FALSE(toolbar.actionForItem(id)->isEnabled()) << id.toStdString();
    }
}

TEST_F(MVToolBarTest, ItemsPostTheirCodes)
{
    QMainWindow window;
    MVToolBar toolbar(&window);
    toolbar.setItemIdentifiers(MVToolBar::allowedItemIdentifiers());
    toolbar.actionForItem("update")->trigger();
    toolbar.actionForItem("changePane")->trigger();
    // toolBarAction on the search and separator items posts nothing, so only the two triggers
    // above add codes.
    toolbar.toolBarAction("search");
    toolbar.toolBarAction("separator");
    // Exactly two codes, in the order their items were triggered.
    EXPECT_EQ(mCodes, (QList<MenuActionType>{8, 15}));
}

TEST_F(MVToolBarTest, ACustomisedToolbarSurvivesARestartAndBadArrangementsAreCleaned)
{
    {
        QMainWindow window;
        MVToolBar toolbar(&window);
        MVToolBarCustomizer dialog(toolbar.itemIdentifiers());
        QObject::connect(&dialog, &MVToolBarCustomizer::itemsChosen, &toolbar, &MVToolBar::setItemIdentifiers);
        // Removing row 0 drops update, so the arrangement now begins with a separator.
        dialog.current()->setCurrentRow(0);
        dialog.removeSelected(); // update
        dialog.current()->setCurrentRow(0);
        // The palette row is taken from nextUnread's place in allowedItemIdentifiers, so this
        // relies on the palette listing its rows in that order.
        dialog.palette()->setCurrentRow(int(MVToolBar::allowedItemIdentifiers().indexOf("nextUnread")));
        dialog.addSelected(); // after the selected separator
        dialog.addSelected(); // a second one is refused
        dialog.current()->setCurrentRow(0);
        // Row 0 is the separator; moving it one place down puts nextUnread first, giving
        // nextUnread, separator, markAllAsRead.
        dialog.moveSelected(1);
        dialog.moveSelected(100); // beyond the end: nothing
        // The connection above passes the chosen items to setItemIdentifiers, and the toolbar
        // built below reads the same arrangement back from the user defaults.
        emit dialog.itemsChosen(dialog.chosenItems());
        EXPECT_EQ(toolbar.itemIdentifiers().mid(0, 3), (QStringList{"nextUnread", "separator", "markAllAsRead"}));
    }
    QMainWindow window;
    MVToolBar again(&window);
    EXPECT_EQ(again.itemIdentifiers(), (QStringList{"nextUnread", "separator", "markAllAsRead", "separator",
                                                    "subscribe", "addFolder", "delete", "flexibleSpace", "search",
                                                    "info"}));

    // Unknown items and repeats are left out; the search item goes back in.
    UserDefaults::standard().setValue(MVToolBar::identifier,
                                      QStringList{"bogus", "update", "update", "space", "space"});
    // The unknown bogus and the repeated update are dropped, but space may appear more than once.
    MVToolBar cleaned(&window);
    EXPECT_EQ(cleaned.itemIdentifiers(), (QStringList{"update", "space", "space"}));
    // An index past the end appends; the second insert is refused because search is already
    // present.
    cleaned.insertItemWithItemIdentifier("search", 99);
    cleaned.insertItemWithItemIdentifier("search", 0);
    EXPECT_EQ(cleaned.itemIdentifiers(), (QStringList{"update", "space", "space", "search"}));
    // A stored value that is not a list is ignored in favour of the defaults.
    UserDefaults::standard().setValue(MVToolBar::identifier, QString("not a list"));
    MVToolBar fallback(&window);
    EXPECT_EQ(fallback.itemIdentifiers(), MVToolBar::defaultItemIdentifiers());
}

} // namespace

#include "MVToolBarTest.moc"
