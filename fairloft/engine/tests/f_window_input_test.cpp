// Routing of events through the window tree, hover and pressed states,
// pointer capture and keyboard focus.

#include <functional>

#include "test_windows.h"

namespace {

typedef std::vector<std::string> names_t;

// root
//   a (0, 0, 100, 100)
//     a1 (10, 10, 20, 20)
//     a2 (15, 15, 20, 20)   drawn over a1
//   b (50, 50, 100, 100)    drawn over a
class WindowInputTest : public WindowTest
{
protected:
    // b overlaps a over the square from 50 to 100, and a2 overlaps a1 from 15 to 30; CommitUpdates
    // makes the new windows visible to hit tests.
    void SetUp() override
    {
        WindowTest::SetUp();
        a = Make("a", root, 0, 0, 100, 100);
        a1 = Make("a1", a, 10, 10, 20, 20);
        a2 = Make("a2", a, 15, 15, 20, 20);
        b = Make("b", root, 50, 50, 100, 100);
        f_window::CommitUpdates();
    }
    f_window *a, *a1, *a2, *b;
};

} // namespace

TEST_F(WindowInputTest, APressGoesToTheTopmostEnabledVisibleWindowUnderThePointer)
{
    struct
    {
        const char* what;
        int x, y;
        // Changes a1 and a2 before the press; null leaves them as reset.
        std::function<void(f_window* a1, f_window* a2)> setup;
        std::string taker;
        int relX, relY;
    } cases[] = {
        {"overlapping siblings: the last one", 20, 20, nullptr, "a2", 5, 5},
        {"only one child under the pointer", 12, 12, nullptr, "a1", 2, 2},
        {"a later sibling of the parent covers it", 60, 60, nullptr, "b", 10, 10},
        {"no child: the parent", 5, 90, nullptr, "a", 5, 90},
        {"nothing but the root", 500, 500, nullptr, "root", 500, 500},
        {"disabled windows pass it below", 20, 20,
         [](f_window*, f_window* a2) { a2->SetState(f_window_state_disabled); }, "a1", 10, 10},
        {"hidden windows are not hit", 20, 20, [](f_window*, f_window* a2) { a2->SetVisibility(false); }, "a1", 10,
         10},
        {"invisible by factor 256", 20, 20, [](f_window*, f_window* a2) { a2->SetBlendingFactor(256); }, "a1", 10, 10},
        {"disabled children pass it to their parent", 20, 20,
         [](f_window* a1, f_window* a2) {
             a1->SetState(f_window_state_disabled);
             a2->SetState(f_window_state_disabled);
         },
         "a", 20, 20},
    };
    for (const auto& c : cases) {
        // Undoes the previous case's setup, since a state, visibility or factor change would
        // otherwise carry over.
        for (f_window* w : {a1, a2}) {
            w->SetState(f_window_state_normal);
            w->SetVisibility(true);
            w->SetBlendingFactor(0);
        }
        log.clear();
        if (c.setup)
            c.setup(a1, a2);
        f_window::DispatchEvent(f_event_button_down, c.x, c.y, 1);
        EXPECT_EQ(Seen(f_event_button_down), names_t{c.taker}) << c.what;
        for (const event_record& r : log) {
            if (r.event == f_event_button_down) {
                // Positions reach the taker relative to its own corner: a2 sits at (15, 15) inside
                // a at the origin, so a press at (20, 20) arrives at a2 as (5, 5).
                EXPECT_EQ(r, (event_record{c.taker, 1, c.relX, c.relY, 1})) << c.what;
            }
        }
        // The window that took the press stays recorded as clicked until the release below clears
        // it.
        EXPECT_EQ(names[f_window::GetWndClicked()], c.taker) << c.what;
        f_window::DispatchEvent(f_event_button_up, c.x, c.y, 1);
    }
}

TEST_F(WindowInputTest, AReleaseTravelsUpThroughEveryEnabledWindowUnderThePointer)
{
    a1->SetState(f_window_state_disabled);
    f_window::DispatchEvent(f_event_button_down, 20, 20, 0);
    EXPECT_EQ(a2->GetState(), f_window_state_pressed);
    f_window::DispatchEvent(f_event_button_up, 20, 20, 0);
    // At (20, 20) the release visits a2 and then its ancestors a and root; the disabled a1 is
    // skipped even though the pointer is over it.
    EXPECT_EQ(Seen(f_event_button_up), (names_t{"a2", "a", "root"}));
    EXPECT_EQ(f_window::GetWndClicked(), nullptr);
    for (f_window* w : {a2, a, root})
        EXPECT_EQ(w->GetState(), f_window_state_hover) << names[w];
    EXPECT_EQ(a1->GetState(), f_window_state_disabled);
}

TEST_F(WindowInputTest, CommandsAndNotificationsReachEveryEnabledWindowChildrenFirst)
{
    // A command is not a pointer event, so hidden b still hears it.
    b->SetVisibility(false); // visibility does not matter here
    a1->SetState(f_window_state_disabled);
    f_window::DispatchEvent(f_event_command, -1, -1, 7);
    // Later siblings come before earlier ones and children before parents; the disabled a1 is
    // skipped.
    EXPECT_EQ(Seen(f_event_command), (names_t{"b", "a2", "a", "root"}));
    // -1 is made relative to a2's corner at (15, 15), giving -16.
    EXPECT_EQ(log[1], (event_record{"a2", f_event_command, -16, -16, 7})) << "made relative like a position";

    log.clear();
    // A disabled window is skipped itself, but the walk still enters its children.
    a->SetState(f_window_state_disabled); // its children still hear it
    a1->SetState(f_window_state_normal);
    f_window::DispatchEvent(f_event_notify, -1, -1, 1);
    EXPECT_EQ(Seen(f_event_notify), (names_t{"b", "a2", "a1", "root"}));
}

