// The title screen played through the message loop: its planes, the name
// field, the shared character and ball choice, the sound button and the
// scrolling background.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "f_display.h"
#include "f_sound.h"
#include "f_surface.h"
#include "f_window.h"
#include "f_window_button.h"
#include "f_window_edit.h"
#include "f_window_image.h"
#include "game_driver.h"
#include "g_game.h"
#include "title_script.h"

namespace {

// One row of the parameterised suite: the clicks from the main plane to the command under test,
// and an optional check that the driver runs after the last click.
struct plane_case
{
    std::string name;                // the command the last click posts
    std::vector<title_click> path;   // from the main plane
    std::function<void()> check;     // the state the command set
};

// Test names carry the row's name, not its bytes.
[[maybe_unused]] void PrintTo(const plane_case& c, std::ostream* os)
{
    *os << c.name;
}

// In each click the first number is the plane the button is clicked on and the last is the plane
// waited for next. For example, {0, "Credits", 8} clicks Credits on plane 0 and expects plane 8.
const std::vector<title_click> kPractice = {{0, "Practice hole", 4}};
const std::vector<title_click> kCourse = {{0, "Play course", 5}};

// Takes the prefix by value, so the shared paths such as kPractice stay unchanged while each row
// gets its own extended copy.
std::vector<title_click> Then(std::vector<title_click> path, const std::vector<title_click>& more)
{
    path.insert(path.end(), more.begin(), more.end());
    return path;
}

// Row names are command numbers and become test names, so they may hold only letters and digits.
// Course, length and hole commands are generated below. Some commands appear twice with a suffix
// because they are reached from two planes.
std::vector<plane_case> PlaneCases()
{
    std::vector<plane_case> cases = {
        {"1", kPractice, [] { EXPECT_EQ(g_game::_bTitlePlayCourse, 0); }},
        {"3", kCourse, [] { EXPECT_EQ(g_game::_bTitlePlayCourse, 1); }},
        {"5", {{0, "Credits", 8}}, nullptr},
        {"23", {{0, "Credits", 8}, {8, "Main menu", 0}}, nullptr},
        {"2", Then(kPractice, {{4, "Course A", 1}, {1, "Holes 10-18", 2}}), nullptr},
        {"4", Then(kPractice, {{4, "Course A", 1}, {1, "Holes 10-18", 2}, {2, "Holes 1-9", 1}}), nullptr},
    };
    const char* courses[] = {"Course A", "Course B", "Course C", "Random course"};
    // The fourth entry, "Random course", expects course index 99 rather than 3.
    const int index[] = {0, 1, 2, 99};
    for (int c = 0; c < 4; c++) {
        const int expected = index[c];
        // Plane 4, reached by Practice hole, is only driven through the three real courses. The
        // random course is driven only from plane 5, reached by Play course.
        if (c < 3)
            cases.push_back({std::to_string(8 + c) + "AfterPracticeHole", Then(kPractice, {{4, courses[c], 1}}),
                             [expected] { EXPECT_EQ(g_game::_nCourseIndex, expected); }});
        // For example, c = 3 gives the row "11AfterPlayCourse": Play course, then Random course on
        // plane 5 leading to plane 3, with _nCourseIndex expected to be 99.
        cases.push_back({std::to_string(8 + c) + "AfterPlayCourse", Then(kCourse, {{5, courses[c], 3}}),
                         [expected] { EXPECT_EQ(g_game::_nCourseIndex, expected); }});
    }
    const char* lengths[] = {"First 9 holes", "Last 9 holes", "18 holes"};
    // Length k posts command 12 + k and leads to plane 7. For example, "Last 9 holes" expects
    // _nTitleGameCmd to be 13.
    for (int k = 0; k < 3; k++)
        cases.push_back({std::to_string(12 + k), Then(kCourse, {{5, "Course A", 3}, {3, lengths[k], 7}}),
                         [k] { EXPECT_EQ(g_game::_nTitleGameCmd, 12 + k); }});
    // Hole rows are named 999 + hole, so they run 1000 to 1017. For hole 12, the path is Practice
    // hole, Course A (plane 1), Holes 10-18 (plane 2), then "Hole 12" clicked on plane 2 and
    // leading to plane 6.
    for (int hole = 1; hole <= 18; hole++) {
        std::vector<title_click> path = Then(kPractice, {{4, "Course A", 1}});
        if (hole > 9)
            path.push_back({1, "Holes 10-18", 2});
        // The label strings must outlive this function, because each title_click keeps only the
        // c_str pointer. Making the vector static, with slots 1 to 18, keeps every pointer valid
        // after the loop ends and the rows are returned.
        static std::vector<std::string> labels(19);
        labels[hole] = "Hole " + std::to_string(hole);
        path.push_back({hole > 9 ? 2 : 1, labels[hole].c_str(), 6});
        cases.push_back({std::to_string(999 + hole), path, [hole] { EXPECT_EQ(g_game::_nHoleIndex, hole); }});
    }
    return cases;
}

using Title = GameSession;

// GameSession supplies the driver d. The parameter interface supplies one plane_case per instance.
class TitlePlanes : public GameSession, public ::testing::WithParamInterface<plane_case>
{
};

// Rows of 32 pixels of the screen, as the back surface holds them.
std::vector<Uint32> ScreenRows(int y0, int y1)
{
    // Reads the display's back surface, not the window, so the pixels are the ones the last commit
    // drew.
    SDL_Surface* s = g_game::_lpDisplay->GetBackSurface()->GetSDLSurface();
    std::vector<Uint32> pixels;
    SDL_LockSurface(s);
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < s->w; x++) {
            const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
            Uint32 v = 0;
            // Copies only BytesPerPixel bytes into a zeroed Uint32, so a 16- or 24-bit surface
            // still yields one comparable value per pixel. The result is (y1 - y0) rows of s->w
            // values each, laid out row after row.
            std::memcpy(&v, p, s->format->BytesPerPixel);
            pixels.push_back(v);
        }
    SDL_UnlockSurface(s);
    return pixels;
}

} // namespace

