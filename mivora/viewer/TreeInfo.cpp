/*
 * Shows two non-modal info panels for a subscription tree node: one for feeds (RSS URI, home page,
 * original and custom title) and one for folders (title). showTreeInfo fills the properties from
 * the node's dictionary, and each setter emits a change signal that updates its field. Edits
 * committed in the two editable fields go back through the setters, which write the node and call
 * mChanged. mTree is the shared state: it is cleared whenever a panel finishes, when the panels
 * are closed, or when the node or one of its ancestors is about to be removed, so later writes
 * reach no node.
 */
#include "TreeInfo.h"

#include "KTree.h"
#include "MVFeedInfo.h"
#include "MVTree.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a line edit named after the property and filled with the property's value as read through
// the meta-object at this moment; later changes reach it only through the connections the caller
// makes.
QLineEdit *Field(QObject *bound, const char *property, bool editable)
{
    auto *field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(property));
    field->setReadOnly(!editable);
    field->setText(bound->property(property).toString());
    return field;
}

} // namespace

TreeInfo::TreeInfo(QWidget *window, QObject *parent) : QObject(parent)
{
    // The home page is looked up by the feed's URI under "feed.link" in the shared feed info.
    mHomePage = [](const QString &uri) {
        return MVFeedInfo::defaultMVFeedInfo().objectForKey(QStringLiteral("feed.link"), uri).toString();
    };
    buildPanels(window);
}

TreeInfo::~TreeInfo()
{
    // The panels are parented to the window, not to this object, so they are deleted here; the
    // node is dropped first, as in closePanels.
    mTree = nullptr;
    delete oFeedInfo.data();
    delete oFolderInfo.data();
}

void TreeInfo::buildPanels(QWidget *window)
{
    const auto panel = [this, window](const QString &name, const QString &title) {
        auto *dialog = new QDialog(window);
        dialog->setObjectName(name);
        dialog->setWindowTitle(title);
        dialog->setModal(false);
        dialog->setMinimumWidth(420);
        // Any end of a panel (Close, Escape or done) forgets the node.
        connect(dialog, &QDialog::finished, this, [this] { windowWillClose(); });
        return dialog;
    };

    oFeedInfo = panel(QStringLiteral("FeedInfo"), tr("Feed Info"));
    auto *rss = Field(this, "cRSSURI", false);
    auto *home = Field(this, "cHomePageURI", false);
    auto *original = Field(this, "cOriginalTitle", false);
    mCustomTitleField = Field(this, "cCustomTitle", true);
    connect(this, &TreeInfo::cRSSURIChanged, rss, &QLineEdit::setText);
    connect(this, &TreeInfo::cHomePageURIChanged, home, &QLineEdit::setText);
    connect(this, &TreeInfo::cOriginalTitleChanged, original, &QLineEdit::setText);
    // The comparison avoids resetting the field's text when the value came from the field itself.
    connect(this, &TreeInfo::cCustomTitleChanged, mCustomTitleField, [this](const QString &value) {
        if (mCustomTitleField->text() != value)
            mCustomTitleField->setText(value);
    });
    // The field's binding commits when the edit ends.
    connect(mCustomTitleField, &QLineEdit::editingFinished, this,
            [this] { setCCustomTitle(mCustomTitleField->text()); });
    auto *feedForm = new QFormLayout;
    feedForm->addRow(tr("RSS URI"), rss);
    feedForm->addRow(tr("HomePage URI"), home);
    feedForm->addRow(tr("Original Title"), original);
    feedForm->addRow(tr("Title"), mCustomTitleField);

    oFolderInfo = panel(QStringLiteral("FolderInfo"), tr("Folder Info"));
    oFolderTitle = Field(this, "cFolderTitle", true);
    connect(this, &TreeInfo::cFolderTitleChanged, oFolderTitle, [this](const QString &value) {
        if (oFolderTitle->text() != value)
            oFolderTitle->setText(value);
    });
    connect(oFolderTitle, &QLineEdit::editingFinished, this, [this] { setCFolderTitle(oFolderTitle->text()); });
    auto *folderForm = new QFormLayout;
    folderForm->addRow(tr("Title"), oFolderTitle);

    // Both panels get the same Close and Reset buttons; Close rejects the dialog, which emits
    // finished and so forgets the node.
    for (auto [dialog, form] : {std::pair{oFeedInfo.data(), feedForm}, std::pair{oFolderInfo.data(), folderForm}}) {
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
        QPushButton *reset = buttons->addButton(tr("Reset"), QDialogButtonBox::ResetRole);
        reset->setObjectName(QStringLiteral("Reset"));
        // Not auto-default, so Return in a field does not press Reset.
        reset->setAutoDefault(false);
        connect(reset, &QPushButton::clicked, this, &TreeInfo::onResetTitle);
        QDialog *target = dialog;
        connect(buttons, &QDialogButtonBox::rejected, target, &QDialog::reject);
        auto *layout = new QVBoxLayout(dialog);
        layout->addLayout(form);
        layout->addWidget(buttons);
    }
}

