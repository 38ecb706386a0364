/*
 * Sets up the test program's single SDL screen once, through a gtest global environment, so every
 * test shares one f_display. It also drains SDL's event queue, keeping only user events with code
 * 2 as notification ids.
 */
#include "test_screen.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>

#include "f_display.h"

namespace {

f_display* display = nullptr;

class ScreenEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Timer and video are started before the display is made; if they fail, setup stops with
        // SDL's message.
        ASSERT_EQ(SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO), 0) << SDL_GetError();
        display = new f_display("test", 800, 600);
        display->Show();
    }
    void TearDown() override
    {
        delete display;
        display = nullptr;
        SDL_Quit();
    }
};
// Registering during static initialisation makes gtest run SetUp before the first test and
// TearDown after the last.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ScreenEnvironment);

} // namespace

f_display* test_screen::GetDisplay()
{
    return display;
}

std::vector<unsigned long> test_screen::TakeNotifications()
{
    std::vector<unsigned long> ids;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (e.type == SDL_USEREVENT && e.user.code == 2)
            ids.push_back(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(e.user.data1)));
    return ids;
}
