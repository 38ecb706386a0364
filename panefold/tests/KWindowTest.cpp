/*
 * Checks that forceKeyAndOrderFront, given a child widget, restores and activates its minimized
 * top-level window while keeping that window's flags and native id.
 */
#include "KWindow.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(KWindow, ForceKeyAndOrderFrontActivatesWithoutRecreatingTheWindow)
{
    QWidget back, front;
    auto *child = new QWidget(&back);
    back.show();
    back.showMinimized();
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front, 30000));
    const Qt::WindowFlags flags = back.windowFlags();
    // An equal id afterwards shows the native window was not recreated.
    const WId id = back.winId();

    KWindow::forceKeyAndOrderFront(child);

    EXPECT_TRUE(QTest::qWaitForWindowActive(&back, 30000));
    EXPECT_FALSE(back.isMinimized());
    EXPECT_EQ(back.windowFlags(), flags);
    EXPECT_EQ(back.winId(), id);
}

} // namespace
