#pragma once

#include <string>

#include "../f_object.h"

class f_display;
class f_surface;

// An OpenGL context rendering off screen: EGL on Mesa's surfaceless
// platform with desktop OpenGL, drawing into a framebuffer object of its
// own (RGBA8 colour, 16-bit depth). Releasing the context reads the frame
// back into the work surface (format 8, row 0 at the top); Flush copies it
// into the target surface in the display's layout. Contexts share nothing.
// A failure of EGL or GL is the engine's assertion; a program that would
// rather say at its start that it cannot have OpenGL asks CheckUsable.
// Contexts are used on the game's thread only (the early start's own
// context aside).
class f_glcontext_platform : public f_object
{
public:
    f_glcontext_platform(f_display* display, int w, int h);
    ~f_glcontext_platform() override;

    // Starting the GL library is most of the first context's cost (the
    // driver loaded, the display started, the first shaders compiled): this
    // does it on a thread of its own, drawing one frame of the sprites'
    // fixed state into a size x size context that nobody else sees, while
    // the program shows something else. The first context made, or
    // FinishEarlyStart, waits for it. Nothing happens once the display is
    // started or while the start runs. A failure there is told by
    // CheckUsable, or else left for the first context to meet.
    static void StartEarly(int size);
    // Waits for the early start to end; the program calls it before it ends.
    static void FinishEarlyStart();
    // Whether contexts can be made here: waits only until the early start
    // knows (the driver started and a context drawing into a framebuffer
    // made), or, without one, finds out on this thread. False with one line
    // for the user in error (no newline) when they cannot.
    static bool CheckUsable(std::string& error);

    // Makes the context current on this thread with its framebuffer bound.
    void SetCurrent();
    // Finishes the drawing, reads the frame into the work surface and
    // releases the context.
    void UnsetCurrent();
    // Copies the whole work surface into the target surface, exactly (no
    // colour key); the fourth byte of every 32-bit target pixel is 0.
    void Flush();

    f_surface* GetTargetSurface() const { return target; }
    f_surface* GetWorkSurface() const { return work; }

private:
    f_display* display;
    f_surface* target = nullptr;
    void* context = nullptr;
    f_surface* work = nullptr;
    unsigned int framebuffer = 0;
    unsigned int colourBuffer = 0;
    unsigned int depthBuffer = 0;
    int width;
    int height;
};
