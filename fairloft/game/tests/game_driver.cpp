/*
 * Runs a scripted test session against the real game. The constructor isolates HOME, Start builds
 * the game in the data folder, the step builders queue closures, and Run hands control to the
 * game's message loop with Tick registered as an animation callback. On each tick Tick advances at
 * most one step, first waiting out the settle count and any moving or fading windows; a step that
 * does not report done is tried again on the next tick until its limit. All input reaches the game
 * as SDL events pushed onto the queue. The session ends with a quit event the driver pushes, or
 * when the game ends the loop itself.
 */
#include "game_driver.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "f_anim.h"
#include "f_display.h"
#include "f_surface.h"
#include "f_text.h"
#include "f_window.h"
#include "f_window_button.h"
#include "f_window_text.h"
#include "g_app.h"
#include "g_game.h"
#include "png_writer.h"

namespace {

// Ticks between an input step and the next step: the events pushed, and the
// commands and notifications they post, are handled by then.
constexpr int kSettleAfterInput = 3;

void Push(SDL_Event& e)
{
    EXPECT_EQ(SDL_PushEvent(&e), 0);
}

std::string CurrentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "session";
}

} // namespace

// Records the working directory and HOME as they are, then points HOME at a new test folder so the
// game's files land there.
game_driver::game_driver()
{
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer))
        savedFolder = buffer;
    if (const char* h = std::getenv("HOME")) {
        hadHome = true;
        savedHome = h;
    }
    home = MakeTestFolder();
    setenv("HOME", home.c_str(), 1);
}

game_driver::~game_driver()
{
    // Stop comes first, so whatever the game saves on deletion goes into the test HOME before HOME
    // is restored and the folder removed.
    Stop();
    if (hadHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    if (!savedFolder.empty() && chdir(savedFolder.c_str()) != 0)
        ADD_FAILURE() << "cannot return to " << savedFolder;
}

std::string game_driver::DataFolder()
{
    // A non-empty FAIRLOFT_DATA_DIR overrides the folder fixed at build time; an empty one is
    // ignored.
    if (const char* env = std::getenv("FAIRLOFT_DATA_DIR"); env && *env)
        return env;
    return FAIRLOFT_TEST_DATA_DIR;
}

bool game_driver::HasData()
{
    return std::filesystem::exists(DataFolder() + "/data.orb");
}

void game_driver::Start()
{
    // A second Start on a running game does nothing.
    if (game)
        return;
    // Tests point the game at their own score server while it runs. Adding a
    // name to the environment makes glibc move the whole table and free the
    // old one, under the feet of the game's threads (the GL start, a picture
    // decoded ahead, a transfer) that read it; replacing the value of a name
    // already there does not. So the name is there before any of them starts.
    setenv("FAIRLOFT_SCORE_HOST", "", 0);
    // A failed change of directory ends Start before SDL or the game is touched.
    ASSERT_EQ(chdir(DataFolder().c_str()), 0) << DataFolder();
    // SDL is initialised once per process; a later session reuses it.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        ASSERT_EQ(SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    // Nothing a previous session left in the queue reaches this one.
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    // The game's text lookup is installed before the game is built.
    f_text::SetLookup(g_app::LookupText);
    game = new g_game();
}

void game_driver::Stop()
{
    delete game;
    game = nullptr;
}

game_driver& game_driver::Click(finder window, const std::string& what)
{
    // The step reports not done while the window is missing or hidden, so the same click is tried
    // each tick until the window shows or the limit passes.
    script.push_back({[window]() {
                          f_window* w = window();
                          if (!w || !w->GetRealVisibility())
                              return false;
                          int x = 0, y = 0;
                          Centre(w, x, y);
                          SDL_Event e{};
                          // The pointer moves to the centre first, then a left press and release
                          // follow at the same point; coordinates are narrowed to SDL's 16-bit
                          // fields.
                          e.type = SDL_MOUSEMOTION;
                          e.motion.x = static_cast<Uint16>(x);
                          e.motion.y = static_cast<Uint16>(y);
                          Push(e);
                          for (bool down : {true, false}) {
                              e = SDL_Event{};
                              e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                              e.button.button = SDL_BUTTON_LEFT;
                              e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
                              e.button.x = static_cast<Uint16>(x);
                              e.button.y = static_cast<Uint16>(y);
                              Push(e);
                          }
                          return true;
                      },
                      "click " + what, kWaitTicks, kSettleAfterInput});
    return *this;
}

game_driver& game_driver::Key(int sdlKey, unsigned short character)
{
    script.push_back({[sdlKey, character]() {
                          for (bool down : {true, false}) {
                              SDL_Event e{};
                              e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
                              e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
                              e.key.keysym.sym = static_cast<SDLKey>(sdlKey);
                              // Only the press carries the character; the release sends 0.
                              e.key.keysym.unicode = down ? character : 0;
                              Push(e);
                          }
                          return true;
                      },
                      "key " + std::to_string(sdlKey), kWaitTicks, kSettleAfterInput});
    return *this;
}

game_driver& game_driver::Type(const std::string& text)
{
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Capital letters are sent with the lower-case key code and their own character, so 'A'
        // becomes key 'a' with character 'A', and no shift key is pressed; every other byte uses
        // its value for both.
        Key(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u, u);
    }
    return *this;
}

