/*
 * Builds the main window's toolbar from a fixed table of items and keeps the user's arrangement.
 * The constructor makes one action per table entry into mItemDic: the search entry as a line-edit
 * widget, the others as icon actions that post their MenuAction code. It then reads the saved
 * identifier list, and rebuild places the chosen actions, making fresh spacer actions each time.
 * setItemIdentifiers, reached from the customizer dialog or from insertItemWithItemIdentifier,
 * filters a list through validated, rebuilds and saves it. validateToolbarItems re-enables items
 * whenever focus, the outline or the menu flags change.
 */
#include "MVToolBar.h"

#include "MVToolBarCustomizer.h"
#include "UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSizePolicy>
#include <QToolBar>
#include <QVariant>
#include <QWidgetAction>

#include <array>

namespace {

// One table entry: the identifier used in saved arrangements and object names, the untranslated
// label and tool tip marked for translation in the MVToolBar context, and the posted code, which
// is empty for the search field.
struct Item {
    const char *identifier;
    const char *label;
    const char *toolTip;
    std::optional<MenuActionType> code;
};

// In the order the items are made.
const std::array<Item, 10> kItems{{
    {"update", QT_TRANSLATE_NOOP("MVToolBar", "Update All"), QT_TRANSLATE_NOOP("MVToolBar", "Update All"),
     MenuAction::UpdateAll},
    {"subscribe", QT_TRANSLATE_NOOP("MVToolBar", "Subscribe"), QT_TRANSLATE_NOOP("MVToolBar", "Subscribe"),
     MenuAction::Subscribe},
    {"delete", QT_TRANSLATE_NOOP("MVToolBar", "Delete"), QT_TRANSLATE_NOOP("MVToolBar", "Delete"),
     MenuAction::Delete},
    {"addFolder", QT_TRANSLATE_NOOP("MVToolBar", "Add Folder"), QT_TRANSLATE_NOOP("MVToolBar", "Add Folder"),
     MenuAction::AddFolder},
    {"previousUnread", QT_TRANSLATE_NOOP("MVToolBar", "Previous Unread"),
     QT_TRANSLATE_NOOP("MVToolBar", "Select Previous Unread News"), MenuAction::SelectPreviousUnread},
    {"nextUnread", QT_TRANSLATE_NOOP("MVToolBar", "Next Unread"),
     QT_TRANSLATE_NOOP("MVToolBar", "Select Next Unread News"), MenuAction::SelectNextUnread},
    {"markAllAsRead", QT_TRANSLATE_NOOP("MVToolBar", "Mark All as Read"),
     QT_TRANSLATE_NOOP("MVToolBar", "Mark All as Read"), MenuAction::MarkAllAsRead},
    {"changePane", QT_TRANSLATE_NOOP("MVToolBar", "Change Pane"), QT_TRANSLATE_NOOP("MVToolBar", "Change Pane"),
     MenuAction::ChangePane},
    {"info", QT_TRANSLATE_NOOP("MVToolBar", "Show Info"), QT_TRANSLATE_NOOP("MVToolBar", "Show Info"),
     MenuAction::ShowInfo},
    {"search", QT_TRANSLATE_NOOP("MVToolBar", "Search"), QT_TRANSLATE_NOOP("MVToolBar", "Search"), std::nullopt},
}};

// A linear search over the ten entries. Spacer identifiers are not in the table and give null.
const Item *FindItem(const QString &identifier)
{
    for (const Item &item : kItems) {
        if (identifier == QLatin1String(item.identifier))
            return &item;
    }
    return nullptr;
}

bool IsSpacer(const QString &identifier)
{
    return identifier == MVToolBar::separatorItem || identifier == MVToolBar::spaceItem ||
           identifier == MVToolBar::flexibleSpaceItem;
}

} // namespace

