/*
 * Gives each test a fresh root window on the shared test screen and logs, through one static
 * handler, every event its named windows are offered. SetUp must run before Make or any dispatch,
 * because the handler finds the fixture only through current.
 */
#include "test_windows.h"

#include "f_display.h"
#include "f_surface.h"
#include "test_screen.h"

// Record is a plain function pointer with no user data, so it reaches the running fixture through
// this pointer.
WindowTest* WindowTest::current = nullptr;

std::ostream& operator<<(std::ostream& os, const event_record& r)
{
    return os << "{" << r.window << " " << r.event << " (" << r.x << ", " << r.y << ") " << r.param << "}";
}

void WindowTest::SetUp()
{
    current = this;
    f_display* display = test_screen::GetDisplay();
    display->GetBackSurface()->DrawRectangle(0, 0, display->GetWidth(), display->GetHeight(), 0);
    root = new f_window(display);
    // Forget the pointer of earlier tests.
    f_window::DispatchEvent(f_event_leave, 0, 0, 0);
    f_window::CommitUpdates();
    root->SetEventHandler(Record);
    names[root] = "root";
    // Drops notifications left over from earlier tests, so each test sees only its own.
    test_screen::TakeNotifications();
}

void WindowTest::TearDown()
{
    delete root;
    current = nullptr;
    test_screen::TakeNotifications();
}

f_window* WindowTest::Make(const std::string& name, f_window* parent, int x, int y, int w, int h, f_window_blend mode,
                           int factor)
{
    f_window* wnd = new f_window(parent, x, y, w, h, mode, factor);
    wnd->SetEventHandler(Record);
    wnd->SetState(f_window_state_normal);
    wnd->SetVisibility(true);
    names[wnd] = name;
    return wnd;
}

std::vector<std::string> WindowTest::Seen(f_event event) const
{
    std::vector<std::string> seen;
    for (const event_record& r : log)
        if (r.event == event)
            seen.push_back(r.window);
    return seen;
}

bool WindowTest::Record(f_window* window, f_event event, int x, int y, unsigned int param)
{
    WindowTest* t = current;
    // A window that Make did not name logs an empty name, because operator[] inserts one.
    t->log.push_back({t->names[window], event, x, y, param});
    auto answer = t->answers.find(window);
    return answer == t->answers.end() || answer->second;
}
