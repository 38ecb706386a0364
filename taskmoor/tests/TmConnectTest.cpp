#include "TmConnect.h"

#include "TaskText.h"
#include "Tasks.h"
#include "TestSupport.h"
#include "TmPanels.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

using TestSupport::readFile;
using TestSupport::runGzip;

namespace {

// Answers the window's panels from a script and records what it was asked.
class ScriptedPanels : public TmPanels {
public:
    QString openPath(const QString& type) override
    {
        asked << QStringLiteral("open:") + type;
        return next();
    }
    QString savePath(const QString& type) override
    {
        asked << QStringLiteral("save:") + type;
        return next();
    }
    void alert(const QString& message, const QString& reason) override { alerts << message + QStringLiteral(" / ") + reason; }
    UnsavedAnswer askToSave() override
    {
        asked << QStringLiteral("unsaved");
        return answer;
    }

    std::deque<QString> paths; // an empty path is a cancelled panel
    UnsavedAnswer answer = UnsavedAnswer::Cancel;
    QStringList asked;
    QStringList alerts;

private:
    QString next()
    {
        if (paths.empty())
            return {};
        const QString path = paths.front();
        paths.pop_front();
        return path;
    }
};

class TmConnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ensureApplication();
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<TmConnect>(&panels);
        window->show();
        title = find<QLineEdit>("taskTitle");
        description = find<QPlainTextEdit>("taskText");
        notes = find<QPlainTextEdit>("taskNote");
        completed = find<QCheckBox>("taskCompleted");
        counter = find<QLineEdit>("taskCounter");
    }

    template <typename T>
    T* find(const char* name) const
    {
        T* widget = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    void goTo(const QString& text)
    {
        counter->setText(text);
        QTest::keyClick(counter, Qt::Key_Return);
    }

    QString storedTitle(unsigned slot) const { return TaskText::load(window->tasks()->getTaskNumber(slot).title); }

    QTemporaryDir dir;
    ScriptedPanels panels;
    std::unique_ptr<TmConnect> window;
    QLineEdit* title = nullptr;
    QPlainTextEdit* description = nullptr;
    QPlainTextEdit* notes = nullptr;
    QCheckBox* completed = nullptr;
    QLineEdit* counter = nullptr;
};

TEST_F(TmConnectTest, GoToClampsToTheSlotsThatExist)
{
    struct {
        const char* typed;
        unsigned slot;
    } const cases[] = {
        { "12", 11 }, { "0", 0 }, { "-5", 0 }, { "9999", 510 }, { "abc", 0 },
        { "511", 510 }, { " 7th", 6 }, { "99999999999999999999", 510 }, { "1", 0 },
    };
    for (const auto& c : cases) {
        goTo(QString::fromLatin1(c.typed));
        EXPECT_EQ(window->taskIndex(), c.slot) << c.typed;
        EXPECT_EQ(counter->text(), QString::number(c.slot + 1)) << c.typed;
    }
}

TEST_F(TmConnectTest, NextAndPreviousStopAtTheEndsButStillCommit)
{
    title->setText(QStringLiteral("first"));
    QTest::mouseClick(find<QPushButton>("prevTask"), Qt::LeftButton);
    EXPECT_EQ(window->taskIndex(), 0u);
    EXPECT_EQ(storedTitle(0), QStringLiteral("first"));

    QTest::mouseClick(find<QPushButton>("nextTask"), Qt::LeftButton);
    EXPECT_EQ(window->taskIndex(), 1u);
    EXPECT_TRUE(title->text().isEmpty());

    goTo(QStringLiteral("511"));
    title->setText(QStringLiteral("last"));
    completed->setChecked(true);
    QTest::mouseClick(find<QPushButton>("nextTask"), Qt::LeftButton);
    EXPECT_EQ(window->taskIndex(), 510u);
    EXPECT_EQ(storedTitle(510), QStringLiteral("last"));
    EXPECT_EQ(window->tasks()->getTaskNumber(510).completed, 1u);
    EXPECT_EQ(window->tasks()->tableViewObjectValue(510), QStringLiteral("Completed: last"));

    window->taskPrev();
    EXPECT_EQ(window->taskIndex(), 509u);
    EXPECT_FALSE(completed->isChecked());
}

TEST_F(TmConnectTest, SearchCommitsFirstAndKeepsTheSlotWhenNothingMatches)
{
    QWidget* searchWindow = find<QWidget>("searchWindow");
    QLineEdit* searchTxt = find<QLineEdit>("searchTxt");
    goTo(QStringLiteral("4"));
    description->setPlainText(QStringLiteral("find the Heron here"));
    goTo(QStringLiteral("9"));
    QTest::keyClicks(title, QStringLiteral("Heron count"));

    auto runSearch = [&](const QString& text) {
        window->showSearch();
        EXPECT_TRUE(searchWindow->isVisible());
        searchTxt->setText(text);
        QTest::keyClick(searchTxt, Qt::Key_Return);
        EXPECT_FALSE(searchWindow->isVisible());
    };

    // The title typed just now is committed before the search, and titles
    // are tried before descriptions.
    runSearch(QStringLiteral("Heron"));
    EXPECT_EQ(window->taskIndex(), 8u);
    EXPECT_EQ(title->text(), QStringLiteral("Heron count"));

    runSearch(QStringLiteral("here"));
    EXPECT_EQ(window->taskIndex(), 3u);

    runSearch(QStringLiteral("kingfisher"));
    EXPECT_EQ(window->taskIndex(), 3u);

    runSearch(QString());
    EXPECT_EQ(window->taskIndex(), 0u);
}

