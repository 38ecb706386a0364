// Timed moves and fades, the input they hold back, and notification 1.

#include "test_screen.h"
#include "test_windows.h"

namespace {

typedef std::vector<unsigned long> ids_t;

class WindowMotionTest : public WindowTest
{
protected:
    // a and b are side by side with a 100 pixel gap, and neither overlaps the other.
    void SetUp() override
    {
        WindowTest::SetUp();
        a = Make("a", root, 0, 0, 100, 100);
        b = Make("b", root, 200, 0, 100, 100);
        f_window::CommitUpdates();
    }
    f_window *a, *b;
};

} // namespace

TEST_F(WindowMotionTest, AMoveWaitsItsDelayThenStepsToItsEnd)
{
    // 30 and 50 ms are rounded up to 40 and 60.
    a->AnimatePosition(0, 0, 60, 30, 30, 50);
    EXPECT_EQ(f_window::GetAnimCount(), 1);
    std::vector<int> xs, ys;
    for (int i = 0; i < 6; i++) {
        Tick();
        xs.push_back(a->GetX());
        ys.push_back(a->GetY());
    }
    EXPECT_EQ(xs, (std::vector<int>{0, 0, 20, 40, 60, 60}));
    EXPECT_EQ(ys, (std::vector<int>{0, 0, 10, 20, 30, 30}));
    EXPECT_EQ(a->GetWidth(), 100);
    EXPECT_EQ(f_window::GetAnimCount(), 0);
    // Notification 1 is posted when the last running animation ends.
    EXPECT_EQ(test_screen::TakeNotifications(), ids_t{1});
}

TEST_F(WindowMotionTest, LateTicksSlowAFadeUntilTheGapReachesFourPeriods)
{
    // From 0 to 256 over 200 ms, or 10 periods, so each period adds 25.6 and the shown factor is
    // rounded down.
    a->AnimateBlendingFactor(0, 256, 0, 200);
    std::vector<int> factors;
    for (unsigned int ms : {40u, 60u, 80u, 20u}) {
        Tick(ms);
        factors.push_back(a->GetBlendingFactor());
    }
    // 40 and 60 ms count as 20 each; a gap of 4 periods is caught up whole.
    EXPECT_EQ(factors, (std::vector<int>{25, 51, 153, 179}));
}

TEST_F(WindowMotionTest, ARunningFadeHoldsBackInputButNotReleasesOrNotifications)
{
    f_window::DispatchEvent(f_event_move, 50, 50, 0);
    // The fade runs two 20 ms periods.
    a->AnimateBlendingFactor(256, 0, 0, 40);
    log.clear();
    f_window::DispatchEvent(f_event_button_down, 50, 50, 0);
    f_window::DispatchEvent(f_event_command, -1, -1, 3);
    f_window::DispatchEvent(f_event_key_down, -1, -1, 4);
    f_window::DispatchEvent(f_event_char, 0, 0, 'x');
    f_window::DispatchEvent(f_event_move, 60, 70, 0); // held back, but remembered
    EXPECT_TRUE(log.empty());
    f_window::DispatchEvent(f_event_button_up, 50, 50, 0);
    f_window::DispatchEvent(f_event_notify, -1, -1, 9);
    // The release still reaches a and root, and the notification reaches every window.
    EXPECT_EQ(Seen(f_event_button_up), (std::vector<std::string>{"a", "root"}));
    EXPECT_EQ(Seen(f_event_notify), (std::vector<std::string>{"b", "a", "root"}));

    log.clear();
    // The second tick ends the fade, which lifts the hold and replays the last pointer position.
    Tick();
    Tick();
    // The end of the fade replays the last pointer position as a move.
    EXPECT_EQ(Seen(f_event_move), (std::vector<std::string>{"a"}));
    EXPECT_EQ(log.back(), (event_record{"a", f_event_move, 60, 70, 0}));
    EXPECT_EQ(test_screen::TakeNotifications(), ids_t{1});
    f_window::DispatchEvent(f_event_command, -1, -1, 3);
    // With the fade over, a command reaches all three windows again.
    EXPECT_EQ(Seen(f_event_command).size(), 3u);
}

