// The score sheet after each hole of a course, and the end-of-course sheet.

#include <cstdio>

#include "f_anim.h"
#include "f_debug.h"
#include "f_display.h"
#include "f_font.h"
#include "f_image.h"
#include "f_surface.h"
#include "f_window.h"
#include "f_window_button.h"
#include "f_window_image.h"
#include "f_window_text.h"
#include "g_app.h"
#include "g_game.h"

// Read by ShowScore and deleted by DestroyScore; ShowScore asserts that both pointers are null, so
// DestroyScore must run between two sheets.
f_image* g_game::_lpImgScoreBg = nullptr;
f_window_image* g_game::_lpWndScoreBg = nullptr;

namespace {

// A text centred in a box of the sheet, in the small font; a text wider
// than the box less its margins is cut at them, so that it never runs over
// the grid.
void AddCentredText(f_window* parent, int bx, int by, int bw, int bh, unsigned int colour, const char* text)
{
    // The margin is 6 pixels on each side, so a 50-pixel box takes text at most 38 pixels wide.
    constexpr int kMargin = 6;
    f_font* font = g_game::_lpFntSmall;
    int tw = 0, th = 0;
    // A failed width query or a non-positive width falls back to 1, so the label is at least one
    // pixel wide.
    if (font->GetTextWidth(text, tw) != f_resource_ok || tw <= 0)
        tw = 1;
    // Example: bw 50 and a measured width of 60 give tw 38, and the label starts at bx + 6.
    if (tw > bw - 2 * kMargin)
        tw = bw - 2 * kMargin;
    if (font->GetHeightPix(th) != f_resource_ok || th <= 0)
        th = 1;
    // The label is centred on the box, for example bx 230, bw 50 and tw 20 give x 245.
    f_window_text* label =
        new f_window_text(parent, bx + (bw - tw) / 2, by + (bh - th) / 2, tw, th, f_window_blend_local_alpha, 0);
    label->SetFont(font);
    label->SetTextColor(colour);
    label->SetText(text);
    label->SetVisibility(true);
}

// A button as wide as the shared wide plate and 40 pixels high, with white text in the small font.
f_window_button* AddWideButton(f_window* parent, int x, int y, unsigned int text, unsigned int command)
{
    f_image* plate = g_game::_lpImgWideButtonBg;
    f_window_button* bt = new f_window_button(parent, x, y, plate->GetWidth(), 40, f_window_blend_global_alpha, 40);
    bt->SetImage(plate);
    bt->SetFont(g_game::_lpFntSmall);
    bt->SetTextColor(0xFFFFFF);
    bt->SetText(g_app::GetText(text));
    bt->SetCommand(command);
    bt->SetVisibility(true);
    return bt;
}

} // namespace

// Builds the whole grid as labels on the sheet window, slides the sheet in from the right edge
// over 200, and leaves the par and score totals for ShowEndOfCourse.
void g_game::ShowScore()
{
    F_ASSERT(_lpWndScoreBg == nullptr && _lpImgScoreBg == nullptr);
    const int W = _lpDisplay->GetWidth(), H = _lpDisplay->GetHeight();
    _lpImgScoreBg = ReadImage("scorebg.png");
    const int w = _lpImgScoreBg->GetWidth(), h = _lpImgScoreBg->GetHeight();
    // The sheet starts at x = W, just past the right edge, and AnimatePosition brings it to x 0.
    _lpWndScoreBg = new f_window_image(_lpWndRoot, W, (H - h) / 2, w, h, f_window_blend_sprite, 0);
    _lpWndScoreBg->SetImage(_lpImgScoreBg);
    _lpWndScoreBg->AnimatePosition(W, (H - h) / 2, 0, (H - h) / 2, 0, 200);

    constexpr unsigned int kBlack = 0x000000;
    AddCentredText(_lpWndScoreBg, 10, 10, 170, 30, kBlack, g_app::GetText(78));

    // Running sums per row: par, strokes, strokes - par.
    int sums[4] = {0, 0, 0, 0};
    char text[32];
    // Block 0 holds holes 1 to 9 and block 1 holds holes 10 to 18, since i = 9 * b + c - 2 maps b
    // 1 and c 2 to index 9, which is hole 10.
    for (int b = 0; b < 2; b++) {
        // A block outside the mode keeps only the name, the labels and the totals.
        const bool holesShown = !(_nMode == 2 && b == 0) && !(_nMode == 1 && b == 1);
        // Rows are hole number, par, strokes and strokes less par; the row labels are texts 79 to
        // 82.
        for (int r = 0; r < 4; r++) {
            for (int c = 0; c < 12; c++) {
                // The name is drawn once per block, on row 2 with a 60-pixel box, so it spans rows
                // 2 and 3.
                if (c == 0 && r != 2)
                    continue;
                // The totals column is on block 1 alone, and sums is never reset between blocks,
                // so the totals cover every counted hole of both blocks.
                if (c == 11 && b != 1)
                    continue;
                const bool hole = c >= 2 && c <= 10;
                if (hole && !holesShown)
                    continue;
                const int i = 9 * b + c - 2;
                // A hole with zero strokes leaves its strokes and difference cells blank and adds
                // nothing to those sums, though its number and par still count.
                if (hole && r >= 2 && _nHoleStrokes[i] == 0)
                    continue;
                const char* cell = text;
                if (c == 0) {
                    cell = _szPlayerName;
                } else if (c == 1) {
                    cell = g_app::GetText(79 + static_cast<unsigned int>(r));
                } else if (c == 11) {
                    if (r == 0)
                        cell = g_app::GetText(83);
                    else
                        std::snprintf(text, sizeof text, "%d", sums[r]);
                } else {
                    // Example: hole index 2 with par 4 and 6 strokes gives {3, 4, 6, 2}.
                    const int values[4] = {i + 1, _nHolePar[i], _nHoleStrokes[i], _nHoleStrokes[i] - _nHolePar[i]};
                    sums[r] += values[r];
                    std::snprintf(text, sizeof text, "%d", values[r]);
                }
                // Hole columns sit at 130 + 50 * c, so columns 2 to 10 run from 230 to 630 and the
                // 100-wide totals column starts at 680.
                const int bx = c == 0 ? kScoreNameX : c == 1 ? kScoreLabelX : 130 + 50 * c;
                const int bw = c == 0 ? kScoreNameWidth : c == 1 ? kScoreLabelWidth : c == 11 ? 100 : 50;
                // Rows are 30 pixels apart and blocks 120, so block 1 row 0 is at y 170.
                const int by = 50 + 120 * b + 30 * r;
                AddCentredText(_lpWndScoreBg, bx, by, bw, c == 0 ? 60 : 30, kBlack, cell);
            }
        }
    }
    // The course par covers the shown holes, and the final score is the sum of differences over
    // the played ones; ShowEndOfCourse asserts that the par is non-zero.
    _nCoursePar = sums[1];
    _nFinalScore = sums[3];

    // The menu button now moves to the next hole; its label is text 59 on the last hole and text
    // 58 otherwise.
    if (_lpWndPlayBtMenu) {
        _lpWndPlayBtMenu->SetCommand(CmdNextHole);
        _lpWndPlayBtMenu->SetText(g_app::GetText(_nHoleIndex >= GetLastHole() ? 59 : 58));
    }
    _lpWndScoreBg->SetVisibility(true);
}

