#include "f_image_loader.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>

#include "f_image_png.h"
#include "f_thread_platform.h"

namespace {

// The decodings running, waited for when the program ends with exit(): the
// display and the libraries they use are torn down by the exit's later
// steps.
std::mutex gRunningLock;
std::condition_variable gRunningEnded;
int gRunning = 0;

void WaitForRunning()
{
    std::unique_lock<std::mutex> lock(gRunningLock);
    gRunningEnded.wait(lock, [] { return gRunning == 0; });
}

} // namespace

f_image_loader::f_image_loader(f_display* display, const char* n)
{
    name[0] = '\0';
    if (!n || std::strlen(n) > static_cast<size_t>(kMaxName)) {
        result = f_resource_bad_argument;
        done.store(true, std::memory_order_release);
        return;
    }
    std::memcpy(name, n, std::strlen(n) + 1);
    image = new f_image_png(display);
    // Registered after the program's static objects and the libraries: it
    // runs before they end.
    static const bool waitsAtExit = std::atexit(WaitForRunning) == 0;
    if (waitsAtExit) {
        {
            std::lock_guard<std::mutex> lock(gRunningLock);
            gRunning++;
        }
        try {
            thread = std::thread(&f_image_loader::Run, this);
            return;
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> lock(gRunningLock);
            gRunning--;
        }
    }
    // No thread to be had: the taker reads the picture itself.
    delete image;
    image = nullptr;
    result = f_resource_out_of_memory;
    done.store(true, std::memory_order_release);
}

f_image_loader::~f_image_loader()
{
    if (thread.joinable())
        thread.join();
    delete image;
}

void f_image_loader::Run()
{
    // Every failure, no memory included, comes back as the result: this
    // thread never ends the program under the game's thread.
    result = image->ReadOrRefuse(name);
    F_EndOfWorkerThread();
    done.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(gRunningLock);
    if (--gRunning == 0)
        gRunningEnded.notify_all();
}

f_image* f_image_loader::Take(f_resource_result& r)
{
    if (thread.joinable())
        thread.join();
    if (taken) {
        r = f_resource_wrong_state;
        return nullptr;
    }
    taken = true;
    r = result;
    f_image* out = result == f_resource_ok ? image : nullptr;
    if (!out)
        delete image;
    image = nullptr;
    return out;
}
