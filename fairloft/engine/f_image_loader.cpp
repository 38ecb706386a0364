#include "f_image_loader.h"

#include <cstring>
#include <new>
#include <system_error>

#include "f_image_png.h"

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
    try {
        thread = std::thread(&f_image_loader::Run, this);
    } catch (const std::system_error&) {
        // No thread to be had: the taker reads the picture itself.
        delete image;
        image = nullptr;
        result = f_resource_out_of_memory;
        done.store(true, std::memory_order_release);
    }
}

f_image_loader::~f_image_loader()
{
    if (thread.joinable())
        thread.join();
    delete image;
}

void f_image_loader::Run()
{
    result = image->ReadOrRefuse(name);
    done.store(true, std::memory_order_release);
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
