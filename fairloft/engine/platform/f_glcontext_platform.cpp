#include "f_glcontext_platform.h"

#define EGL_EGLEXT_PROTOTYPES 0
#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "../f_debug.h"
#include "../f_surface.h"
#include "f_gl_platform.h"
#include "f_thread_platform.h"

namespace {

// Entry points beyond OpenGL 1.3, taken once from EGL.
struct gl_entry_points
{
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
};

// Written by whichever thread starts the display: the game's thread reads
// them only while no early start runs (after joining it).
EGLDisplay gDisplay = EGL_NO_DISPLAY;
gl_entry_points gl;
// The early start's thread (see StartEarly), known to the game's thread
// only; joined before the display is used there. Held by pointer: a program
// that ends without joining it (a fatal message during start-up) must not
// meet a joinable thread's destructor, which would abort it.
std::thread* gEarlyStart = nullptr;

// Whether OpenGL can be had, as soon as the start knows it: handed from the
// early start's thread to the game's, which need not wait for the rest.
std::mutex gVerdictLock;
std::condition_variable gVerdictGiven;
bool gDecided = false;
std::string gFailure; // what failed; empty when nothing did

void Decide(const char* failure)
{
    std::lock_guard<std::mutex> lock(gVerdictLock);
    gDecided = true;
    gFailure = failure ? failure : "";
    gVerdictGiven.notify_all();
}

void JoinEarlyStart()
{
    if (!gEarlyStart)
        return;
    gEarlyStart->join();
    delete gEarlyStart;
    gEarlyStart = nullptr;
}

template <class T>
bool Load(T& fn, const char* name)
{
    fn = reinterpret_cast<T>(eglGetProcAddress(name));
    return fn != nullptr;
}

// Finds and starts the EGL display without any window system and takes the
// entry points; null, or what failed with nothing kept.
const char* StartDisplay()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return "the EGL library cannot open a display without a window system";
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return "no EGL driver offers a display without a window system";
    EGLint major = 0, minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE)
        return "the EGL driver does not start";
    const bool loaded = Load(gl.GenFramebuffers, "glGenFramebuffers") &&
                        Load(gl.DeleteFramebuffers, "glDeleteFramebuffers") &&
                        Load(gl.BindFramebuffer, "glBindFramebuffer") &&
                        Load(gl.GenRenderbuffers, "glGenRenderbuffers") &&
                        Load(gl.DeleteRenderbuffers, "glDeleteRenderbuffers") &&
                        Load(gl.BindRenderbuffer, "glBindRenderbuffer") &&
                        Load(gl.RenderbufferStorage, "glRenderbufferStorage") &&
                        Load(gl.FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
                        Load(gl.CheckFramebufferStatus, "glCheckFramebufferStatus");
    if (!loaded) {
        eglTerminate(display);
        return "the OpenGL driver lacks framebuffer objects";
    }
    gDisplay = display;
    return nullptr;
}

// A desktop OpenGL context; the API a context is made for is the calling
// thread's own setting.
EGLContext CreateContext(EGLDisplay egl)
{
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
        return EGL_NO_CONTEXT;
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (eglChooseConfig(egl, attributes, &config, 1, &found) != EGL_TRUE || found <= 0)
        return EGL_NO_CONTEXT;
    return eglCreateContext(egl, config, EGL_NO_CONTEXT, nullptr);
}

