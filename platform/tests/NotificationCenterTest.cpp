/*
 * Tests NotificationCenter, where addObserver registers a callback for an observer object under a
 * name and an optional sender. An empty name matches every name. A post calls the matching
 * callbacks in the order they were registered. Observers can be removed by the returned id, by
 * observer, or by observer with a name and sender, and this is allowed while a post is being
 * delivered. A post from another thread is queued and delivered only when the application's thread
 * processes events.
 */
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

TEST(NotificationCenter, DeliversByNameAndSenderInOrder)
{
    NotificationCenter center;
    QObject observer, sender, otherSender;
    QStringList seen;
    // With no sender given, this one receives "Done" from any sender.
    center.addObserver(&observer, [&](const Notification &n) { seen << "first " + n.name; }, "Done");
    // Limited to "Done" posted by &sender; it reads "k" from the userInfo map passed to post.
    center.addObserver(&observer, [&](const Notification &n) { seen << "sender " + n.userInfo.value("k").toString(); },
                       "Done", &sender);
    // An empty name matches every posted name.
    center.addObserver(&observer, [&](const Notification &n) { seen << "any " + n.name; }, QString());

    center.post("Done", &sender, {{"k", "v"}});
    center.post("Done", &otherSender);
    center.post("Other");
    // The first post reaches all three in order. The post from otherSender skips the sender-bound
    // observer. "Other" reaches only the empty-name observer.
    EXPECT_EQ(seen, (QStringList{"first Done", "sender v", "any Done", "first Done", "any Done", "any Other"}));
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesAndOthersDuringDelivery)
{
    NotificationCenter center;
    QObject a, b;
    auto c = std::make_unique<QObject>();
    QStringList seen;
    // Declared before the call so the lambda can capture it by reference and see the id that
    // addObserver returns once it runs.
    NotificationCenter::ObserverId self = 0;
    self = center.addObserver(&a, [&](const Notification &) {
        seen << "a";
        // Removing its own id during delivery means "a" does not appear in the second post.
        center.removeObserver(self);
        // Removes every observation b has. b comes after a, and the test expects it not to run
        // even in this post, so a removal takes effect within the delivery already under way.
        center.removeObserver(&b);
        c.reset(); // destroying an observer ends its observations too
    }, "N");
    center.addObserver(&b, [&](const Notification &) { seen << "b"; }, "N");
    center.addObserver(c.get(), [&](const Notification &) { seen << "c"; }, "N");
    center.addObserver(&a, [&](const Notification &) {
        seen << "late";
        // Added during delivery. It does not run in the post that added it, only in the next one,
        // where "added" follows "late".
        center.addObserver(&a, [&](const Notification &) { seen << "added"; }, "N");
    }, "N");

    center.post("N");
    // b and c were removed by "a" before their turn, so only the first and last observers ran.
    EXPECT_EQ(seen, (QStringList{"a", "late"}));
    seen.clear();
    center.post("N");
    EXPECT_EQ(seen, (QStringList{"late", "added"}));
}

TEST(NotificationCenter, RemovingByNameAndSender)
{
    NotificationCenter center;
    QObject observer, sender;
    int count = 0;
    center.addObserver(&observer, [&](const Notification &) { ++count; }, "A", &sender);
    center.addObserver(&observer, [&](const Notification &) { ++count; }, "B");
    // Removes only the observation bound to "A" and &sender; the "B" observation stays.
    center.removeObserver(&observer, "A", &sender);
    center.post("A", &sender);
    center.post("B");
    // The "A" post reached nobody and the "B" post counted once.
    EXPECT_EQ(count, 1);
    // Passing no name or sender removes every remaining observation for this observer.
    center.removeObserver(&observer);
    center.post("B");
    EXPECT_EQ(count, 1);
}

TEST(NotificationCenter, PostsFromOtherThreadsArriveOnTheMainThread)
{
    NotificationCenter center;
    QObject observer;
    QThread *deliveredOn = nullptr;
    QVariantMap info;
    bool syncDelivered = false;
    center.addObserver(&observer, [&](const Notification &n) {
        deliveredOn = QThread::currentThread();
        info = n.userInfo;
        syncDelivered = true;
    }, "Loaded");

    // The post is made on the worker thread, not on the thread that registered the observer.
    std::unique_ptr<QThread> worker(QThread::create([&] { center.post("Loaded", nullptr, {{"count", 3}}); }));
    worker->start();
    worker->wait();
    // The worker has finished, yet the callback has not run, so the post was queued rather than
    // called on the worker.
    EXPECT_FALSE(syncDelivered); // queued, not run on the worker
    // The queued delivery runs here, during the application thread's event processing.
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    // userInfo arrives intact after crossing threads.
    EXPECT_EQ(info.value("count"), QVariant(3));
}

TEST(NotificationCenter, ASenderGoneBeforeAQueuedDeliveryArrivesAsNull)
{
    NotificationCenter center;
    QObject observer;
    auto sender = std::make_unique<QObject>();
    // Starts non-null (the observer's address) so that a null value afterwards proves the callback
    // set it.
    QObject *seenSender = &observer;
    int calls = 0;
    center.addObserver(&observer, [&](const Notification &n) { seenSender = n.sender; ++calls; }, "Gone");
    std::unique_ptr<QThread> worker(QThread::create([&] { center.post("Gone", sender.get()); }));
    worker->start();
    worker->wait();
    // The sender is destroyed after the post but before delivery. The test expects the callback
    // still to run once, with the sender reported as null.
    sender.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenSender, nullptr);
}
