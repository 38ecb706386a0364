#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "f_window.h"

// A rectangle as the redraw queue holds it, comparable in tests.
struct rect
{
    int x, y, w, h;
    bool operator==(const rect&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const rect& r)
{
    return os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

struct event_record
{
    std::string window;
    int event, x, y;
    unsigned int param;
    bool operator==(const event_record&) const = default;
};
std::ostream& operator<<(std::ostream& os, const event_record& r);

// A root window over the test screen with named windows whose handlers log
// every event they are offered and answer as told (true unless set).
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A visible, enabled child with a logging handler.
    f_window* Make(const std::string& name, f_window* parent, int x, int y, int w, int h,
                   f_window_blend mode = f_window_blend_opaque, int factor = 0);
    // The windows that saw the event, in order.
    std::vector<std::string> Seen(f_event event) const;
    static void Tick(unsigned int ms = 20) { f_window::DispatchEvent(f_event_tick, 0, 0, ms); }

    f_window* root = nullptr;
    std::vector<event_record> log;
    std::map<const f_window*, std::string> names;
    std::map<const f_window*, bool> answers;

private:
    static bool Record(f_window* window, f_event event, int x, int y, unsigned int param);
    static WindowTest* current;
};
