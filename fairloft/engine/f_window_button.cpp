/*
 * Builds a push or toggle button from two child windows: an image strip five frames tall and a
 * centred text label. SetState picks a frame and shifts the strip up so only that frame shows
 * within the button, moving the label by one pixel for the pushed frames. Font and text changes
 * re-measure the label and recentre it. HandleEvent posts the button's command on a release while
 * pressed and leaves the rest to the base class.
 */
#include "f_window_button.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "f_display.h"
#include "f_font.h"
#include "f_window_image.h"
#include "f_window_text.h"

// All bits set means no notification is sent on a press.
unsigned long f_window_button::_nNotifyBtDown = static_cast<unsigned long>(-1);

// The button composites opaquely; the requested mode applies to the image strip.
f_window_button::f_window_button(f_window* parent, int x, int y, int w, int h, f_window_blend mode, int factor)
    : f_window(parent, x, y, w, h, f_window_blend_opaque, factor)
{
    // The children stay disabled, so that presses pass through to the button.
    imageChild = new f_window_image(this, 0, 0, w, 5 * h, mode, 0);
    imageChild->SetVisibility(true);
    textChild = new f_window_text(this, 0, 0, w, h, f_window_blend_local_alpha, 0);
    textChild->SetVisibility(true);
    SetState(f_window_state_normal);
}

void f_window_button::CheckChildren() const
{
    bool image = false, text = false;
    for (f_window* c = children.GetHead(); c; c = children.GetNext(c) ? c : nullptr) {
        image = image || c == imageChild;
        text = text || c == textChild;
    }
    F_ASSERT(image && text);
}

void f_window_button::SetState(f_window_state s)
{
    if (state == s)
        return;
    // Toggles show frame 4 when selected or pressed; otherwise the state picks frames 0 to 3.
    // Example: a plain button in hover shows frame 2, its strip placed at y = -2h.
    frame = selected || (buttonMode == ModeToggle && s == f_window_state_pressed) ? 4 : int(s);
    // Frames 3 and 4 look pushed in, so the label moves down and right by one pixel.
    shiftX = shiftY = frame >= 3 ? 1 : 0;
    UpdateTextPosition();
    imageChild->SetPosition(0, -frame * h, w, 5 * h);
    // The base call comes last, so its redraw sees the strip and label already moved.
    f_window::SetState(s);
}

void f_window_button::SetMode(int m)
{
    if (buttonMode == m)
        return;
    buttonMode = m;
    UpdateTextPosition();
    Update(active.x, active.y, active.w, active.h);
}

void f_window_button::SetSelection(bool s)
{
    if (buttonMode != ModeToggle || selected == s)
        return;
    selected = s;
    // Passing through the pressed state re-applies the frame.
    const f_window_state previous = state;
    SetState(f_window_state_pressed);
    SetState(previous);
}

void f_window_button::SetCommand(unsigned int id)
{
    // Setting any command, even 0, enables posting on release.
    commandId = id;
    commandEnabled = true;
}

void f_window_button::SetImage(f_image* image)
{
    CheckChildren();
    imageChild->SetImage(image);
}

void f_window_button::SetFont(f_font* font)
{
    CheckChildren();
    if (textChild->GetFont() == font)
        return;
    textChild->SetFont(font);
    Measure();
    UpdateTextPosition();
    Update(active.x, active.y, active.w, active.h);
}

void f_window_button::SetTextColor(unsigned int rgb)
{
    CheckChildren();
    textChild->SetTextColor(rgb);
}

void f_window_button::SetText(const char* text)
{
    CheckChildren();
    // Without a font the text is neither stored nor measured.
    if (!textChild->GetFont())
        return;
    textChild->SetText(text);
    Measure();
    UpdateTextPosition();
    Update(active.x, active.y, active.w, active.h);
}

void f_window_button::SetFormattedText(const char* format, ...)
{
    char buffer[f_window_text::MaxChars];
    va_list args;
    va_start(args, format);
    // Output longer than MaxChars - 1 characters is cut; the buffer stays terminated.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    SetText(buffer);
}

void f_window_button::Measure()
{
    f_font* font = textChild->GetFont();
    if (!font)
        return;
    textWidth = textChild->GetTextWidth(textChild->GetText());
    int height = 0;
    // A failed height lookup gives height 0, centring the label on the button's middle line.
    textHeight = font->GetHeightPix(height) == f_resource_ok ? height : 0;
}

void f_window_button::UpdateTextPosition()
{
    // Example: w = 100, textWidth 40, a toggle in frame 4 gives (100 - 40) / 2 + 1 + 10 = 41.
    const int tx = (w - textWidth) / 2 + shiftX + (buttonMode == ModeToggle ? 10 : 0);
    const int ty = (h - textHeight) / 2 + shiftY;
    // A label wider than the button would be composited beyond its surface.
    textChild->SetPosition(tx, ty, std::clamp(textWidth, 0, w), std::clamp(textHeight, 0, h));
}

bool f_window_button::HandleEvent(f_event event, int ex, int ey, unsigned int param, bool& handled)
{
    // Before the base handling, which declines every event of a disabled
    // button: a press on one still sounds.
    if (event == f_event_button_down && _nNotifyBtDown != static_cast<unsigned long>(-1))
        GetDisplay()->Notify(_nNotifyBtDown);
    if (event == f_event_button_up && state == f_window_state_pressed && commandEnabled) {
        // Sets selected without a redraw; the frame follows at the next state change.
        if (buttonMode == ModeToggle)
            selected = true;
        GetDisplay()->PostCommand(static_cast<int>(commandId));
    }
    return f_window::HandleEvent(event, ex, ey, param, handled);
}
