#pragma once

#include "f_list.h"

// One queued redraw rectangle in root coordinates. The queue holds disjoint
// rectangles and owns them: a rectangle leaving it is destroyed.
class f_window_update : public f_object_listable
{
public:
    f_window_update(int x, int y, int w, int h) : x(x), y(y), w(w), h(h) {}

    // Adds the rectangle to the queue, keeping the queue disjoint: a part
    // already covered is dropped, a queued rectangle it covers is replaced,
    // and a partial overlap is split into the bands outside the queued one.
    static void Merge(f_list<f_window_update>& queue, int x, int y, int w, int h);
    // Destroys every rectangle of the queue.
    static void Clear(f_list<f_window_update>& queue);

    int x, y, w, h;
};
