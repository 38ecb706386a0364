// The window tree: construction, redraw requests and compositing.

#include <functional>
#include <memory>

#include "f_display.h"
#include "f_surface.h"
#include "test_pixels.h"
#include "test_screen.h"
#include "test_windows.h"

namespace {

// Copies every queued redraw request, in queue order, into a vector of rectangles so a test can
// compare the whole queue at once; the queue itself is left as it is.
std::vector<rect> Queue()
{
    std::vector<rect> result;
    const f_list<f_window_update>& q = f_window::GetUpdates();
    for (f_window_update* u = q.GetHead(); u; u = q.GetNext(u) ? u : nullptr)
        result.push_back({u->x, u->y, u->w, u->h});
    return result;
}

// The test display's back surface, where committed redraws are composited and where the pixel
// checks read.
f_surface* Back()
{
    return test_screen::GetDisplay()->GetBackSurface();
}

// Splits a back-surface pixel into channels by the surface's own format, so the expected colours
// hold whatever format the display uses.
rgb BackPixel(int x, int y)
{
    return Unpack(Back()->GetFormat(), GetPixel(Back(), x, y));
}

// Packs a colour into the back surface's format; window surfaces are filled with these values too.
uint32_t Screen(rgb c)
{
    return Pack(Back()->GetFormat(), c);
}

} // namespace

typedef WindowTest WindowTreeTest;

TEST_F(WindowTreeTest, TheRootCoversTheDisplayAndChildrenStartHiddenAndDisabled)
{
    EXPECT_EQ(f_window::GetRoot(), root);
    EXPECT_EQ(f_window::GetKbdFocus(), root);
    EXPECT_EQ(root->GetWidth(), 800);
    EXPECT_EQ(root->GetHeight(), 600);
    EXPECT_TRUE(root->GetVisibility());
    EXPECT_EQ(root->GetState(), f_window_state_normal);

    // Both are built directly rather than through Make: whatever size or blending is given, even 0
    // by 0, a new child starts hidden, disabled and without a surface.
    f_window* a = new f_window(root, 1, 2, 3, 4, f_window_blend_global_alpha, 100);
    f_window* b = new f_window(root, 0, 0, 0, 0, f_window_blend_opaque, 0);
    EXPECT_FALSE(a->GetVisibility());
    EXPECT_EQ(a->GetState(), f_window_state_disabled);
    EXPECT_EQ(a->GetSurface(), nullptr);
    EXPECT_EQ(a->GetBlendingMode(), f_window_blend_global_alpha);
    EXPECT_EQ(a->GetBlendingFactor(), 100);
    // Children are listed in creation order, the first made at the head and the last at the tail.
    EXPECT_EQ(root->GetChildren().GetHead(), a);
    EXPECT_EQ(root->GetChildren().GetTail(), b);
    EXPECT_TRUE(Queue().empty()) << "hidden windows queue nothing";
}

TEST_F(WindowTreeTest, MisuseIsFatal)
{
    // The threadsafe style runs each death test in a fresh run of the test program rather than a
    // plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each statement must end the process with exit code 100 and output containing Assertion: a
    // second root made on the display while one exists, a null parent, a negative width, a second
    // surface on one window, and a null parent even after the root is deleted.
    EXPECT_EXIT(new f_window(test_screen::GetDisplay()), testing::ExitedWithCode(100), "Assertion");
    EXPECT_EXIT(new f_window(nullptr, 0, 0, 1, 1, f_window_blend_opaque, 0), testing::ExitedWithCode(100),
                "Assertion");
    EXPECT_EXIT(new f_window(root, 0, 0, -1, 1, f_window_blend_opaque, 0), testing::ExitedWithCode(100),
                "Assertion");
    EXPECT_EXIT(
        {
            f_window* w = new f_window(root, 0, 0, 2, 2, f_window_blend_opaque, 0);
            w->AttachNewSurface();
            w->AttachNewSurface();
        },
        testing::ExitedWithCode(100), "Assertion");
    EXPECT_EXIT(
        {
            delete root;
            new f_window(nullptr, 0, 0, 1, 1, f_window_blend_opaque, 0);
        },
        testing::ExitedWithCode(100), "Assertion");
}

