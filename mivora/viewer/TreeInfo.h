#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class KTree;
class QDialog;
class QLineEdit;
class QWidget;

// The two info panels of the subscription outline: the feed panel shows a
// feed's addresses and its own title and takes a title of the user's own;
// the folder panel renames a folder. Both are non-modal. Every change is
// written back to the node, and then the owner is told (it redraws the row
// and saves the tree when it changed).
//
// The panel keeps its node without owning it. The owner calls treeWillRemove
// before a node leaves the tree; a panel whose node goes closes and writes
// nothing more.
class TreeInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString cRSSURI READ cRSSURI WRITE setCRSSURI NOTIFY cRSSURIChanged)
    Q_PROPERTY(QString cHomePageURI READ cHomePageURI WRITE setCHomePageURI NOTIFY cHomePageURIChanged)
    Q_PROPERTY(QString cOriginalTitle READ cOriginalTitle WRITE setCOriginalTitle NOTIFY cOriginalTitleChanged)
    Q_PROPERTY(QString cCustomTitle READ cCustomTitle WRITE setCCustomTitle NOTIFY cCustomTitleChanged)
    Q_PROPERTY(QString cFolderTitle READ cFolderTitle WRITE setCFolderTitle NOTIFY cFolderTitleChanged)

public:
    using ChangeFunction = std::function<void(KTree *node)>;

    explicit TreeInfo(QWidget *window, QObject *parent = nullptr);
    ~TreeInfo() override;

    // Told after the node was changed (may be empty).
    void setChangeFunction(ChangeFunction changed) { mChanged = std::move(changed); }
    // Where a feed's home page comes from; by default the shared feed
    // information's "feed.link".
    void setHomePageFunction(std::function<QString(const QString &)> homePage) { mHomePage = std::move(homePage); }

    // Fills and shows the panel of the node: a feed's, or a folder's for any
    // other node.
    void showTreeInfo(KTree *node);
    // The reset button of either panel.
    void onResetTitle();
    // Forgets the node; run when either panel closes.
    void windowWillClose();
    // Closes the open panel, writing nothing, when its node is the node or
    // lies below it.
    void treeWillRemove(const KTree *node);

    KTree *tree() const { return mTree; }
    QDialog *feedPanel() const { return oFeedInfo; }
    QDialog *folderPanel() const { return oFolderInfo; }
    QLineEdit *customTitleField() const { return mCustomTitleField; }
    QLineEdit *folderTitleField() const { return oFolderTitle; }

    QString cRSSURI() const { return mRSSURI; }
    QString cHomePageURI() const { return mHomePageURI; }
    QString cOriginalTitle() const { return mOriginalTitle; }
    QString cCustomTitle() const { return mCustomTitle; }
    QString cFolderTitle() const { return mFolderTitle; }
    void setCRSSURI(const QString &value);
    void setCHomePageURI(const QString &value);
    void setCOriginalTitle(const QString &value);
    // The two title setters write back to the node.
    void setCCustomTitle(const QString &value);
    void setCFolderTitle(const QString &value);

signals:
    void cRSSURIChanged(const QString &value);
    void cHomePageURIChanged(const QString &value);
    void cOriginalTitleChanged(const QString &value);
    void cCustomTitleChanged(const QString &value);
    void cFolderTitleChanged(const QString &value);

private:
    void buildPanels(QWidget *window);
    void closePanels();

    QPointer<QDialog> oFeedInfo;
    QPointer<QDialog> oFolderInfo;
    QLineEdit *oFolderTitle = nullptr;
    QLineEdit *mCustomTitleField = nullptr;
    KTree *mTree = nullptr;
    ChangeFunction mChanged;
    std::function<QString(const QString &)> mHomePage;
    QString mRSSURI;
    QString mHomePageURI;
    QString mOriginalTitle;
    QString mCustomTitle;
    QString mFolderTitle;
};
