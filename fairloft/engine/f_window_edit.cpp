/*
 * A single-line text field built from two surfaces: its own keyed background, and a child window
 * inset 4 pixels on each side whose surface holds the text and is blended through a per-pixel map
 * of short entries. HandleEvent edits the text buffer and moves the caret, then calls DrawText,
 * which measures every character into widths, scrolls so the caret stays in view, draws the
 * visible glyphs and the caret, and records firstVisible. The background follows the state through
 * Fill; Refuse swaps it and starts Blink, which restores it after BlinkTicks steps. A click places
 * the caret using the widths from the last redraw.
 */
#include "f_window_edit.h"

#include <cstring>

#include "f_anim.h"
#include "f_display.h"
#include "f_font.h"
#include "f_surface.h"

void InvertRectangle(f_surface* surface, short* map, int x, int y, int w, int h, unsigned int pixel)
{
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > surface->GetWidth() || y + h > surface->GetHeight())
        return;
    surface->DrawRectangle(x, y, w, h, pixel);
    const int pitch = surface->GetWidth();
    for (int row = y; row < y + h; row++)
        for (int col = x; col < x + w; col++) {
            // The map uses the surface width as its row pitch, so it must hold at least width ×
            // height entries.
            short& e = map[row * pitch + col];
            // An entry of 256 becomes 0, 0 becomes 256, and 200 becomes 56.
            e = static_cast<short>(256 - e);
        }
}

f_window_edit::f_window_edit(f_window* parent, int x, int y, int w, int h, f_window_blend mode, int factor)
    : f_window(parent, x, y, w, h, mode, factor)
{
    // The colour key is fetched once and used for both the field's surface and the text child's
    // surface.
    const unsigned int key = GetDisplay()->GetColorData(NoColor);
    AttachNewSurface();
    surface->SetColorKey(key);
    surface->Erase();
    textChild = new f_window(this, 4, 0, w - 8, h, f_window_blend_local_alpha, 0);
    textChild->AttachNewSurface();
    textChild->GetSurface()->SetColorKey(key);
    textChild->GetSurface()->Erase();
    // One map entry per text-child pixel, each set to 256, the same value DrawText resets the map
    // to before every redraw.
    const size_t entries = static_cast<size_t>(w - 8) * h;
    map = new short[entries];
    for (size_t i = 0; i < entries; i++)
        map[i] = 256;
    textChild->SetBlendingData(map);
    textChild->SetVisibility(true);
    SetState(f_window_state_normal);
}

f_window_edit::~f_window_edit()
{
    // A running blink keeps this pointer as its data, so it is stopped before the object goes.
    f_anim::StopAnim(Blink, this);
    // The child is detached from the map before the array is freed.
    textChild->SetBlendingData(nullptr);
    delete[] map;
}

void f_window_edit::Fill(unsigned int rgb)
{
    surface->DrawRectangle(0, 0, surface->GetWidth(), surface->GetHeight(), GetDisplay()->GetColorData(rgb));
}

unsigned int f_window_edit::StateColor() const
{
    return state == f_window_state_hover || state == f_window_state_pressed ? bgHover : bgNormal;
}

void f_window_edit::SetState(f_window_state s)
{
    if (state == s)
        return;
    // Pressed counts as hover here, as it does in StateColor.
    const bool hover = s == f_window_state_hover || s == f_window_state_pressed;
    Fill(hover ? bgHover : bgNormal);
    Update(active.x, active.y, active.w, active.h);
    f_window::SetState(s);
}

// The other background colour for a moment; the text and the caret stay.
// A second refusal during the blink starts it again.
void f_window_edit::Refuse()
{
    // The opposite of the state's colour; when both colours are equal, the blink shows no change.
    Fill(StateColor() == bgHover ? bgNormal : bgHover);
    Update(active.x, active.y, active.w, active.h);
    f_anim::StartAnim(Blink, this);
}