TEST_F(WindowTreeTest, PropertyChangesRedrawTheActiveRectangleWhereTheyShow)
{
    short map[4] = {};
    // Only changes that alter what is drawn may queue a redraw. Setting the same state again, a
    // factor in sprite mode, a colour in opaque mode at factor 0 or in sprite mode, a map outside
    // local alpha, and the active rectangle itself must queue nothing.
    struct
    {
        const char* what;
        f_window_blend mode;
        int factor;
        std::function<void(f_window*)> change;
        bool redraws;
    } cases[] = {
        {"state", f_window_blend_opaque, 0, [](f_window* w) { w->SetState(f_window_state_hover); }, true},
        {"same state", f_window_blend_opaque, 0, [](f_window* w) { w->SetState(f_window_state_normal); }, false},
        {"mode", f_window_blend_opaque, 0, [](f_window* w) { w->SetBlendingMode(f_window_blend_sprite); }, true},
        {"factor", f_window_blend_opaque, 0, [](f_window* w) { w->SetBlendingFactor(10); }, true},
        {"factor in sprite mode", f_window_blend_sprite, 0, [](f_window* w) { w->SetBlendingFactor(10); }, false},
        {"colour, opaque, factor 0", f_window_blend_opaque, 0, [](f_window* w) { w->SetBlendingColor(5); }, false},
        {"colour, opaque, factor 10", f_window_blend_opaque, 10, [](f_window* w) { w->SetBlendingColor(5); }, true},
        {"colour, sprite", f_window_blend_sprite, 10, [](f_window* w) { w->SetBlendingColor(5); }, false},
        {"colour, global alpha", f_window_blend_global_alpha, 0, [](f_window* w) { w->SetBlendingColor(5); }, true},
        {"colour, local alpha", f_window_blend_local_alpha, 0, [](f_window* w) { w->SetBlendingColor(5); }, true},
        {"map, local alpha", f_window_blend_local_alpha, 0, [&](f_window* w) { w->SetBlendingData(map); }, true},
        {"map, global alpha", f_window_blend_global_alpha, 0, [&](f_window* w) { w->SetBlendingData(map); }, false},
        {"active rectangle", f_window_blend_opaque, 0, [](f_window* w) { w->SetActiveRect(0, 0, 5, 5); }, false},
    };
    // Each case gets a fresh window at (10, 20) whose active rectangle (1, 2, 3, 4) lies at (11,
    // 22, 3, 4) on screen; a change that shows must queue exactly that and nothing of the rest of
    // the window.
    for (const auto& c : cases) {
        f_window* w = Make("w", root, 10, 20, 30, 40, c.mode, c.factor);
        w->SetActiveRect(1, 2, 3, 4);
        // Flushes what making the window and setting its rectangle queued, so the queue then holds
        // only what the change asks for.
        f_window::CommitUpdates();
        c.change(w);
        const std::vector<rect> expected = c.redraws ? std::vector<rect>{{11, 22, 3, 4}} : std::vector<rect>{};
        EXPECT_EQ(Queue(), expected) << c.what;
        // Deleting the window queues its area; the commit after it empties the queue for the next
        // case.
        delete w;
        f_window::CommitUpdates();
    }
}

TEST_F(WindowTreeTest, RedrawsAreClippedToTheRootAndNeedARealVisibleWindow)
{
    // A child at offset (x, y) in this parent sits at (100 + x, 100 + y) on screen.
    f_window* parent = Make("parent", root, 100, 100, 50, 50);
    f_window* child = Make("child", parent, 0, 0, 30, 30);
    // The expected rectangles are the child's 30 by 30 area clipped to the 800 by 600 root, not to
    // the parent. At (-110, 495) the child spans x -10 to 20 and y 595 to 625, leaving (0, 595,
    // 20, 5); at (700, 0) it starts at x 800 and nothing is left.
    struct
    {
        int x, y; // of the child, relative to its parent at (100, 100)
        std::vector<rect> queued;
    } cases[] = {
        {-110, 495, {{0, 595, 20, 5}}},
        {690, -105, {{790, 0, 10, 25}}},
        {-100, -100, {{0, 0, 30, 30}}},
        {700, 0, {}}, // past the right edge
        {0, 500, {}}, // past the bottom
    };
    for (const auto& c : cases) {
        child->SetPosition(c.x, c.y, 30, 30);
        // Flushes the move's own redraws, so only the Update request is compared.
        f_window::CommitUpdates();
        child->Update(0, 0, 30, 30);
        EXPECT_EQ(Queue(), c.queued) << c.x << ", " << c.y;
        f_window::CommitUpdates();
    }

    // Hiding a showing window queues its area; the commit clears that so the next two checks see
    // only what they cause.
    parent->SetVisibility(false);
    f_window::CommitUpdates();
    child->Update(0, 0, 10, 10);
    EXPECT_TRUE(Queue().empty()) << "a hidden parent hides its children";
    child->SetVisibility(false);
    EXPECT_TRUE(Queue().empty()) << "hiding under a hidden parent uncovers nothing";
}

