/*
 * Tests f_anim's global list of animations, each keyed by a callback and data pair. It covers how
 * the step count given to a callback follows elapsed time, restarting a pair, removal when a
 * callback returns false, and callbacks that change the list during a pass. A recorder logs every
 * count it is given and returns false once it reaches stopAfter calls. The fixture stops both
 * recorders afterwards, so each test must leave the list empty.
 */
#include <gtest/gtest.h>

#include <vector>

#include "f_anim.h"

namespace {

struct recorder
{
    std::vector<int> steps;
    int stopAfter = 1000; // calls before returning false
};

bool Record(void* data, int steps)
{
    auto* r = static_cast<recorder*>(data);
    r->steps.push_back(steps);
    // With stopAfter 2, the first call returns true and the second returns false.
    return static_cast<int>(r->steps.size()) < r->stopAfter;
}

class AnimTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Pairs that were never started or were already removed are stopped too; every test ends
        // here.
        for (recorder* r : {&a, &b})
            f_anim::StopAnim(Record, r);
        ASSERT_EQ(f_anim::GetCount(), 0u);
    }
    recorder a, b;
};

} // namespace

TEST_F(AnimTest, StepsCountWholePeriodsSinceTheStart)
{
    f_anim::StartAnim(Record, &a);
    for (unsigned int ms : {20u, 10u, 10u, 59u, 1u, 0u})
        f_anim::ExecAnimStep(ms);
    // 20, 30, 40, 99, 100, 100 ms: late ticks make the count jump.
    EXPECT_EQ(a.steps, (std::vector<int>{1, 1, 2, 4, 5, 5}));
}

TEST_F(AnimTest, StartingTheSamePairAgainRestartsTheCount)
{
    f_anim::StartAnim(Record, &a);
    // After 60 ms the count is 3. The second start resets it, so the next 20 ms gives 1, and the
    // pair is still listed only once.
    f_anim::ExecAnimStep(60);
    f_anim::StartAnim(Record, &a);
    f_anim::ExecAnimStep(20);
    EXPECT_EQ(f_anim::GetCount(), 1u);
    EXPECT_EQ(a.steps, (std::vector<int>{3, 1}));
}

TEST_F(AnimTest, AnAnimationReturningFalseIsRemoved)
{
    a.stopAfter = 2;
    f_anim::StartAnim(Record, &a);
    f_anim::StartAnim(Record, &b);
    for (int i = 0; i < 4; i++)
        f_anim::ExecAnimStep(20);
    EXPECT_EQ(a.steps.size(), 2u);
    EXPECT_EQ(b.steps.size(), 4u);
    EXPECT_FALSE(f_anim::IsRunning(Record, &a));
    EXPECT_TRUE(f_anim::IsRunning(Record, &b));
}

namespace {

// A callback that stops the animation after it, and one that restarts itself
// and ends: the pass must neither run nor delete a freed animation.
recorder* victim = nullptr;

bool StopTheNext(void* data, int steps)
{
    Record(data, steps);
    f_anim::StopAnim(Record, victim);
    return true;
}

bool RestartSelfAndEnd(void* data, int)
{
    f_anim::StartAnim(RestartSelfAndEnd, data);
    return false;
}

} // namespace

TEST_F(AnimTest, CallbacksMayStopOrRestartAnimationsOfThePass)
{
    // StopTheNext reads victim, so it is set before the pass. b is stopped by a's callback before
    // its own turn, so it records nothing.
    victim = &b;
    f_anim::StartAnim(StopTheNext, &a);
    f_anim::StartAnim(Record, &b);
    f_anim::ExecAnimStep(20);
    EXPECT_EQ(a.steps.size(), 1u);
    EXPECT_TRUE(b.steps.empty());
    EXPECT_FALSE(f_anim::IsRunning(Record, &b));
    f_anim::StopAnim(StopTheNext, &a);

    // The callback re-adds its own pair and then returns false; the pair must still be running
    // after the pass.
    f_anim::StartAnim(RestartSelfAndEnd, &a);
    f_anim::ExecAnimStep(20);
    EXPECT_TRUE(f_anim::IsRunning(RestartSelfAndEnd, &a));
    f_anim::StopAnim(RestartSelfAndEnd, &a);
}
