#include "MergeReadStatus.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(MergeReadStatus, RuleTable)
{
    const QVariant none;
    const struct {
        int comparison;
        QVariant mine;
        QVariant other;
        QVariant result;
    } cases[] = {
        {-1, 0, none, 1}, {1, 0, 0, 1},      {-1, -1, 1, 1},   // another date: unread
        {0, 0, none, 0},  {0, -1, none, -1}, {0, none, none, none}, // nothing to merge: mine
        {0, 1, 0, 0},     {0, -1, 0, 0},                          // read on the other side: read
        {0, 0, 1, 0},     {0, -1, 1, -1},                         // unread on the other side: mine
        {0, 0, -1, 1},    {0, 0, 7, 1},      {0, 0, "x", 1},   // anything else: unread
    };
    const MergeReadStatus rule;
    for (const auto &c : cases) {
        const QVariant result = rule.merge(c.mine, c.other, c.comparison);
        EXPECT_EQ(result.isNull(), c.result.isNull())
            << c.comparison << " " << c.mine.toString().toStdString() << " " << c.other.toString().toStdString();
        EXPECT_EQ(result.toInt(), c.result.toInt())
            << c.comparison << " " << c.mine.toString().toStdString() << " " << c.other.toString().toStdString();
    }
}
