/*
 * Keeps the queue of dirty rectangles free of overlaps: a new rectangle is dropped if a queued one
 * covers it, removes queued ones it covers, or is cut into pieces around the first rectangle it
 * overlaps, and each piece is merged again.
 */
#include "f_window_update.h"

#include <algorithm>

namespace {

f_window_update* FirstOverlap(const f_list<f_window_update>& queue, int x, int y, int w, int h)
{
    for (f_window_update* q = queue.GetHead(); q; q = queue.GetNext(q) ? q : nullptr)
        if (x < q->x + q->w && x + w > q->x && y < q->y + q->h && y + h > q->y)
            return q;
    return nullptr;
}

} // namespace

void f_window_update::Merge(f_list<f_window_update>& queue, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    for (;;) {
        f_window_update* q = FirstOverlap(queue, x, y, w, h);
        if (!q) {
            queue.AddToTail(new f_window_update(x, y, w, h));
            return;
        }
        const int qx = q->x, qy = q->y, qr = q->x + q->w, qb = q->y + q->h;
        const int r = x + w, b = y + h;
        // Already covered by q, so nothing is added.
        if (x >= qx && y >= qy && r <= qr && b <= qb)
            return;
        if (qx >= x && qy >= y && qr <= r && qb <= b) {
            queue.Remove(q);
            delete q;
            continue;
        }
        // The parts of the new rectangle outside q: the band above, the
        // pieces left and right beside q, and the band below.
        const int top = std::max(y, qy), bottom = std::min(b, qb);
        // Example: with (0,0,10,10) queued, a new (5,5,10,10) gives top 5 and bottom 10 and is
        // split into (10,5,5,5) on the right and (5,10,10,5) below.
        if (y < qy)
            Merge(queue, x, y, w, qy - y);
        if (x < qx)
            Merge(queue, x, top, qx - x, bottom - top);
        if (r > qr)
            Merge(queue, qr, top, r - qr, bottom - top);
        if (b > qb)
            Merge(queue, x, qb, w, b - qb);
        return;
    }
}

void f_window_update::Clear(f_list<f_window_update>& queue)
{
    while (f_window_update* u = queue.GetHead()) {
        queue.Remove(u);
        delete u;
    }
}