// Gives the context a framebuffer of w x h with its colour and depth
// buffers and binds it; false when it is incomplete.
bool AttachFramebuffer(int w, int h, GLuint& framebuffer, GLuint& colourBuffer, GLuint& depthBuffer)
{
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.GenRenderbuffers(1, &colourBuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    gl.GenRenderbuffers(1, &depthBuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, w, h);
    return glGetError() == GL_NO_ERROR;
}

// Starts the display when nobody has, then makes a size x size context with
// its framebuffer, which is what every context needs: the verdict is given
// from there. With warmUp, one sprite frame is then drawn and read back in
// it. The context is destroyed again; the display stays for the game.
void TryStart(int size, bool warmUp)
{
    const char* failure = gDisplay == EGL_NO_DISPLAY ? StartDisplay() : nullptr;
    if (failure) {
        Decide(failure);
        return;
    }
    EGLContext context = CreateContext(gDisplay);
    if (context == EGL_NO_CONTEXT) {
        Decide("no desktop OpenGL context can be made");
        return;
    }
    if (eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
        Decide("an OpenGL context cannot be made current");
    } else {
        GLuint framebuffer = 0, colourBuffer = 0, depthBuffer = 0;
        if (!AttachFramebuffer(size, size, framebuffer, colourBuffer, depthBuffer)) {
            Decide("the OpenGL driver cannot draw into a framebuffer object");
        } else {
            Decide(nullptr);
            if (warmUp) {
                F_GLSpriteSetup(size, size);
                F_GLSpriteWarmUp();
                std::vector<unsigned char> frame(static_cast<size_t>(size) * size * 4);
                glReadPixels(0, 0, size, size, GL_BGRA, GL_UNSIGNED_BYTE, frame.data());
            }
        }
        gl.DeleteFramebuffers(1, &framebuffer);
        gl.DeleteRenderbuffers(1, &colourBuffer);
        gl.DeleteRenderbuffers(1, &depthBuffer);
        eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(gDisplay, context);
}

// The early start's work, on its own thread. A failure only ends it and is
// told through the verdict; a game that does not ask for it meets the same
// failure at its first context, as the engine's assertion.
void StartInBackground(int size)
{
    TryStart(size, true);
    // This thread's own EGL state; the display stays for the game.
    eglReleaseThread();
    F_EndOfWorkerThread();
}

// The one EGL display of the program, without any window system. Called on
// the game's thread only.
EGLDisplay Display()
{
    JoinEarlyStart();
    if (gDisplay != EGL_NO_DISPLAY)
        return gDisplay;
    F_ASSERT(StartDisplay() == nullptr);
    return gDisplay;
}

void MakeCurrent(EGLContext context)
{
    F_ASSERT(eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE);
}

} // namespace

f_glcontext_platform::f_glcontext_platform(f_display* d, int w, int h) : display(d), width(w), height(h)
{
    F_ASSERT(w > 0 && h > 0);
    target = new f_surface(display, w, h);
    work = new f_surface(display, w, h, f_surface_format_32_rgb);

    EGLContext created = CreateContext(Display());
    F_ASSERT(created != EGL_NO_CONTEXT);
    context = created;

    MakeCurrent(created);
    F_ASSERT(AttachFramebuffer(w, h, framebuffer, colourBuffer, depthBuffer));
    MakeCurrent(EGL_NO_CONTEXT);
}

f_glcontext_platform::~f_glcontext_platform()
{
    if (context) {
        MakeCurrent(static_cast<EGLContext>(context));
        gl.DeleteFramebuffers(1, &framebuffer);
        gl.DeleteRenderbuffers(1, &colourBuffer);
        gl.DeleteRenderbuffers(1, &depthBuffer);
        MakeCurrent(EGL_NO_CONTEXT);
        eglDestroyContext(Display(), static_cast<EGLContext>(context));
        context = nullptr;
    }
    delete work;
    delete target;
}

void f_glcontext_platform::StartEarly(int size)
{
    F_ASSERT(size > 0);
    // The thread first: while one runs, it may be writing the display.
    if (gEarlyStart || gDisplay != EGL_NO_DISPLAY)
        return;
    // A program that ends with exit() while the start runs (a fatal message
    // during its own start-up) would tear the libraries down under it: the
    // start is waited for first. Registered after the program's static
    // objects and the libraries' own ends, this runs before them.
    static const bool joinsAtExit = std::atexit(JoinEarlyStart) == 0;
    if (!joinsAtExit)
        return;
    {
        std::lock_guard<std::mutex> lock(gVerdictLock);
        gDecided = false;
    }
    try {
        gEarlyStart = new std::thread(StartInBackground, size);
    } catch (const std::system_error&) {
        // No thread to be had: the first context, or CheckUsable, starts
        // the library itself.
    }
}

void f_glcontext_platform::FinishEarlyStart()
{
    JoinEarlyStart();
}

bool f_glcontext_platform::CheckUsable(std::string& error)
{
    bool decided;
    {
        std::lock_guard<std::mutex> lock(gVerdictLock);
        decided = gDecided;
    }
    // Without an early start the question is put here, on this thread.
    if (!decided && !gEarlyStart)
        TryStart(1, false);
    std::string failure;
    {
        std::unique_lock<std::mutex> lock(gVerdictLock);
        gVerdictGiven.wait(lock, [] { return gDecided; });
        failure = gFailure;
    }
    if (failure.empty())
        return true;
    // The start has ended or is about to: the program may end at once.
    JoinEarlyStart();
    error = "Fairloft needs OpenGL through EGL, which does not start here: " + failure + ".";
    return false;
}

void f_glcontext_platform::SetCurrent()
{
    MakeCurrent(static_cast<EGLContext>(context));
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void f_glcontext_platform::UnsetCurrent()
{
    glFinish();
    std::vector<unsigned char> frame(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, frame.data());
    F_ASSERT(glGetError() == GL_NO_ERROR);
    // GL's row 0 is the bottom one. The fourth byte is cleared: the key of
    // a keyed copy has none, and SDL's keyed copy compares it.
    void* pixels = nullptr;
    long pitch = 0;
    work->Lock(pixels, pitch);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; y++) {
        unsigned char* to = static_cast<unsigned char*>(pixels) + static_cast<size_t>(y) * pitch;
        std::memcpy(to, frame.data() + static_cast<size_t>(height - 1 - y) * rowBytes, rowBytes);
        for (int x = 0; x < width; x++)
            to[4 * x + 3] = 0;
    }
    work->Unlock();
    MakeCurrent(EGL_NO_CONTEXT);
}

void f_glcontext_platform::Flush()
{
    // Every surface's key starts at 0, which would drop black pixels: the
    // copy is exact.
    target->BlitOpaque(work, 0, 0, 0, 0, width, height);
    const f_surface_format_info* info = F_GetFormatInfo(target->GetFormat());
    if (!info || info->bytes != 4)
        return;
    void* pixels = nullptr;
    long pitch = 0;
    target->Lock(pixels, pitch);
    const uint32_t keep = info->red | info->green | info->blue;
    for (int y = 0; y < height; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(pixels) + static_cast<size_t>(y) * pitch);
        for (int x = 0; x < width; x++)
            row[x] &= keep;
    }
    target->Unlock();
}