TEST_F(WindowTreeTest, PositionChangesRedrawTheOldAndNewAreas)
{
    f_window* w = Make("w", root, 10, 10, 20, 20);
    f_window::CommitUpdates();
    // The old area is queued first and the new one after it; they do not overlap here, so both
    // stay whole.
    w->SetPosition(100, 10, 20, 30);
    EXPECT_EQ(Queue(), (std::vector<rect>{{10, 10, 20, 20}, {100, 10, 20, 30}}));
    EXPECT_EQ(w->GetX(), 100);
    EXPECT_EQ(w->GetHeight(), 30);
    f_window::CommitUpdates();

    // The active rectangle follows the size only while it is the whole window.
    w->SetState(f_window_state_hover);
    EXPECT_EQ(Queue(), (std::vector<rect>{{100, 10, 20, 30}}));
    f_window::CommitUpdates();
    // With the active rectangle set to (1, 1, 2, 2), resizing to 50 by 50 keeps it, so pressing
    // redraws only (101, 11, 2, 2) on screen.
    w->SetActiveRect(1, 1, 2, 2);
    w->SetPosition(100, 10, 50, 50);
    f_window::CommitUpdates();
    w->SetState(f_window_state_pressed);
    EXPECT_EQ(Queue(), (std::vector<rect>{{101, 11, 2, 2}}));
    f_window::CommitUpdates();

    w->SetVisibility(false);
    f_window::CommitUpdates();
    // A hidden window takes the new geometry, as the width shows, but queues nothing for it.
    w->SetPosition(0, 0, 5, 5);
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(w->GetWidth(), 5);

    // A window covering the whole screen before and after a move redraws
    // only itself.
    f_window* cover = Make("cover", root, -10, -10, 820, 620);
    f_window::CommitUpdates();
    // Old and new areas both clip to (0, 0, 800, 600); the second then lies inside the first, so
    // merging adds nothing for it.
    cover->SetPosition(-5, -20, 810, 640);
    EXPECT_EQ(Queue(), (std::vector<rect>{{0, 0, 800, 600}}));
}

TEST_F(WindowTreeTest, TheTickFlushesTheQueueOnceAndImmediateModeDrawsAtOnce)
{
    f_window* w = Make("w", root, 10, 10, 2, 2);
    w->AttachNewSurface();
    w->GetSurface()->DrawRectangle(0, 0, 2, 2, Screen({1, 2, 3}));
    w->Update(0, 0, 2, 2);
    // The request is only queued: until a commit, the back surface still shows black at the
    // window's corner.
    EXPECT_EQ(BackPixel(10, 10), (rgb{0, 0, 0}));
    // The tick commits the queue, which is empty afterwards, and the window's colour reaches the
    // back surface.
    Tick();
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(BackPixel(11, 11), (rgb{1, 2, 3}));

    // With the count at 0 every request is drawn as it comes.
    f_window::ResumeUpdates();
    w->GetSurface()->DrawRectangle(0, 0, 2, 2, Screen({4, 5, 6}));
    // A 1 by 1 request: (10, 10) takes the new colour at once while (11, 11) keeps the old, so
    // only the requested rectangle was drawn.
    w->Update(0, 0, 1, 1);
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(BackPixel(10, 10), (rgb{4, 5, 6}));
    EXPECT_EQ(BackPixel(11, 11), (rgb{1, 2, 3}));
    // Suspends again, raising the count for the rest of the fixture's run.
    f_window::SuspendUpdates();
}

