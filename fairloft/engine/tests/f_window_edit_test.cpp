// The edit field driven through the window tree, and the caret inversion.

#include <string>

#include "f_anim.h"
#include "f_display.h"
#include "f_surface.h"
#include "f_window_edit.h"
#include "test_pixels.h"
#include "test_screen.h"
#include "test_widgets.h"

namespace {

// A 120 by 24 field at (100, 100) with the keyboard focus.
class EditTest : public WidgetTest
{
protected:
    // A press and release at (110, 105), inside the field, gives it the keyboard focus; TakePosted
    // then drops what that click posted, so tests start with an empty queue.
    f_window_edit* Field()
    {
        auto* e = new f_window_edit(root, 100, 100, 120, 24, f_window_blend_sprite, 0);
        e->SetFont(font.get());
        e->SetTextColor(0xFFFFFF);
        e->SetBgColors(0x202020, 0x404040);
        e->SetCommand(9);
        e->SetVisibility(true);
        f_window::CommitUpdates();
        Press(110, 105);
        Release(110, 105);
        TakePosted();
        return e;
    }
    // Keys and characters carry their code in the last argument; the coordinates are unused here.
    static void Key(unsigned int key) { f_window::DispatchEvent(f_event_key_down, 0, 0, key); }
    static void Type(const std::string& s)
    {
        // Going through unsigned char keeps bytes above 127 as 128 to 255 instead of negative
        // values.
        for (unsigned char c : s)
            f_window::DispatchEvent(f_event_char, 0, 0, c);
    }
};

} // namespace

TEST_F(EditTest, KeysAndCharactersEditAroundTheCaret)
{
    struct
    {
        const char* what;
        std::string start;
        unsigned long max;
        std::vector<int> keys; // key codes; values of 1000 and above type the character key - 1000
        std::string text;
        int caret;
    } cases[] = {
        {"a fourth character past maximum 3", "", 3, {1000 + 'a', 1000 + 'b', 1000 + 'c', 1000 + 'd'}, "abc", 3},
        {"maximum 3 cuts a longer text", "abcdef", 3, {}, "abc", 3},
        {"characters above 126 change nothing", "ab", 511, {1000 + 0xE9, 1000 + 127, 1000 + 31}, "ab", 2},
        {"backspace at 0 changes nothing", "ab", 511, {f_key_left, f_key_left, f_key_backspace}, "ab", 0},
        {"delete at the end changes nothing", "ab", 511, {f_key_delete}, "ab", 2},
        {"backspace removes before the caret", "abc", 511, {f_key_left, f_key_backspace}, "ac", 1},
        {"delete removes at the caret", "abc", 511, {f_key_left, f_key_left, f_key_delete}, "ac", 1},
        {"typing inserts at the caret", "ac", 511, {f_key_left, 1000 + 'b'}, "abc", 2},
        {"right stops at the end", "a", 511, {f_key_right, f_key_right}, "a", 1},
    };
    for (const auto& c : cases) {
        f_window_edit* e = Field();
        // The text is set before the maximum, so lowering the maximum also cuts a text already
        // present, as the second case checks.
        e->SetText(c.start.c_str());
        e->SetMaxChars(c.max);
        for (int k : c.keys) {
            if (k >= 1000)
                f_window::DispatchEvent(f_event_char, 0, 0, static_cast<unsigned int>(k - 1000));
            else
                Key(static_cast<unsigned int>(k));
        }
        EXPECT_EQ(std::string(e->GetText()), c.text) << c.what;
        // The length must follow the text after every kind of edit.
        EXPECT_EQ(e->GetLength(), static_cast<int>(c.text.size())) << c.what;
        EXPECT_EQ(e->GetCaret(), c.caret) << c.what;
        delete e;
    }
}