TEST_F(TmConnectTest, OutlineListsTheTitledSlots)
{
    title->setText(QStringLiteral("Alpha"));
    window->taskNext();
    window->taskNext();
    title->setText(QStringLiteral("Gamma & co"));
    window->projOutline();
    EXPECT_TRUE(find<QWidget>("projOutlineWindow")->isVisible());
    auto* outline = find<QPlainTextEdit>("projOutline");
    EXPECT_EQ(outline->toPlainText(), QStringLiteral(" - Alpha\n - Gamma & co\n"));
    EXPECT_TRUE(outline->isReadOnly());
}

TEST_F(TmConnectTest, ProjectOptionsAreSavedOrCancelled)
{
    window->projOptions();
    EXPECT_TRUE(find<QWidget>("projOptWindow")->isVisible());
    find<QLineEdit>("projOptName")->setText(QStringLiteral("Fen & Moor"));
    find<QLineEdit>("projOptAuthor")->setText(QString(100, u'a'));
    find<QPlainTextEdit>("projOptDescription")->setPlainText(QStringLiteral("About"));
    window->optionSave();
    EXPECT_FALSE(find<QWidget>("projOptWindow")->isVisible());
    Project project = window->tasks()->getProject();
    EXPECT_EQ(TaskText::load(project.name), QStringLiteral("Fen & Moor"));
    EXPECT_EQ(TaskText::load(project.author), QString(79, u'a'));
    EXPECT_EQ(TaskText::load(project.description), QStringLiteral("About"));

    window->projOptions();
    EXPECT_EQ(find<QLineEdit>("projOptName")->text(), QStringLiteral("Fen & Moor"));
    find<QLineEdit>("projOptName")->setText(QStringLiteral("changed"));
    window->optionCancel();
    project = window->tasks()->getProject();
    EXPECT_EQ(TaskText::load(project.name), QStringLiteral("Fen & Moor"));
}

TEST_F(TmConnectTest, TheTableSelectsASlotAndEditsItsTitle)
{
    title->setText(QStringLiteral("typed in the form"));
    auto* table = find<QTableView>("dataView");
    table->selectRow(5);
    EXPECT_EQ(window->taskIndex(), 5u);
    EXPECT_EQ(storedTitle(0), QStringLiteral("typed in the form"));
    EXPECT_EQ(counter->text(), QStringLiteral("6"));

    window->tasks()->setData(window->tasks()->index(5, 0), QStringLiteral("edited in the table"));
    EXPECT_EQ(title->text(), QStringLiteral("edited in the table"));
    window->taskNext();
    EXPECT_EQ(storedTitle(5), QStringLiteral("edited in the table"));

    table->clearSelection();
    EXPECT_EQ(window->taskIndex(), 6u);
}

TEST_F(TmConnectTest, LeavingATextViewCommitsIt)
{
    notes->setPlainText(QStringLiteral("a note\u00a0with a no-break space"));
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(notes, &focusOut);
    EXPECT_EQ(TaskText::load(window->tasks()->getTaskNumber(0).notes), QStringLiteral("a note\u00a0with a no-break space"));
    EXPECT_TRUE(window->isWindowModified());
}

TEST_F(TmConnectTest, ANewDocumentSavesToZerosAndWhatWasTyped)
{
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("Tide & moor"));
    panels.paths = { path("fresh") }; // the type is added to a bare name
    ASSERT_TRUE(window->saveTasks());
    EXPECT_EQ(panels.asked, QStringList{ QStringLiteral("save:tmdoc") });
    EXPECT_EQ(window->documentPath(), path("fresh.tmdoc"));
    EXPECT_FALSE(window->isWindowModified());

    const QByteArray content = runGzip({ QStringLiteral("-dc") }, readFile(path("fresh.tmdoc")));
    ASSERT_EQ(content.size(), 4215400);
    const QByteArray typed = "Tide & moor";
    EXPECT_EQ(content.mid(672, typed.size()), typed);
    EXPECT_EQ(content.count('\0'), content.size() - typed.size());

    // The ampersand survives navigation and a reopening.
    window->taskNext();
    window->taskPrev();
    EXPECT_EQ(title->text(), QStringLiteral("Tide & moor"));
    TmConnect other(&panels);
    panels.paths = { path("fresh.tmdoc") };
    other.loadTasks();
    EXPECT_EQ(other.findChild<QLineEdit*>(QStringLiteral("taskTitle"))->text(), QStringLiteral("Tide & moor"));
}

