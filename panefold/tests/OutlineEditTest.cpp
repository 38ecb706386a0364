// In-place edits through the view's own editor.

#include "KOutlineDataSource.h"
#include "KOutlineView.h"
#include "KTree.h"
#include "OutlineFixture.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(OutlineEdit, Table)
{
    // typed is the editor's text; stored is the title expected afterwards.
    const struct {
        const char *typed;
        const char *stored;
    } cases[] = {
        {"Renamed", "Renamed"},
        {"", "a1"}, // an empty title keeps the old one
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        std::unique_ptr<KTree> root = treeFromText("A(a1 a2)");
        KTree *node = findNode(root.get(), "a1");
        // A second key in the object checks that the edit changes only the title.
        node->setObject(QVariantMap{{"title", "a1"}, {"rdf_uri", "http://a.example/"}});
        KOutlineDataSource source(root.get());
        QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::Fatal);
        KOutlineView view;
        source.connect(&view);
        view.show();
        view.expandAll();

        view.edit(source.indexOfItem(node));
        // The only QLineEdit under the view is the open editor.
        auto *editor = view.findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits through a queued call

        // The stored title equals the typed text, or the old one when nothing was typed.
        EXPECT_EQ(node->object().toMap().value("title").toString(), QString::fromLatin1(c.stored));
        EXPECT_EQ(node->object().toMap().value("rdf_uri").toString(), "http://a.example/");
        // The model's data for the row reports the same title.
        EXPECT_EQ(source.data(source.indexOfItem(node)).toString(), QString::fromLatin1(c.stored));
    }
}

} // namespace
