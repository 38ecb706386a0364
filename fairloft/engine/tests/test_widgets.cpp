#include "test_widgets.h"

#include <SDL.h>

#include <cstdint>

#include "f_window_button.h"
#include "test_screen.h"

std::vector<std::string> TakePosted()
{
    std::vector<std::string> posted;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type != SDL_USEREVENT || (e.user.code != 1 && e.user.code != 2))
            continue;
        const auto id = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(e.user.data1));
        // Appended, not `"c" + std::to_string(id)`: that inserts at the front of
        // a temporary, which GCC 12 at -O3 wrongly reports as an overlapping copy.
        std::string name(e.user.code == 1 ? "c" : "n");
        name += std::to_string(id);
        posted.push_back(name);
    }
    return posted;
}

void WidgetTest::SetUp()
{
    WindowTest::SetUp();
    font = std::make_unique<f_font>(test_screen::GetDisplay());
    ASSERT_EQ(font->Read(DEJAVU_SANS), f_resource_ok);
    ASSERT_EQ(font->SetHeightPix(16), f_resource_ok);
    f_window_button::SetDownNotification(77);
    TakePosted();
}

void WidgetTest::TearDown()
{
    f_window_button::SetDownNotification(static_cast<unsigned long>(-1));
    WindowTest::TearDown();
    TakePosted();
}