TEST_F(WindowInputTest, TheLastHandlerDecidesAQuitRequest)
{
    // answers sets what each window's handler returns; root's answer wins because root is visited
    // last, as the recorded order shows.
    answers[b] = true;
    answers[root] = false;
    EXPECT_FALSE(f_window::DispatchEvent(f_event_quit_requested, 0, 0, 0));
    answers[root] = true;
    answers[b] = false;
    EXPECT_TRUE(f_window::DispatchEvent(f_event_quit_requested, 0, 0, 0));
    EXPECT_EQ(Seen(f_event_quit_requested), (names_t{"b", "a2", "a1", "a", "root", "b", "a2", "a1", "a", "root"}));
}

TEST_F(WindowInputTest, KeysGoToTheFocusWhichAPressCanMove)
{
    f_window::DispatchEvent(f_event_key_down, -1, -1, 4);
    f_window::DispatchEvent(f_event_char, 0, 0, 13);
    // Without a focus, key and character events go to the root with coordinates 0, 0 whatever was
    // passed.
    EXPECT_EQ(log, (std::vector<event_record>{{"root", 5, 0, 0, 4}, {"root", 7, 0, 0, 13}}));

    // a1 refuses the focus: it stays with the root.
    answers[a1] = false;
    // Because a1's handler answers false, the focus stays with the root.
    f_window::DispatchEvent(f_event_button_down, 12, 12, 0);
    f_window::DispatchEvent(f_event_button_up, 12, 12, 0);
    EXPECT_EQ(f_window::GetKbdFocus(), root);

    log.clear();
    f_window::DispatchEvent(f_event_button_down, 20, 20, 0);
    EXPECT_EQ(f_window::GetKbdFocus(), a2);
    // The press comes first, then event 15 to the window gaining the focus and event 16 to the one
    // losing it.
    EXPECT_EQ(log, (std::vector<event_record>{
                       {"a2", 1, 5, 5, 0}, {"a2", 15, 0, 0, 0}, {"root", 16, 0, 0, 0}}));
    f_window::DispatchEvent(f_event_button_up, 20, 20, 0);

    log.clear();
    f_window::DispatchEvent(f_event_key_up, -1, -1, 4);
    // SetFocus moves the focus without a press and sends the same pair of events.
    b->SetFocus();
    EXPECT_EQ(log, (std::vector<event_record>{
                       {"a2", 6, 0, 0, 4}, {"b", 15, 0, 0, 0}, {"a2", 16, 0, 0, 0}}));
    EXPECT_EQ(f_window::GetKbdFocus(), b);
}

TEST_F(WindowInputTest, HoverFollowsThePointerAndAHeldPressKeepsToItsWindow)
{
    f_window::DispatchEvent(f_event_move, 20, 20, 0);
    EXPECT_EQ(f_window::GetWndOver(), a2);
    EXPECT_EQ(a2->GetState(), f_window_state_hover);

    f_window::DispatchEvent(f_event_move, 12, 12, 0);
    EXPECT_EQ(f_window::GetWndOver(), a1);
    EXPECT_EQ(a2->GetState(), f_window_state_normal) << "left";
    EXPECT_EQ(a1->GetState(), f_window_state_hover);

    // Pressed, then off the window and back while the button is held.
    f_window::DispatchEvent(f_event_move, 20, 20, 0);
    f_window::DispatchEvent(f_event_button_down, 20, 20, 0);
    EXPECT_EQ(a2->GetState(), f_window_state_pressed);
    log.clear();
    // While the press is held no other window gets moves; a2 gets a leave and drops to normal, and
    // no window counts as under the pointer.
    f_window::DispatchEvent(f_event_move, 12, 12, 0);
    EXPECT_EQ(Seen(f_event_move), names_t{}) << "other windows ignore moves during a press";
    EXPECT_EQ(Seen(f_event_leave), names_t{"a2"});
    EXPECT_EQ(a2->GetState(), f_window_state_normal);
    EXPECT_EQ(f_window::GetWndOver(), nullptr);
    // Returning over a2 with the button still held restores its pressed state.
    f_window::DispatchEvent(f_event_move, 21, 21, 0);
    EXPECT_EQ(a2->GetState(), f_window_state_pressed);
    EXPECT_EQ(f_window::GetWndOver(), a2);
}

TEST_F(WindowInputTest, ACapturingWindowAloneGetsThePointerUntilTheRelease)
{
    a2->SetCapture(true);
    f_window::DispatchEvent(f_event_button_down, 20, 20, 0);
    log.clear();
    f_window::DispatchEvent(f_event_move, 500, 400, 0);
    f_window::DispatchEvent(f_event_button_up, 500, 400, 0);
    // Coordinates stay relative to a2's corner at (15, 15) even far outside it: 500 - 15 gives
    // 485.
    EXPECT_EQ(log, (std::vector<event_record>{{"a2", 0, 485, 385, 0}, {"a2", 2, 485, 385, 0}}));
    EXPECT_EQ(f_window::GetWndClicked(), nullptr);

    log.clear();
    // Capture applies only while a press is held, so after the release a move at (500, 400)
    // reaches just the root.
    f_window::DispatchEvent(f_event_move, 500, 400, 0);
    EXPECT_EQ(Seen(f_event_move), names_t{"root"});

    // Without capture the press stays with the tree walk.
    a2->SetCapture(false);
    f_window::DispatchEvent(f_event_button_down, 20, 20, 0);
    log.clear();
    // Without capture the release follows the tree walk, and only the root lies under (500, 400).
    f_window::DispatchEvent(f_event_button_up, 500, 400, 0);
    EXPECT_EQ(Seen(f_event_button_up), names_t{"root"});
}