MVToolBar::MVToolBar(QMainWindow *window, QObject *parent) : QObject(parent), oViewerWindow(window)
{
    // The toolbar is parented to the window, not to this object, and held in a QPointer, so code
    // here can tell when it has already been destroyed.
    mToolbar = new QToolBar(tr("Toolbar"), window);
    mToolbar->setObjectName(identifier);
    mToolbar->setMovable(false);
    mToolbar->setFloatable(false);
    mToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mToolbar->setIconSize(QSize(24, 24));
    mToolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu offers only the customisation item; it lives on the stack, and exec blocks until it
    // closes.
    connect(mToolbar, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        QMenu menu;
        menu.addAction(tr("Customize Toolbar..."), this, &MVToolBar::runCustomizationPalette);
        menu.exec(mToolbar->mapToGlobal(position));
    });

    for (const Item &item : kItems) {
        const QString id = QString::fromLatin1(item.identifier);
        QAction *action = nullptr;
        // The search entry becomes a QWidgetAction holding the field. It gets no triggered
        // connection, so it never posts a code.
        if (id == searchItem) {
            oSearchView = new QLineEdit;
            oSearchView->setObjectName(QStringLiteral("SearchField"));
            oSearchView->setPlaceholderText(label(id));
            oSearchView->setToolTip(toolTip(id));
            oSearchView->setClearButtonEnabled(true);
            oSearchView->setFixedWidth(180);
            // Clicked into, not tabbed into: Tab cycles through the panes.
            oSearchView->setFocusPolicy(Qt::ClickFocus);
            auto *widgetAction = new QWidgetAction(this);
            widgetAction->setDefaultWidget(oSearchView);
            action = widgetAction;
        } else {
            action = new QAction(this);
            // Icons come from resources named after the identifier, e.g. ":/mivora/update.png".
            action->setIcon(QIcon(QStringLiteral(":/mivora/%1.png").arg(id)));
            connect(action, &QAction::triggered, this, [this, id] { toolBarAction(id); });
        }
        action->setObjectName(id);
        action->setText(label(id));
        action->setToolTip(toolTip(id));
        // Every table entry gets its action here once, shown or not; rebuild only chooses which
        // ones the toolbar holds.
        mItemDic.insert(id, action);
    }

    // A saved value of list type is filtered through validated, and a saved empty list stays
    // empty. Any other value, including none saved, gives the default arrangement.
    const QVariant saved = UserDefaults::standard().value(identifier);
    const QStringList items =
        saved.typeId() == QMetaType::QVariantList || saved.typeId() == QMetaType::QStringList
            ? validated(saved.toStringList())
            : defaultItemIdentifiers();
    mItems = items;
    rebuild();
    if (window)
        window->addToolBar(Qt::TopToolBarArea, mToolbar);

    // Focus changes anywhere in the application re-run the enabling, because delete and info
    // depend on the outline having focus.
    connect(qApp, &QApplication::focusChanged, this, &MVToolBar::validateToolbarItems);
    validateToolbarItems();
}

// Clearing takes the actions off a toolbar that may still exist; the actions themselves are
// children of this object and go with it.
MVToolBar::~MVToolBar()
{
    // The search field belongs to its action; the toolbar may outlive this.
    if (mToolbar)
        mToolbar->clear();
}

void MVToolBar::setOutline(QWidget *outline)
{
    oOutline = outline;
    validateToolbarItems();
}

void MVToolBar::setMenuFlags(QObject *flags)
{
    // Drops the old flags object's connections to this object, so only the current one drives the
    // enabling.
    if (mFlags)
        disconnect(mFlags, nullptr, this, nullptr);
    mFlags = flags;
    // Connected by signal name only when the object declares cSelectOutlineChanged(bool).
    // Otherwise the enabling follows focus changes and explicit calls alone.
    if (flags && flags->metaObject()->indexOfSignal("cSelectOutlineChanged(bool)") >= 0)
        connect(flags, SIGNAL(cSelectOutlineChanged(bool)), this, SLOT(validateToolbarItems()));
    validateToolbarItems();
}

QStringList MVToolBar::defaultItemIdentifiers()
{
    // Ten entries, with the separator used twice. previousUnread, nextUnread and changePane appear
    // only through customisation.
    return {QStringLiteral("update"),    separatorItem,        QStringLiteral("markAllAsRead"),
            separatorItem,               QStringLiteral("subscribe"), QStringLiteral("addFolder"),
            QStringLiteral("delete"),    flexibleSpaceItem,    searchItem,
            QStringLiteral("info")};
}

QStringList MVToolBar::allowedItemIdentifiers()
{
    // The palette's order: every table identifier plus the three spacers, thirteen in all.
    return {QStringLiteral("update"),        QStringLiteral("subscribe"),  QStringLiteral("addFolder"),
            QStringLiteral("delete"),        QStringLiteral("markAllAsRead"), searchItem,
            QStringLiteral("info"),          QStringLiteral("previousUnread"), QStringLiteral("nextUnread"),
            QStringLiteral("changePane"),    separatorItem,                spaceItem,
            flexibleSpaceItem};
}

std::optional<MenuActionType> MVToolBar::actionCode(const QString &identifier)
{
    const Item *item = FindItem(identifier);
    return item ? item->code : std::nullopt;
}

QString MVToolBar::label(const QString &identifier)
{
    if (identifier == separatorItem)
        return tr("Separator");
    if (identifier == spaceItem)
        return tr("Space");
    if (identifier == flexibleSpaceItem)
        return tr("Flexible Space");
    const Item *item = FindItem(identifier);
    // Table labels are translated at call time in the MVToolBar context that QT_TRANSLATE_NOOP
    // marked. An unknown identifier gives an empty string.
    return item ? tr(item->label) : QString();
}