// Clicking a title button posts its command; each command shows its plane.
TEST_P(TitlePlanes, ClickingTheButtonReachesItsPlane)
{
    const plane_case& c = GetParam();
    WaitForTitle(d);
    // ClickPath and Do only queue steps. Nothing reaches the game until d.Run plays the script.
    // ScriptDone then confirms that every queued step, including the check, was reached.
    ClickPath(d, c.path);
    if (c.check)
        d.Do(c.check);
    d.Run();
    EXPECT_TRUE(d.ScriptDone());
}

// The generator prefixes "Command" to the row name, so the hole 12 row, for example, is named
// Command1011.
INSTANTIATE_TEST_SUITE_P(Title, TitlePlanes, ::testing::ValuesIn(PlaneCases()),
                         [](const ::testing::TestParamInfo<plane_case>& info) { return "Command" + info.param.name; });

TEST_F(Title, EscapeOnTheMainPlaneFadesTheTitleOutAndEndsTheLoop)
{
    WaitForTitle(d);
    d.Shot("title");
    d.Key(SDLK_ESCAPE, 27);
    // Waiting for a nonzero blending factor on the logo shows that Escape started the fade rather
    // than ending the loop at once. Afterwards the phase is 9, no plane is current, and the
    // background's factor is 256.
    d.WaitUntil([] { return g_game::_lpWndTitleLogo && g_game::_lpWndTitleLogo->GetBlendingFactor() > 0; },
                "the logo to fade", game_driver::kWaitTicks, false);
    d.WaitForLoopEnd();
    d.Run();
    EXPECT_TRUE(d.LoopEndedByGame());
    EXPECT_EQ(g_game::_nPhase, 9);
    EXPECT_EQ(g_game::_nTitleCurPlane, -1);
    EXPECT_EQ(g_game::_lpWndTitleBg->GetBlendingFactor(), 256);
}

