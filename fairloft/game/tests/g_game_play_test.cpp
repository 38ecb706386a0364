// The play screen on a generated hole, driven directly: engine events are
// dispatched by the test, ticks are dispatched one by one, and the commands
// and notifications the game posts are handled in between, as the loop does.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "f_anim.h"
#include "f_display.h"
#include "f_font.h"
#include "f_surface.h"
#include "f_window.h"
#include "f_window_button.h"
#include "f_window_image.h"
#include "f_window_text.h"
#include "game_driver.h"
#include "g_app.h"
#include "g_game.h"
#include "title_script.h"

namespace {

class Play : public GameSession
{
protected:
    // The course's first hole (or the given one), started as the controller
    // does once the title has faded out; waits for the screen to rest.
    void StartHole(int mode, int hole = 1)
    {
        // The course state that the controller would set; the hole's resource name comes from a
        // printf-style pattern with one number.
        g_game::_nMode = mode;
        g_game::_nHoleIndex = hole;
        g_game::_nCourseIndex = 0;
        std::strcpy(g_game::_szHoleBaseResName, "hole%d.txt");
        g_game::_nPhase = 4;
        // Phase 4 followed by notification 1 makes the game set up the hole. Afterwards it must be
        // in phase 10 with a current hole.
        Notify(1);
        ASSERT_EQ(g_game::_nPhase, 10);
        ASSERT_NE(g_game::_lpCurHole, nullptr);
        Rest();
    }

    static void Notify(unsigned int id)
    {
        // Dispatches straight to the windows, then handles whatever the handlers queued in return.
        f_window::DispatchEvent(f_event_notify, -1, -1, id);
        Pump();
    }

    // Handles what the game queued: commands and notifications, as the loop
    // would; a quit request is noted. The timer's own ticks are dropped:
    // the test dispatches its ticks itself.
    static void Pump()
    {
        SDL_Event e;
        // The guard stops after 1000 events, so a handler that keeps posting cannot hold up the
        // test.
        for (int guard = 0; guard < 1000 && SDL_PollEvent(&e); guard++) {
            if (e.type == SDL_QUIT)
                quitRequested = true;
            // Only user events with code 1 (a command) or 2 (a notification) are passed on. Every
            // other event is dropped, including the timer's ticks.
            if (e.type != SDL_USEREVENT || (e.user.code != 1 && e.user.code != 2))
                continue;
            // The id travels in data1 as a pointer-sized integer.
            const auto id = static_cast<unsigned int>(reinterpret_cast<uintptr_t>(e.user.data1));
            // Commands are also recorded, so a test can check which ones were posted and in what
            // order.
            if (e.user.code == 1)
                commands.push_back(id);
            f_window::DispatchEvent(e.user.code == 1 ? f_event_command : f_event_notify, -1, -1, id);
        }
    }

    static void Tick(int n = 1)
    {
        for (int i = 0; i < n; i++) {
            // Each tick carries 20 as its value. Whatever it queues is handled before the next
            // tick.
            f_window::DispatchEvent(f_event_tick, 0, 0, 20);
            Pump();
        }
    }

    // Ticks until no window moves or fades.
    static void Rest()
    {
        // At most 200 ticks are spent; the assertion below fails the test if windows are still
        // animating after that.
        for (int i = 0; i < 200 && f_window::GetAnimCount() != 0; i++)
            Tick();
        ASSERT_EQ(f_window::GetAnimCount(), 0);
        Tick();
    }

    static void Pointer(f_event event, int x = 400, int y = 300)
    {
        // Pointer events carry 0 as their value.
        f_window::DispatchEvent(event, x, y, 0);
        Pump();
    }

    static void Click(f_window* w)
    {
        ASSERT_NE(w, nullptr);
        int x = 0, y = 0;
        // A click lands on the window's centre: a move first, then a press and a release there.
        game_driver::Centre(w, x, y);
        Pointer(f_event_move, x, y);
        Pointer(f_event_button_down, x, y);
        Pointer(f_event_button_up, x, y);
    }

    static void Key(int key)
    {
        // Down and up are both dispatched before any queued event is handled, as a single key
        // press.
        f_window::DispatchEvent(f_event_key_down, 0, 0, static_cast<unsigned int>(key));
        f_window::DispatchEvent(f_event_key_up, 0, 0, static_cast<unsigned int>(key));
        Pump();
    }