void TreeInfo::showTreeInfo(KTree *node)
{
    // One panel at a time: a panel left open would write to the new node.
    closePanels();
    mTree = node;
    if (!node)
        return;
    const QVariantMap dictionary = MVTree::dictionary(node);
    // A feed's title field falls back to the base title when no custom title is stored: with no
    // CustomTitle and base "News", the field shows "News".
    if (MVTree::isFeed(node)) {
        const QString uri = dictionary.value(MVTree::RdfUri).toString();
        const QString base = dictionary.value(MVTree::BaseTitle).toString();
        setProperty("cRSSURI", uri);
        setProperty("cHomePageURI", mHomePage ? mHomePage(uri) : QString());
        setProperty("cOriginalTitle", base);
        const QVariant custom = dictionary.value(MVTree::CustomTitle);
        setProperty("cCustomTitle", custom.isValid() ? custom.toString() : base);
        oFeedInfo->show();
        oFeedInfo->raise();
        oFeedInfo->activateWindow();
    } else {
        setProperty("cFolderTitle", dictionary.value(MVTree::BaseTitle).toString());
        oFolderInfo->show();
        oFolderInfo->raise();
        oFolderInfo->activateWindow();
    }
}

void TreeInfo::setCRSSURI(const QString &value)
{
    mRSSURI = value;
    emit cRSSURIChanged(value);
}

void TreeInfo::setCHomePageURI(const QString &value)
{
    mHomePageURI = value;
    emit cHomePageURIChanged(value);
}

void TreeInfo::setCOriginalTitle(const QString &value)
{
    mOriginalTitle = value;
    emit cOriginalTitleChanged(value);
}

void TreeInfo::setCCustomTitle(const QString &value)
{
    mCustomTitle = value;
    emit cCustomTitleChanged(value);
    if (!mTree || !MVTree::isFeed(mTree))
        return;
    QVariantMap dictionary = MVTree::dictionary(mTree);
    // An empty title, or one equal to the original, removes the key. With original "News",
    // entering "News" or "" drops CustomTitle, and the node falls back to its base title.
    if (!value.isEmpty() && value != mOriginalTitle)
        dictionary.insert(MVTree::CustomTitle, value);
    else
        dictionary.remove(MVTree::CustomTitle);
    mTree->setObject(dictionary);
    if (mChanged)
        mChanged(mTree);
}

void TreeInfo::setCFolderTitle(const QString &value)
{
    mFolderTitle = value;
    emit cFolderTitleChanged(value);
    // Only a folder node takes this title; for a feed the value stays in the property alone.
    if (!mTree || MVTree::isFeed(mTree))
        return;
    MVTree::setTreeObject(mTree, value, MVTree::BaseTitle);
    if (mChanged)
        mChanged(mTree);
}

void TreeInfo::onResetTitle()
{
    if (!mTree)
        return;
    const QString base = MVTree::treeObjectForKey(mTree, MVTree::BaseTitle).toString();
    // For a feed this writes at once, and it drops the stored custom title when the base equals
    // mOriginalTitle. For a folder only the field changes, so nothing is written until the edit is
    // committed.
    if (MVTree::isFeed(mTree))
        setProperty("cCustomTitle", base);
    else
        oFolderTitle->setText(base); // written when the edit is committed
}

void TreeInfo::windowWillClose()
{
    mTree = nullptr;
}

void TreeInfo::closePanels()
{
    // The node is forgotten first: a field losing its focus as its panel
    // closes commits its edit, which must reach no node.
    mTree = nullptr;
    for (QDialog *panel : {oFeedInfo.data(), oFolderInfo.data()}) {
        if (panel && panel->isVisible())
            panel->done(QDialog::Rejected);
    }
}

// Walks up from the shown node and closes the panels when the node to be removed is that node or
// one of its ancestors.
void TreeInfo::treeWillRemove(const KTree *node)
{
    if (!mTree || !node)
        return;
    for (const KTree *walk = mTree; walk; walk = walk->parent()) {
        if (walk == node) {
            closePanels();
            return;
        }
    }
}