bool f_window_edit::Blink(void* data, int steps)
{
    // Steps count up from the start, so the blink runs until the sixth step, then restores the
    // state's colour and ends by returning false.
    if (steps < BlinkTicks)
        return true;
    f_window_edit* field = static_cast<f_window_edit*>(data);
    field->Fill(field->StateColor());
    field->Update(field->active.x, field->active.y, field->active.w, field->active.h);
    return false;
}

bool f_window_edit::IsBlinking() const
{
    return f_anim::IsRunning(Blink, const_cast<f_window_edit*>(this));
}

void f_window_edit::SetCommand(unsigned int id)
{
    commandId = id;
    commandEnabled = true;
}

void f_window_edit::SetFont(f_font* f)
{
    if (font == f)
        return;
    font = f;
    int lineHeight = 0;
    // Centres the text child vertically, e.g. height 30 and a line height of 18 give y = 6; if the
    // height query fails, the position stays as it was.
    if (font && font->GetHeightPix(lineHeight) == f_resource_ok)
        textChild->SetPosition(textChild->GetX(), (textChild->GetHeight() - lineHeight) / 2, textChild->GetWidth(),
                               textChild->GetHeight());
    // With a null font, DrawText returns at once and the old rendering stays.
    DrawText();
}

void f_window_edit::SetTextColor(unsigned int rgb)
{
    if (textColor == rgb)
        return;
    textColor = rgb;
    DrawText();
}

void f_window_edit::SetBgColors(unsigned int normal, unsigned int hover)
{
    // Each colour is repainted only when it is the one now showing; the update afterwards runs
    // even when neither colour changed.
    if (normal != bgNormal) {
        bgNormal = normal;
        if (state != f_window_state_hover)
            Fill(bgNormal);
    }
    if (hover != bgHover) {
        bgHover = hover;
        if (state == f_window_state_hover)
            Fill(bgHover);
    }
    Update(active.x, active.y, active.w, active.h);
}

void f_window_edit::SetMaxChars(unsigned long n)
{
    // maxChars starts at 511 and a value that is not lower returns early, so the maximum can only
    // fall; e.g. length 20 and n = 10 leave length 10, a terminator at text[10] and the caret at
    // most 10.
    if (n > MaxChars)
        n = MaxChars;
    if (static_cast<int>(n) >= maxChars)
        return;
    maxChars = static_cast<int>(n);
    if (length > maxChars) {
        length = maxChars;
        text[length] = '\0';
        if (caret > length)
            caret = length;
    }
    DrawText();
}

void f_window_edit::SetText(const char* t)
{
    F_ASSERT(t != nullptr);
    std::strncpy(text, t, MaxChars);
    text[MaxChars] = '\0';
    // The length comes from the truncated copy, so a longer source gives 511.
    length = static_cast<int>(std::strlen(text));
    caret = length;
    DrawText();
}

