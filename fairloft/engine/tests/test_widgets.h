#pragma once

#include <memory>
#include <string>
#include <vector>

#include "f_font.h"
#include "test_windows.h"

// What the widgets posted: "c<id>" for a command, "n<id>" for a notification.
std::vector<std::string> TakePosted();

// The window tree of WindowTest plus a 16-pixel DejaVu Sans font.
class WidgetTest : public WindowTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    static void Press(int x, int y) { f_window::DispatchEvent(f_event_button_down, x, y, 1); }
    static void Release(int x, int y) { f_window::DispatchEvent(f_event_button_up, x, y, 1); }
    static void Move(int x, int y) { f_window::DispatchEvent(f_event_move, x, y, 0); }

    std::unique_ptr<f_font> font;
};
