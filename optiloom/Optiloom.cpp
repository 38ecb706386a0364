#include "Optiloom.h"

#include "PreferencePane.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QPluginLoader>
#include <QScreen>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kIconLabel = QStringLiteral("NSPrefPaneIconLabel");
const QString kIconFile = QStringLiteral("NSPrefPaneIconFile");
const QString kBundleName = QStringLiteral("CFBundleName");

} // namespace

Optiloom::Optiloom()
{
    // Widgets must be gone before the application is; the plug-in itself may
    // outlive it, until the process ends.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &Optiloom::releasePanes);
}

Optiloom::~Optiloom()
{
    if (!QCoreApplication::instance()) {
        // The process is ending: leave the panes to it.
        for (auto &entry : mPaneDic)
            (void)entry.second.loader.release();
        return;
    }
    releasePanes();
}

void Optiloom::releasePanes()
{
    closeWindow();
    for (auto &entry : mPaneDic)
        entry.second.loader->unload();
    mPaneDic.clear();
    mPaneInfoDic.clear();
    mTabIdentifiers.clear();
    mToolbarItems.clear();
}

void Optiloom::closeWindow()
{
    delete oPrefPanel.data();
    oPrefTab = nullptr;
    mToolbar = nullptr;
    mToolbarGroup = nullptr;
    mPaneViews.clear();
    mTabIdentifiers.clear();
}

QWidget *Optiloom::prefPanel() const
{
    return oPrefPanel.data();
}