bool f_window_edit::HandleEvent(f_event event, int ex, int ey, unsigned int param, bool& handled)
{
    int lineHeight = 0;
    // Without a font, or when the query fails, lineHeight is 0 and clicks move no caret.
    if (font && font->GetHeightPix(lineHeight) != f_resource_ok)
        lineHeight = 0;
    switch (event) {
    case f_event_button_down:
        if (font && ey < lineHeight) {
            // The first character whose right edge is not left of the pointer.
            int right = 0, at = 0;
            // Example: widths 10, 10, 10 and ex = 15; right reaches 10, then 20 ≥ 15, so the caret
            // goes to 1; a click past the last character leaves it at length.
            for (; at < length; at++) {
                right += widths[at];
                if (right >= ex)
                    break;
            }
            caret = at;
            DrawText();
        }
        break;
    case f_event_key_down:
        switch (param) {
        case f_key_left:
            if (caret > 0)
                caret--;
            DrawText();
            break;
        case f_key_right:
            if (caret < length)
                caret++;
            DrawText();
            break;
        case f_key_delete:
            if (caret < length) {
                // Moves length − caret bytes (the tail and its terminator) one place left over the
                // deleted character.
                std::memmove(text + caret, text + caret + 1, static_cast<size_t>(length - caret));
                length--;
                DrawText();
            }
            break;
        case f_key_backspace:
            if (caret > 0) {
                // Moves the tail from the caret, terminator included, one place left over the
                // character before the caret.
                std::memmove(text + caret - 1, text + caret, static_cast<size_t>(length - caret + 1));
                length--;
                caret--;
                DrawText();
            }
            break;
        case f_key_return:
            // Return posts only after SetCommand has been called.
            if (commandEnabled)
                GetDisplay()->PostCommand(static_cast<int>(commandId));
            break;
        default:
            break;
        }
        break;
    case f_event_char:
        // Control characters (below 32, and 127) come with the editing keys
        // and are theirs; any other character is typed, and one the field
        // cannot take is refused visibly.
        if (param < 32 || param == 127)
            break;
        // Insertion needs length < maxChars ≤ 511, so the moved terminator lands at most at index
        // 511, inside the 512-byte buffer; characters above 126 and input past the maximum go to
        // Refuse.
        if (length < maxChars && param <= 126) {
            std::memmove(text + caret + 1, text + caret, static_cast<size_t>(length - caret + 1));
            text[caret] = static_cast<char>(param);
            length++;
            caret++;
            DrawText();
        } else {
            Refuse();
        }
        break;
    case f_event_focus_offered:
        // Setting handled accepts the focus offer, which SetFocus reads back.
        focus = true;
        DrawText();
        handled = true;
        break;
    case f_event_focus_lost:
        focus = false;
        DrawText();
        break;
    default:
        break;
    }
    // The base class then updates the hover and pressed states and, on a press, offers the focus.
    return f_window::HandleEvent(event, ex, ey, param, handled);
}

void f_window_edit::DrawText()
{
    if (!font)
        return;
    f_surface* s = textChild->GetSurface();
    const int cw = textChild->GetWidth();
    s->Erase();
    // The whole map is reset, so inversions and glyph marks from the last redraw are gone.
    const size_t entries = static_cast<size_t>(s->GetWidth()) * s->GetHeight();
    for (size_t i = 0; i < entries; i++)
        map[i] = 256;

    char one[2] = {0, 0};
    for (int i = 0; i < length; i++) {
        one[0] = text[i];
        // Each character is measured alone; a failed measurement counts as width 0.
        widths[i] = 0;
        if (font->GetTextWidth(one, widths[i]) != f_resource_ok)
            widths[i] = 0;
    }
    int lineHeight = 0;
    if (font->GetHeightPix(lineHeight) != f_resource_ok)
        lineHeight = 0;

    int caretX = 4;
    for (int i = 0; i < caret; i++)
        caretX += widths[i];
    // Scroll is how far the caret runs past the child's width; e.g. cw = 100, widths of 10 and
    // caret 12 give caretX 124 and scroll 24.
    const int scroll = caretX - cw > 0 ? caretX - cw : 0;
    int first = 0, offset = 0;
    // Skips whole characters lying inside the scroll: with scroll 24 and widths of 10, first
    // becomes 2 and offset 20, so drawing starts at x = −4 with the third glyph partly cut off.
    while (first < length && scroll > offset + widths[first]) {
        offset += widths[first];
        first++;
    }
    F_ASSERT(first <= caret);
    firstVisible = first;

    const unsigned int pixel = GetDisplay()->GetColorData(textColor);
    int x = offset - scroll;
    int i = first;
    // Drawing stops at the first glyph that starts at or past the child's right edge.
    for (; i < length && x < cw; i++) {
        one[0] = text[i];
        font->DrawText(s, map, x, 0, textColor, one);
        if (i == caret && focus)
            InvertRectangle(s, map, x, 0, 2, lineHeight, pixel);
        x += widths[i];
    }
    if (caret == length && focus)
        s->DrawRectangleLocalAlpha(x + 1, 0, 2, lineHeight, pixel, 0, map);
    textChild->Update(0, 0, textChild->GetWidth(), textChild->GetHeight());
}
