// The character editor played through the message loop.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "f_display.h"
#include "f_image_png.h"
#include "f_scene.h"
#include "f_surface.h"
#include "f_window.h"
#include "f_window_button.h"
#include "f_window_image.h"
#include "g_3dsprite.h"
#include "game_driver.h"
#include "g_game.h"
#include "title_script.h"

namespace {

using Editor = GameSession;

// The pixels of a surface, row by row, as raw values.
std::vector<Uint32> Pixels(f_surface* surface, int x0 = 0, int y0 = 0, int w = -1, int h = -1)
{
    SDL_Surface* s = surface->GetSDLSurface();
    // A negative width or height takes the rest of the surface in that direction from x0 or y0.
    if (w < 0)
        w = s->w;
    if (h < 0)
        h = s->h;
    std::vector<Uint32> pixels;
    // The surface stays locked for the whole read, so its pixels may be read directly.
    SDL_LockSurface(s);
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) {
            Uint32 v = 0;
            // Each row starts at y times the pitch, which can be wider than the visible pixels.
            // Only BytesPerPixel bytes are copied into the zeroed value, so raw values compare
            // equal only between surfaces of one format.
            std::memcpy(&v, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                        s->format->BytesPerPixel);
            pixels.push_back(v);
        }
    SDL_UnlockSurface(s);
    return pixels;
}

std::vector<Uint32> ImagePixels(const std::string& name)
{
    f_image_png image(g_game::_lpDisplay);
    // A failed read is reported as a test failure that names the file.
    EXPECT_EQ(image.Read(name.c_str()), f_resource_ok) << name;
    return Pixels(image.GetSurface());
}

// The share of the sprite's drawn pixels that are clearly coloured: a model
// drawn without its textures is grey, lit white light on white material.
double ColouredShare()
{
    SDL_Surface* s = g_game::_lpSprEditChar->GetSurface()->GetSDLSurface();
    const Uint32 key = g_game::_lpSprEditChar->GetSurface()->GetColorKey();
    int drawn = 0, coloured = 0;
    for (Uint32 v : Pixels(g_game::_lpSprEditChar->GetSurface())) {
        // Pixels equal to the colour key are not drawn and are left out of both counts.
        if (v == key)
            continue;
        Uint8 r, g, b;
        SDL_GetRGB(v, s->format, &r, &g, &b);
        drawn++;
        // A pixel is coloured when its channels spread by more than 40: (200, 150, 150) spreads 50
        // and counts, while (180, 180, 170) spreads 10 and does not.
        coloured += std::max({r, g, b}) - std::min({r, g, b}) > 40;
    }
    // With nothing drawn the share is 0, so there is no division by zero.
    return drawn ? double(coloured) / drawn : 0;
}

void OpenEditor(game_driver& d, const char* character)
{
    // Reaches the editor from the title through the practice settings. The character's button
    // picks whose look is edited, and then Edit opens it.
    WaitForTitle(d);
    ClickPath(d, kToPracticeSettings);
    d.Click(game_driver::PlaneButton(6, character), character);
    d.Click(game_driver::PlaneButton(6, "Edit"), "Edit");
    // Phase 21 alone is not enough: the backdrop must also have reached y 0 before the test clicks
    // any of its buttons.
    d.WaitUntil([] { return g_game::_nPhase == 21 && g_game::_lpWndEditCharBg->GetY() == 0; }, "the editor");
}

void CloseEditor(game_driver& d, const char* button)
{
    d.Click(game_driver::ButtonIn(g_game::_lpWndEditCharBg, button), button);
    // The editor counts as closed once the phase is back at 3 and the backdrop's pointer has been
    // cleared.
    d.WaitUntil([] { return g_game::_nPhase == 3 && !g_game::_lpWndEditCharBg; }, "the editor to close");
}

bool OnlySelected(f_window_button* const* buttons, int count, int chosen)
{
    // True only when the chosen button is selected and every other one is not. A chosen index
    // outside 0 to count - 1 asks that none be selected.
    for (int i = 0; i < count; i++)
        if (buttons[i]->GetSelection() != (i == chosen))
            return false;
    return true;
}

} // namespace

