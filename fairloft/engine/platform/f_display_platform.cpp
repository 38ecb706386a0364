/*
 * Runs the screen and the single game loop over SDL 1.2. The constructor sets the video mode once
 * for all instances, Show makes the back surface, and Update copies that surface to the screen.
 * MessageLoop turns SDL events into window events until a quit request is accepted. The timer
 * thread only queues tick events, and commands and notifications travel the same queue as user
 * events, so every dispatch happens on the loop's thread. StopTimer runs before SDL shuts down,
 * from both FatalExit and the destructor.
 */
#include "f_display_platform.h"

#include <SDL.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "../f_debug.h"
#include "../f_display.h"
#include "../f_surface.h"
#include "f_surface_platform.h"
#include "../f_text.h"
#include "../f_window.h"

SDL_Surface* f_display_platform::_lpFrontSurf = nullptr;
// SDL_GetTicks at the last tick or arming; the tick handler reports the milliseconds since then.
int f_display_platform::_nPrevTickCount = 0;

namespace {

// Set while the tick is cancelled; counts the tick callbacks running on SDL's
// timer thread.
std::atomic<bool> timerStopped{false};
// Raised and lowered around each callback body, so StopTimer can wait for the callback to leave.
std::atomic<int> timerCallbacks{0};

// Codes of the SDL user events the engine queues on its own loop.
enum user_code
{
    // Values carried in the user event's code field; HandleSDLEvent switches on them and ignores
    // any other code.
    user_command = 1,
    user_notify = 2,
    user_tick = 3,
};

const Uint32 videoFlags = SDL_HWSURFACE | SDL_ANYFORMAT | SDL_FULLSCREEN;

// False when SDL refuses the event, as it does when its queue is full.
bool PushUserEvent(int code, void* data1)
{
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = code;
    event.user.data1 = data1;
    event.user.data2 = nullptr;
    return SDL_PushEvent(&event) == 0;
}

// The keys the engine knows, in key-code order; -1 for any other key.
int KeyCode(SDLKey sym)
{
    // The index into this table is the key code passed with key events; for example, SDLK_RETURN
    // gives 4.
    static const SDLKey keys[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT,
                                  SDLK_RETURN, SDLK_DELETE, SDLK_BACKSPACE, SDLK_ESCAPE};
    for (int i = 0; i < 8; i++)
        if (keys[i] == sym)
            return i;
    return -1;
}

bool IsWheel(Uint8 button)
{
    return button == SDL_BUTTON_WHEELUP || button == SDL_BUTTON_WHEELDOWN;
}

[[noreturn]] void VAbort(unsigned int n, va_list args)
{
    const char* text = f_text::Get(n);
    // A message index with no text stops at this check instead of formatting a null string.
    F_ASSERT(text != nullptr);
    std::fprintf(stderr, "\n%s: ", f_text::Get(f_text::kTextFatalError));
    std::vfprintf(stderr, text, args);
    std::fputc('\n', stderr);
    f_debug_platform::FatalExit(1);
}

} // namespace

f_display_platform::f_display_platform(const char*, int w, int h) : width(w), height(h)
{
    // The front surface is static, so only the first instance sets the video mode; later ones keep
    // only their own size fields.
    if (_lpFrontSurf)
        return;
    // The screen takes the desktop's depth; a palette desktop gets 32 bits,
    // since the engine draws in 15 bits and more only.
    int bpp = 0;
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (info && info->vfmt && info->vfmt->BitsPerPixel < 15)
        bpp = 32;
    _lpFrontSurf = SDL_SetVideoMode(width, height, bpp, videoFlags);
    if (!_lpFrontSurf) {
        std::fprintf(stderr, "Couldn't set the %dx%d video mode: %s\n", width, height, SDL_GetError());
        f_debug_platform::FatalExit(1);
    }
    SDL_FillRect(_lpFrontSurf, nullptr, 0);
    SDL_Flip(_lpFrontSurf);
    SDL_WM_SetCaption("Fairloft", "Fairloft");
    // Unicode translation fills keysym.unicode, which the key handler turns into character events.
    SDL_EnableUNICODE(1);
}

