#pragma once

#include <atomic>
#include <thread>

#include "f_object.h"
#include "f_resource_result.h"

class f_display;
class f_image;
class f_image_png;

// Decodes one PNG picture on a thread of its own, for a picture the program
// is about to need: Take waits for it and hands it over. The picture is read
// as f_image_png reads it, except that a format it does not take is 107 and
// a picture whose memory cannot be had 103, rather than the end of the
// program; the taker reads it again itself to report a failure. The display must outlive the loader.
class f_image_loader : public f_object
{
public:
    // Starts the decoding of name (at most kMaxName characters; a longer
    // one is 102 at once, without a thread).
    f_image_loader(f_display* display, const char* name);
    // Waits for the decoding; deletes a picture nobody took.
    ~f_image_loader() override;

    static constexpr int kMaxName = 1023;

    const char* GetName() const { return name; }
    // Whether the decoding has ended (Take would not wait).
    bool IsDone() const { return done.load(std::memory_order_acquire); }
    // Waits for the decoding; the picture, owned by the caller from now on,
    // or null with the reason in result. A second Take gives null and 100
    // (wrong state).
    f_image* Take(f_resource_result& result);

private:
    void Run();

    char name[kMaxName + 1];
    f_image_png* image = nullptr;
    f_resource_result result = f_resource_ok;
    bool taken = false;
    std::atomic<bool> done{false};
    std::thread thread;
};