TEST_F(Editor, OpeningForTheGirlShowsTheGirlsOutfitAndBodyImages)
{
    OpenEditor(d, "Female");
    d.Do([] {
        for (int i = 0; i < 4; i++) {
            const std::string n = std::to_string(i + 1);
            // Each of the four outfit and body buttons must show the girl's image for its number
            // (the file ending in g). Its body image must differ from the one ending in b.
            const std::vector<Uint32> outfit = Pixels(g_game::_lpWndEditCharOutfitBt[i]->GetImageChild()->GetSurface());
            const std::vector<Uint32> body = Pixels(g_game::_lpWndEditCharBodyBt[i]->GetImageChild()->GetSurface());
            EXPECT_EQ(outfit, ImagePixels("btoutfit-" + n + "g.png")) << i;
            EXPECT_EQ(body, ImagePixels("btbody-" + n + "g.png")) << i;
            EXPECT_NE(body, ImagePixels("btbody-" + n + "b.png")) << i;
        }
        // The keyboard focus goes to the editor's backdrop.
        EXPECT_EQ(f_window::GetKbdFocus(), g_game::_lpWndEditCharBg);
    });
    d.Run();
    EXPECT_TRUE(d.ScriptDone());
}

// Each choice selects its button alone, changes the edited look and the
// sprite's texture variant of that slot.
TEST_F(Editor, HairSkinAndOutfitChoicesMoveTheSelectionAndTheSpriteTexture)
{
    // One click to make: the button group and its size, the zero-based button to click, the sprite
    // texture slot it drives, and the look field it sets, which then holds index + 1.
    struct choice
    {
        const char* group;
        f_window_button** buttons;
        int count;
        int index;
        int slot;
        int g_hole_charsettings::*field;
    } choices[] = {
        {"hair", g_game::_lpWndEditCharHairBt, 14, 4, 0, &g_hole_charsettings::hair},
        {"skin", g_game::_lpWndEditCharSkinBt, 3, 2, 1, &g_hole_charsettings::skin},
        {"outfit", g_game::_lpWndEditCharOutfitBt, 4, 3, 2, &g_hole_charsettings::outfit},
        {"hair", g_game::_lpWndEditCharHairBt, 14, 13, 0, &g_hole_charsettings::hair},
    };
    OpenEditor(d, "Female");
    d.Do([] {
        // The editor opens with the first hair button selected and texture 1 in slot 0.
        EXPECT_TRUE(OnlySelected(g_game::_lpWndEditCharHairBt, 14, 0));
        EXPECT_EQ(g_game::_lpSprEditChar->GetDynTextureId(0), 1);
    });
    for (const choice& c : choices) {
        // Each step holds its own copy of the choice, since it may run after this loop's variable
        // is gone. The last entry returns to the hair group, so the second hair choice must clear
        // the first.
        d.Click([c] { return c.buttons[c.index]; }, std::string(c.group) + " " + std::to_string(c.index + 1));
        d.Settle(2);
        d.Do([c] {
            SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.index + 1));
            EXPECT_TRUE(OnlySelected(c.buttons, c.count, c.index));
            EXPECT_EQ(g_game::_curCharSettings.*c.field, c.index + 1);
            EXPECT_EQ(g_game::_lpSprEditChar->GetDynTextureId(c.slot), c.index + 1);
        });
        // Hair 5 is the look kept as the editor screenshot.
        if (c.index == 4)
            d.Shot("editor");
    }
    d.Run();
    EXPECT_TRUE(d.ScriptDone());
}

TEST_F(Editor, ABodyChoiceSwapsTheModelKeepingItsPlacementAndTextures)
{
    OpenEditor(d, "Male");
    // Values reach the later steps through shared pointers captured by copy, so a step can read
    // what an earlier one stored.
    auto before = std::make_shared<f_scene*>(nullptr);
    auto turn = std::make_shared<float>(0);
    auto share = std::make_shared<double>(0);
    // Far from the starting turn of 270, so that a reset would show.
    d.WaitUntil(
        [=] {
            f_scene_vector3 r;
            g_game::_lpEditCharScenePlayer->GetRotation(r);
            *before = g_game::_lpEditCharScenePlayer;
            *turn = r.z;
            *share = ColouredShare();
            // The wait ends with the model's turn between 60 and 90. At that moment it records the
            // scene object, its turn and how coloured the sprite looks.
            return r.z >= 60 && r.z <= 90;
        },
        "the model to turn", game_driver::kWaitTicks, false);
    d.Click(game_driver::Static(g_game::_lpWndEditCharBodyBt[2]), "body 3");
    d.Settle(2);
    d.Do([=] {
        // Body 3 replaces the scene object with a new one, selects only the third body button and
        // stores body 3.
        EXPECT_NE(g_game::_lpEditCharScenePlayer, *before);
        EXPECT_TRUE(OnlySelected(g_game::_lpWndEditCharBodyBt, 4, 2));
        EXPECT_EQ(g_game::_curCharSettings.body, 3);
        f_scene_vector3 r, t;
        g_game::_lpEditCharScenePlayer->GetRotation(r);
        g_game::_lpEditCharScenePlayer->GetTranslation(t);
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.y, 0);
        // The new model keeps turning from the old turn instead of restarting: its turn is past
        // the recorded one but less than 90 beyond it.
        EXPECT_GT(r.z, *turn);
        EXPECT_LT(r.z, *turn + 90);
        EXPECT_EQ(t.x, 0);
        EXPECT_EQ(t.y, -80);
        EXPECT_EQ(t.z, 0);
        // Both the old and the new model are more than a fifth coloured, so the textures are still
        // applied after the swap.
        EXPECT_GT(*share, 0.2);
        EXPECT_GT(ColouredShare(), 0.2);
    });
    d.Run();
    EXPECT_TRUE(d.ScriptDone());
}