f_display_platform::~f_display_platform()
{
    StopTimer();
    delete backSurface;
}

void f_display_platform::Show()
{
    if (backSurface)
        return;
    backSurface = new f_surface(static_cast<f_display*>(this), width, height);
    backSurface->DrawRectangle(0, 0, width, height, 0);
}

void f_display_platform::Update(int x, int y, int w, int h)
{
    if (!backSurface || !_lpFrontSurf)
        return;
    SDL_Surface* back = backSurface->GetSDLSurface();
    // Clip to the screen: SDL_UpdateRect rejects rectangles that leave it.
    if (x < 0) { w += x; x = 0; }
    if (y < 0) { h += y; y = 0; }
    // For example, on a 640-wide screen, x = 600 and w = 100 become w = 40; a rectangle wholly off
    // screen ends with w or h at most 0 and is dropped.
    if (x + w > _lpFrontSurf->w) w = _lpFrontSurf->w - x;
    if (y + h > _lpFrontSurf->h) h = _lpFrontSurf->h - y;
    if (w <= 0 || h <= 0)
        return;
    SDL_Rect src = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)};
    SDL_Rect dst = src;
    // The key is switched off for the copy so that pixels matching it still reach the screen; then
    // the saved flag and key are put back.
    Uint32 keyFlags = back->flags & SDL_SRCCOLORKEY;
    Uint32 key = back->format->colorkey;
    SDL_SetColorKey(back, 0, key);
    SDL_BlitSurface(back, &src, _lpFrontSurf, &dst);
    SDL_SetColorKey(back, keyFlags, key);
    SDL_UpdateRect(_lpFrontSurf, x, y, static_cast<Uint32>(w), static_cast<Uint32>(h));
}

f_surface_format f_display_platform::GetScreenFormat()
{
    return _lpFrontSurf ? F_GetSurfaceFormat(_lpFrontSurf) : f_surface_format_unknown;
}

void f_display_platform::ArmTimer(int)
{
    _nPrevTickCount = static_cast<int>(SDL_GetTicks());
    timerStopped.store(false);
    // In SDL 1.2 the callback's return value is the next interval, so the tick fires once per
    // arming unless a push fails.
    SDL_SetTimer(20, SDLTimerCallback);
}

void f_display_platform::StopTimer()
{
    // The flag is set first, so a callback that starts during cancelling returns 0 without
    // pushing.
    timerStopped.store(true);
    SDL_SetTimer(0, nullptr);
    while (timerCallbacks.load() != 0)
        SDL_Delay(1);
}

unsigned int f_display_platform::SDLTimerCallback(unsigned int)
{
    timerCallbacks.fetch_add(1);
    // A full queue must not leave the game without ticks: try again shortly.
    const unsigned int again = timerStopped.load() || PushUserEvent(user_tick, nullptr) ? 0 : 20;
    timerCallbacks.fetch_sub(1);
    return again;
}

