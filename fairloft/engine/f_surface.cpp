#include "f_surface.h"

#include <cstdint>
#include <cstring>

#include "f_debug.h"

void f_surface::DrawRectangle(int x, int y, int w, int h, unsigned int pixel)
{
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height)
        return;
    const f_surface_format_info* info = F_GetFormatInfo(GetFormat());
    F_ASSERT(info != nullptr);
    void* pixels;
    long pitch;
    Lock(pixels, pitch);
    for (int row = 0; row < h; row++) {
        uint8_t* p = static_cast<uint8_t*>(pixels) + (y + row) * pitch + x * info->bytes;
        for (int col = 0; col < w; col++, p += info->bytes) {
            switch (info->bytes) {
            case 2: {
                uint16_t v = static_cast<uint16_t>(pixel);
                std::memcpy(p, &v, 2);
                break;
            }
            case 3:
                p[0] = static_cast<uint8_t>(pixel);
                p[1] = static_cast<uint8_t>(pixel >> 8);
                p[2] = static_cast<uint8_t>(pixel >> 16);
                break;
            default:
                std::memcpy(p, &pixel, 4);
                break;
            }
        }
    }
    Unlock();
}