// A character the field cannot take changes nothing but is not lost
// unseen: the background shows the other colour for a moment. The control
// characters that come with the editing keys are not typed characters.
TEST_F(EditTest, ARefusedCharacterBlinksTheBackground)
{
    const struct
    {
        const char* what;
        unsigned int ch;
        const char* text;
        bool blinks;
    } cases[] = {
        {"a Latin-1 letter", 0xEB, "ab", true},
        {"a letter past Latin-1", 0x141, "ab", true},
        {"printable ASCII past the maximum", 'z', "ab", true},
        {"printable ASCII", 'c', "abc", false},
        {"backspace's character", 8, "ab", false},
        {"return's character", 13, "ab", false},
        {"escape's character", 27, "ab", false},
        {"delete's character", 127, "ab", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f_window_edit* e = Field();
        e->SetText("ab");
        // Only the 'z' case lowers the maximum to the current length 2, so a printable character
        // is refused for length alone.
        if (c.ch == 'z')
            e->SetMaxChars(2);
        // Pixel (1, 1) samples the background before the event, to detect the blink's colour
        // change.
        const uint32_t before = GetPixel(e->GetSurface(), 1, 1);
        f_window::DispatchEvent(f_event_char, 0, 0, c.ch);
        EXPECT_STREQ(e->GetText(), c.text);
        EXPECT_EQ(e->IsBlinking(), c.blinks);
        EXPECT_EQ(GetPixel(e->GetSurface(), 1, 1) != before, c.blinks);
        // BlinkTicks steps of 20 ms each are enough for any blink to finish.
        for (int tick = 0; tick < f_window_edit::BlinkTicks; tick++)
            f_anim::ExecAnimStep(20);
        EXPECT_FALSE(e->IsBlinking());
        EXPECT_EQ(GetPixel(e->GetSurface(), 1, 1), before) << "the blink ends in the state's colour";
        delete e;
    }
    // A field deleted while it blinks leaves no blink behind.
    f_window_edit* e = Field();
    // 0xE9 is above 126, so it is refused and starts a blink animation, which raises f_anim's
    // count.
    f_window::DispatchEvent(f_event_char, 0, 0, 0xE9);
    const unsigned int running = f_anim::GetCount();
    delete e;
    // Deleting the field removes its running blink from the count.
    EXPECT_EQ(f_anim::GetCount(), running - 1);
}

TEST_F(EditTest, ReturnPostsTheCommandEvenWithAnEmptyText)
{
    f_window_edit* e = Field();
    EXPECT_TRUE(e->HasFocus());
    EXPECT_EQ(f_window::GetKbdFocus(), e);
    Key(f_key_return);
    // Only the command 9 is posted, although the text is empty.
    EXPECT_EQ(TakePosted(), (std::vector<std::string>{"c9"}));
    delete e;
}

TEST_F(EditTest, ALongTextScrollsSoThatTheCaretStaysVisible)
{
    f_window_edit* e = Field();
    // The 43 characters are wider than the 120 pixel field, so leading characters are skipped.
    Type("The quick brown fox jumps over the lazy dog");
    const int childWidth = e->GetTextChild()->GetWidth();
    EXPECT_GT(e->GetFirstVisible(), 0);
    // The caret box sits just right of the last character, inside the child.
    short* map = e->GetMap();
    bool caretSeen = false;
    // Searches the last 12 columns of the first map row for an entry of 0.
    for (int x = childWidth - 12; x < childWidth; x++)
        caretSeen = caretSeen || map[x] == 0;
    EXPECT_TRUE(caretSeen);

    // Back to the start: nothing is skipped any more.
    for (int i = 0; i < 60; i++)
        Key(f_key_left);
    EXPECT_EQ(e->GetCaret(), 0);
    EXPECT_EQ(e->GetFirstVisible(), 0);
    delete e;
}

TEST_F(EditTest, APressOnTheTextLineMovesTheCaret)
{
    f_window_edit* e = Field();
    e->SetText("abcdef");
    int wa = 0;
    font->GetTextWidth("a", wa);
    // One pixel past the width of "a", measured from the field's left edge at x 100, so the caret
    // lands after the first character.
    Press(100 + wa + 1, 101);
    Release(100 + wa + 1, 101);
    EXPECT_EQ(e->GetCaret(), 1);
    // x 219 is the field's last column, far right of "abcdef".
    Press(100 + 119, 101);
    Release(100 + 119, 101);
    EXPECT_EQ(e->GetCaret(), 6) << "past the text: the end";
    delete e;
}

TEST(InvertRectangle, FlipsTheMapOrDropsTheWholeRectangle)
{
    f_display* display = test_screen::GetDisplay();
    struct
    {
        const char* what;
        int x, y, w, h;
        bool drawn;
    } cases[] = {
        {"inside", 1, 1, 2, 3, true},
        {"negative x", -1, 0, 2, 2, false},
        {"negative y", 0, -1, 2, 2, false},
        {"zero width", 1, 1, 0, 2, false},
        {"zero height", 1, 1, 2, 0, false},
        {"leaves the surface", 4, 4, 2, 2, false},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh 5 by 5 surface and 25 map entries of 56; an inverted entry
        // becomes 200, so counting entries of 200 counts inverted pixels.
        f_surface s(display, 5, 5);
        s.DrawRectangle(0, 0, 5, 5, 0);
        std::vector<short> map(25, 56);
        InvertRectangle(&s, map.data(), c.x, c.y, c.w, c.h, 0xFFFFFF);
        int inverted = 0;
        for (short e : map)
            inverted += e == 200;
        // A rectangle is not clipped: the (4, 4) 2 by 2 case overlaps one pixel of the surface,
        // yet nothing at all is inverted.
        EXPECT_EQ(inverted, c.drawn ? c.w * c.h : 0) << c.what;
    }
}
