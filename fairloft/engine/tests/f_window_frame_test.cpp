// Deleting a window while an event runs on it or below it is misuse.

#include "test_windows.h"

namespace {

// The window the handlers delete; each case or test sets it before dispatching.
f_window* victim = nullptr;

// Deletes the victim on a press; any other event is left alone.
bool DeleteVictimOnPress(f_window*, f_event event, int, int, unsigned int)
{
    if (event == f_event_button_down)
        delete victim;
    return true;
}

// Deletes the victim on a command and returns false, so the dispatch goes on after the deletion.
bool DeleteVictimOnCommand(f_window*, f_event event, int, int, unsigned int)
{
    if (event == f_event_command)
        delete victim;
    return false;
}

typedef WindowTest WindowFrameDeathTest;

} // namespace

TEST_F(WindowFrameDeathTest, DeletingTheWindowRunningAnEventStopsTheProgram)
{
    // Google Test's threadsafe style runs each death test in a fresh run of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct
    {
        const char* what;
        f_event event;
        f_window_handler handler;
        bool parent;
    } cases[] = {
        {"its own window during a press", f_event_button_down, DeleteVictimOnPress, false},
        {"its window's parent during a command", f_event_command, DeleteVictimOnCommand, true},
    };
    for (const auto& c : cases) {
        // The child process builds its own pair and dispatches at (15, 15), inside the child
        // window; it must end with exit code 100 and an assertion message from f_window.cpp.
        // Reaching std::exit(0) means nothing stopped the program, and the expectation fails.
        EXPECT_EXIT(
            {
                f_window* parent = Make("parent", root, 0, 0, 100, 100);
                f_window* child = Make("child", parent, 10, 10, 20, 20);
                child->SetEventHandler(c.handler);
                victim = c.parent ? parent : child;
                f_window::DispatchEvent(c.event, 15, 15, 1);
                std::exit(0);
            },
            ::testing::ExitedWithCode(100), "Assertion failed at .*f_window.cpp")
            << c.what;
    }
}

TEST_F(WindowTest, SiblingsAndScreensMayBeDeletedWhileEventsRun)
{
    f_window* screen = Make("screen", root, 0, 0, 100, 100);
    f_window* left = Make("left", screen, 0, 0, 50, 50);
    f_window* right = Make("right", screen, 50, 0, 50, 50);
    // left is right's sibling, not on the path of the event running in right.
    victim = left;
    right->SetEventHandler(DeleteVictimOnCommand);
    f_window::DispatchEvent(f_event_command, 0, 0, 1);
    EXPECT_EQ(screen->GetChildren().GetCount(), 1u);

    // The root's handler deletes a whole screen.
    right->SetEventHandler(nullptr);
    victim = screen;
    // Deletes the whole screen with both its children while the command is still being dispatched.
    root->SetEventHandler(DeleteVictimOnCommand);
    f_window::DispatchEvent(f_event_command, 0, 0, 1);
    EXPECT_EQ(root->GetChildren().GetCount(), 0u);
}