TEST_F(WindowTreeTest, CompositedPixelsFollowTheBlendModeAndFactor)
{
    const rgb bg = {64, 64, 64}, p = {200, 100, 50}, white = {255, 255, 255}, black = {0, 0, 0};
    const rgb colour = {16, 32, 48};
    // The map for local alpha, one entry per surface pixel: 0 keeps a pixel, 256 hides it and 128
    // halves it; entry 1 falls on the key pixel.
    short map[4] = {0, 0, 128, 256};
    // From the expected values: opaque and sprite move each pixel toward the blending colour by
    // factor / 256, so at 128 red 200 becomes (200 + 16) >> 1 = 108. Global alpha moves it toward
    // the background instead: (200 + 64) >> 1 = 132. Sprite and both alpha modes show the
    // background where the surface is black, and 256 in either alpha mode draws nothing.
    struct
    {
        const char* what;
        f_window_blend mode;
        int factor;
        bool withMap;
        rgb expect[4]; // over the surface [p, black (the key), white, p]
    } cases[] = {
        {"opaque 0: exact copy, black kept", f_window_blend_opaque, 0, false, {p, black, white, p}},
        {"opaque 128", f_window_blend_opaque, 128, false,
         {{108, 66, 49}, {8, 16, 24}, {135, 143, 151}, {108, 66, 49}}},
        {"opaque 256: flat colour", f_window_blend_opaque, 256, false, {colour, colour, colour, colour}},
        {"sprite 0", f_window_blend_sprite, 0, false, {p, bg, white, p}},
        {"sprite 128", f_window_blend_sprite, 128, false, {{108, 66, 49}, bg, {135, 143, 151}, {108, 66, 49}}},
        {"sprite 256", f_window_blend_sprite, 256, false, {colour, bg, colour, colour}},
        {"global alpha 0: keyed copy", f_window_blend_global_alpha, 0, false, {p, bg, white, p}},
        {"global alpha 128", f_window_blend_global_alpha, 128, false,
         {{132, 82, 57}, bg, {159, 159, 159}, {132, 82, 57}}},
        {"global alpha 256: not drawn", f_window_blend_global_alpha, 256, false, {bg, bg, bg, bg}},
        {"local alpha without a map: not drawn", f_window_blend_local_alpha, 0, false, {bg, bg, bg, bg}},
        {"local alpha 0", f_window_blend_local_alpha, 0, true, {p, bg, {159, 159, 159}, bg}},
        {"local alpha 128", f_window_blend_local_alpha, 128, true,
         {{132, 82, 57}, bg, {111, 111, 111}, bg}},
        {"local alpha 256: not drawn", f_window_blend_local_alpha, 256, true, {bg, bg, bg, bg}},
    };
    // In local alpha the factor and the map entry compound: at factor 128 and entry 128 the window
    // keeps 128 · 128 >> 8 = 64 of 256, so white over grey gives (255 · 64 + 64 · 192) >> 8 = 111.
    for (const auto& c : cases) {
        // Repaints the background each time, so every case starts from the same grey whatever the
        // last window left there.
        Back()->DrawRectangle(100, 100, 4, 1, Screen(bg));
        f_window* w = Make("w", root, 100, 100, 4, 1, c.mode, c.factor);
        w->AttachNewSurface();
        // 0x102030 is colour above, (16, 32, 48), in packed form.
        w->SetBlendingColor(0x102030);
        if (c.withMap)
            w->SetBlendingData(map);
        for (int x = 0; x < 4; x++)
            SetPixel(w->GetSurface(), x, 0, Screen(x == 1 ? black : x == 2 ? white : p));
        w->Update(0, 0, 4, 1);
        // Commits straight away instead of waiting for a tick.
        f_window::CommitUpdates();
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(BackPixel(100 + x, 100), c.expect[x]) << c.what << ", pixel " << x;
        delete w;
        f_window::CommitUpdates();
    }
}