void f_display_platform::PostCommand(int id)
{
    // The id rides in the data1 pointer through intptr_t and is read back the same way by the
    // command case of HandleSDLEvent.
    PushUserEvent(user_command, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
}

bool f_display_platform::Notify(unsigned long id)
{
    return PushUserEvent(user_notify, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
}

void f_display_platform::Info(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void f_display_platform::Abort(unsigned int n, ...)
{
    va_list args;
    va_start(args, n);
    VAbort(n, args);
}

void f_display_platform::AbortGlobal(unsigned int n, ...)
{
    va_list args;
    va_start(args, n);
    VAbort(n, args);
}

void f_display_platform::MessageLoop()
{
    for (;;) {
        SDL_Event event;
        // SDL_WaitEvent returns 0 on error; the loop then sleeps 1 ms and waits again rather than
        // ending.
        if (!SDL_WaitEvent(&event)) {
            SDL_Delay(1);
            continue;
        }
        if (!HandleSDLEvent(event))
            return;
    }
}

bool f_display_platform::HandleSDLEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool down = event.type == SDL_KEYDOWN;
        int code = KeyCode(event.key.keysym.sym);
        // Keys outside the table give no key event but can still give a character event below.
        if (code >= 0)
            f_window::DispatchEvent(down ? f_event_key_down : f_event_key_up, -1, -1, static_cast<unsigned int>(code));
        // Character events come only on key down, and only for keys that SDL translates to a
        // nonzero character.
        if (down && event.key.keysym.unicode != 0)
            f_window::DispatchEvent(f_event_char, 0, 0, event.key.keysym.unicode);
        break;
    }
    case SDL_MOUSEMOTION: {
        int x = event.motion.x;
        int y = event.motion.y;
        // SDL can lose a release (outside the window, during a mode switch):
        // a move without the button repairs it before the move is seen.
        Uint8 buttons = SDL_GetMouseState(nullptr, nullptr);
        if (leftButtonDown && !(buttons & SDL_BUTTON(SDL_BUTTON_LEFT))) {
            f_window::DispatchEvent(f_event_button_up, x, y, 0);
            leftButtonDown = false;
        }
        // Middle and right are both tracked as button 1, so either one still held keeps it down.
        if (rightButtonDown && !(buttons & (SDL_BUTTON(SDL_BUTTON_MIDDLE) | SDL_BUTTON(SDL_BUTTON_RIGHT)))) {
            f_window::DispatchEvent(f_event_button_up, x, y, 1);
            rightButtonDown = false;
        }
        // Positions beyond the game's width or height are not passed on.
        if (x < width && y < height)
            f_window::DispatchEvent(f_event_move, x, y, 0);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        Uint8 button = event.button.button;
        // SDL 1.2 reports wheel steps as button presses; they are dropped here.
        if (IsWheel(button))
            break;
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        bool left = button == SDL_BUTTON_LEFT;
        (left ? leftButtonDown : rightButtonDown) = down;
        int x = event.button.x;
        int y = event.button.y;
        if (x < width && y < height)
            f_window::DispatchEvent(down ? f_event_button_down : f_event_button_up, x, y, left ? 0 : 1);
        break;
    }
    case SDL_QUIT:
        // A true return from the window tree accepts the quit: the quitting event goes out and the
        // loop ends. Otherwise the request is dropped and the game runs on.
        if (f_window::DispatchEvent(f_event_quit_requested, 0, 0, 0)) {
            f_window::DispatchEvent(f_event_quitting, 0, 0, 0);
            return false;
        }
        break;
    case SDL_USEREVENT:
        switch (event.user.code) {
        case user_command:
            f_window::DispatchEvent(f_event_command, -1, -1,
                                    static_cast<unsigned int>(reinterpret_cast<intptr_t>(event.user.data1)));
            break;
        case user_notify:
            f_window::DispatchEvent(f_event_notify, -1, -1,
                                    static_cast<unsigned int>(reinterpret_cast<uintptr_t>(event.user.data1)));
            break;
        case user_tick: {
            Uint32 now = SDL_GetTicks();
            // Unsigned subtraction keeps the result right across the tick counter's wrap; for
            // example, a previous value of 4294967290 and a current one of 10 give 16.
            Uint32 elapsed = now - static_cast<Uint32>(_nPrevTickCount);
            _nPrevTickCount = static_cast<int>(now);
            f_window::DispatchEvent(f_event_tick, 0, 0, elapsed);
            break;
        }
        default:
            break;
        }
        break;
    default:
        break;
    }
    return true;
}

void F_GetDesktopDimensions(int* width, int* height)
{
    *width = 0;
    *height = 0;
}

void F_ExitMessageLoop(int)
{
    // A queued SDL_QUIT goes through the same quit request as closing the window, so the window
    // tree can still refuse it; the argument is not used.
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}
