#pragma once

#include "../f_object.h"
#include "../f_surface_format.h"

class f_surface;
struct SDL_Surface;
union SDL_Event;

// The screen and the one thread of the game over SDL: video mode, back
// surface, the event loop, the 20 ms timer, queued commands and
// notifications, and the fatal abort.
class f_display_platform : public f_object
{
public:
    f_display_platform(const char* title, int width, int height);
    ~f_display_platform() override;

    // Creates the back surface in the screen's layout, filled black.
    void Show();
    // Copies a rectangle of the back surface to the screen and shows it.
    virtual void Update(int x, int y, int w, int h);

    // Arms the one-shot 20 ms tick (the argument is not used).
    static void ArmTimer(int);
    // Cancels the tick and waits until no tick callback is running, so that
    // SDL's shutdown never joins a timer thread blocked in pushing an event.
    static void StopTimer();
    void PostCommand(int id);
    // False when SDL's queue is full and nothing was queued.
    bool Notify(unsigned long id);
    void SetAsAppWindow() {}
    void SetFullScreen(bool fullScreen) { this->fullScreen = fullScreen; }

    // Writes the formatted text to the error stream, without a newline.
    static void Info(const char* format, ...);
    // Fatal error: text n (f_text) formatted with the arguments, after the
    // error caption; exits with code 1. An index with no text is misuse.
    [[noreturn]] void Abort(unsigned int n, ...);
    [[noreturn]] static void AbortGlobal(unsigned int n, ...);

    // Runs until a quit request is accepted by the window tree.
    void MessageLoop();

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    f_surface* GetBackSurface() const { return backSurface; }
    static SDL_Surface* GetFrontSurface() { return _lpFrontSurf; }
    // The screen's layout; 0 without a screen or in any other layout.
    static f_surface_format GetScreenFormat();

protected:
    int width;
    int height;
    f_surface* backSurface = nullptr;
    bool fullScreen = false;
    bool leftButtonDown = false;
    bool rightButtonDown = false;

private:
    static unsigned int SDLTimerCallback(unsigned int interval);
    // Turns one SDL event into engine events; false ends the loop.
    bool HandleSDLEvent(const SDL_Event& event);

    static SDL_Surface* _lpFrontSurf;
    static int _nPrevTickCount;
};

// Desktop size is not known on this platform: 0 by 0.
void F_GetDesktopDimensions(int* width, int* height);
// Asks the message loop to start the quit protocol.
void F_ExitMessageLoop(int);
