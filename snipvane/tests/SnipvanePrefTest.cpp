/*
 * Tests the template pane as a loaded plugin against the shared user defaults. Each test clears
 * "cSnipvaneArray" before and after, seeds it when it needs to, then builds a fresh pane through
 * LoadedPane. The tests drive the widgets by object name and check what apply stores. A
 * QAbstractItemModelTester watches the table's model while the pane lives and reports contract
 * breaks as warnings.
 */
#include "PreferencePane.h"
#include "UserDefaults.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPluginLoader>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kArrayKey = QStringLiteral("cSnipvaneArray");

// The built pane, loaded as the preference window loads it; unloaded (and so
// made afresh) at the end of each test.
class LoadedPane {
public:
    // mView stays null if the bundle does not open, the plugin does not load or init fails, so
    // every test asserts the view first.
    LoadedPane()
    {
        const std::optional<PreferencePaneBundle> bundle = PreferencePaneBundle::open(SNIPVANE_BUNDLE);
        if (!bundle)
            return;
        EXPECT_EQ(bundle->infoString("CFBundleName"), "Snipvane");
        mLoader.setFileName(bundle->libraryPath());
        mPane = qobject_cast<PreferencePane *>(mLoader.instance());
        if (mPane && mPane->initWithBundle(*bundle))
            mView = mPane->mainView();
        if (mView) {
            mTester = std::make_unique<QAbstractItemModelTester>(
                table()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        }
    }
    // The tester goes first, while the model it watches still exists. Unloading destroys the
    // plugin instance, and with it the pane's view and model.
    ~LoadedPane()
    {
        mTester.reset();
        mLoader.unload();
    }

    QWidget *view() const { return mView; }
    // Looks widgets up by the object names that buildView sets; a name that does not match gives
    // null.
    template <typename T> T *find(const char *name) const { return mView->findChild<T *>(QString::fromLatin1(name)); }
    QTableView *table() const { return find<QTableView>("oTable"); }
    QPlainTextEdit *text() const { return find<QPlainTextEdit>("oTemplateText"); }
    QComboBox *popup() const { return find<QComboBox>("oTagPopup"); }
    void click(const char *button) const { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    void selectRow(int row) const { table()->setCurrentIndex(table()->model()->index(row, 0)); }

private:
    QPluginLoader mLoader;
    PreferencePane *mPane = nullptr;
    QWidget *mView = nullptr;
    std::unique_ptr<QAbstractItemModelTester> mTester;
};

QVariantMap record(const QString &title, const QString &text)
{
    return {{"cSnipvaneTitle", title}, {"cSnipvaneTemplate", text}};
}

class SnipvanePref : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::standard().remove(kArrayKey); }
    void TearDown() override { UserDefaults::standard().remove(kArrayKey); }
};

TEST_F(SnipvanePref, InsertPutsThePlaceholderAtTheCursor)
{
    UserDefaults::standard().setValue(kArrayKey, QVariantList{record("Link", "")});
    LoadedPane pane;
    ASSERT_NE(pane.view(), nullptr);
    pane.selectRow(0);

    // Every case starts from "<ab>". For "News Title" the cursor sits at 2, between a and b. For
    // "Site Date" the anchor 1 and cursor 3 select "ab", which is replaced.
    const struct {
        const char *title;
        int cursor, anchor; // the selection before the insert
        const char *result;
    } cases[] = {
        {"News Title", 2, 2, "<a%%_entry.title_%%b>"},
        {"RSS URI", 0, 0, "%%_feed.rdf_uri_%%<ab>"},
        {"Site Date", 1, 3, "<%%_feed.date_%%>"}, // a selection is replaced
    };
    // The last case leaves "<%%_feed.date_%%>", and that is the text apply is expected to store.
    for (const auto &c : cases) {
        pane.text()->setPlainText("<ab>");
        QTextCursor cursor = pane.text()->textCursor();
        cursor.setPosition(c.anchor);
        cursor.setPosition(c.cursor, QTextCursor::KeepAnchor);
        pane.text()->setTextCursor(cursor);
        pane.popup()->setCurrentIndex(pane.popup()->findText(c.title));
        pane.click("insertButton");
        EXPECT_EQ(pane.text()->toPlainText(), c.result) << c.title;
    }
    // The text typed is the record's template once applied.
    pane.click("applyButton");
    EXPECT_EQ(UserDefaults::standard().value(kArrayKey), QVariant(QVariantList{record("Link", "<%%_feed.date_%%>")}));
}

