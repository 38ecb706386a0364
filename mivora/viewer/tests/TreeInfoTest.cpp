#include "KTree.h"
#include "MVTree.h"
#include "TreeInfo.h"

#include <QDialog>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class TreeInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mInfo.setChangeFunction([this](KTree *node) { mChanges << node; });
        mInfo.setHomePageFunction([](const QString &uri) { return uri + "/home"; });
        mFeed = new KTree(QVariantMap{{"rdf_uri", "http://a.example/rss"}, {"base_title", "Own"}, {"title", "Own"}});
        mFolder = new KTree(QVariantMap{{"base_title", "Folder"}, {"title", "Folder"}});
        mFolder->setEmptyChild(true);
        mRoot.appendChild(mFolder);
        mFolder->appendChild(mFeed);
    }

    QWidget mWindow;
    TreeInfo mInfo{&mWindow};
    KTree mRoot;
    KTree *mFolder = nullptr;
    KTree *mFeed = nullptr;
    QList<KTree *> mChanges;
};

TEST_F(TreeInfoTest, TheFeedPanelShowsTheFeedAndKeepsOnlyATitleOfTheUsersOwn)
{
    mInfo.showTreeInfo(mFeed);
    EXPECT_TRUE(mInfo.feedPanel()->isVisible());
    EXPECT_EQ(mInfo.cRSSURI(), "http://a.example/rss");
    EXPECT_EQ(mInfo.cHomePageURI(), "http://a.example/rss/home");
    EXPECT_EQ(mInfo.cOriginalTitle(), "Own");
    // Without custom_title the field shows the feed's own title and the node
    // stays without one; opening wrote back once.
    EXPECT_EQ(mInfo.customTitleField()->text(), "Own");
    EXPECT_FALSE(MVTree::treeObjectForKey(mFeed, "custom_title").isValid());
    EXPECT_EQ(mChanges, QList<KTree *>{mFeed});

    const struct {
        QString typed;
        QVariant stored; // invalid: no custom_title
    } cases[] = {{"Mine", "Mine"}, {"Own", {}}, {"Again", "Again"}, {"", {}}};
    for (const auto &c : cases) {
        mInfo.customTitleField()->setText(c.typed);
        emit mInfo.customTitleField()->editingFinished();
        EXPECT_EQ(MVTree::treeObjectForKey(mFeed, "custom_title"), c.stored) << c.typed.toStdString();
    }
    mInfo.setProperty("cCustomTitle", "Mine");
    mInfo.onResetTitle();
    EXPECT_FALSE(MVTree::treeObjectForKey(mFeed, "custom_title").isValid());
    EXPECT_EQ(mInfo.customTitleField()->text(), "Own");
    EXPECT_EQ(MVTree::treeObjectForKey(mFeed, "base_title"), "Own");

    mInfo.feedPanel()->reject();
    EXPECT_EQ(mInfo.tree(), nullptr);
}

TEST_F(TreeInfoTest, ResetOnTheFolderPanelChangesOnlyTheFieldUntilTheEditIsCommitted)
{
    mInfo.showTreeInfo(mFolder);
    EXPECT_TRUE(mInfo.folderPanel()->isVisible());
    EXPECT_FALSE(mInfo.feedPanel()->isVisible());
    mInfo.folderTitleField()->setText("Renamed");
    emit mInfo.folderTitleField()->editingFinished();
    EXPECT_EQ(MVTree::treeObjectForKey(mFolder, "base_title"), "Renamed");

    mInfo.folderTitleField()->setText("Typing");
    mInfo.onResetTitle();
    EXPECT_EQ(mInfo.folderTitleField()->text(), "Renamed");
    EXPECT_EQ(mInfo.cFolderTitle(), "Renamed");
    mInfo.folderTitleField()->setText("Typing again");
    mInfo.onResetTitle();
    EXPECT_EQ(MVTree::treeObjectForKey(mFolder, "base_title"), "Renamed");
    emit mInfo.folderTitleField()->editingFinished();
    EXPECT_EQ(MVTree::treeObjectForKey(mFolder, "base_title"), "Renamed");
}

TEST_F(TreeInfoTest, ADeletedNodeClosesItsPanelAndNothingIsWritten)
{
    // A node deleted itself, and a node inside a deleted folder.
    for (const bool deleteFolder : {false, true}) {
        SetUp();
        mInfo.showTreeInfo(mFeed);
        mChanges.clear();
        mInfo.customTitleField()->setText("pending edit");
        KTree *removed = deleteFolder ? mFolder : mFeed;
        mInfo.treeWillRemove(removed);
        delete removed;
        EXPECT_FALSE(mInfo.feedPanel()->isVisible());
        EXPECT_EQ(mInfo.tree(), nullptr);
        emit mInfo.customTitleField()->editingFinished();
        mInfo.onResetTitle();
        EXPECT_TRUE(mChanges.isEmpty());
    }
    // Another node's removal leaves an open panel alone.
    SetUp();
    mInfo.showTreeInfo(mFeed);
    KTree other;
    mInfo.treeWillRemove(&other);
    EXPECT_EQ(mInfo.tree(), mFeed);
}

} // namespace
