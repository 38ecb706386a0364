/*
 * Tests KSplitView's autosave on a shown three-pane splitter. SplitFixture removes the defaults
 * key before and after each test and can write a saved frame list directly, so each test controls
 * what loading finds. The tests cover the order of the two setters, a saved list shorter than the
 * panes, the text saved on resize, and texts rectFromString refuses.
 */
#include "KSplitView.h"
#include "UserDefaults.h"

#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

#include <numeric>

namespace {

// A shown splitter of three panes; its saved frames are removed first.
struct SplitFixture {
    explicit SplitFixture(const QString &name) : key(QStringLiteral("KSplitView ") + name)
    {
        UserDefaults::standard().remove(key);
        for (int i = 0; i < 3; ++i)
            split.addWidget(new QWidget);
        // total is the sum of the pane sizes after layout, without the handles.
        split.resize(302, 100);
        split.show();
        const QList<int> sizes = split.sizes();
        total = std::accumulate(sizes.cbegin(), sizes.cend(), 0);
    }
    ~SplitFixture() { UserDefaults::standard().remove(key); }

    void save(const QList<int> &widths)
    {
        QVariantList frames;
        int x = 0;
        for (int width : widths) {
            frames.append(KSplitView::stringFromRect(QRect(x, 0, width, 100)));
            // Each frame starts after the previous pane and its handle, as laid-out frames do;
            // only the widths are read back.
            x += width + split.handleWidth();
        }
        UserDefaults::standard().setValue(key, frames);
    }

    QString key;
    KSplitView split;
    int total = 0;
};

TEST(KSplitView, NamedBeforeSavingIsOnLoadsNothingThenSwitchingOnLoads)
{
    SplitFixture f("Order");
    const QList<int> before = f.split.sizes();
    // The three widths add up to total, so the panes can take them exactly.
    f.save({20, 30, f.total - 50});

    f.split.setAutosaveName("Order");
    // Naming alone loads nothing while autosave is off.
    EXPECT_EQ(f.split.sizes(), before);
    f.split.setAutosaveSplitSubviews(true);
    EXPECT_EQ(f.split.sizes(), (QList<int>{20, 30, f.total - 50}));
}

TEST(KSplitView, ShorterSavedArraySetsOnlyThoseSubviews)
{
    SplitFixture f("Short");
    const QList<int> before = f.split.sizes();
    // Moves 15 from the second pane to the first, keeping their sum; the third pane has no saved
    // frame and keeps its size.
    f.save({before[0] + 15, before[1] - 15});

    // Opposite order: switching on with no name loads nothing; the naming then loads.
    f.split.setAutosaveSplitSubviews(true);
    f.split.setAutosaveName("Short");
    EXPECT_EQ(f.split.sizes(), (QList<int>{before[0] + 15, before[1] - 15, before[2]}));
}

TEST(KSplitView, SavesFramesAsRectangleTextsWhenResized)
{
    SplitFixture f("Text");
    f.split.setAutosaveName("Text");
    f.split.setAutosaveSplitSubviews(true);
    // Naming and switching on only load; nothing is written before the first size change.
    EXPECT_FALSE(UserDefaults::standard().contains(f.key));

    // The resize saves through resizeEvent.
    f.split.resize(402, 120);
    const QVariantList frames = UserDefaults::standard().value(f.key).toList();
    ASSERT_EQ(frames.size(), 3);
    static const QRegularExpression form(R"(^\{\{-?\d+, -?\d+\}, \{\d+, \d+\}\}$)");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(form.match(frames[i].toString()).hasMatch()) << frames[i].toString().toStdString();
        EXPECT_EQ(frames[i].toString(), KSplitView::stringFromRect(f.split.widget(i)->geometry()));
    }
    EXPECT_EQ(KSplitView::rectFromString(frames[0].toString()), f.split.widget(0)->geometry());
}

TEST(KSplitView, SavedTextsThatAreNoFramesAreNotRead)
{
    for (const char *text : {"", "{{0, 0}, {10}}", "{{0, 0}, {-5, 4}}", "{{0, 0}, {1e300, 4}}", "{{0, 0}, {1.2.3, 4}}",
                             "{{0, 0}, {10, 10}} trailing"})
        EXPECT_FALSE(KSplitView::rectFromString(QString::fromLatin1(text))) << text;
    EXPECT_EQ(KSplitView::rectFromString("{{1.5, 2}, {30, 40.4}}"), QRect(2, 2, 30, 40));
}

} // namespace