TEST_F(Title, EscapeOnAnotherPlaneReturnsToTheMainPlaneKeepingTheTypedName)
{
    WaitForTitle(d);
    d.Click(game_driver::PlaneButton(0, "Credits"), "Credits");
    WaitForTitle(d, 8);
    d.Key(SDLK_ESCAPE, 27);
    WaitForTitle(d, 0);
    // This path ends on plane 7, the plane whose Main menu button the later tests click.
    ClickPath(d, kToCourseSettings);
    // With the focus in the name field, Escape reaches the field alone.
    d.Click(game_driver::Static(g_game::_lpWndTitleEditPlayer), "the name field");
    // Six backspaces remove the six letters of the "Player" default that the field shows for an
    // empty name.
    for (int i = 0; i < 6; i++)
        d.Key(SDLK_BACKSPACE, 8);
    d.Type("Ann");
    d.Do([] { EXPECT_EQ(f_window::GetKbdFocus(), g_game::_lpWndTitleEditPlayer); });
    // Escape from the settings plane copies the field's text into _szPlayerName. This holds even
    // though the keyboard focus is in the field.
    d.Key(SDLK_ESCAPE, 27);
    WaitForTitle(d, 0);
    d.Do([] { EXPECT_STREQ(g_game::_szPlayerName, "Ann"); });
    ClickPath(d, kToCourseSettings);
    d.Do([] { EXPECT_STREQ(g_game::_lpWndTitleEditPlayer->GetText(), "Ann"); });
    // Back on the main plane, Escape still quits though the field keeps the focus.
    d.Key(SDLK_ESCAPE, 27);
    WaitForTitle(d, 0);
    d.Key(SDLK_ESCAPE, 27);
    d.WaitForLoopEnd();
    d.Run();
    EXPECT_TRUE(d.LoopEndedByGame());
    EXPECT_EQ(g_game::_nPhase, 9);
}

TEST_F(Title, BackCopiesTheNameOnlyOnceTheSettingsPlanesExist)
{
    WaitForTitle(d);
    ClickPath(d, {{0, "Credits", 8}, {8, "Main menu", 0}});
    // No name field yet: the stored (empty) name stays.
    d.Do([] { EXPECT_STREQ(g_game::_szPlayerName, ""); });
    ClickPath(d, kToCourseSettings);
    // Creating the settings planes already stores "Player" as the name.
    d.Do([] { EXPECT_STREQ(g_game::_szPlayerName, "Player"); });
    d.Click(game_driver::Static(g_game::_lpWndTitleEditPlayer), "the name field");
    d.Type("s");
    // Main menu on plane 7 copies "Player" plus the typed "s".
    ClickPath(d, {{7, "Main menu", 0}});
    d.Do([] { EXPECT_STREQ(g_game::_szPlayerName, "Players"); });
    d.Run();
    EXPECT_TRUE(d.ScriptDone());
}

TEST_F(Title, TheNameFieldShowsPlayerForAnEmptyNameAndTakesNineCharacters)
{
    WaitForTitle(d);
    ClickPath(d, kToCourseSettings);
    d.Do([] { EXPECT_STREQ(g_game::_lpWndTitleEditPlayer->GetText(), "Player"); });
    d.Click(game_driver::Static(g_game::_lpWndTitleEditPlayer), "the name field");
    // The field takes nine characters, so after "Player" only "abc" of the six typed letters is
    // kept.
    d.Type("abcdef");
    d.Do([] { EXPECT_STREQ(g_game::_lpWndTitleEditPlayer->GetText(), "Playerabc"); });
    // Nine backspaces empty the field. "Ann Lee", at seven characters including the space, fits
    // within the limit.
    for (int i = 0; i < 9; i++)
        d.Key(SDLK_BACKSPACE, 8);
    d.Type("Ann Lee");
    d.Shot("title-course");
    d.Run();
    EXPECT_TRUE(d.ScriptDone());
}

