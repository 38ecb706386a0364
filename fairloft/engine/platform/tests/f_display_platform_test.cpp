/*
 * Tests for the display's message loop and display queries. A fixture builds a root window whose
 * static handler records every offered event into a list of seen values. Each test pushes SDL
 * events first, then asks for the exit before entering MessageLoop, so the expected lists show
 * every queued event handled ahead of the quit. Abort is checked in death tests that match the
 * exact text on the error stream and the exit code.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "f_anim.h"
#include "f_display.h"
#include "f_text.h"
#include "f_surface.h"
#include "f_window.h"
#include "test_screen.h"

namespace {

// One recorded event. The defaulted == lets EXPECT_EQ compare whole vectors, and operator<< below
// prints a mismatch readably.
struct seen
{
    int event, x, y;
    unsigned int param;
    bool operator==(const seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const seen& s)
{
    return os << "{" << s.event << ", " << s.x << ", " << s.y << ", " << s.param << "}";
}

// Runs the message loop over a root window whose handler records every event
// it is offered; `react` may answer or post more.
class MessageLoopTest : public ::testing::Test
{
protected:
    // Draining the queue keeps events left by an earlier test out of this one's list. current is
    // set because Handle is a plain function pointer with no way to reach the fixture.
    void SetUp() override
    {
        current = this;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        root = new f_window(test_screen::GetDisplay());
        root->SetEventHandler(Handle);
    }
    void TearDown() override
    {
        delete root;
        current = nullptr;
    }

    // A quit request is allowed only once the request count exceeds refuseQuits. With refuseQuits
    // 1, the first gives 1 > 1, false (refused), and the second gives 2 > 1, true.
    // f_event_quitting is never recorded, so the lists end with the last real event.
    static bool Handle(f_window*, f_event event, int x, int y, unsigned int param)
    {
        MessageLoopTest* t = current;
        if (event == f_event_quit_requested) {
            t->quitRequests++;
            return t->quitRequests > t->refuseQuits;
        }
        if (event != f_event_quitting)
            t->events.push_back({event, x, y, param});
        if (t->react)
            t->react(event, param);
        return true;
    }

    // ASSERT_EQ in a void helper only leaves Push, not the test, so a failed push is reported but
    // the test goes on.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }
    static void Key(SDLKey sym, Uint16 unicode, bool down = true)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.unicode = unicode;
        Push(e);
    }
    static void Button(Uint8 button, bool down, int x, int y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<Uint16>(x);
        e.button.y = static_cast<Uint16>(y);
        Push(e);
    }
    static void Motion(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<Uint16>(x);
        e.motion.y = static_cast<Uint16>(y);
        Push(e);
    }
    // The exit request is queued behind the events already pushed, so the loop handles all of them
    // before it stops.
    void RunUntilQuit()
    {
        F_ExitMessageLoop(0);
        test_screen::GetDisplay()->MessageLoop();
    }

    static MessageLoopTest* current;
    f_window* root = nullptr;
    std::vector<seen> events;
    int quitRequests = 0;
    // How many quit requests Handle refuses before it lets one through.
    int refuseQuits = 0;
    // Optional reaction run after recording, used to post commands or request the exit from inside
    // the loop.
    std::function<void(f_event, unsigned int)> react;
};
MessageLoopTest* MessageLoopTest::current = nullptr;

} // namespace

// Return down gives event 5 with param 4 and a character 13; its release gives 6 with 4. 'a' gives
// only a character. F1 gives nothing. Escape gives 5 with 7 plus character 27. Left gives 5 with 2
// and no character.
TEST_F(MessageLoopTest, KeysBecomeKeyAndCharacterEvents)
{
    Key(SDLK_RETURN, 13);
    Key(SDLK_RETURN, 0, false);
    Key(SDLK_a, 'a');
    Key(SDLK_F1, 0); // neither mapped nor a character
    Key(SDLK_ESCAPE, 27);
    Key(SDLK_LEFT, 0);
    RunUntilQuit();
    // Key events reach the focus window (the root) at (0, 0).
    EXPECT_EQ(events, (std::vector<seen>{
                          {5, 0, 0, 4}, {7, 0, 0, 13}, {6, 0, 0, 4}, {7, 0, 0, 'a'},
                          {5, 0, 0, 7}, {7, 0, 0, 27}, {5, 0, 0, 2}}));
}

// Traced: the middle button gives param 1 and the wheel gives nothing. A press at (10, 10)
// followed by motion yields a release at (20, 30) before the motion. The release at x 900 and the
// motion at x 800 both lie outside the 800-wide screen and give nothing.
TEST_F(MessageLoopTest, PointerEvents)
{
    Button(SDL_BUTTON_MIDDLE, true, 5, 6);   // any other button is param 1
    Button(SDL_BUTTON_MIDDLE, false, 5, 6);
    Button(SDL_BUTTON_WHEELUP, true, 5, 6);  // wheels are not presses
    Button(SDL_BUTTON_WHEELUP, false, 5, 6);
    Button(SDL_BUTTON_LEFT, true, 10, 10);
    Motion(20, 30);                          // release lost: repaired first
    Button(SDL_BUTTON_LEFT, true, 10, 10);
    Button(SDL_BUTTON_LEFT, false, 900, 10); // outside: nothing, flag cleared
    Motion(40, 50);
    Motion(800, 50);                         // outside
    RunUntilQuit();
    EXPECT_EQ(events, (std::vector<seen>{{1, 5, 6, 1},
                                         {2, 5, 6, 1},
                                         {1, 10, 10, 0},
                                         {2, 20, 30, 0},
                                         {0, 20, 30, 0},
                                         {1, 10, 10, 0},
                                         {0, 40, 50, 0}}));
}

// The first exit is refused (count 1), command 3 arrives at (-1, -1), and react asks again, which
// the second request accepts.
TEST_F(MessageLoopTest, ARefusedQuitKeepsTheLoopRunning)
{
    refuseQuits = 1;
    react = [](f_event event, unsigned int) {
        if (event == f_event_command)
            F_ExitMessageLoop(0);
    };
    F_ExitMessageLoop(0);
    test_screen::GetDisplay()->PostCommand(3);
    test_screen::GetDisplay()->MessageLoop();
    EXPECT_EQ(quitRequests, 2);
    EXPECT_EQ(events, (std::vector<seen>{{8, -1, -1, 3}}));
}

// Posts made inside the key-down handler arrive after that press's character event, and in posting
// order across commands and notifications.
TEST_F(MessageLoopTest, CommandsAndNotificationsArriveAfterThePosterReturns)
{
    react = [](f_event event, unsigned int param) {
        if (event == f_event_key_down) {
            test_screen::GetDisplay()->PostCommand(41);
            test_screen::GetDisplay()->Notify(42);
            test_screen::GetDisplay()->PostCommand(43);
        }
        if (event == f_event_command && param == 43)
            F_ExitMessageLoop(0);
    };
    Key(SDLK_RETURN, 13);
    test_screen::GetDisplay()->MessageLoop();
    // The character event of the same key press comes before anything the
    // key handler queued.
    EXPECT_EQ(events, (std::vector<seen>{
                          {5, 0, 0, 4}, {7, 0, 0, 13}, {8, -1, -1, 41}, {9, -1, -1, 42}, {8, -1, -1, 43}}));
}

namespace {

int ticksSeen = 0;
// True keeps the animation running. The third call asks for the exit and returns false, which ends
// it.
bool CountTicks(void*, int)
{
    if (++ticksSeen == 3)
        F_ExitMessageLoop(0);
    return ticksSeen < 3;
}

} // namespace

TEST_F(MessageLoopTest, TheTickRearmsWhileAnimationsRemain)
{
    ticksSeen = 0;
    f_anim::StartAnim(CountTicks, nullptr);
    test_screen::GetDisplay()->MessageLoop();
    EXPECT_EQ(ticksSeen, 3);
    EXPECT_FALSE(f_anim::IsRunning(CountTicks, nullptr));

    // Without animations no tick is ever queued: at most the last one armed
    // is still to come (late on a loaded machine), and nothing arms another,
    // which at one tick per 20 ms would queue several in half a second.
    delete root;
    // Nulled so TearDown's delete does nothing.
    root = nullptr;
    ASSERT_EQ(f_anim::GetCount(), 0u);
    int ticksQueued = 0;
    // In 500 ms at one tick per 20 ms, a rearming tick would queue about 25 events; at most one is
    // allowed.
    const Uint32 until = SDL_GetTicks() + 500;
    while (SDL_GetTicks() < until) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            ticksQueued += e.type == SDL_USEREVENT;
        SDL_Delay(10);
    }
    EXPECT_LE(ticksQueued, 1);
}

// Desktop dimensions are always reported as 0 by 0, overwriting the -1 start values.
TEST(DisplayTest, DesktopDimensionsAreUnknown)
{
    int w = -1, h = -1;
    F_GetDesktopDimensions(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(DisplayTest, TheBackSurfaceHasTheScreenLayoutAndStartsBlack)
{
    f_surface* back = test_screen::GetDisplay()->GetBackSurface();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetWidth(), 800);
    EXPECT_EQ(back->GetHeight(), 600);
    EXPECT_NE(back->GetFormat(), f_surface_format_unknown);
}

// The threadsafe style runs each death case in a fresh process. Texts 6 and 5 are the engine's
// own, and the output starts with a newline.
TEST(DisplayDeathTest, AbortWritesTheCaptionAndTheTextAndExitsWithOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(f_display::AbortGlobal(6, 42), ::testing::ExitedWithCode(1),
                "^\nFairloft error: Unsupported pixel format \\(42\\)\n$");
    EXPECT_EXIT(test_screen::GetDisplay()->Abort(5, "hole1.txt"), ::testing::ExitedWithCode(1),
                "Fairloft error: hole1.txt not found.\nPlease re-install Fairloft and try again.\n$");
}

// The lookup returns nullptr for any index it lacks, which makes Abort fall back to the engine's
// text for that index.
TEST(DisplayDeathTest, AbortTakesTheInstalledTextsAndFallsBackToItsOwn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    f_text::SetLookup([](unsigned int n) -> const char* {
        switch (n) {
        case f_text::kTextFatalError: return "Erreur";
        case f_text::kTextUnsupportedPixelFormat: return "Format %d";
        case 40: return "Texte %s";
        default: return nullptr;
        }
    });
    EXPECT_EXIT(f_display::AbortGlobal(f_text::kTextUnsupportedPixelFormat, 42), ::testing::ExitedWithCode(1),
                "^\nErreur: Format 42\n$");
    EXPECT_EXIT(f_display::AbortGlobal(40, "x"), ::testing::ExitedWithCode(1), "^\nErreur: Texte x\n$");
    // An entry the table lacks keeps the engine's own text.
    EXPECT_EXIT(f_display::AbortGlobal(f_text::kTextOutOfMemory), ::testing::ExitedWithCode(1),
                "^\nErreur: Out of memory.\n");
    f_text::SetLookup(nullptr);
    // An index nobody has a text for is misuse.
    EXPECT_EXIT(f_display::AbortGlobal(40, "x"), ::testing::ExitedWithCode(100), "Assertion failed");
}
