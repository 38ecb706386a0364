// Buttons, labels and image windows driven through the window tree.

#include <cstring>

#include "f_display.h"
#include "f_image_png.h"
#include "png_writer.h"
#include "test_files.h"
#include <algorithm>
#include "f_surface.h"
#include "f_window_button.h"
#include "f_window_image.h"
#include "f_window_text.h"
#include "test_screen.h"
#include "test_widgets.h"

namespace {

// Posted messages in posting order, compared whole so that a missing or extra message fails the
// case.
typedef std::vector<std::string> posted_t;

// A 100 by 20 button at (50, 50) labelled "OK", command 5.
class ButtonTest : public WidgetTest
{
protected:
    // The button goes on the root in the given mode and is committed before it is returned, so the
    // first Press already hits it; the caller deletes it. The font is set before the text because
    // SetText without a font leaves the label empty.
    f_window_button* Button(int mode)
    {
        auto* b = new f_window_button(root, 50, 50, 100, 20, f_window_blend_sprite, 0);
        b->SetMode(mode);
        b->SetFont(font.get());
        b->SetTextColor(0xFFFFFF);
        b->SetText("OK");
        b->SetCommand(5);
        b->SetVisibility(true);
        f_window::CommitUpdates();
        return b;
    }
    // Pixel width of t in the fixture's font; tests use it to predict label positions and widths
    // instead of hard-coding font metrics.
    int TextWidth(const char* t)
    {
        int width = 0;
        font->GetTextWidth(t, width);
        return width;
    }
};

} // namespace

TEST_F(ButtonTest, APushButtonPostsItsCommandOnlyWhenReleasedOverItself)
{
    struct
    {
        const char* what;
        int releaseX, releaseY;
        posted_t posted;
    } cases[] = {
        {"released over itself", 60, 55, {"n77", "c5"}},
        {"released elsewhere", 300, 300, {"n77"}},
    };
    // Each case builds and deletes its own button, so a frame or selection left by one case cannot
    // reach the next.
    for (const auto& c : cases) {
        f_window_button* b = Button(f_window_button::ModePush);
        Move(60, 55);
        Press(60, 55);
        // Frame 3 shows while a push button is held down with the pointer over it.
        EXPECT_EQ(b->GetFrame(), 3) << c.what;
        Move(c.releaseX, c.releaseY);
        Release(c.releaseX, c.releaseY);
        // The press notification "n77" is posted in both cases; only a release over the button
        // adds its command "c5".
        EXPECT_EQ(TakePosted(), c.posted) << c.what;
        // A push button is never left selected, whether or not its command was posted.
        EXPECT_FALSE(b->GetSelection()) << c.what;
        delete b;
    }
}

TEST_F(ButtonTest, AToggleButtonShowsFrameFourAndItsLabelRightOfCentre)
{
    f_window_button* b = Button(f_window_button::ModeToggle);
    f_window* label = b->GetTextChild();
    int height = 0;
    font->GetHeightPix(height);
    // The label is centred, then a toggle shifts it 10 pixels right. Example: a 14 pixel wide "OK"
    // and a 12 pixel font give centreX 43 and centreY 4, so the label sits at (53, 4).
    const int centreX = (100 - TextWidth("OK")) / 2, centreY = (20 - height) / 2;
    EXPECT_EQ(b->GetFrame(), 1);
    EXPECT_EQ(label->GetX(), centreX + 10);
    EXPECT_EQ(label->GetY(), centreY);

    Move(60, 55);
    Press(60, 55);
    EXPECT_EQ(b->GetFrame(), 4);
    // The image child holds the frames stacked vertically; frame n moves it up n button heights,
    // so frame 4 of a 20 pixel button gives -80 and frame 1 gives -20.
    EXPECT_EQ(b->GetImageChild()->GetY(), -4 * 20);
    EXPECT_EQ(label->GetX(), centreX + 11) << "pressed labels shift by one pixel";
    EXPECT_EQ(label->GetY(), centreY + 1);
    Release(60, 55);
    EXPECT_EQ(TakePosted(), (posted_t{"n77", "c5"}));
    EXPECT_TRUE(b->GetSelection());
    EXPECT_EQ(b->GetFrame(), 4) << "a selected toggle stays in frame 4";
    Move(400, 400);
    // Leaving the button returns its state to normal, but the selection keeps frame 4.
    EXPECT_EQ(b->GetState(), f_window_state_normal);
    EXPECT_EQ(b->GetFrame(), 4);

    // Clearing the selection in code returns to frame 1 without any pointer event.
    b->SetSelection(false);
    EXPECT_EQ(b->GetFrame(), 1);
    EXPECT_EQ(b->GetImageChild()->GetY(), -20);
    delete b;
}

