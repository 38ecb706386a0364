#pragma once

#include "f_object_listable.h"

class g_hole;

// One animated tile of a hole; its step callback redraws the cell.
class g_hole_anim : public f_object_listable
{
public:
    g_hole_anim(g_hole* hole, int cx, int cy) : hole(hole), cx(cx), cy(cy) {}

    g_hole* hole;
    int cx;
    int cy;
};
