#pragma once

#include <cstdint>
#include <string>

#include "f_glcontext.h"
#include "f_list.h"
#include "f_resource_result.h"
#include "f_scene.h"
#include "g_3dsprite_texture.h"

class f_display;

// Renders a list of scenes off screen into a 212 × 212 image keyed on
// 0xFF00FF, from a fixed camera, light and projection, textured from the
// PNG files its materials name with the player's hair, skin and outfit
// variants. Decoded texture images are shared by every sprite for the run.
class g_3dsprite : public f_object
{
public:
    static constexpr int kSize = 212;

    explicit g_3dsprite(f_display* display);
    // Unlinks the scenes (their owner deletes them) and deletes the context.
    ~g_3dsprite() override;

    // A scene already listed anywhere is the list's assertion.
    void AddScene(f_scene* scene);
    // A scene this sprite does not list is an assertion.
    void RemScene(f_scene* scene);

    // Uploads the textures of every listed scene into this sprite's
    // context; stops at the first that cannot be read and returns its code.
    f_resource_result ReadTextures();
    // The texture file whose reading failed last (empty when none has).
    const char* GetFailedTexture() const { return failedTexture.c_str(); }
    // Sets the variant of slot 0 (hair), 1 (skin) or 2 (outfit); once the
    // textures are read, a change uploads that slot's textures again.
    void SetDynTextureId(int slot, int id);
    int GetDynTextureId(int slot) const { return variants[slot]; }
    // Draws every listed scene into the context's target surface.
    void Render();

    f_glcontext* GetContext() const { return context; }
    f_surface* GetSurface() const { return context->GetTargetSurface(); }

    // Bits 1 (keep x ≥ −10), 2 (keep y ≥ −10) and 4 (keep z ≥ 15).
    uint32_t _nClipMode = 0;

    // Deletes the cached texture images; the game calls it at shutdown.
    static void Cleanup();
    static f_list<g_3dsprite_texture> _lCachedTextures;

private:
    f_resource_result ReadTexture(const char* name, uint32_t texture);

    f_display* display;
    f_list<f_scene> scenes;
    f_glcontext* context;
    bool texturesRead = false;
    int variants[3] = {1, 1, 1};
    std::string failedTexture;
};