QString MVToolBar::toolTip(const QString &identifier)
{
    const Item *item = FindItem(identifier);
    // Spacers are not in the table, so their tool tip is empty.
    return item ? tr(item->toolTip) : QString();
}

QAction *MVToolBar::actionForItem(const QString &identifier) const
{
    // Only shown items count. A table action exists for every table identifier but is returned
    // only when mItems lists it. For a spacer, the first spacer action with that object name is
    // returned.
    if (!mItems.contains(identifier))
        return nullptr;
    if (QAction *action = mItemDic.value(identifier))
        return action;
    for (QAction *spacer : mSpacers) {
        if (spacer->objectName() == identifier)
            return spacer;
    }
    return nullptr;
}

QStringList MVToolBar::validated(const QStringList &identifiers)
{
    const QStringList allowed = allowedItemIdentifiers();
    QStringList items;
    for (const QString &id : identifiers) {
        // Keeps the order and drops unknown identifiers and later repeats of any non-spacer.
        // Example: [update, separator, bogus, update, separator] becomes [update, separator,
        // separator].
        if (!allowed.contains(id) || (!IsSpacer(id) && items.contains(id)))
            continue;
        items << id;
    }
    return items;
}

void MVToolBar::setItemIdentifiers(const QStringList &identifiers)
{
    mItems = validated(identifiers);
    rebuild();
    save();
}

void MVToolBar::insertItemWithItemIdentifier(const QString &id, int index)
{
    // An item already shown is not moved; the call leaves the arrangement unchanged.
    if (!allowedItemIdentifiers().contains(id) || (!IsSpacer(id) && mItems.contains(id)))
        return;
    QStringList items = mItems;
    // qBound clamps the index: -3 inserts at the front, and 99 on a list of 10 appends.
    items.insert(qBound(0, index, int(items.size())), id);
    setItemIdentifiers(items);
}

// A separator is a plain separator action; the two spaces are widgets, either 16 pixels wide or
// expanding to take spare width.
QAction *MVToolBar::makeSpacer(const QString &id)
{
    QAction *action = nullptr;
    if (id == separatorItem) {
        action = new QAction(this);
        action->setSeparator(true);
    } else {
        auto *space = new QWidget;
        if (id == flexibleSpaceItem)
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        else
            space->setFixedWidth(16);
        auto *widgetAction = new QWidgetAction(this);
        widgetAction->setDefaultWidget(space);
        action = widgetAction;
    }
    action->setObjectName(id);
    return action;
}

void MVToolBar::rebuild()
{
    if (!mToolbar)
        return;
    // clear() only takes actions off the toolbar, so the table actions in mItemDic are reused.
    // Spacer actions are deleted and made anew, one per occurrence, because the same spacer may
    // appear several times.
    mToolbar->clear();
    qDeleteAll(mSpacers);
    mSpacers.clear();
    for (const QString &id : std::as_const(mItems)) {
        // A failed lookup means a spacer, since validated lets nothing else outside the table into
        // mItems.
        QAction *action = mItemDic.value(id);
        if (!action) {
            action = makeSpacer(id);
            mSpacers << action;
        }
        mToolbar->addAction(action);
    }
    validateToolbarItems();
}

void MVToolBar::save() const
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(identifier, mItems);
    defaults.synchronize();
}

void MVToolBar::toolBarAction(const QString &identifier)
{
    // Spacers and the search field have no code, so nothing is posted for them.
    if (const std::optional<MenuActionType> code = actionCode(identifier))
        PostMenuAction(*code, this);
}

void MVToolBar::validateToolbarItems()
{
    // Without flags or an outline these stay false, which disables the selection-dependent items.
    const bool selected = mFlags && mFlags->property("cSelectOutline").toBool();
    const bool outlineFocused =
        oOutline && oViewerWindow && oViewerWindow->focusWidget() == oOutline.data();
    for (auto it = mItemDic.cbegin(); it != mItemDic.cend(); ++it) {
        const QString &id = it.key();
        bool enabled = true;
        // Items not named below are always enabled. Example: with a row selected and focus in the
        // search field, markAllAsRead and the unread items are enabled, but delete and info are
        // not. Spacers are not in mItemDic and are never touched.
        if (id == u"delete" || id == u"info")
            enabled = selected && outlineFocused;
        else if (id == u"markAllAsRead" || id == u"previousUnread" || id == u"nextUnread")
            enabled = selected;
        it.value()->setEnabled(enabled);
    }
}

void MVToolBar::runCustomizationPalette()
{
    // open() shows the dialog window-modal and returns at once, and the dialog deletes itself on
    // close. The new arrangement arrives through itemsChosen only when the user presses OK.
    auto *dialog = new MVToolBarCustomizer(mItems, oViewerWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &MVToolBarCustomizer::itemsChosen, this, &MVToolBar::setItemIdentifiers);
    dialog->open();
}
