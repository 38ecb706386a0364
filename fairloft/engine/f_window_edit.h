#pragma once

#include "f_window.h"

class f_font;
class f_surface;

// A single-line text field: a caret, horizontal scrolling that keeps the
// caret in view, printable ASCII input and a command posted on Return. A
// typed character the field refuses (not printable ASCII, or past the
// maximum) makes its background blink, so that it is never lost unseen.
class f_window_edit : public f_window
{
public:
    static constexpr unsigned int NoColor = 0xFF00FF;
    static constexpr int MaxChars = 511;
    // Ticks of 20 ms the background shows the other of its two colours.
    static constexpr int BlinkTicks = 6;

    f_window_edit(f_window* parent, int x, int y, int w, int h, f_window_blend mode, int factor);
    ~f_window_edit() override;

    void SetState(f_window_state state) override;
    void SetCommand(unsigned int id);
    void SetFont(f_font* font);
    void SetTextColor(unsigned int rgb);
    void SetBgColors(unsigned int normal, unsigned int hover);
    // Only lowers the maximum (at most 511); a longer text is cut.
    void SetMaxChars(unsigned long n);
    // At most 511 characters; the caret goes to the end.
    void SetText(const char* text);

    bool HandleEvent(f_event event, int x, int y, unsigned int param, bool& handled) override;

    const char* GetText() const { return text; }
    int GetCaret() const { return caret; }
    int GetLength() const { return length; }
    bool HasFocus() const { return focus; }
    f_window* GetTextChild() const { return textChild; }
    short* GetMap() const { return map; }
    // The index of the first character drawn by the last redraw.
    int GetFirstVisible() const { return firstVisible; }
    bool IsBlinking() const;

private:
    void DrawText();
    void Fill(unsigned int rgb);
    // The background of the current state: the hover colour in states 2 and 3.
    unsigned int StateColor() const;
    void Refuse();
    static bool Blink(void* field, int steps);

    f_window* textChild = nullptr;
    bool commandEnabled = false;
    unsigned int commandId = 0;
    unsigned int textColor = NoColor;
    unsigned int bgNormal = NoColor;
    unsigned int bgHover = NoColor;
    int maxChars = MaxChars;
    bool focus = false;
    int caret = 0;
    int length = 0;
    int widths[MaxChars + 1] = {};
    char text[MaxChars + 1] = "";
    f_font* font = nullptr;
    short* map = nullptr;
    int firstVisible = 0;
};

// Inverts a caret box: every pixel of the rectangle becomes pixel and every
// map entry e becomes 256 − e. A rectangle that is empty, starts at a
// negative place or leaves the surface is dropped whole.
void InvertRectangle(f_surface* surface, short* map, int x, int y, int w, int h, unsigned int pixel);
