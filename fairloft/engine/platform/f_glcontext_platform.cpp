#include "f_glcontext_platform.h"

#define EGL_EGLEXT_PROTOTYPES 0
#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "../f_debug.h"
#include "../f_surface.h"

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

EGLDisplay gDisplay = EGL_NO_DISPLAY;
gl_entry_points gl;

template <class T>
void Load(T& fn, const char* name)
{
    fn = reinterpret_cast<T>(eglGetProcAddress(name));
    F_ASSERT(fn != nullptr);
}

// The one EGL display of the program, without any window system.
EGLDisplay Display()
{
    if (gDisplay != EGL_NO_DISPLAY)
        return gDisplay;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    F_ASSERT(getPlatformDisplay != nullptr);
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    F_ASSERT(display != EGL_NO_DISPLAY);
    EGLint major = 0, minor = 0;
    F_ASSERT(eglInitialize(display, &major, &minor) == EGL_TRUE);
    F_ASSERT(eglBindAPI(EGL_OPENGL_API) == EGL_TRUE);
    Load(gl.GenFramebuffers, "glGenFramebuffers");
    Load(gl.DeleteFramebuffers, "glDeleteFramebuffers");
    Load(gl.BindFramebuffer, "glBindFramebuffer");
    Load(gl.GenRenderbuffers, "glGenRenderbuffers");
    Load(gl.DeleteRenderbuffers, "glDeleteRenderbuffers");
    Load(gl.BindRenderbuffer, "glBindRenderbuffer");
    Load(gl.RenderbufferStorage, "glRenderbufferStorage");
    Load(gl.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
    Load(gl.CheckFramebufferStatus, "glCheckFramebufferStatus");
    gDisplay = display;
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

    EGLDisplay egl = Display();
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    F_ASSERT(eglChooseConfig(egl, attributes, &config, 1, &found) == EGL_TRUE && found > 0);
    EGLContext created = eglCreateContext(egl, config, EGL_NO_CONTEXT, nullptr);
    F_ASSERT(created != EGL_NO_CONTEXT);
    context = created;

    MakeCurrent(created);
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
    F_ASSERT(gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, w, h);
    F_ASSERT(glGetError() == GL_NO_ERROR);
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
