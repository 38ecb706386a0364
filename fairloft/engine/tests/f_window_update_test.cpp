/*
 * Tests how redraw requests merge into a queue. A new request is cut against each queued
 * rectangle, and only its parts not yet covered are appended. A request inside a queued one adds
 * nothing, queued ones inside a new request are removed, and empty ones are dropped. MergeAll
 * passes its requests through Merge into a local queue, copies the result in order and then clears
 * the queue.
 */
#include <gtest/gtest.h>

#include <vector>

#include "f_window_update.h"
#include "test_windows.h"

namespace {

std::vector<rect> MergeAll(const std::vector<rect>& requests)
{
    f_list<f_window_update> queue;
    for (const rect& r : requests)
        f_window_update::Merge(queue, r.x, r.y, r.w, r.h);
    std::vector<rect> result;
    for (f_window_update* u = queue.GetHead(); u; u = queue.GetNext(u) ? u : nullptr)
        result.push_back({u->x, u->y, u->w, u->h});
    f_window_update::Clear(queue);
    return result;
}

} // namespace

TEST(RedrawQueueTest, RequestsAreMergedIntoDisjointRectangles)
{
    struct
    {
        const char* what;
        // In the first case the new (50, 50, 100, 100) loses its overlap with (0, 0, 100, 100),
        // leaving the piece to its right, (100, 50, 50, 50), and the band below, (50, 100, 100,
        // 50). Across the cases the pieces come above, left, right and below, in that order.
        std::vector<rect> requests, queue;
    } cases[] = {
        {"overlap: the new one is split around the queued one",
         {{0, 0, 100, 100}, {50, 50, 100, 100}},
         {{0, 0, 100, 100}, {100, 50, 50, 50}, {50, 100, 100, 50}}},
        {"bands above, left and below",
         {{10, 10, 10, 10}, {5, 5, 10, 20}},
         {{10, 10, 10, 10}, {5, 5, 10, 5}, {5, 10, 5, 10}, {5, 20, 10, 5}}},
        {"piece on the right", {{10, 10, 10, 10}, {15, 5, 10, 10}},
         {{10, 10, 10, 10}, {15, 5, 10, 5}, {20, 10, 5, 5}}},
        {"inside a queued one: nothing added", {{0, 0, 50, 50}, {10, 10, 5, 5}, {0, 0, 50, 50}}, {{0, 0, 50, 50}}},
        {"holding queued ones: they are replaced",
         {{10, 10, 5, 5}, {30, 30, 5, 5}, {200, 0, 5, 5}, {0, 0, 100, 100}},
         {{200, 0, 5, 5}, {0, 0, 100, 100}}},
        {"touching edges do not overlap", {{0, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 10, 10}, {10, 0, 10, 10}}},
        {"empty rectangles are ignored", {{0, 0, 0, 10}, {5, 5, 10, 0}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MergeAll(c.requests), c.queue) << c.what;
}
