#pragma once

#include "FaviconDownloader.h"
#include "KTree.h"
#include "MVSyndrill.h"
#include "ProgressPanelProtocol.h"
#include "RSSMain.h"
#include "TestHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

// The progress panel, as the loader leaves it.
class FakeProgressPanel : public ProgressPanelProtocol {
public:
    double maxValue = 0;
    double value = 0;
    QString message;
    bool animating = false;
    int hides = 0;
    int shows = 0;
    CancelAction cancelAction;
    QObject *cancelTarget = nullptr;

    void setMaxValue(double m) override { maxValue = m; }
    void setValue(double v) override { value = v; }
    void setMessage(const QString &m) override { message = m; }
    void start() override { animating = true; }
    void stop() override { animating = false; }
    void showInThread() override { ++shows; }
    void hide() override { ++hides; }
    void setCancelAction(CancelAction action, QObject *target) override
    {
        cancelAction = std::move(action);
        cancelTarget = target;
    }
    // The cancel button.
    void pressCancel()
    {
        if (cancelAction && cancelTarget)
            cancelAction(nullptr);
    }
};

// The main window: its unread total is the store's.
class FakeRSSMain : public RSSMain {
public:
    int treeWrites = 0;
    int numberOfUnreadEntries() override;
    void writeTreeData() override { ++treeWrites; }
};

class FakeFavicons : public FaviconDownloader {
public:
    QStringList asked;
    void downloadFavicon(const QString &feedURL) override { asked << feedURL; }
};

// The outline: records every state it is told about.
class StateRecorder : public QObject {
    Q_OBJECT

public:
    QList<QPair<KTree *, int>> updates;
    // Counts handed over with stored feeds, when a test names recordCount
    // as the loader's count action.
    QList<QPair<KTree *, int>> counts;
    // When set, each call is handed on once recorded (to a real outline).
    std::function<void(KTree *node)> onUpdate;
    std::function<void(KTree *node, int unread)> onCount;
    Q_INVOKABLE void updateReadStatus(KTree *node);
    Q_INVOKABLE void recordCount(KTree *node, int unread);
};

// A feed the test server serves: what HEAD and GET answer.
struct ServedFeed {
    int headStatus = 200;
    int getStatus = 200;
    QByteArray lastModified; // the Last-Modified field; none when empty
    QByteArray body;
    int delayMs = 0;
    qint64 cutAfter = -1; // GET sends only this many bytes
    bool hang = false;    // nothing is ever answered
};

// A support folder, a store and a loader with its surroundings, and a local
// server whose feeds the test scripts.
class LoaderFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new loader in place of the old one, which waits for its threads
    // first, as at a relaunch.
    void makeLoader();
    // Serves the feed at the path (replacing what was served there).
    void serve(const QString &path, const ServedFeed &feed);
    // A feed node under the root for the path on the server.
    KTree *addFeed(const QString &path);
    KTree *addNode(const QVariantMap &dictionary, bool folder = false);

    // Loads the nodes and turns the event loop until the pass has ended.
    bool runPass(const QList<KTree *> &nodes);

    QString url(const QString &path) const { return mServer->url(path); }
    static int state(const KTree *node);
    static QString value(const KTree *node, const QString &key);
    QByteArray cached(const QString &path) const;
    qint64 cachedTime(const QString &path) const;
    // The stored links of the feed at the path.
    QStringList storedLinks(const QString &path) const;
    void setDefault(const QString &key, const QVariant &value);

    // An RSS 2.0 document with n entries "<tag>/<i>", each dated daysAgo
    // days before now, or undated when daysAgo is below 0.
    static QByteArray rss(const QString &title, const QString &tag, int entries, int daysAgo = 1);
    static QByteArray httpDate(qint64 secondsSinceEpoch) { return TestHttpServer::httpDate(secondsSinceEpoch); }

    QTemporaryDir mData;
    QByteArray mSavedDataHome;
    std::unique_ptr<TestHttpServer> mServer;
    std::shared_ptr<QMutex> mFeedsLock = std::make_shared<QMutex>();
    std::shared_ptr<std::map<QString, ServedFeed>> mFeeds = std::make_shared<std::map<QString, ServedFeed>>();

    KTree mRoot;
    FakeProgressPanel mPanel;
    FakeRSSMain mMain;
    FakeFavicons mFavicons;
    StateRecorder mOutline;
    std::unique_ptr<MVSyndrill> mLoader;
    QStringList mNotifications;
    QObject mObserver;
};