// Slides the sheet off the left edge over 200 but frees nothing; DestroyScore does that.
void g_game::HideScore()
{
    if (!_lpWndScoreBg)
        return;
    const int x = _lpWndScoreBg->GetX(), y = _lpWndScoreBg->GetY();
    _lpWndScoreBg->AnimatePosition(x, y, -_lpWndScoreBg->GetWidth(), y, 0, 200);
}

// The window goes before the image it shows.
void g_game::DestroyScore()
{
    delete _lpWndScoreBg;
    _lpWndScoreBg = nullptr;
    delete _lpImgScoreBg;
    _lpImgScoreBg = nullptr;
}

void g_game::ShowEndOfCourse()
{
    const int W = _lpDisplay->GetWidth();

    // Shares the title's scrolling background, and ScrollTitleBg below scrolls it.
    _lpWndEndCourseScrollBg = CreateScrollingBackground();

    // The text panel stays put while the background scrolls beneath it.
    f_image* panel = ReadImage("endcoursebg.png");
    f_window_image* textBg = new f_window_image(_lpWndRoot, 0, 0, panel->GetWidth(), panel->GetHeight(),
                                                f_window_blend_global_alpha, 256);
    textBg->SetImage(panel);
    delete panel;
    _lpWndEndCourseTextBg = textBg;

    F_ASSERT(_nCoursePar != 0);
    char text[1024];
    // Course index 99 takes text 110, any other takes text 63; both are given par then score.
    std::snprintf(text, sizeof text, g_app::GetText(_nCourseIndex == 99 ? 110 : 63), _nCoursePar, _nFinalScore);
    // CreateMultilineText moves y past the last line, so the buttons come 24 pixels below the
    // text.
    int y = 250;
    CreateMultilineText(260, y, W - 260, 0, textBg, _lpFntSmall, 0xFFFFFF, text);

    const int by = y + 24;
    // The publish button is kept in a member so the publish code can reach it.
    _lpWndEndCourseBtPublish = AddWideButton(textBg, 260, by, 64, CmdPublish);
    // The back button sits 8 pixels to the right of the publish button.
    AddWideButton(textBg, 260 + _lpImgWideButtonBg->GetWidth() + 8, by, 65, CmdBack);

    int hs = 0;
    if (_lpFntSmall->GetHeightPix(hs) != f_resource_ok || hs <= 0)
        hs = 1;
    // The status line is 64 pixels below the button tops, which is 24 below the 40-pixel buttons.
    _lpWndEndCourseScoreStatus =
        new f_window_text(textBg, 260, by + 64, W - 260, hs, f_window_blend_local_alpha, 0);
    _lpWndEndCourseScoreStatus->SetFont(_lpFntSmall);
    _lpWndEndCourseScoreStatus->SetTextColor(0xFFFFFF);
    _lpWndEndCourseScoreStatus->SetVisibility(true);

    // The panel's blending factor goes from 256 to 0 at once, and the background's does the same
    // after a 200 delay.
    textBg->AnimateBlendingFactor(256, 0, 0, 200);
    _lpWndEndCourseScrollBg->AnimateBlendingFactor(256, 0, 200, 200);
    _lpWndEndCourseScrollBg->SetVisibility(true);
    textBg->SetVisibility(true);
    f_anim::StartAnim(ScrollTitleBg, nullptr);
}

void g_game::CleanupEndOfCourse()
{
    // A pending request is cancelled and joined first: its reply would be
    // shown on the status line deleted here.
    CancelPublish();
    // The buttons and the status line belong to the text panel.
    delete _lpWndEndCourseTextBg;
    // The panel's children went with it, so their pointers are only cleared.
    _lpWndEndCourseTextBg = nullptr;
    _lpWndEndCourseBtPublish = nullptr;
    _lpWndEndCourseScoreStatus = nullptr;
    // The scroll animation is stopped before the window it scrolls is deleted.
    f_anim::StopAnim(ScrollTitleBg, nullptr);
    delete _lpWndEndCourseScrollBg;
    _lpWndEndCourseScrollBg = nullptr;
}
