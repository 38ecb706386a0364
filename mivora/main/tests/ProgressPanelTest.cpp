#include "MenuManager.h"
#include "ProgressPanel.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

TEST(ProgressPanelTest, WorkerThreadSettersChangeWidgetsOnlyOnTheMainThread)
{
    ProgressPanel panel;
    panel.setMaxValue(4);
    panel.setValue(1);
    EXPECT_EQ(panel.progressBar()->value(), ProgressPanel::barSteps / 4);

    std::thread worker([&] {
        panel.setMaxValue(8);
        panel.incrementBy(5); // 6 of 8
        panel.setMessage("Loading");
        panel.start();
        panel.stop();
    });
    worker.join();
    // The values are there at once; the widgets wait for the main thread.
    EXPECT_EQ(panel.maxValue(), 8);
    EXPECT_EQ(panel.value(), 6);
    EXPECT_EQ(panel.message(), "Loading");
    EXPECT_EQ(panel.progressBar()->value(), ProgressPanel::barSteps / 4);
    EXPECT_TRUE(panel.messageField()->text().isEmpty());

    QCoreApplication::processEvents();
    EXPECT_EQ(panel.progressBar()->maximum(), ProgressPanel::barSteps);
    EXPECT_EQ(panel.progressBar()->value(), ProgressPanel::barSteps * 3 / 4);
    EXPECT_EQ(panel.messageField()->text(), "Loading");
}

TEST(ProgressPanelTest, CancelCallsTheActionWhileItsTargetLives)
{
    ProgressPanel panel;
    int calls = 0;
    QObject *sender = nullptr;
    auto target = std::make_unique<QObject>();
    EXPECT_FALSE(panel.cancelButton()->isEnabled());
    panel.setCancelAction([&](QObject *s) { ++calls, sender = s; }, target.get());
    EXPECT_TRUE(panel.cancelButton()->isEnabled());
    panel.cancelButton()->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &panel);

    target.reset();
    panel.onCancel();
    EXPECT_EQ(calls, 1);

    panel.setCancelAction({}, &panel);
    EXPECT_FALSE(panel.cancelButton()->isEnabled());
    panel.setCancelAction([&](QObject *) { ++calls; }, &panel);
    panel.hide(); // forgets the action
    panel.onCancel();
    EXPECT_EQ(calls, 1);
}

TEST(ProgressPanelTest, ProgressShownFollowsThePanelOnly)
{
    MenuManager manager;
    ProgressPanel panel(&manager);
    EXPECT_FALSE(manager.cProgressShown());
    panel.show();
    EXPECT_TRUE(manager.cProgressShown());
    EXPECT_TRUE(panel.panel()->isVisible());

    QWidget other;
    other.show();
    other.activateWindow();
    other.close();
    EXPECT_TRUE(manager.cProgressShown());

    panel.hide();
    EXPECT_FALSE(manager.cProgressShown());
    EXPECT_FALSE(panel.panel()->isVisible());
    panel.showInThread();
    EXPECT_TRUE(manager.cProgressShown());
    panel.hide();
}

// The panel becomes key only while the reader is the active program. Shown
// while another one is (a reload by the timer), it asks the window manager
// not to give it the focus, and coming to the front it leaves the other
// program the keyboard: a Space typed there never reaches Cancel.
TEST(ProgressPanelTest, TheKeyboardIsTakenOnlyWhileTheReaderIsActive)
{
    bool readerActive = false;
    ProgressPanel panel;
    panel.setApplicationActiveTest([&] { return readerActive; });
    int cancels = 0;
    panel.setCancelAction([&](QObject *) { ++cancels; }, &panel);
    QWidget other; // the window the user types in
    other.show();

    panel.show();
    EXPECT_TRUE(panel.panel()->isVisible());
    EXPECT_TRUE(panel.panel()->testAttribute(Qt::WA_ShowWithoutActivating));
    // (This platform activates every window it shows; a window manager
    // honours the request above.)
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    panel.orderFrontPanel();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &other);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &other, Qt::Key_Space);
    EXPECT_EQ(cancels, 0);
    panel.hide();

    readerActive = true;
    panel.show();
    EXPECT_FALSE(panel.panel()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(QTest::qWaitForWindowActive(panel.panel()));
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    panel.orderFrontPanel();
    EXPECT_TRUE(QTest::qWaitForWindowActive(panel.panel()));
    panel.hide();
}

} // namespace