game_driver& game_driver::WaitUntil(condition done, const std::string& what, int limit, bool atRest)
{
    // A wait leaves no settle ticks, so the next step may act on the very next tick.
    script.push_back({done, what, limit, 0, atRest});
    return *this;
}

game_driver& game_driver::Settle(int ticks)
{
    // The lambda is not mutable, so the counter lives in a shared_ptr. Each call at rest takes one
    // off, so Settle(10) finishes on its tenth call at rest. The limit adds kWaitTicks to leave
    // room for ticks spent waiting for rest.
    auto left = std::make_shared<int>(ticks);
    script.push_back({[left]() { return --*left <= 0; }, "settle", ticks + kWaitTicks, 0});
    return *this;
}

game_driver& game_driver::Do(std::function<void()> f)
{
    // Runs f once, the first time the screen is at rest, and counts as done at once.
    script.push_back({[f]() {
                          f();
                          return true;
                      },
                      "check", kWaitTicks, 0});
    return *this;
}

game_driver& game_driver::Shot(const std::string& name)
{
    return Do([name]() { WriteShot(name); });
}

game_driver& game_driver::WaitForLoopEnd(int limit)
{
    // This step never completes. It ends only when the game leaves the loop, which leaves
    // ScriptDone false, or by failing at its limit.
    script.push_back({[]() { return false; }, "the game to end the message loop", limit, 0});
    return *this;
}

void game_driver::Run()
{
    if (!game) {
        ADD_FAILURE() << "Run needs a started game";
        return;
    }
    // A quit request left over from an earlier loop would end this one.
    SDL_Event e;
    // Only quit events are taken off the queue; other queued events stay.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUITMASK) > 0) {
    }
    next = 0;
    stepTicks = 0;
    settle = 0;
    quitPushed = false;
    scriptDone = false;
    // Tick is registered only for this loop. MessageLoop returns after a quit, and Tick is then
    // removed.
    f_anim::StartAnim(Tick, this);
    g_game::_lpDisplay->MessageLoop();
    f_anim::StopAnim(Tick, this);
    // scriptDone is true only if every step completed; endedByGame is true when the loop ended
    // without the driver's own quit.
    scriptDone = next >= script.size();
    endedByGame = !quitPushed;
    script.clear();
}

bool game_driver::Tick(void* data, int)
{
    game_driver* d = static_cast<game_driver*>(data);
    // Once the quit is pushed, the remaining ticks before the loop exits do nothing.
    if (d->quitPushed)
        return true;
    if (d->next >= d->script.size()) {
        d->PushQuit();
        return true;
    }
    step& s = d->script[d->next];
    // stepTicks counts every tick spent on the step, settle ticks and rest waits included, so with
    // a limit of 500 the 501st tick fails.
    if (++d->stepTicks > s.limit) {
        d->Fail("waited " + std::to_string(s.limit) + " ticks for: " + s.what);
        return true;
    }
    // The settle count left by the previous step runs first, giving the events it pushed time to
    // be handled.
    if (d->settle > 0) {
        d->settle--;
        return true;
    }
    // The screen must be at rest: input during a move or fade is dropped.
    if (s.atRest && f_window::GetAnimCount() != 0)
        return true;
    if (!s.run())
        return true;
    // For example, a click or key leaves kSettleAfterInput (3) ticks before the next step may act.
    d->settle = s.settleAfter;
    d->stepTicks = 0;
    d->next++;
    return true;
}