// Male, Female and the ball buttons of both settings planes show one choice.
TEST_F(Title, CharacterAndBallChoicesAreSharedByBothSettingsPlanes)
{
    // After a click, both planes' buttons are checked. There are six per plane in
    // _lpWndTitleBtSet: 0 and 1 are the characters, 3 to 5 the balls, and index 2 is left out. For
    // example, Heavy means ball 2, so button 5 of plane 6 and button 11 of plane 7 are selected.
    auto choose = [this](int plane, const char* label, int character, int ball) {
        d.Click(game_driver::PlaneButton(plane, label), label);
        d.Settle(2);
        d.Do([=] {
            SCOPED_TRACE(label);
            EXPECT_EQ(g_game::_nCharacter, character);
            EXPECT_EQ(g_game::_nBall, ball);
            for (int set = 0; set < 2; set++)
                for (int i : {0, 1, 3, 4, 5}) {
                    const bool chosen = i < 2 ? i == character : i - 3 == ball;
                    EXPECT_EQ(g_game::_lpWndTitleBtSet[set * 6 + i]->GetSelection(), chosen)
                        << "plane " << 6 + set << " button " << i;
                }
        });
    };
    WaitForTitle(d);
    // Both settings planes are visited first so that both button sets exist before any check reads
    // them.
    ClickPath(d, kToCourseSettings);
    ClickPath(d, {{7, "Main menu", 0}});
    ClickPath(d, kToPracticeSettings);
    choose(6, "Female", 1, 0);
    choose(6, "Heavy", 1, 2);
    ClickPath(d, {{6, "Main menu", 0}});
    ClickPath(d, kToCourseSettings);
    // Choosing Male on plane 7 keeps the Heavy ball chosen on plane 6, which shows the choice is
    // shared.
    choose(7, "Male", 0, 2);
    choose(7, "Light", 0, 1);
    d.Run();
    EXPECT_TRUE(d.ScriptDone());
}

TEST_F(Title, TheSoundButtonTogglesTheSoundAndItsFrame)
{
    WaitForTitle(d);
    d.Do([] {
        EXPECT_TRUE(f_sound::IsEnabled());
        EXPECT_NE(g_game::_lpWndBtSound->GetFrame(), 4);
    });
    // The first click turns sound off, giving a selected button on frame 4. The second click turns
    // it back on.
    for (bool on : {false, true}) {
        d.Click(game_driver::Static(g_game::_lpWndBtSound), "the sound button");
        d.Settle(2);
        d.Do([on] {
            EXPECT_EQ(f_sound::IsEnabled(), on);
            EXPECT_EQ(g_game::_lpWndBtSound->GetSelection(), !on);
            EXPECT_EQ(g_game::_lpWndBtSound->GetFrame() == 4, !on);
        });
    }
    d.Run();
    EXPECT_TRUE(d.ScriptDone());
}

// Called directly: one pixel left per call, from 801 - w back to 0, and the
// screen across the jump is one continuous picture.
TEST_F(Title, ScrollTitleBgMovesOnePixelAndWrapsSeamlessly)
{
    WaitForTitle(d);
    // The script is run first so that the title windows exist. After that, ScrollTitleBg is called
    // directly, without the message loop.
    d.Run();
    f_window* bg = g_game::_lpWndTitleBg;
    ASSERT_NE(bg, nullptr);
    const int w = bg->GetWidth();
    ASSERT_GT(w, 801);
    int x = bg->GetX();
    // This steps left one pixel per call until x reaches 801 - w, where the picture's right edge
    // lies one pixel past an 800-pixel screen.
    while (x != 801 - w) {
        ASSERT_TRUE(g_game::ScrollTitleBg(nullptr, 0));
        ASSERT_EQ(bg->GetX(), x == 801 - w ? 0 : x - 1);
        x = bg->GetX();
        ASSERT_EQ(bg->GetY(), 0);
    }
    // Rows between the logo and the buttons show the background alone.
    f_window::CommitUpdates();
    const std::vector<Uint32> before = ScreenRows(300, 370);
    ASSERT_TRUE(g_game::ScrollTitleBg(nullptr, 0));
    EXPECT_EQ(bg->GetX(), 0);
    f_window::CommitUpdates();
    const std::vector<Uint32> after = ScreenRows(300, 370);
    int mismatches = 0;
    // The jump to 0 must look like one more one-pixel step: each screen column afterwards equals
    // its right neighbour before. For example, with w = 1600, screen column 0 now shows picture
    // column 0, where column 1 showed picture column 800 before. The index assumes rows 800 pixels
    // wide.
    for (int row = 0; row < 70; row++)
        for (int col = 0; col < 799; col++)
            mismatches += after[row * 800 + col] != before[row * 800 + col + 1];
    EXPECT_EQ(mismatches, 0);
    // After the wrap, ordinary one-pixel steps resume from 0.
    ASSERT_TRUE(g_game::ScrollTitleBg(nullptr, 0));
    EXPECT_EQ(bg->GetX(), -1);
}
