#pragma once

class f_window;
class g_3dsprite;

// One sprite over the hole's picture: the player (with ball and arrow while
// aiming) or the rolling ball.
struct g_hole_sprite
{
    f_window* window;
    g_3dsprite* sprite;
    int rerender; // the 3D model changed
    int moved;    // the world position changed
    int x, y, z;
    // The active rectangle of the sprite image, in pixels.
    int left, top, right, bottom;
    // World offsets of the footprint's first corner (x, y) and second corner (x, y).
    int span[4];
};