    // A null window reads as empty text, so a check on a missing window fails on its value instead
    // of dereferencing null.
    static std::string Text(const f_window* w) { return w ? static_cast<const f_window_text*>(w)->GetText() : ""; }

    static std::string ButtonText(f_window_button* bt) { return bt ? bt->GetTextChild()->GetText() : ""; }

    // These are static and shared by every test, so SetUp clears them.
    static inline std::vector<unsigned int> commands;
    static inline bool quitRequested = false;

    void SetUp() override
    {
        GameSession::SetUp();
        commands.clear();
        quitRequested = false;
    }
};

TEST_F(Play, TheAimFollowsThePointerAndWraps)
{
    StartHole(0);
    // The aim starts at the hole's own angle.
    EXPECT_EQ(g_game::_nAngle, g_game::_lpCurHole->angle);
    // Each case sets the aim to from, moves the pointer dx to the side and expects to. The angle
    // changes by dx and wraps into 0 to 359: 10 - 30 gives 340, 350 + 20 gives 10, and 0 - 360
    // gives 0.
    const struct
    {
        int from, dx, to;
    } cases[] = {{10, -30, 340}, {350, 20, 10}, {0, -360, 0}, {200, 0, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        // The pointer is first put back at 400, 300, so each move is measured from there. The
        // vertical step of 10 in the next move does not turn the aim.
        Pointer(f_event_move, 400, 300);
        g_game::_nAngle = c.from;
        g_game::_lpCurHole->SetAngle(c.from);
        Pointer(f_event_move, 400 + c.dx, 310);
        EXPECT_EQ(g_game::_nAngle, c.to);
        EXPECT_EQ(g_game::_lpCurHole->angle, c.to);
        // The pointer position is remembered even when the angle does not change.
        EXPECT_EQ(g_game::_nMousePrevX, 400 + c.dx);
        EXPECT_EQ(g_game::_nMousePrevY, 310);
    }
    // While the button is held the aim and the remembered pointer stay.
    Pointer(f_event_button_down, 300, 300);
    Pointer(f_event_move, 250, 300);
    // 200 and 400 are the last case's angle and pointer x. A move with the button held changes
    // neither.
    EXPECT_EQ(g_game::_nAngle, 200);
    EXPECT_EQ(g_game::_nMousePrevX, 400);
}

TEST_F(Play, TheBarRisesFallsAndRisesAgainInItsColourUntilTheRelease)
{
    StartHole(0);
    f_window* bar = g_game::_lpWndPlayVelocity;
    ASSERT_NE(bar, nullptr);
    f_surface* s = bar->GetSurface();
    // Reads the raw value of pixel x in row 7 of the bar's surface.
    auto pixel = [s](int x) {
        void* pixels = nullptr;
        long pitch = 0;
        s->Lock(pixels, pitch);
        const int bpp = s->GetSDLSurface()->format->BytesPerPixel;
        unsigned int p = 0;
        std::memcpy(&p, static_cast<const unsigned char*>(pixels) + 7 * pitch + x * bpp, static_cast<size_t>(bpp));
        s->Unlock();
        return p;
    };
    // The bar is empty until the button is pressed.
    Tick(5);
    // With no press, the bar's first pixel is the colour key, so nothing is drawn.
    EXPECT_EQ(pixel(0), s->GetColorKey());

    Pointer(f_event_button_down);
    // A press starts the strength at 10.
    EXPECT_EQ(g_game::_nVelocity, 10);
    std::vector<int> seen;
    for (int i = 0; i < 64; i++) {
        Tick();
        seen.push_back(g_game::_nVelocity);
    }
    // seen[i] is the strength after i + 1 ticks, moving 8 per tick. 10 + 8 × 30 = 250 after 30
    // ticks, then it is capped at 256 and falls by 8 to 16 after 61 ticks. Another 8 would go
    // below 10, so it stops at 10 and rises again to 18.
    EXPECT_EQ(seen[29], 250);
    EXPECT_EQ(seen[30], 256) << "31 ticks from 10 to 256";
    EXPECT_EQ(seen[31], 248);
    EXPECT_EQ(seen[60], 16);
    EXPECT_EQ(seen[61], 10);
    EXPECT_EQ(seen[62], 18);
    // The hole holds the same strength as the bar.
    EXPECT_EQ(g_game::_lpCurHole->velocity, seen.back());

    // After 64 ticks the strength v is 26. The bar is v pixels wide, in red with green 256 - v
    // (230 here), so pixel v - 1 is coloured and pixel v is the colour key.
    const int v = seen.back();
    const unsigned int colour = g_game::_lpDisplay->GetColorData(0xFF0000u | static_cast<unsigned int>(256 - v) << 8);
    EXPECT_EQ(pixel(0), colour);
    EXPECT_EQ(pixel(v - 1), colour);
    EXPECT_EQ(pixel(v), s->GetColorKey());

    // The release strikes: the phase becomes 11 and the bar stops changing at its last value.
    Pointer(f_event_button_up);
    EXPECT_EQ(g_game::_nPhase, 11);
    EXPECT_EQ(g_game::_nPlayChangeVelocity, 0);
    Tick(3);
    EXPECT_EQ(g_game::_nVelocity, v) << "the bar stops at the release";
}

// A click with no tick between press and release is the weakest stroke,
// whatever strength the hole last held: 100 on a new hole, 256 after a
// full-strength stroke.
TEST_F(Play, AClickStrikesAtTheWeakestStrength)
{
    StartHole(0);
    // With held 0 the stroke is on a fresh hole. With held 31, a full stroke is played first (31
    // ticks reach 256) and the ball gets up to 2000 ticks to come back to aiming.
    for (int held : {0, 31}) {
        SCOPED_TRACE(held == 0 ? "on a new hole" : "after a full-strength stroke");
        if (held) {
            Pointer(f_event_button_down);
            Tick(held);
            ASSERT_EQ(g_game::_nVelocity, 256);
            Pointer(f_event_button_up);
            for (int i = 0; i < 2000 && g_game::_nPhase == 11; i++)
                Tick();
            ASSERT_EQ(g_game::_nPhase, 10);
            ASSERT_EQ(g_game::_lpCurHole->velocity, 256);
        } else {
            ASSERT_EQ(g_game::_lpCurHole->velocity, 100);
        }
        // A press and release with no tick between them: the strength is 10, and the ball's motion
        // starts at 10 + 20.
        Pointer(f_event_button_down);
        Pointer(f_event_button_up);
        ASSERT_EQ(g_game::_nPhase, 11);
        EXPECT_EQ(g_game::_lpCurHole->velocity, 10);
        EXPECT_DOUBLE_EQ(g_game::_lpCurHole->motion.magnitude, 10 + 20);
        // The ball gets up to 2000 ticks to finish, so the next round starts from rest.
        for (int i = 0; i < 2000 && g_game::_nPhase == 11; i++)
            Tick();
    }
}

TEST_F(Play, TheNoticeTextOfAFinishedHole)
{
    // GetNoticeText returns the index of a g_app text. It gives 66 for one stroke; otherwise 70
    // plus strokes minus par, kept within 67 to 76. So 2 on par 6 is -4 and still gives 67, and 12
    // on par 5 is +7 and still gives 76.
    const struct
    {
        int strokes, par, text;
    } cases[] = {
        {1, 2, 66}, {1, 3, 66}, {1, 9, 66},  // a hole in one at any par
        {2, 5, 67}, {3, 5, 68}, {4, 5, 69},  // -3 to -1
        {5, 5, 70}, {6, 5, 71}, {10, 5, 75}, // par to +5
        {11, 5, 76}, {12, 5, 76},            // +6 and more
        {2, 6, 67}, {2, 9, 67},              // far below a large par
    };
    for (const auto& c : cases)
        EXPECT_EQ(g_game::GetNoticeText(c.strokes, c.par), c.text) << c.strokes << " on par " << c.par;
}

TEST_F(Play, AStrokeEndsInAimingOrOnTheNotice)
{
    StartHole(0);
    const int par = g_game::_lpCurHole->par;
    // Notification 3 ends a stroke with the ball still in play, and 2 ends it with the ball holed.
    // par + 5 strokes before becomes par + 6, the first count past the +5 of text 75.
    const struct
    {
        int strokesBefore;
        unsigned int notification;
        int phase;
        int text; // the notice's, 0 for none
    } cases[] = {
        {0, 3, 10, 0},
        {par + 4, 3, 10, 0},
        {par + 5, 3, 12, 76}, // too many strokes end the hole where the ball lies
        {0, 2, 12, 66},
        {par - 1, 2, 12, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strokesBefore << " strokes, notification " << c.notification);
        // Each case starts with no notice and with the menu button's normal command, which an
        // earlier case's notice may have changed.
        g_game::HideNotice();
        g_game::_lpWndPlayBtMenu->SetCommand(g_game::CmdPlayMenu);
        g_game::_nStrokes = c.strokesBefore;
        g_game::_nPhase = 11;
        Notify(c.notification);
        EXPECT_EQ(g_game::_nPhase, c.phase);
        EXPECT_EQ(g_game::_nStrokes, c.strokesBefore + 1);
        // In every case the strokes text follows the new count.
        EXPECT_EQ(Text(g_game::_lpWndPlayStrokesTxt), "Strokes " + std::to_string(c.strokesBefore + 1));
        if (c.text == 0) {
            EXPECT_EQ(g_game::_lpWndPlayNoticeTxt, nullptr);
        } else {
            EXPECT_EQ(Text(g_game::_lpWndPlayNoticeTxt), g_app::GetText(static_cast<unsigned int>(c.text)));
            // While a notice is up, the menu button reads Score.
            EXPECT_EQ(ButtonText(g_game::_lpWndPlayBtMenu), "Score");
        }
        Rest();
    }
    // Window animations end with notification 1: while the ball rolls it
    // counts no stroke.
    g_game::_nPhase = 11;
    g_game::_nStrokes = 1;
    Notify(1);
    EXPECT_EQ(g_game::_nPhase, 11);
    EXPECT_EQ(g_game::_nStrokes, 1);
}

TEST_F(Play, TheNoticeClosesItselfAfter150TicksAndTheSheetComesIn)
{
    // Hole 4 in mode 1. Two strokes before plus notification 2 make 3 strokes on that hole.
    StartHole(1, 4);
    g_game::_nPhase = 11;
    g_game::_nStrokes = 2;
    Notify(2);
    ASSERT_EQ(g_game::_nPhase, 12);
    // After 149 ticks the notice is still up and no command has been posted. The 150th tick posts
    // CmdNoticeDone, which removes the notice, records 3 strokes for hole 4 at index 3 and brings
    // in the score sheet in phase 13.
    Tick(149);
    EXPECT_EQ(g_game::_nPhase, 12);
    EXPECT_NE(g_game::_lpWndPlayNoticeTxt, nullptr);
    EXPECT_TRUE(commands.empty());
    Tick();
    EXPECT_EQ(commands, std::vector<unsigned int>{g_game::CmdNoticeDone});
    EXPECT_EQ(g_game::_lpWndPlayNoticeTxt, nullptr);
    EXPECT_EQ(g_game::_nPhase, 13);
    EXPECT_EQ(g_game::_nHoleStrokes[3], 3);
    ASSERT_NE(g_game::_lpWndScoreBg, nullptr);
    Rest();
    // Once the sheet has come to rest at x 0, the phase is 14.
    EXPECT_EQ(g_game::_nPhase, 14);
    EXPECT_EQ(g_game::_lpWndScoreBg->GetX(), 0);

    // "Next hole" takes the sheet and the hole away, then the next hole comes.
    Click(g_game::_lpWndPlayBtMenu);
    Rest();
    // The play screen's menu button acts as the sheet's button here. The next hole starts in phase
    // 10 with the stroke count reset.
    EXPECT_EQ(g_game::_nPhase, 10);
    EXPECT_EQ(g_game::_nHoleIndex, 5);
    EXPECT_EQ(g_game::_lpWndScoreBg, nullptr);
    EXPECT_EQ(Text(g_game::_lpWndPlayHoleTxt), "Hole 5");
    EXPECT_EQ(g_game::_nStrokes, 0);
}

TEST_F(Play, TheViewClosesAThirdOfTheWayPerTick)
{
    StartHole(0);
    // The hole's own scrolling is stopped, so only the calls below move the view.
    f_anim::StopAnim(g_game::ScrollHole, nullptr);
    int tx = 0, ty = 0;
    // tx, ty is the origin the scrolling must end at.
    g_game::ComputeHoleOrigin(tx, ty);
    // Each call moves a third of the remaining distance, rounded down, and moves the whole rest
    // once a third rounds to 0. From 300 the distance left runs 200, 134, 90, 60, 40, 27, 18, 12,
    // 8, 6, 4, 3, 2, and the last 2 go at once. Of the twenty calls, the last six do not move.
    const std::vector<int> steps = {100, 66, 44, 30, 20, 13, 9, 6, 4, 2, 2, 1, 1, 2};
    for (int sign : {1, -1}) {
        for (bool vertical : {false, true}) {
            SCOPED_TRACE(testing::Message() << (vertical ? "vertical " : "horizontal ") << sign);
            const int d = 300 * sign;
            // The view starts 300 away along one axis, on either side.
            g_game::SetHoleOrigin(vertical ? tx : tx - d, vertical ? ty - d : ty);
            std::vector<int> moves;
            for (int i = 0; i < 20; i++) {
                const int before = vertical ? g_game::_nYOrigin : g_game::_nXOrigin;
                g_game::ScrollHole(nullptr, 0);
                const int after = vertical ? g_game::_nYOrigin : g_game::_nXOrigin;
                // Moves are multiplied by sign, so they count as positive toward the target.
                if (after != before)
                    moves.push_back((after - before) * sign);
            }
            EXPECT_EQ(moves, steps);
            EXPECT_EQ(g_game::_nXOrigin, tx);
            EXPECT_EQ(g_game::_nYOrigin, ty);
            // At rest the hole's map window sits at minus the origin.
            EXPECT_EQ(g_game::_lpCurHole->mapWindow->GetX(), -tx);
            EXPECT_EQ(g_game::_lpCurHole->mapWindow->GetY(), -ty);
        }
    }
}

// The text of the sheet's cell (block, row, column), empty when the cell
// does not exist: the text window whose centre lies in the cell's box.
std::string Cell(int b, int r, int c)
{
    // Column 0 is the name, at x 20 to 159, and column 1 the labels, at 160 to 229. Each c from 2
    // starts at 130 + 50c and is 50 wide, so 2 starts at 230 and 10 at 630; column 11 starts at
    // 680 and is 100 wide.
    const int bx = c == 0 ? 20 : c == 1 ? 160 : 130 + 50 * c;
    const int bw = c == 0 ? 140 : c == 1 ? 70 : c == 11 ? 100 : 50;
    // Blocks are 120 high from y 50 and rows 30 high. The name's cell is 60 high, spanning its row
    // and the next.
    const int by = 50 + 120 * b + 30 * r;
    const int bh = c == 0 ? 60 : 30;
    std::string found;
    const f_list<f_window>& children = g_game::_lpWndScoreBg->GetChildren();
    // GetNext takes w, and the loop goes on with w as long as it returns true.
    for (f_window* w = children.GetHead(); w; w = children.GetNext(w) ? w : nullptr) {
        const int cx = w->GetX() + w->GetWidth() / 2, cy = w->GetY() + w->GetHeight() / 2;
        if (cx >= bx && cx < bx + bw && cy >= by && cy < by + bh) {
            // Two texts centred in one cell fail the test.
            EXPECT_TRUE(found.empty()) << "two texts in cell " << b << r << c;
            found = static_cast<f_window_text*>(w)->GetText();
        }
    }
    return found;
}

TEST_F(Play, TheScoreSheetShowsTheModesHolesAndTotals)
{
    // The started hole supplies the play screen whose menu button the sheet relabels.
    StartHole(1);
    struct cell
    {
        int b, r, c;
        const char* text; // "" for a cell that does not exist
    };
    const struct
    {
        const char* what;
        int mode, hole;
        const char* name;
        std::vector<int> strokes; // from the mode's first hole
        int coursePar, finalScore;
        const char* button;
        std::vector<cell> cells;
    } cases[] = {
        {"first nine, three played",
         1, 3, "Kim", {4, 3, 2}, 27, 0, "Next hole",
         {{0, 0, 2, "1"}, {0, 0, 10, "9"}, {0, 1, 2, "3"}, {0, 2, 2, "4"}, {0, 3, 2, "1"}, {0, 3, 4, "-1"},
          {0, 2, 5, ""}, {0, 3, 5, ""}, {0, 2, 0, "Kim"}, {0, 1, 1, "Par"}, {0, 0, 11, ""},
          {1, 0, 2, ""}, {1, 1, 2, ""}, {1, 2, 0, "Kim"}, {1, 3, 1, "Score"},
          {1, 0, 11, "Total"}, {1, 1, 11, "27"}, {1, 2, 11, "9"}, {1, 3, 11, "0"}}},
        {"first nine, all played",
         1, 9, "Kim", {3, 3, 3, 3, 3, 3, 3, 3, 4}, 27, 1, "Finish",
         {{0, 2, 10, "4"}, {1, 2, 11, "28"}, {1, 3, 11, "1"}}},
        {"last nine, a name with %",
         2, 12, "50% d%s", {5, 2, 3}, 27, 1, "Next hole",
         {{0, 0, 2, ""}, {0, 1, 5, ""}, {0, 2, 0, "50% d%s"}, {0, 0, 1, "Hole"}, {0, 2, 1, "Strokes"},
          {1, 0, 2, "10"}, {1, 0, 10, "18"}, {1, 2, 2, "5"}, {1, 3, 3, "-1"}, {1, 2, 5, ""},
          {1, 1, 11, "27"}, {1, 2, 11, "10"}, {1, 3, 11, "1"}}},
        {"last nine, finished",
         2, 18, "Kim", {3, 3, 3, 3, 3, 3, 3, 3, 3}, 27, 0, "Finish", {{1, 2, 10, "3"}}},
        {"eighteen, after nine",
         3, 9, "Kim", {3, 3, 3, 3, 3, 3, 3, 3, 2}, 54, -1, "Next hole",
         {{1, 0, 2, "10"}, {1, 1, 2, "3"}, {1, 2, 2, ""}, {1, 1, 11, "54"}, {1, 3, 11, "-1"}}},
        {"eighteen, finished",
         3, 18, "Kim", std::vector<int>(18, 4), 54, 18, "Finish", {{1, 2, 11, "72"}, {1, 3, 11, "18"}}},
    };
    // Modes 1 and 2 play the first and last nine holes, and mode 3 plays all eighteen. Block 0
    // holds holes 1 to 9 and block 1 holes 10 to 18; rows are hole, par, strokes and score, and
    // the totals are in column 11 of block 1. In the first case, 4, 3, 2 on par 3 total 9, score
    // 1, 0 and -1, and end at 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_game::_nMode = c.mode;
        g_game::_nHoleIndex = c.hole;
        // The name is copied in as it is. The % case shows that it is displayed literally and not
        // used as a format.
        std::strcpy(g_game::_szPlayerName, c.name);
        g_game::ResetScore();
        // Every par is set to 3 after ResetScore, so a nine's par is 27 and eighteen holes make
        // 54.
        for (int i = 0; i < 18; i++)
            g_game::_nHolePar[i] = 3;
        // Strokes are written from the mode's first hole: index 9 in mode 2, otherwise index 0.
        const int first = c.mode == 2 ? 10 : 1;
        for (size_t i = 0; i < c.strokes.size(); i++)
            g_game::_nHoleStrokes[first - 1 + static_cast<int>(i)] = c.strokes[i];
        g_game::_nPhase = 13;
        g_game::ShowScore();
        for (const cell& k : c.cells)
            EXPECT_EQ(Cell(k.b, k.r, k.c), k.text) << "cell " << k.b << "," << k.r << "," << k.c;
        EXPECT_EQ(g_game::_nCoursePar, c.coursePar);
        EXPECT_EQ(g_game::_nFinalScore, c.finalScore);
        // The menu button reads Finish only on the mode's last hole, 9 or 18; otherwise it reads
        // Next hole.
        EXPECT_EQ(ButtonText(g_game::_lpWndPlayBtMenu), c.button);
        // Each sheet is destroyed before the next one is built.
        g_game::DestroyScore();
    }
}

// The name's cell (20 to 160) spans the strokes and score rows: whatever
// its length, the name stays inside it with a margin on each side, and any
// name the title's field takes is shown whole, the widest too: nine of the
// small font's widest character. The labels of the next column fit theirs.
TEST_F(Play, TheNameStaysInsideItsCellAndATypedNameIsShownWhole)
{
    StartHole(1);
    g_game::_nMode = 3;
    g_game::_nHoleIndex = 1;
    g_game::ResetScore();
    char widest = ' ';
    int widestWidth = 0;
    // Finds the widest printable ASCII character in the small font. typed repeats it as many times
    // as the title's name field allows.
    for (char ch = 32; ch < 127; ch++) {
        const char one[2] = {ch, 0};
        int w = 0;
        ASSERT_EQ(g_game::_lpFntSmall->GetTextWidth(one, w), f_resource_ok);
        if (w > widestWidth)
            widest = ch, widestWidth = w;
    }
    const std::string typed(g_game::kPlayerNameMaxChars, widest);
    const struct
    {
        std::string name;
        bool whole;
    } cases[] = {
        {"Kim", true},
        {typed, true},
        {"WWWWWWWWW", true},
        {"Maximiliane-Josephin", false}, // as long as the name's buffer holds (a settings file)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(g_game::_szPlayerName, c.name.c_str());
        g_game::_nPhase = 13;
        g_game::ShowScore();
        int found = 0, full = 0;
        ASSERT_EQ(g_game::_lpFntSmall->GetTextWidth(c.name.c_str(), full), f_resource_ok);
        const f_list<f_window>& children = g_game::_lpWndScoreBg->GetChildren();
        for (f_window* w = children.GetHead(); w; w = children.GetNext(w) ? w : nullptr) {
            const std::string text = static_cast<f_window_text*>(w)->GetText();
            if (text == "Hole" || text == "Par" || text == "Strokes" || text == "Score") {
                int tw = 0;
                ASSERT_EQ(g_game::_lpFntSmall->GetTextWidth(text.c_str(), tw), f_resource_ok);
                // Each row label is drawn at its full text width, inside 160 to 230 less a 4-pixel
                // margin on each side.
                EXPECT_EQ(w->GetWidth(), tw) << text << " is cut";
                EXPECT_GE(w->GetX(), 160 + 4);
                EXPECT_LE(w->GetX() + w->GetWidth(), 230 - 4);
            }
            if (text != c.name)
                continue;
            found++;
            EXPECT_GE(w->GetX(), 20 + 4);
            EXPECT_LE(w->GetX() + w->GetWidth(), 160 - 4);
            if (c.whole) {
                // Only names marked whole must be drawn at their full measured width; the long one
                // only has to stay inside its cell.
                EXPECT_EQ(w->GetWidth(), full) << "the name is cut";
            }
        }
        // The name must appear once in each of the two blocks.
        EXPECT_EQ(found, 2) << "the name in both blocks";
        g_game::DestroyScore();
    }
}

TEST_F(Play, TheEndOfCourseSheetStaysWhileItsBackgroundScrolls)
{
    StartHole(1);
    // The play screen is cleaned up first, so the end-of-course screen is built on its own.
    g_game::CleanupPlay();
    // Courses 0 and 99 must give the same text.
    for (int course : {0, 99}) {
        SCOPED_TRACE(course);
        g_game::_nCourseIndex = course;
        g_game::_nCoursePar = 31;
        g_game::_nFinalScore = -2;
        g_game::_nPhase = 5;
        g_game::ShowEndOfCourse();
        f_window* panel = g_game::_lpWndEndCourseTextBg;
        ASSERT_NE(panel, nullptr);
        // The panel hangs from the root window, not from the scrolling background, which is how it
        // stays at x 0 while that background moves.
        EXPECT_EQ(panel->GetParent(), f_window::GetRoot());
        std::vector<std::string> lines;
        const f_list<f_window>& children = panel->GetChildren();
        // The score status text, empty at first, is left out of the lines.
        for (f_window* w = children.GetHead(); w; w = children.GetNext(w) ? w : nullptr)
            if (auto* t = dynamic_cast<f_window_text*>(w); t && t != g_game::_lpWndEndCourseScoreStatus)
                lines.push_back(t->GetText());
        EXPECT_EQ(lines, (std::vector<std::string>{"Congratulations!", "", "You just completed the par 31 course. Your",
                                                   "final score is -2."}));
        EXPECT_EQ(ButtonText(g_game::_lpWndEndCourseBtPublish), "Publish score");
        EXPECT_NE(game_driver::FindButton(panel, "Main menu"), nullptr);
        EXPECT_STREQ(g_game::_lpWndEndCourseScoreStatus->GetText(), "");
        const int bgX = g_game::_lpWndEndCourseScrollBg->GetX();
        Rest();
        Tick(20);
        // After the rest and 20 more ticks the background has moved left, while the panel and the
        // Publish button have held still.
        EXPECT_LT(g_game::_lpWndEndCourseScrollBg->GetX(), bgX);
        EXPECT_EQ(panel->GetX(), 0);
        EXPECT_EQ(g_game::_lpWndEndCourseBtPublish->GetX(), 260);
        // Cleanup clears the pointers, so the next round builds everything afresh.
        g_game::CleanupEndOfCourse();
        EXPECT_EQ(g_game::_lpWndEndCourseScrollBg, nullptr);
    }
}

TEST_F(Play, TheQuitPanelCountsNoStrokeAndLeavesOnlyOnMainMenu)
{
    StartHole(1);
    // The panel must behave the same while aiming (phase 10) and while the ball rolls (phase 11).
    for (int phase : {10, 11}) {
        SCOPED_TRACE(phase == 10 ? "while aiming" : "while the ball rolls");
        g_game::_nPhase = phase;
        g_game::_nStrokes = 2;
        Click(g_game::_lpWndPlayBtMenu);
        ASSERT_NE(g_game::_lpWndPlayConfirm, nullptr);
        // The menu button is disabled while the panel is open.
        EXPECT_EQ(g_game::_lpWndPlayBtMenu->GetState(), f_window_state_disabled);
        Rest();
        // The panel takes the pointer: a press starts no bar.
        Pointer(f_event_button_down, 400, 100);
        Pointer(f_event_button_up, 400, 100);
        EXPECT_EQ(g_game::_nPlayChangeVelocity, 0);
        // Play sets _bConfirmOut to 1 and the panel starts leaving. It and its blocking window are
        // deleted only when the slide ends, and the phase and stroke count stay as they were.
        Click(game_driver::FindButton(g_game::_lpWndPlayConfirm, "Play"));
        EXPECT_EQ(g_game::_bConfirmOut, 1);
        EXPECT_NE(g_game::_lpWndPlayConfirm, nullptr) << "deleted when its slide ends";
        Rest();
        EXPECT_EQ(g_game::_lpWndPlayConfirm, nullptr);
        EXPECT_EQ(g_game::_lpWndPlayConfirmBlock, nullptr);
        EXPECT_EQ(g_game::_nPhase, phase);
        EXPECT_EQ(g_game::_nStrokes, 2);
        EXPECT_NE(g_game::_lpWndPlayBtMenu->GetState(), f_window_state_disabled);
    }
    // Escape in the panel closes it.
    g_game::_nPhase = 10;
    Click(g_game::_lpWndPlayBtMenu);
    Rest();
    Key(f_key_escape);
    Rest();
    EXPECT_EQ(g_game::_lpWndPlayConfirm, nullptr);
    EXPECT_EQ(g_game::_nPhase, 10);
    // "Main menu" leaves for the title.
    Click(g_game::_lpWndPlayBtMenu);
    Rest();
    // Main menu ends in phase 3, with the hole, the panel and the play windows gone.
    Click(game_driver::FindButton(g_game::_lpWndPlayConfirm, "Main menu"));
    Rest();
    EXPECT_EQ(g_game::_nPhase, 3);
    EXPECT_EQ(g_game::_lpCurHole, nullptr);
    EXPECT_EQ(g_game::_lpWndPlayConfirm, nullptr);
    EXPECT_EQ(g_game::_lpWndPlayInfoBg, nullptr);

    // The ball holed while the panel is up: the panel holds the notice's
    // time-out, so that no score sheet comes in under it.
    StartHole(1);
    g_game::_nPhase = 11;
    Click(g_game::_lpWndPlayBtMenu);
    Rest();
    // With the panel up, 200 ticks pass without the notice's 150-tick time-out running out.
    Notify(2);
    ASSERT_EQ(g_game::_nPhase, 12);
    Tick(200);
    EXPECT_EQ(g_game::_nPhase, 12);
    Click(game_driver::FindButton(g_game::_lpWndPlayConfirm, "Play"));
    Rest();
    EXPECT_EQ(g_game::_lpWndPlayConfirm, nullptr);
    // Once the panel is gone the time-out counts again: 150 ticks plus a rest bring phase 14.
    Tick(150);
    Rest();
    EXPECT_EQ(g_game::_nPhase, 14) << "the notice timed out into the score sheet";
}

TEST_F(Play, EscapeInPlayLeavesForTheTitle)
{
    // In modes 0 and 3 alike, Escape goes to phase 15 at once. Once the windows rest it is in
    // phase 3, with the hole and the play windows gone.
    for (int mode : {0, 3}) {
        SCOPED_TRACE(mode);
        StartHole(mode);
        Key(f_key_escape);
        EXPECT_EQ(g_game::_nPhase, 15);
        Rest();
        EXPECT_EQ(g_game::_nPhase, 3);
        EXPECT_EQ(g_game::_lpCurHole, nullptr);
        EXPECT_EQ(g_game::_lpWndPlayBtMenu, nullptr);
        // Leaving play does not post an SDL quit.
        EXPECT_FALSE(quitRequested);
        // A final rest lets the screen settle before the next mode starts a hole.
        Rest();
    }
}

} // namespace