TEST_F(WindowMotionTest, NotificationOneComesOnceWhenTheLastOfSeveralEnds)
{
    // (250, 150) lies below b, which covers y 0 to 100.
    f_window::DispatchEvent(f_event_move, 250, 150, 0); // over the root alone
    a->AnimateBlendingFactor(0, 128, 0, 40);
    // After this move b covers y 100 to 200, so (250, 150) lies inside it at (50, 50).
    b->AnimatePosition(200, 0, 200, 100, 0, 40);
    a->AnimatePosition(0, 0, 10, 10, 0, 20);
    // Each animation counts on its own, even two on the same window a.
    EXPECT_EQ(f_window::GetAnimCount(), 3);
    log.clear();
    Tick();
    // a's 20 ms move ends after one tick; the notification waits for the last animation.
    EXPECT_EQ(f_window::GetAnimCount(), 2);
    EXPECT_TRUE(test_screen::TakeNotifications().empty());
    Tick();
    EXPECT_EQ(f_window::GetAnimCount(), 0);
    EXPECT_EQ(test_screen::TakeNotifications(), ids_t{1});
    // b has moved under the pointer: the replayed move finds it there.
    EXPECT_EQ(log, (std::vector<event_record>{{"b", f_event_move, 50, 50, 0}, {"root", f_event_leave, 0, 0, 0}}));
}

TEST_F(WindowMotionTest, RestartingAMoveKeepsItsShareOfTheCount)
{
    a->AnimatePosition(0, 0, 100, 0, 0, 40);
    Tick();
    // Restarting replaces the running move from its new start instead of adding a second count;
    // over 40 ms to 10, one tick gives 5.
    a->AnimatePosition(0, 0, 10, 0, 0, 40);
    EXPECT_EQ(f_window::GetAnimCount(), 1);
    Tick();
    EXPECT_EQ(a->GetX(), 5);
    EXPECT_TRUE(test_screen::TakeNotifications().empty());
    Tick();
    EXPECT_EQ(a->GetX(), 10);
    EXPECT_EQ(f_window::GetAnimCount(), 0);
    EXPECT_EQ(test_screen::TakeNotifications(), ids_t{1});
}

TEST_F(WindowMotionTest, AZeroDurationGoesStraightToTheEnd)
{
    // After a 20 ms delay, a zero duration jumps to the end on the next tick; the fade without
    // delay jumps on the first tick.
    a->AnimatePosition(0, 0, 30, 40, 20, 0);
    a->AnimateBlendingFactor(0, 200, 0, 0);
    Tick();
    EXPECT_EQ(a->GetBlendingFactor(), 200);
    EXPECT_EQ(a->GetX(), 0) << "still in its delay";
    Tick();
    EXPECT_EQ(a->GetX(), 30);
    EXPECT_EQ(a->GetY(), 40);
    EXPECT_EQ(f_window::GetAnimCount(), 0);
    EXPECT_EQ(test_screen::TakeNotifications(), ids_t{1});
}

TEST_F(WindowMotionTest, DeletingAWindowTakesOnlyItsOwnAnimationsOffTheCount)
{
    f_window* child = Make("child", a, 0, 0, 10, 10);
    child->AnimateBlendingFactor(0, 256, 0, 100);
    a->AnimatePosition(0, 0, 50, 0, 0, 100);
    b->AnimatePosition(200, 0, 300, 0, 0, 60);
    EXPECT_EQ(f_window::GetAnimCount(), 3);
    Tick();
    // Deleting a removes a's move and the child's fade, leaving only b's.
    delete a; // and its child with it
    EXPECT_EQ(f_window::GetAnimCount(), 1);
    Tick();
    EXPECT_TRUE(test_screen::TakeNotifications().empty());
    // b's 60 ms move takes three ticks and still ends with notification 1.
    Tick();
    EXPECT_EQ(b->GetX(), 300);
    EXPECT_EQ(test_screen::TakeNotifications(), ids_t{1}) << "the others still end with notification 1";

    // A deleted window's animation ending silently never underflows the count.
    b->AnimatePosition(300, 0, 0, 0, 0, 100);
    // Deleting b while it moves takes its animation off the count at once, so nothing is posted
    // when it would have ended.
    delete b;
    EXPECT_EQ(f_window::GetAnimCount(), 0);
    Tick();
    EXPECT_TRUE(test_screen::TakeNotifications().empty());
}
