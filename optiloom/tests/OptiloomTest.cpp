/*
 * Tests the Optiloom plug-in by loading the built library through QPluginLoader and driving it
 * only through its invokable methods and its toolbarHeight property. PaneFolder builds a temporary
 * folder of links to fixture bundles, plain files and empty folders. Window loads the library over
 * such a folder, calls initWithPanePath with the extension "prefPane" and a given order, and
 * fetches the panel. It then finds the toolbar and page stack by the object names Optiloom gives
 * them. The tests check which items and pages appear, the window's size and title after switching,
 * centring on show, and which folder entries are passed over.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLayout>
#include <QPluginLoader>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Five identifiers; where only the Snipvane bundle is in the folder, the other four have no pane
// and so get no item.
const QStringList kReaderOrder{"General", "Viewer", "Synchronize", "Web", "Snipvane"};

// A pane folder made of links to built bundles, under the names given.
class PaneFolder {
public:
    // The fixture bundle <bundle>.prefPane under the name.
    PaneFolder &link(const QString &name, const QString &bundle)
    {
        // The link takes the given name while its target keeps the fixture's name, so a bundle can
        // be offered under another folder name or extension; a failed link is not reported.
        QFile::link(QString(OPTILOOM_FIXTURES) + "/" + bundle + ".prefPane", mDir.filePath(name));
        return *this;
    }
    PaneFolder &linkPath(const QString &name, const QString &target)
    {
        QFile::link(target, mDir.filePath(name));
        return *this;
    }
    // Writes a plain file, so an entry with the right extension that is not a bundle can be
    // tested; a failed open leaves no file.
    PaneFolder &file(const QString &name)
    {
        QFile file(mDir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write("not a bundle");
        return *this;
    }
    PaneFolder &folder(const QString &name)
    {
        QDir(mDir.path()).mkdir(name);
        return *this;
    }
    QString path() const { return mDir.path(); }

private:
    // The temporary folder and the entries made in it are removed when the PaneFolder goes out of
    // scope.
    QTemporaryDir mDir;
};

// The built window bundle, loaded as the preference manager loads it, over
// a pane folder; unloaded (with its panes) at the end of each test.
class Window {
public:
    // If the library does not load, mRoot stays null, no method is invoked, and started() reports
    // false, so each test's ASSERT stops it.
    Window(const QString &folder, const QStringList &order)
    {
        mLoader.setFileName(OPTILOOM_LIBRARY);
        mRoot = mLoader.instance();
        if (!mRoot)
            return;
        // The call is made by name through the meta-object system, as for any invokable method;
        // its bool result lands in mStarted.
        QMetaObject::invokeMethod(mRoot, "initWithPanePath", Q_RETURN_ARG(bool, mStarted), Q_ARG(QString, folder),
                                  Q_ARG(QString, "prefPane"), Q_ARG(QStringList, order));
        QMetaObject::invokeMethod(mRoot, "prefPanel", Q_RETURN_ARG(QWidget *, mPanel));
    }
    ~Window() { mLoader.unload(); }

    // Both the init result and a non-null panel are needed; a second initWithPanePath on one
    // instance returns false.
    bool started() const { return mStarted && mPanel; }
    QWidget *panel() const { return mPanel; }
    QToolBar *toolbar() const { return mPanel->findChild<QToolBar *>("OptiloomToolbar"); }
    QStackedWidget *tabs() const { return mPanel->findChild<QStackedWidget *>("oPrefTab"); }
    // Read through the property system and truncated to int, so the size checks compare whole
    // pixels.
    int toolbarHeight() const { return int(mRoot->property("toolbarHeight").toDouble()); }

    // The toolbar's actions in toolbar order; each action's object name is its pane identifier.
    QStringList itemIdentifiers() const
    {
        QStringList identifiers;
        for (QAction *item : toolbar()->actions())
            identifiers << item->objectName();
        return identifiers;
    }
    // findChild searches recursively, so actions parented to the toolbar's action group, not to
    // the toolbar itself, are still found.
    QAction *item(const QString &identifier) const { return toolbar()->findChild<QAction *>(identifier); }
    QStringList tabNames() const
    {
        QStringList names;
        for (int i = 0; i < tabs()->count(); ++i)
            names << tabs()->widget(i)->objectName();
        return names;
    }
    // Empty when the stack has no current page, as with no panes.
    QString shownTab() const { return tabs()->currentWidget() ? tabs()->currentWidget()->objectName() : QString(); }

    void showPanel() { QMetaObject::invokeMethod(mRoot, "showPanel", Q_ARG(QObject *, nullptr)); }
    void showPanel(const QString &identifier)
    {
        QMetaObject::invokeMethod(mRoot, "showPanel", Q_ARG(QObject *, nullptr), Q_ARG(QString, identifier));
    }
    // Compares the centre of the screen's available area with the centre of the window frame.
    bool isCentred() const
    {
        const QPoint centre = mPanel->screen()->availableGeometry().center();
        const QPoint shown = mPanel->frameGeometry().center();
        // The platform may place the frame a few pixels off.
        return (centre - shown).manhattanLength() <= 8;
    }

private:
    QPluginLoader mLoader;
    QObject *mRoot = nullptr;
    QWidget *mPanel = nullptr;
    bool mStarted = false;
};

// With the reader's five-name order but only the Snipvane bundle present, one item and one page
// result, labelled from its icon label.
TEST(Optiloom, TheReadersOrderWithOnlyTheTemplatePaneShowsThatPane)
{
    PaneFolder folder;
    folder.linkPath("Snipvane.prefPane", SNIPVANE_BUNDLE);
    Window window(folder.path(), kReaderOrder);
    ASSERT_TRUE(window.started());

    EXPECT_EQ(window.itemIdentifiers(), QStringList{"Snipvane"});
    EXPECT_EQ(window.item("Snipvane")->text(), "Custom Pasteboard");
    EXPECT_EQ(window.item("Snipvane")->toolTip(), "Custom Pasteboard");
    EXPECT_FALSE(window.item("Snipvane")->icon().isNull());
    EXPECT_EQ(window.tabs()->count(), 1);
    EXPECT_FALSE(window.toolbar()->isMovable());
    EXPECT_EQ(window.toolbar()->contextMenuPolicy(), Qt::PreventContextMenu);

    window.showPanel();
    EXPECT_TRUE(window.panel()->isVisible());
    EXPECT_EQ(window.panel()->windowTitle(), "Custom Pasteboard");
    EXPECT_TRUE(window.item("Snipvane")->isChecked());
}

// The built reader panes give one item and one page for each of the five names, each with an icon,
// and the first page titles the window.
TEST(Optiloom, TheReadersPanesAsBuiltGiveFiveItemsInItsOrder)
{
    Window window(READER_PANES, kReaderOrder);
    ASSERT_TRUE(window.started());
    EXPECT_EQ(window.itemIdentifiers(), kReaderOrder);
    EXPECT_EQ(window.tabs()->count(), 5);
    for (QAction *item : window.toolbar()->actions())
        EXPECT_FALSE(item->icon().isNull()) << item->objectName().toStdString();
    window.showPanel();
    EXPECT_EQ(window.panel()->windowTitle(), "General");
}

// The expected sizes show the Other view at 200 by 150 and the Sized view at 400 by 300; the
// window adds the toolbar height, so a 30-pixel toolbar gives 200 by 180 at first.
TEST(Optiloom, SwitchingPanesResizesTheWindowBelowItsTopEdge)
{
    PaneFolder folder;
    folder.link("Sized.prefPane", "Sized").link("Other.prefPane", "Other");
    Window window(folder.path(), {"Other", "Sized"});
    ASSERT_TRUE(window.started());
    ASSERT_GT(window.toolbarHeight(), 0);
    window.showPanel();
    // Other is first in the order, so showPanel opens its page.
    EXPECT_EQ(window.panel()->size(), QSize(200, 150 + window.toolbarHeight()));

    // After the move, switching must keep this top-left corner and change only the size.
    window.panel()->move(40, 70);
    const QRect before = window.panel()->geometry();
    window.item("Sized")->trigger();
    EXPECT_EQ(window.shownTab(), "view:Sized");
    EXPECT_EQ(window.panel()->geometry(), QRect(before.topLeft(), QSize(400, 300 + window.toolbarHeight())));
    EXPECT_EQ(window.panel()->windowTitle(), "Sized Pane");
    // The pane gets exactly its own size under the toolbar.
    window.panel()->layout()->activate();
    EXPECT_EQ(window.tabs()->currentWidget()->size(), QSize(400, 300));

    window.item("Other")->trigger();
    EXPECT_EQ(window.panel()->geometry(), QRect(before.topLeft(), QSize(200, 150 + window.toolbarHeight())));
}

TEST(Optiloom, ShowPanelSelectsThePaneAndCentresTheWindow)
{
    PaneFolder folder;
    folder.link("Sized.prefPane", "Sized").link("Other.prefPane", "Other");
    // An identifier without a pane comes first: the first page is shown.
    Window window(folder.path(), {"Missing", "Other", "Sized"});
    ASSERT_TRUE(window.started());
    EXPECT_EQ(window.itemIdentifiers(), (QStringList{"Other", "Sized"}));

    window.showPanel();
    EXPECT_EQ(window.shownTab(), "view:Other");
    EXPECT_TRUE(window.isCentred());
    EXPECT_TRUE(window.item("Other")->isChecked());

    // Moving to the corner first means any centring seen afterwards comes from showPanel itself.
    window.panel()->move(0, 0);
    window.showPanel("Sized");
    EXPECT_EQ(window.shownTab(), "view:Sized");
    EXPECT_TRUE(window.item("Sized")->isChecked());
    EXPECT_FALSE(window.item("Other")->isChecked());
    EXPECT_TRUE(window.isCentred());

    // Showing the pane already shown centres the window again.
    window.panel()->move(0, 0);
    // When the page is already current, selectTab calls tabViewDidSelect directly, and showPanel
    // still moves the window to the centre.
    window.showPanel("Sized");
    EXPECT_TRUE(window.isCentred());
}

TEST(Optiloom, UnusableFolderEntriesAreSkipped)
{
    PaneFolder folder;
    folder.link("Sized.prefPane", "Sized")
        .link("NoView.prefPane", "NoView")   // loaded, but no page
        .link("Other.PrefPane", "Other")     // extension differs in case only
        .link("Other.bundle", "Other")       // another extension
        .link("Refuse.prefPane", "Refuse")   // its creation fails
        .link("NoName.prefPane", "NoName")   // no bundle name
        .link("NotAPane.prefPane", "NotAPane")
        .link("NotAPlugin.prefPane", "NotAPlugin")
        .link("Renamed.prefPane", "Sized")   // no library of the folder's name
        .file("Plain.prefPane")
        .folder("Empty.prefPane");
    // An empty order keeps the folder's unsorted listing order, which is why the identifiers are
    // sorted before comparing.
    Window window(folder.path(), {});
    ASSERT_TRUE(window.started());

    QStringList identifiers = window.itemIdentifiers();
    identifiers.sort();
    EXPECT_EQ(identifiers, (QStringList{"NoView", "Sized"}));
    // NoView has an item but no page, so the stack holds the Sized view alone.
    EXPECT_EQ(window.tabNames(), QStringList{"view:Sized"});
    // The icon file must lie inside the bundle's resources.
    EXPECT_FALSE(window.item("Sized")->icon().isNull());
    EXPECT_TRUE(window.item("NoView")->icon().isNull());

    // A pane without a page can be chosen, and nothing changes.
    window.showPanel();
    // NoView has no page index, so selectTab returns early and the Sized page stays shown.
    window.item("NoView")->trigger();
    EXPECT_EQ(window.shownTab(), "view:Sized");
}

TEST(Optiloom, AMissingFolderGivesAWindowWithoutPanes)
{
    // A folder that does not exist still builds an empty window; both forms of showPanel return
    // before showing it, so it stays hidden.
    Window window(QDir::tempPath() + "/no-such-pane-folder", kReaderOrder);
    ASSERT_TRUE(window.started());
    EXPECT_TRUE(window.itemIdentifiers().isEmpty());
    EXPECT_EQ(window.tabs()->count(), 0);
    window.showPanel();
    window.showPanel("Snipvane");
    EXPECT_FALSE(window.panel()->isVisible());
}

TEST(Optiloom, AnIconOutsideTheResourcesGivesNoImage)
{
    PaneFolder folder;
    folder.link("Other.prefPane", "Other");
    Window window(folder.path(), {});
    ASSERT_TRUE(window.started());
    // The item still takes its label from the bundle even though no icon is set.
    EXPECT_EQ(window.item("Other")->text(), "Other Pane");
    EXPECT_TRUE(window.item("Other")->icon().isNull()); // "../Resources/Fixture.xpm"
}

} // namespace