TEST_F(Editor, CancelKeepsTheStoredLookAndDoneStoresTheEditedOne)
{
    const struct
    {
        const char* button;
        // The look stored for the edited character afterwards, as body, hair, skin, outfit. Cancel
        // keeps 1, 1, 1, 1, and Done keeps the clicked body 2, hair 6, skin 3, outfit 4.
        g_hole_charsettings stored;
    } cases[] = {{"Cancel", {1, 1, 1, 1}}, {"Done", {2, 6, 3, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        OpenEditor(d, "Male");
        d.Do([] { EXPECT_TRUE(OnlySelected(g_game::_lpWndEditCharHairBt, 14, 0)); });
        // Button indices are zero-based, so hair button 5 is hair 6.
        d.Click(game_driver::Static(g_game::_lpWndEditCharHairBt[5]), "hair 6");
        d.Click(game_driver::Static(g_game::_lpWndEditCharSkinBt[2]), "skin 3");
        d.Click(game_driver::Static(g_game::_lpWndEditCharOutfitBt[3]), "outfit 4");
        d.Click(game_driver::Static(g_game::_lpWndEditCharBodyBt[1]), "body 2");
        CloseEditor(d, c.button);
        d.Do([c] {
            const g_hole_charsettings& s = g_game::_charSettings[0];
            EXPECT_EQ(s.body, c.stored.body);
            EXPECT_EQ(s.hair, c.stored.hair);
            EXPECT_EQ(s.skin, c.stored.skin);
            EXPECT_EQ(s.outfit, c.stored.outfit);
            // After closing, the edited copy's hair reads 0, and the other stored look keeps hair
            // 1 in both cases.
            EXPECT_EQ(g_game::_curCharSettings.hair, 0);
            EXPECT_EQ(g_game::_charSettings[1].hair, 1);
        });
        // Each round returns to the title so that the next one can open the editor afresh.
        ClickPath(d, {{6, "Main menu", 0}});
        d.Run();
        EXPECT_TRUE(d.ScriptDone());
    }
}

// Escape posts the quit-course panel's command, which the editor ignores.
TEST_F(Editor, EscapeChangesNothingVisible)
{
    // The screen outside the turning model, where the editor's backdrop is
    // not see-through (the title scrolls on under its keyed pixels).
    auto Screen = [] {
        f_surface* bg = g_game::_lpWndEditCharBg->GetSurface();
        const std::vector<Uint32> backdrop = Pixels(bg);
        const std::vector<Uint32> screen = Pixels(g_game::_lpDisplay->GetBackSurface());
        std::vector<Uint32> outside;
        for (size_t i = 0; i < screen.size(); i++) {
            // The back surface is taken as 800 pixels wide and the same size as the backdrop, so
            // one index i gives the same point in both.
            const int x = static_cast<int>(i % 800), y = static_cast<int>(i / 800);
            // The box around the turning model (x 302 to 513, y 250 to 408) changes by itself, so
            // it is blanked along with the backdrop's keyed pixels.
            const bool model = x >= 302 && x < 514 && y >= 250 && y < 409;
            outside.push_back(model || backdrop[i] == bg->GetColorKey() ? 0 : screen[i]);
        }
        return outside;
    };
    auto before = std::make_shared<std::vector<Uint32>>();
    OpenEditor(d, "Male");
    d.Do([=] { *before = Screen(); });
    // Escape is sent with 27 as its character.
    d.Key(SDLK_ESCAPE, 27);
    d.Settle(10);
    d.Do([=] {
        // The editor stays open: the phase is the same, the backdrop is still there, and no window
        // is moving or fading.
        EXPECT_EQ(g_game::_nPhase, 21);
        EXPECT_NE(g_game::_lpWndEditCharBg, nullptr);
        EXPECT_EQ(f_window::GetAnimCount(), 0);
        const std::vector<Uint32> after = Screen();
        // Each pixel that changed is reported by its x and y.
        for (size_t i = 0; i < after.size(); i++)
            if (after[i] != (*before)[i])
                ADD_FAILURE() << "pixel " << i % 800 << ", " << i / 800;
    });
    d.Run();
    EXPECT_TRUE(d.ScriptDone());
}