// A translator of the reader's texts that marks every title it translates.
class MarkingTranslator : public QTranslator {
public:
    // Returns a null string for other contexts, leaving their texts as written.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        return QByteArray(context) == "Mivora" ? QStringLiteral("«%1»").arg(QString::fromUtf8(source)) : QString();
    }
    bool isEmpty() const override { return false; }
};

TEST_F(SnipvanePref, OffersTheElevenPlaceholdersInTheReadersLanguage)
{
    MarkingTranslator translator;
    // Installed only while the pane is built. The pop-up texts are translated once during the
    // build, so they keep the marks after the translator is removed.
    QCoreApplication::installTranslator(&translator);
    LoadedPane pane;
    QCoreApplication::removeTranslator(&translator);
    ASSERT_NE(pane.view(), nullptr);

    const char *titles[] = {"RSS URI", "Homepage URI", "Site Title", "Site Description", "Site Creator", "Site Date",
                            "News URI", "News Title", "News Description", "News Content", "News Date"};
    ASSERT_EQ(pane.popup()->count(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(pane.popup()->itemText(i), QStringLiteral("«%1»").arg(titles[i]));
}

TEST_F(SnipvanePref, ATitleStillBeingEditedIsStoredByApply)
{
    UserDefaults::standard().setValue(kArrayKey, QVariantList{record("First", "a"), record("Second", "b")});
    LoadedPane pane;
    ASSERT_NE(pane.view(), nullptr);
    pane.view()->show();
    const QModelIndex second = pane.table()->model()->index(1, 0);
    pane.table()->setCurrentIndex(second);
    pane.table()->edit(second);
    // The delegate's line editor lives in the viewport. Text set there has not yet reached the
    // model, so apply must commit it.
    auto *editor = pane.table()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText("Renamed");

    pane.click("applyButton");
    EXPECT_EQ(UserDefaults::standard().value(kArrayKey),
              QVariant(QVariantList{record("First", "a"), record("Renamed", "b")}));
    // Reading the file again gives the same: apply synchronised at once.
    UserDefaults reread(UserDefaults::standardPath());
    EXPECT_EQ(reread.value(kArrayKey).toList().value(1).toMap().value("cSnipvaneTitle"), "Renamed");
}

TEST_F(SnipvanePref, EditsStayInThePaneUntilApplied)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(kArrayKey, QVariantList{record("Keep", "k")});
    LoadedPane pane;
    ASSERT_NE(pane.view(), nullptr);
    // Add makes a new "Untitled" row current, so the text set next becomes its template. The
    // stored list still holds only "Keep".
    pane.click("addButton");
    pane.text()->setPlainText("%%_entry.link_%%");
    EXPECT_EQ(defaults.value(kArrayKey), QVariant(QVariantList{record("Keep", "k")}));

    // Removing row 0 leaves the added record as the only one.
    pane.selectRow(0);
    pane.click("removeButton");
    pane.click("applyButton");
    EXPECT_EQ(defaults.value(kArrayKey), QVariant(QVariantList{record("Untitled", "%%_entry.link_%%")}));

    // Removing every template and applying stores an empty list.
    pane.selectRow(0);
    pane.click("removeButton");
    pane.click("applyButton");
    EXPECT_EQ(defaults.value(kArrayKey), QVariant(QVariantList{}));
}

TEST_F(SnipvanePref, StoredRecordsThatAreNotDictionariesOfTextsAreDropped)
{
    const struct {
        const char *what;
        QVariant stored;
        QStringList titles;
    } cases[] = {
        {"unset", QVariant(), {}},
        {"not an array", QVariant("text"), {}},
        {"mixed",
         QVariantList{"text", 5, record("Good", "g"), QVariantMap{{"cSnipvaneTitle", 7}},
                      QVariantMap{{"cSnipvaneTitle", "Nested"}, {"cSnipvaneTemplate", QVariantList{"x"}}},
                      QVariantMap{{"cSnipvaneTitle", "No template"}}},
         {"Good", "No template"}},
    };
    for (const auto &c : cases) {
        if (c.stored.isValid())
            UserDefaults::standard().setValue(kArrayKey, c.stored);
        else
            UserDefaults::standard().remove(kArrayKey);
        LoadedPane pane;
        ASSERT_NE(pane.view(), nullptr) << c.what;
        QStringList titles;
        for (int row = 0; row < pane.table()->model()->rowCount(); ++row)
            titles << pane.table()->model()->index(row, 0).data().toString();
        EXPECT_EQ(titles, c.titles) << c.what;
        // Loading ends in a model reset, which leaves no current row.
        EXPECT_FALSE(pane.text()->isEnabled()) << c.what; // no record chosen yet
    }
}

} // namespace