TEST_F(ButtonTest, APressOnADisabledButtonPostsOnlyThePressNotification)
{
    f_window_button* b = Button(f_window_button::ModePush);
    // Frame 0 is the disabled frame.
    b->SetState(f_window_state_disabled);
    EXPECT_EQ(b->GetFrame(), 0);
    // Cleared so that Seen reports only the press below.
    log.clear();
    Press(60, 55);
    Release(60, 55);
    EXPECT_EQ(TakePosted(), (posted_t{"n77"}));
    // The disabled button does not take the press, so the tree walk hands it to the root, yet the
    // press notification is still posted.
    EXPECT_EQ(Seen(f_event_button_down), (std::vector<std::string>{"root"})) << "the press goes on to the parent";

    // The notification is set on the class rather than on one button; -1 cast to unsigned long
    // turns it off.
    f_window_button::SetDownNotification(static_cast<unsigned long>(-1));
    b->SetState(f_window_state_normal);
    Press(60, 55);
    Release(60, 55);
    EXPECT_EQ(TakePosted(), (posted_t{"c5"})) << "no press notification when turned off";
    delete b;
}

TEST_F(ButtonTest, SetTextWithoutAFontChangesNothing)
{
    auto* b = new f_window_button(root, 0, 0, 100, 20, f_window_blend_sprite, 0);
    b->SetText("Start");
    // Without a font the text child stays empty with width 0.
    EXPECT_STREQ(b->GetTextChild()->GetText(), "");
    EXPECT_EQ(b->GetTextChild()->GetWidth(), 0);
    b->SetFont(font.get());
    b->SetText("Start");
    EXPECT_STREQ(b->GetTextChild()->GetText(), "Start");
    EXPECT_EQ(b->GetTextChild()->GetWidth(), TextWidth("Start"));
    // A label wider than the button is kept inside its surface.
    b->SetText("A label far too long for its button");
    // The label's width is clamped to the button's 100 pixels.
    EXPECT_EQ(b->GetTextChild()->GetWidth(), 100);
    delete b;
}

TEST_F(ButtonTest, AnEmptyLabelKeepsItsPreviousText)
{
    auto* label = new f_window_text(root, 10, 10, 120, 30, f_window_blend_local_alpha, 0);
    label->SetVisibility(true);
    label->SetText("Par 3");
    // A map entry of -1 marks an undrawn pixel; text set before a font and colour draws nothing
    // yet.
    EXPECT_EQ(label->GetMap()[0], -1) << "nothing drawn without a font and colour";
    label->SetFont(font.get());
    label->SetTextColor(0xFFFFFF);
    // Setting the font and colour draws the stored "Par 3", so this snapshot holds that text.
    std::vector<short> drawn(label->GetMap(), label->GetMap() + 120 * 30);
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), short(-1)), 120 * 30) << "the text was drawn";
    // An empty text leaves the previous drawing untouched.
    label->SetText("");
    EXPECT_EQ(std::vector<short>(label->GetMap(), label->GetMap() + 120 * 30), drawn);
    label->SetTextColor(f_window_text::NoColor);
    label->SetText("Par 4");
    EXPECT_EQ(std::vector<short>(label->GetMap(), label->GetMap() + 120 * 30), drawn) << "no colour draws nothing";
    // The format is expanded before measuring, so "Par %d" with 4 measures as "Par 4".
    EXPECT_EQ(label->GetFormattedTextWidth("Par %d", 4), TextWidth("Par 4"));
    delete label;
}

TEST_F(ButtonTest, TheButtonImageIsAnOwnCopyOfTheFiveFrames)
{
    test_folder folder;
    // 8 by 10 pixels at three bytes each; the values wrap in unsigned char.
    std::vector<unsigned char> rgb(8 * 10 * 3);
    for (size_t i = 0; i < rgb.size(); i++)
        rgb[i] = static_cast<unsigned char>(i * 5);
    const std::string path = folder.Write("frames.png", png_writer::EncodeRgb(8, 10, rgb));
    auto* image = new f_image_png(test_screen::GetDisplay());
    ASSERT_EQ(image->Read(path.c_str()), f_resource_ok);
    // A 2 pixel high button over the 10 pixel image gives five frames of 2 rows.
    auto* b = new f_window_button(root, 0, 0, 8, 2, f_window_blend_sprite, 0);
    b->SetImage(image);
    f_surface* shown = b->GetImageChild()->GetSurface();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, image->GetSurface()) << "the copy shares the decoded pixels";
    // Deleting the source image must leave the button's copy and its surface usable.
    delete image;
    EXPECT_EQ(b->GetImageChild()->GetSurface()->GetHeight(), 10) << "the copy outlives the image it was given";
    EXPECT_EQ(b->GetImageChild()->GetHeight(), 10);
    // Frame 1 of a 2 pixel high button puts the image child at -2.
    EXPECT_EQ(b->GetImageChild()->GetY(), -2);
    delete b;
}