bool Optiloom::initWithPanePath(const QString &folder, const QString &extension, const QStringList &order)
{
    if (oPrefPanel)
        return false; // built once

    oPrefPanel = new QWidget;
    oPrefPanel->setObjectName(QStringLiteral("oPrefPanel"));
    auto *layout = new QVBoxLayout(oPrefPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes the size of the shown pane, whatever the others need.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    mToolbar = new QToolBar(oPrefPanel);
    oPrefTab = new QStackedWidget(oPrefPanel);
    oPrefTab->setObjectName(QStringLiteral("oPrefTab"));
    layout->addWidget(mToolbar);
    layout->addWidget(oPrefTab, 1);
    connect(oPrefTab, &QStackedWidget::currentChanged, this, &Optiloom::tabViewDidSelect);

    const QDir dir(folder);
    if (!folder.isEmpty() && dir.exists()) {
        // Unsorted: the order in which the folder lists its entries.
        const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
        for (const QString &name : names) {
            if (QFileInfo(name).suffix() != extension)
                continue;
            loadPane(dir.filePath(name));
        }
    }
    if (!order.isEmpty())
        mToolbarItems = order;

    buildToolbar();
    mToolbarHeight = mToolbar->sizeHint().height();

    for (const QString &identifier : std::as_const(mToolbarItems)) {
        QWidget *view = mPaneViews.value(identifier);
        if (!view || oPrefTab->indexOf(view) >= 0)
            continue;
        mTabIdentifiers << identifier;
        oPrefTab->addWidget(view);
    }
    return true;
}

// Every unusable entry is passed over silently. The name comes from the
// bundle's information, so a bundle without one is never loaded at all.
void Optiloom::loadPane(const QString &path)
{
    const std::optional<PreferencePaneBundle> bundle = PreferencePaneBundle::open(path);
    if (!bundle)
        return;
    const QString identifier = bundle->infoString(kBundleName);
    // Two bundles of one name would share its page and item: the first wins.
    if (identifier.isEmpty() || mPaneInfoDic.contains(identifier))
        return;

    auto loader = std::make_unique<QPluginLoader>(bundle->libraryPath());
    QObject *root = loader->instance();
    auto *pane = qobject_cast<PreferencePane *>(root);
    if (!pane || !pane->initWithBundle(*bundle)) {
        if (root)
            loader->unload();
        return;
    }

    mPaneInfoDic.insert(identifier, *bundle);
    mToolbarItems << identifier;
    QWidget *view = pane->mainView();
    mPaneDic.emplace_back(identifier, LoadedPane{std::move(loader), pane});
    if (!view)
        return;
    mPaneSizeDic.insert(identifier, view->size());
    // The window holds every view, shown or not, so that they all go with it.
    view->setParent(oPrefPanel);
    view->hide();
    mPaneViews.insert(identifier, view);
}

void Optiloom::buildToolbar()
{
    mToolbar->setObjectName(QStringLiteral("OptiloomToolbar"));
    mToolbar->setMovable(false);
    mToolbar->setFloatable(false);
    mToolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    mToolbar->toggleViewAction()->setEnabled(false);
    mToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mToolbarGroup = new QActionGroup(mToolbar);
    mToolbarGroup->setExclusive(true);
    for (const QString &identifier : std::as_const(mToolbarItems)) {
        if (QAction *item = toolbarItem(identifier))
            mToolbar->addAction(item);
    }
}

// An item for each identifier that has a bundle: its label and tool tip are
// the icon label, its image the icon file among the bundle's resources.
QAction *Optiloom::toolbarItem(const QString &identifier)
{
    const auto found = mPaneInfoDic.constFind(identifier);
    if (found == mPaneInfoDic.constEnd())
        return nullptr;
    for (QAction *existing : mToolbarGroup->actions()) {
        if (existing->objectName() == identifier)
            return nullptr;
    }
    auto *item = new QAction(mToolbarGroup);
    item->setObjectName(identifier);
    item->setCheckable(true);
    const QString label = found->infoString(kIconLabel);
    if (!label.isNull()) {
        item->setText(label);
        item->setToolTip(label);
    }
    const QString imagePath = found->pathForResource(found->infoString(kIconFile));
    if (!imagePath.isEmpty()) {
        QImageReader reader(imagePath);
        if (reader.canRead())
            item->setIcon(QIcon(imagePath));
    }
    connect(item, &QAction::triggered, this, [this, identifier] { toolBarAction(identifier); });
    return item;
}

void Optiloom::toolBarAction(const QString &identifier)
{
    selectTab(identifier);
}

void Optiloom::selectTab(const QString &identifier)
{
    const int index = mTabIdentifiers.indexOf(identifier);
    if (index < 0 || !oPrefTab)
        return;
    if (oPrefTab->currentIndex() == index)
        tabViewDidSelect(index);
    else
        oPrefTab->setCurrentIndex(index);
}

void Optiloom::selectToolbarItem(const QString &identifier)
{
    if (!mToolbarGroup)
        return;
    for (QAction *item : mToolbarGroup->actions()) {
        if (item->objectName() == identifier)
            item->setChecked(true);
    }
}

// The window keeps its left and top edges and takes the pane's size below
// the toolbar.
void Optiloom::tabViewDidSelect(int index)
{
    if (index < 0 || index >= mTabIdentifiers.size())
        return;
    const QString identifier = mTabIdentifiers.at(index);
    selectToolbarItem(identifier);
    const auto size = mPaneSizeDic.constFind(identifier);
    if (size != mPaneSizeDic.constEnd()) {
        const QRect frame = oPrefPanel->geometry();
        oPrefPanel->setGeometry(frame.x(), frame.y(), size->width(), size->height() + int(mToolbarHeight));
    }
    const auto bundle = mPaneInfoDic.constFind(identifier);
    if (bundle != mPaneInfoDic.constEnd())
        oPrefPanel->setWindowTitle(bundle->infoString(kIconLabel));
}

void Optiloom::showPanel(QObject *)
{
    if (!oPrefPanel || mToolbarItems.isEmpty() || mTabIdentifiers.isEmpty())
        return;
    selectToolbarItem(mToolbarItems.first());
    selectTab(mTabIdentifiers.first());
    centreAndShow();
}

void Optiloom::showPanel(QObject *, const QString &identifier)
{
    if (!oPrefPanel || !mTabIdentifiers.contains(identifier))
        return;
    selectToolbarItem(identifier);
    selectTab(identifier);
    centreAndShow();
}

void Optiloom::centreAndShow()
{
    QScreen *screen = oPrefPanel->screen() ? oPrefPanel->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = oPrefPanel->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        oPrefPanel->move(frame.topLeft());
    }
    oPrefPanel->show();
    oPrefPanel->raise();
    oPrefPanel->activateWindow();
}
