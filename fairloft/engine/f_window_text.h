#pragma once

#include "f_window.h"

class f_font;

// A one-line label drawn once per change into its own keyed surface, with a
// transparency map for the local-alpha mode.
class f_window_text : public f_window
{
public:
    static constexpr unsigned int NoColor = 0xFF00FF;
    static constexpr int MaxChars = 511;

    f_window_text(f_window* parent, int x, int y, int w, int h, f_window_blend mode, int factor);
    ~f_window_text() override;

    void SetFont(f_font* font);
    void SetTextColor(unsigned int rgb);
    // At most 511 characters. An empty text keeps the previous rendering.
    void SetText(const char* text);
    void SetFormattedText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Width in the window's font; 0 without a font or on error.
    int GetTextWidth(const char* text);
    int GetFormattedTextWidth(const char* format, ...) __attribute__((format(printf, 2, 3)));

    f_font* GetFont() const { return font; }
    unsigned int GetTextColor() const { return color; }
    const char* GetText() const { return text; }
    short* GetMap() const { return map; }

private:
    void DrawText();

    unsigned int color = NoColor;
    char text[MaxChars + 1] = "";
    f_font* font = nullptr;
    short* map = nullptr;
};
