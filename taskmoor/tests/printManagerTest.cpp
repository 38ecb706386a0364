/*
 * Checks that text from a print job and a later title call joins in the print view in the title
 * font, that an installed fallback family is chosen, and that the view prints to a PDF file.
 */
#include "printManager.h"

#include "TestSupport.h"
#include "TmConnect.h"
#include "TmPanels.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// Gives an empty path, no replacement and discard for every prompt, so no dialog waits for a user
// during the test.
class NoPanels : public TmPanels {
public:
    QString openPath(const QString&) override { return {}; }
    QString savePath(const QString&) override { return {}; }
    bool confirmReplace(const QString&) override { return false; }
    void alert(const QString&, const QString&) override { }
    UnsavedAnswer askToSave() override { return UnsavedAnswer::Discard; }
};

TEST(printManager, AppendsTheCurrentTitleInTheTitleFont)
{
    TestSupport::ensureApplication();
    NoPanels panels;
    TmConnect window(&panels);
    auto* printView = window.findChild<QTextEdit*>(QStringLiteral("printView"));
    ASSERT_NE(printView, nullptr);

    window.findChild<QLineEdit*>(QStringLiteral("taskTitle"))->setText(QStringLiteral("Cut reeds"));
    window.printer()->generatePrintJob();
    window.findChild<QLineEdit*>(QStringLiteral("taskTitle"))->setText(QStringLiteral(" & burn"));
    window.printTitle();
    EXPECT_EQ(printView->toPlainText(), QStringLiteral("Cut reeds & burn"));

    QTextCursor cursor(printView->document());
    // Position 3 lies inside "Cut reeds", so the format read there is the one the first title was
    // written with.
    cursor.setPosition(3);
    const QFont font = cursor.charFormat().font();
    EXPECT_EQ(font.pointSize(), 16);
    ASSERT_FALSE(font.families().isEmpty());
    EXPECT_EQ(font.families().constFirst(), QStringLiteral("Lucida Grande"));

    // Without the named font a close sans-serif stands in.
    const QStringList candidates = printManager::titleFont().families();
    bool anyInstalled = false;
    for (const QString& family : candidates)
        anyInstalled = anyInstalled || QFontDatabase::hasFamily(family);
    // The resolved family can only be expected among the candidates when one of them is installed;
    // otherwise any family may be resolved.
    if (anyInstalled) {
        const QString used = QFontInfo(printManager::titleFont()).family();
        EXPECT_TRUE(candidates.contains(used)) << used.toStdString();
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("titles.pdf")));
    window.printer()->print(&printer);
    // A PDF file starts with the "%PDF" signature, so this shows the print job reached the file.
    EXPECT_TRUE(TestSupport::readFile(dir.filePath(QStringLiteral("titles.pdf"))).startsWith("%PDF"));
}

} // namespace
