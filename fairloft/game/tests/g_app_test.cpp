/*
 * Checks the game's text table through g_app::GetText: every index below TextCount has an entry,
 * some indices hold known strings, some pairs of indices share one text, and indices 66 to 76 name
 * the stroke results in score order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "g_app.h"

TEST(TextTable, EveryEntryExists)
{
    for (unsigned int i = 0; i < g_app::TextCount; i++)
        EXPECT_NE(g_app::GetText(i), nullptr) << "entry " << i;
    EXPECT_STREQ(g_app::GetText(116), "Cancel");
}

TEST(TextTable, KnownEntries)
{
    EXPECT_STREQ(g_app::GetText(13), "Fairloft error");
    EXPECT_STREQ(g_app::GetText(6), "Unsupported pixel format (%d)");
    EXPECT_STREQ(g_app::GetText(16), "Fairloft");
    EXPECT_NE(std::strstr(g_app::GetText(19), "%s"), nullptr);
    EXPECT_EQ(std::string(g_app::GetText(93)).rfind("Published at ", 0), 0u);
}

TEST(TextTable, SharedEntriesAreTheSameText)
{
    // Each pair is a later index and the earlier one whose text it must repeat.
    const unsigned int pairs[][2] = {{28, 20}, {56, 25}, {82, 57}, {110, 63}};
    for (const auto& p : pairs)
        EXPECT_STREQ(g_app::GetText(p[0]), g_app::GetText(p[1])) << p[0] << " and " << p[1];
}

TEST(TextTable, ResultNoticesFollowTheScoreOrder)
{
    const char* names[] = {"Hole in one!", "Albatross!", "Eagle!", "Birdie!", "Par!", "Bogey",
                           "Double bogey", "Triple bogey", "Quadruple bogey", "Quintuple bogey",
                           "Too many strokes"};
    // Index 66 + i holds names[i], so 66 is a hole in one and 76 is too many strokes.
    for (unsigned int i = 0; i < 11; i++)
        EXPECT_STREQ(g_app::GetText(66 + i), names[i]);
}