TEST_F(TmConnectTest, SaveAsksForANameOnlyUntilTheDocumentHasOne)
{
    panels.paths = { QString() }; // cancelled
    EXPECT_FALSE(window->saveTasks());
    EXPECT_FALSE(window->hasFile());

    panels.paths = { path("a.tmdoc") };
    EXPECT_TRUE(window->saveTasks());
    EXPECT_TRUE(window->hasFile());
    EXPECT_EQ(panels.asked.size(), 2);

    title->setText(QStringLiteral("later"));
    EXPECT_TRUE(window->saveTasks());
    EXPECT_EQ(panels.asked.size(), 2); // no panel this time

    panels.paths = { QString() };
    EXPECT_FALSE(window->saveTasksAs()); // cancelled: still the same file
    EXPECT_EQ(window->documentPath(), path("a.tmdoc"));

    Tasks reread;
    ASSERT_TRUE(reread.loadFromFile(path("a.tmdoc")));
    EXPECT_EQ(TaskText::load(reread.getTaskNumber(0).title), QStringLiteral("later"));
}

TEST_F(TmConnectTest, AnOpenedDocumentIsSavedBackIntoItsFile)
{
    Tasks source;
    Task task{};
    TaskText::store(task.title, QStringLiteral("from disk"));
    source.setTask(task, 2);
    ASSERT_TRUE(source.saveToFile(path("opened.tmdoc")));

    goTo(QStringLiteral("3"));
    panels.paths = { path("opened.tmdoc") };
    window->loadTasks();
    EXPECT_EQ(panels.asked, QStringList{ QStringLiteral("open:tmdoc") });
    EXPECT_EQ(window->taskIndex(), 2u);
    EXPECT_EQ(title->text(), QStringLiteral("from disk"));
    EXPECT_EQ(window->documentPath(), path("opened.tmdoc"));

    title->setText(QStringLiteral("changed here"));
    EXPECT_TRUE(window->saveTasks());
    EXPECT_EQ(panels.asked.size(), 1);
    Tasks reread;
    ASSERT_TRUE(reread.loadFromFile(path("opened.tmdoc")));
    EXPECT_EQ(TaskText::load(reread.getTaskNumber(2).title), QStringLiteral("changed here"));
}

TEST_F(TmConnectTest, FailedOpenAndSaveAlertAndChangeNothing)
{
    title->setText(QStringLiteral("mine"));
    window->taskUpdate();
    const QByteArray before = window->tasks()->dump();
    TestSupport::writeFile(path("bad.tmdoc"), "not compressed");

    panels.answer = TmPanels::UnsavedAnswer::Discard;
    panels.paths = { path("bad.tmdoc") };
    window->loadTasks();
    ASSERT_EQ(panels.alerts.size(), 1);
    EXPECT_TRUE(panels.alerts[0].contains(QStringLiteral("bad.tmdoc")));
    EXPECT_EQ(window->tasks()->dump(), before);
    EXPECT_EQ(title->text(), QStringLiteral("mine"));
    EXPECT_FALSE(window->hasFile());

    panels.paths = { path("no/such/folder/x.tmdoc") };
    EXPECT_FALSE(window->saveTasks());
    EXPECT_EQ(panels.alerts.size(), 2);
    EXPECT_FALSE(window->hasFile());
    EXPECT_TRUE(window->documentPath().isEmpty());
    EXPECT_TRUE(window->isWindowModified());
}

TEST_F(TmConnectTest, ClosingWithUnsavedChangesAsks)
{
    window->close(); // nothing changed: no question
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(panels.asked.isEmpty());

    window->show();
    title->setText(QStringLiteral("unsaved"));
    panels.answer = TmPanels::UnsavedAnswer::Cancel;
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(panels.asked, QStringList{ QStringLiteral("unsaved") });

    panels.answer = TmPanels::UnsavedAnswer::Save;
    panels.paths = { QString() }; // the save panel is cancelled: stay open
    window->close();
    EXPECT_TRUE(window->isVisible());

    panels.paths = { path("closing.tmdoc") };
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFile::exists(path("closing.tmdoc")));

    window->show();
    title->setText(QStringLiteral("dropped"));
    panels.answer = TmPanels::UnsavedAnswer::Discard;
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(TmConnectTest, ExportsGoToTheChosenFiles)
{
    title->setText(QStringLiteral("Only <task>"));
    panels.paths = { path("page"), path("notes.txt"), path("list.plist") };
    window->exportHTML();
    window->exportASCII();
    window->exportPlist();
    EXPECT_TRUE(readFile(path("page.html")).contains("<div class=\"ohdr\">Only &lt;task&gt;</div>"));
    EXPECT_EQ(readFile(path("notes.txt")), QByteArray("PROJECT  by \n\n\n==== Only <task> ====\n\n"));
    EXPECT_FALSE(QFile::exists(path("list.plist")));
    EXPECT_EQ(panels.asked, (QStringList{ QStringLiteral("save:html"), QStringLiteral("save:txt"), QStringLiteral("save:plist") }));
    EXPECT_TRUE(panels.alerts.isEmpty());
}

} // namespace