TEST_F(WindowTreeTest, ChildrenCompoundTheirFactorWithTheParentsAndAreClippedToIt)
{
    const rgb bg = {64, 64, 64}, p = {200, 100, 50};
    Back()->DrawRectangle(0, 0, 300, 300, Screen(bg));
    // The parent has no surface of its own; its factor of 128 and its bounds apply to the three
    // children.
    f_window* parent = Make("parent", root, 100, 100, 4, 4, f_window_blend_global_alpha, 128);
    f_window* half = Make("half", parent, 0, 0, 1, 1, f_window_blend_global_alpha, 0);
    f_window* faded = Make("faded", parent, 1, 0, 1, 1, f_window_blend_global_alpha, 128);
    // big takes Make's default blending; at 8 by 8 from (2, 2) only its 2 by 2 corner lies inside
    // the 4 by 4 parent.
    f_window* big = Make("big", parent, 2, 2, 8, 8);
    for (f_window* w : {half, faded, big}) {
        w->AttachNewSurface();
        w->GetSurface()->DrawRectangle(0, 0, w->GetWidth(), w->GetHeight(), Screen(p));
    }
    root->Update(0, 0, 800, 600); // one rectangle over the parent and beyond
    f_window::CommitUpdates();
    EXPECT_EQ(BackPixel(100, 100), (rgb{132, 82, 57})) << "256 − (256·128 >> 8) = 128";
    // A child factor f and parent factor g combine as 256 − ((256 − f) · (256 − g) >> 8). At 192
    // faded keeps 64 of 256, giving red (200 · 64 + 64 · 192) >> 8 = 98.
    EXPECT_EQ(BackPixel(101, 100), (rgb{98, 73, 60})) << "256 − (128·128 >> 8) = 192";
    EXPECT_EQ(BackPixel(103, 103), (rgb{100, 50, 25})) << "an opaque child fades toward its colour";
    EXPECT_EQ(BackPixel(104, 104), bg) << "children are clipped to their parent";
    EXPECT_EQ(BackPixel(103, 104), bg);
}

TEST_F(WindowTreeTest, ASurfaceSmallerThanItsWindowIsNeverReadPast)
{
    const rgb bg = {64, 64, 64}, p = {200, 100, 50};
    Back()->DrawRectangle(0, 0, 300, 300, Screen(bg));
    // A 2 by 1 surface, made in the test display's format, for a 5 by 3 window.
    f_surface small(test_screen::GetDisplay(), 2, 1);
    small.DrawRectangle(0, 0, 2, 1, Screen(p));
    short map[2] = {0, 0};
    // In both modes only the surface's area is drawn: x 102, past its width, and y 101, past its
    // height, keep the background.
    for (f_window_blend mode : {f_window_blend_opaque, f_window_blend_local_alpha}) {
        f_window* w = Make("w", root, 100, 100, 5, 3, mode, 0);
        w->AttachExistingSurface(&small);
        w->SetBlendingData(map);
        // No Update call: committing what the window's setup queued is expected to draw it.
        f_window::CommitUpdates();
        EXPECT_EQ(BackPixel(101, 100), p);
        EXPECT_EQ(BackPixel(102, 100), bg);
        EXPECT_EQ(BackPixel(100, 101), bg);
        delete w; // not the owner: the surface survives
        f_window::CommitUpdates();
    }
    EXPECT_EQ(small.GetWidth(), 2);
}

TEST_F(WindowTreeTest, DeletingAWindowDeletesItsSubtreeAndReleasesItsRoles)
{
    f_window* a = Make("a", root, 10, 10, 50, 50);
    f_window* a1 = Make("a1", a, 5, 5, 10, 10);
    f_window::CommitUpdates();
    // (16, 16) lies in a1, which sits at (15, 15) on screen, so the move makes a1 the window under
    // the pointer and the press makes it the clicked window and the keyboard focus.
    f_window::DispatchEvent(f_event_move, 16, 16, 0);
    f_window::DispatchEvent(f_event_button_down, 16, 16, 0);
    EXPECT_EQ(f_window::GetWndOver(), a1);
    EXPECT_EQ(f_window::GetWndClicked(), a1);
    EXPECT_EQ(f_window::GetKbdFocus(), a1);
    f_window::CommitUpdates();

    // Only a's area is queued, since a1 lies inside it; a1's roles are cleared and the focus
    // returns to the root.
    delete a;
    EXPECT_EQ(Queue(), (std::vector<rect>{{10, 10, 50, 50}}));
    EXPECT_TRUE(root->GetChildren().IsEmpty());
    EXPECT_EQ(f_window::GetWndOver(), nullptr);
    EXPECT_EQ(f_window::GetWndClicked(), nullptr);
    EXPECT_EQ(f_window::GetKbdFocus(), root);
}
