/*
 * Keeps a label string, font and colour, and renders the whole label into its keyed surface and
 * transparency map whenever one of them changes. Each setter returns early when the value is
 * unchanged, and the formatted variants render into a local buffer first.
 */
#include "f_window_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "f_display.h"
#include "f_font.h"
#include "f_surface.h"

f_window_text::f_window_text(f_window* parent, int x, int y, int w, int h, f_window_blend mode, int factor)
    : f_window(parent, x, y, w, h, mode, factor)
{
    AttachNewSurface();
    surface->SetColorKey(GetDisplay()->GetColorData(NoColor));
    surface->Erase();
    // 0xFFFF pairs only with key pixels, which compositing skips.
    map = new short[static_cast<size_t>(w) * h];
    std::memset(map, 0xFF, sizeof(short) * static_cast<size_t>(w) * h);
    SetBlendingData(map);
}

f_window_text::~f_window_text()
{
    SetBlendingData(nullptr);
    delete[] map;
}

void f_window_text::SetFont(f_font* f)
{
    if (font == f)
        return;
    font = f;
    DrawText();
}

void f_window_text::SetTextColor(unsigned int rgb)
{
    if (color == rgb)
        return;
    color = rgb;
    DrawText();
}

void f_window_text::SetText(const char* t)
{
    F_ASSERT(t != nullptr);
    std::strncpy(text, t, MaxChars);
    text[MaxChars] = '\0';
    DrawText();
}

void f_window_text::SetFormattedText(const char* format, ...)
{
    // vsnprintf keeps room for the terminator, so formatted text is cut to 510 characters.
    char buffer[MaxChars];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    SetText(buffer);
}

int f_window_text::GetTextWidth(const char* t)
{
    int width = 0;
    if (!font || font->GetTextWidth(t, width) != f_resource_ok)
        return 0;
    return width;
}

int f_window_text::GetFormattedTextWidth(const char* format, ...)
{
    char buffer[MaxChars];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return GetTextWidth(buffer);
}

void f_window_text::DrawText()
{
    // Returns without erasing, so the previous rendering stays visible when the text is empty,
    // there is no font, or the colour is NoColor.
    if (text[0] == '\0' || !font || color == NoColor)
        return;
    surface->Erase();
    std::memset(map, 0xFF, sizeof(short) * static_cast<size_t>(surface->GetWidth()) * surface->GetHeight());
    font->DrawText(surface, map, 0, 0, color, text);
    Update(active.x, active.y, active.w, active.h);
}
