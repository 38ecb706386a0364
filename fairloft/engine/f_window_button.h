#pragma once

#include "f_window.h"

class f_font;
class f_image;
class f_window_image;
class f_window_text;

// A push or toggle button: a five-frame image (disabled, normal, hover,
// pressed, selected, stacked vertically) and a centred label. It posts its
// command when released while pressed, and every press posts the shared
// press notification.
class f_window_button : public f_window
{
public:
    enum
    {
        ModePush = 0,
        ModeToggle = 1,
    };

    f_window_button(f_window* parent, int x, int y, int w, int h, f_window_blend mode, int factor);

    void SetState(f_window_state state) override;
    void SetMode(int mode);
    // Toggle buttons only.
    void SetSelection(bool selected);
    void SetCommand(unsigned int id);
    void SetImage(f_image* image);
    void SetFont(f_font* font);
    void SetTextColor(unsigned int rgb);
    // Nothing without a font.
    void SetText(const char* text);
    void SetFormattedText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The notification posted on every press; (unsigned long)-1 for none.
    static void SetDownNotification(unsigned long id) { _nNotifyBtDown = id; }

    bool HandleEvent(f_event event, int x, int y, unsigned int param, bool& handled) override;

    bool GetSelection() const { return selected; }
    int GetMode() const { return buttonMode; }
    f_window_image* GetImageChild() const { return imageChild; }
    f_window_text* GetTextChild() const { return textChild; }
    // The frame of the image that shows.
    int GetFrame() const { return frame; }

private:
    void UpdateTextPosition();
    void Measure();
    // The setters of image, font, colour and text need both children.
    void CheckChildren() const;

    int buttonMode = ModePush;
    bool selected = false;
    bool commandEnabled = false;
    unsigned int commandId = 0;
    f_window_image* imageChild = nullptr;
    f_window_text* textChild = nullptr;
    int textWidth = 0;
    int textHeight = 0;
    int shiftX = 0;
    int shiftY = 0;
    int frame = 0;

    static unsigned long _nNotifyBtDown;
};