void game_driver::Fail(const std::string& why)
{
    // The shot is named after the running test, for example "stuck-Suite.Name", or "stuck-session"
    // outside a test.
    const std::string shot = "stuck-" + CurrentTestName();
    ADD_FAILURE() << why << " (screen in " << shot << ".png)";
    WriteShot(shot);
    PushQuit();
}

void game_driver::PushQuit()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    Push(e);
    quitPushed = true;
}

f_window* game_driver::FindButton(f_window* parent, const char* label)
{
    if (!parent)
        return nullptr;
    const f_list<f_window>& children = parent->GetChildren();
    // A child is checked before its own children, and its whole subtree before the next sibling;
    // the first match wins.
    for (f_window* c = children.GetHead(); c; c = children.GetNext(c) ? c : nullptr) {
        if (auto* bt = dynamic_cast<f_window_button*>(c))
            if (std::string(bt->GetTextChild()->GetText()) == label)
                return bt;
        if (f_window* inner = FindButton(c, label))
            return inner;
    }
    return nullptr;
}

game_driver::finder game_driver::PlaneButton(int plane, const char* label)
{
    // The plane pointer is read each time the finder runs, not when it is made.
    return [plane, label]() { return FindButton(g_game::_lpWndTitlePlane[plane], label); };
}

void game_driver::Centre(f_window* window, int& x, int& y)
{
    // The centre adds the offset of the window and of every ancestor, so a 100-wide window at x
    // 20, inside a parent at x 300 under a root at 0, gives x 370.
    x = window->GetWidth() / 2;
    y = window->GetHeight() / 2;
    for (f_window* w = window; w; w = w->GetParent()) {
        x += w->GetX();
        y += w->GetY();
    }
}

void game_driver::WriteShot(const std::string& name)
{
    f_display* display = g_game::_lpDisplay;
    // Without a display or back surface no shot is written and no failure is reported.
    if (!display || !display->GetBackSurface())
        return;
    SDL_Surface* s = display->GetBackSurface()->GetSDLSurface();
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<size_t>(s->w) * s->h * 3);
    SDL_LockSurface(s);
    const int bpp = s->format->BytesPerPixel;
    for (int y = 0; y < s->h; y++) {
        // Rows are pitch bytes apart, which may be more than the width times the bytes per pixel.
        const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; x++) {
            const Uint8* p = row + x * bpp;
            Uint32 pixel = 0;
            switch (bpp) {
            case 2: pixel = *reinterpret_cast<const Uint16*>(p); break;
            // Three-byte pixels are assembled low byte first; two- and four-byte pixels are read
            // in the machine's own order.
            case 3: pixel = p[0] | p[1] << 8 | p[2] << 16; break;
            default: pixel = *reinterpret_cast<const Uint32*>(p); break;
            }
            Uint8 r, g, b;
            // SDL_GetRGB maps the packed value through the surface's format to 8-bit channels.
            SDL_GetRGB(pixel, s->format, &r, &g, &b);
            rgb.insert(rgb.end(), {r, g, b});
        }
    }
    SDL_UnlockSurface(s);
    std::string folder = ".";
    // A non-empty FAIRLOFT_SCREENSHOT_DIR wins; otherwise the shot goes to the working directory,
    // which is the data folder during a session.
    if (const char* env = std::getenv("FAIRLOFT_SCREENSHOT_DIR"); env && *env)
        folder = env;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    EXPECT_TRUE(png_writer::WriteFile(folder + "/" + name + ".png", png_writer::EncodeRgb(s->w, s->h, rgb)))
        << folder << "/" << name << ".png";
}
