#include "MVSearchList.h"

#include "MivoraKeys.h"
#include "UserDefaults.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char *text;
    QStringList keywords;
    bool isAND;
};

TEST(MVSearchListTest, SplitsAtBlanksWithAndElseAtCommasWithOr)
{
    const SplitCase cases[] = {
        {"gamma", {"gamma"}, false},
        {"alpha beta", {"alpha", "beta"}, true},
        {"alpha,,beta", {"alpha", "beta"}, false},
        {"alpha, beta", {"alpha,", "beta"}, true},
        {"c++ (x", {"c++", "(x"}, true},
        {"  ", {}, true},
    };
    for (const SplitCase &c : cases) {
        bool isAND = !c.isAND;
        EXPECT_EQ(MVSearchList::splitSearchText(QString::fromUtf8(c.text), &isAND), c.keywords) << c.text;
        EXPECT_EQ(isAND, c.isAND) << c.text;
    }
}

QStringList menuTitles(const QMenu *menu)
{
    QStringList titles;
    for (const QAction *item : menu->actions())
        titles << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return titles;
}

TEST(MVSearchListTest, ScopeAndRecentSearchesSurviveARestart)
{
    UserDefaults::standard().remove(SearchIndex);
    UserDefaults::standard().remove(MVSearchList::recentsKey);

    MVSearchList *first = MVSearchList::create();
    first->awakeFromNib();
    EXPECT_EQ(first->searchIndex(), 0);
    EXPECT_EQ(menuTitles(first->searchMenu()), QStringList({"All Sites", "Selected Sites"}));

    first->selectSearchMenu("Selected Sites");
    for (int i = 0; i < 12; ++i)
        first->doSearch(QStringLiteral("word%1").arg(i));
    first->doSearch("word5"); // already there: stays where it is

    MVSearchList *second = MVSearchList::create();
    second->awakeFromNib();
    EXPECT_EQ(second->searchIndex(), 1);
    const QStringList recents = second->recentSearches();
    ASSERT_EQ(recents.size(), MVSearchList::maxRecents);
    EXPECT_EQ(recents.first(), "word11");
    EXPECT_EQ(recents.last(), "word2");

    const QList<QAction *> items = second->searchMenu()->actions();
    ASSERT_EQ(items.size(), 2 + 1 + 1 + 10 + 1 + 1);
    EXPECT_TRUE(items.at(1)->isChecked());
    EXPECT_FALSE(items.at(0)->isChecked());
    EXPECT_EQ(items.at(3)->text(), "Recents");
    EXPECT_EQ(items.at(3)->data().toInt(), MVSearchList::recentsTag);
    EXPECT_EQ(items.last()->text(), "Clear Recents");
    EXPECT_EQ(items.last()->data().toInt(), MVSearchList::clearRecentsTag);

    items.last()->trigger();
    MVSearchList *third = MVSearchList::create();
    third->awakeFromNib();
    EXPECT_TRUE(third->recentSearches().isEmpty());
    EXPECT_EQ(menuTitles(third->searchMenu()), QStringList({"All Sites", "Selected Sites"}));
}

} // namespace
