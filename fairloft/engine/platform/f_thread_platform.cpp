#include "f_thread_platform.h"

#include <dlfcn.h>

namespace {

using cleanup_fn = void (*)();

// The SDL 1.2 interface is a layer over SDL 2, which it loads at run time;
// only SDL 2 has the call that frees a thread's record, so it is looked up
// in the library already loaded. Without it the record stays, as before.
cleanup_fn FindCleanup()
{
    void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    return sdl2 ? reinterpret_cast<cleanup_fn>(dlsym(sdl2, "SDL_TLSCleanup")) : nullptr;
}

} // namespace

void F_EndOfWorkerThread()
{
    static const cleanup_fn cleanup = FindCleanup();
    if (cleanup)
        cleanup();
}
