/*
 * Tests that drive a TmConnect window through its widgets, which are found by object name. A
 * ScriptedPanels stands in for every dialog: open and save paths, replace confirmations and
 * unsaved-change answers come from values each test queues, and every question and alert is
 * recorded for comparison. Each test gets a fresh temporary folder and a fresh window. Saved
 * documents are checked either by inflating them with the system gzip or by reading them back into
 * a separate Tasks model.
 */
#include "TmConnect.h"

#include "TaskText.h"
#include "Tasks.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "TmPanels.h"

#include <QApplication>
#include <QDir>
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

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using TestSupport::readFile;
using TestSupport::runGzip;

namespace {

// Answers the window's panels from a script and records what it was asked.
class ScriptedPanels : public TmPanels {
public:
    // Records the panel type it was asked for, then hands out the next queued path.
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
    // Records only the file name, so expected lists do not depend on the temporary folder's path.
    bool confirmReplace(const QString& path) override
    {
        asked << QStringLiteral("replace:") + QFileInfo(path).fileName();
        return replace;
    }
    // Joins message and reason with " / ", the form the alert tests compare against.
    void alert(const QString& message, const QString& reason) override { alerts << message + QStringLiteral(" / ") + reason; }
    UnsavedAnswer askToSave() override
    {
        asked << QStringLiteral("unsaved");
        return answer;
    }

    // Consumed front to back, one entry per open or save panel. Once the queue is empty, every
    // further panel returns an empty path and so counts as cancelled.
    std::deque<QString> paths; // an empty path is a cancelled panel
    // With Cancel as the default, closing with unsaved changes keeps the window open unless a test
    // picks another answer.
    UnsavedAnswer answer = UnsavedAnswer::Cancel;
    // Replacing an existing file is refused unless a test sets this to true.
    bool replace = false;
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
    // The application must exist before any widget is built. The window is shown so that
    // visibility checks and focus events behave as they would for a user.
    void SetUp() override
    {
        TestSupport::ensureApplication();
        ASSERT_TRUE(dir.isValid());
        // The window keeps a pointer to panels. Because panels is declared before window, it is
        // destroyed after the window.
        window = std::make_unique<TmConnect>(&panels);
        window->show();
        title = find<QLineEdit>("taskTitle");
        description = find<QPlainTextEdit>("taskText");
        notes = find<QPlainTextEdit>("taskNote");
        completed = find<QCheckBox>("taskCompleted");
        counter = find<QLineEdit>("taskCounter");
    }

    // EXPECT rather than ASSERT so this helper can return a value. A missing widget is reported by
    // name, and the null that comes back makes the test fail where it is first used.
    template <typename T>
    T* find(const char* name) const
    {
        T* widget = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Jumps to a slot the way a user does: typing into the counter and pressing Return.
    void goTo(const QString& text)
    {
        counter->setText(text);
        QTest::keyClick(counter, Qt::Key_Return);
    }

    // Reads the model's stored bytes rather than the form, so it shows only what has been
    // committed.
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

// Typed numbers are 1-based and slots are 0-based, so "12" lands on slot 11. Zero, negatives and
// non-numbers go to slot 0. Anything past 511 stops at slot 510, including a value too big for any
// integer. " 7th" lands on slot 6, so the leading number is read. After each case the counter is
// rewritten as slot + 1.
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

// At slot 0, Previous does not move but still commits the form's title.
TEST_F(TmConnectTest, NextAndPreviousStopAtTheEndsButStillCommit)
{
    title->setText(QStringLiteral("first"));
    QTest::mouseClick(find<QPushButton>("prevTask"), Qt::LeftButton);
    EXPECT_EQ(window->taskIndex(), 0u);
    EXPECT_EQ(storedTitle(0), QStringLiteral("first"));

    QTest::mouseClick(find<QPushButton>("nextTask"), Qt::LeftButton);
    EXPECT_EQ(window->taskIndex(), 1u);
    EXPECT_TRUE(title->text().isEmpty());

    // Slot 511 as typed is the last slot, 510. Next stays there, yet still stores the title and
    // the completed flag, and the table row gains the "Completed: " prefix.
    goTo(QStringLiteral("511"));
    title->setText(QStringLiteral("last"));
    completed->setChecked(true);
    QTest::mouseClick(find<QPushButton>("nextTask"), Qt::LeftButton);
    EXPECT_EQ(window->taskIndex(), 510u);
    EXPECT_EQ(storedTitle(510), QStringLiteral("last"));
    EXPECT_EQ(window->tasks()->getTaskNumber(510).completed, 1u);
    EXPECT_EQ(window->tasks()->tableViewObjectValue(510), QStringLiteral("Completed: last"));

    // Moving to slot 509 reloads the form from that slot, so the checkbox goes back to unchecked.
    window->taskPrev();
    EXPECT_EQ(window->taskIndex(), 509u);
    EXPECT_FALSE(completed->isChecked());
}

TEST_F(TmConnectTest, SearchCommitsFirstAndKeepsTheSlotWhenNothingMatches)
{
    // Slot 3 gets "Heron" in its description and slot 8 gets it in its title. The title is typed
    // key by key and not committed before the search runs.
    QWidget* searchWindow = find<QWidget>("searchWindow");
    QLineEdit* searchTxt = find<QLineEdit>("searchTxt");
    goTo(QStringLiteral("4"));
    description->setPlainText(QStringLiteral("find the Heron here"));
    goTo(QStringLiteral("9"));
    QTest::keyClicks(title, QStringLiteral("Heron count"));

    // Opens the search window, submits with Return, and expects the window to hide afterwards.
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

    // "here" appears only in slot 3's description, so the description search is reached.
    runSearch(QStringLiteral("here"));
    EXPECT_EQ(window->taskIndex(), 3u);

    // With no match, the current slot stays at 3.
    runSearch(QStringLiteral("kingfisher"));
    EXPECT_EQ(window->taskIndex(), 3u);

    // An empty search text goes to slot 0.
    runSearch(QString());
    EXPECT_EQ(window->taskIndex(), 0u);
}

// Slot 1 has no title and is left out. Each titled slot becomes " - " + title + newline, and the
// ampersand is kept as typed.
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

// The 100-character author comes back as 79 characters, so the stored field keeps at most 79.
// Cancel discards the edited name and keeps the saved one.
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

// Selecting row 5 first commits the form into slot 0. It then shows slot 5 and sets the counter to
// 6.
TEST_F(TmConnectTest, TheTableSelectsASlotAndEditsItsTitle)
{
    title->setText(QStringLiteral("typed in the form"));
    auto* table = find<QTableView>("dataView");
    table->selectRow(5);
    EXPECT_EQ(window->taskIndex(), 5u);
    EXPECT_EQ(storedTitle(0), QStringLiteral("typed in the form"));
    EXPECT_EQ(counter->text(), QStringLiteral("6"));

    // Editing the title through the model updates the open form straight away.
    window->tasks()->setData(window->tasks()->index(5, 0), QStringLiteral("edited in the table"));
    EXPECT_EQ(title->text(), QStringLiteral("edited in the table"));
    window->taskNext();
    EXPECT_EQ(storedTitle(5), QStringLiteral("edited in the table"));

    // Clearing the selection leaves the current slot at 6, where taskNext put it.
    table->clearSelection();
    EXPECT_EQ(window->taskIndex(), 6u);
}

// A focus-out event alone commits the notes. The no-break space is stored and read back unchanged,
// and the window becomes modified.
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
    // A bare name gets ".tmdoc" appended, and only one save panel is asked for.
    panels.paths = { path("fresh") }; // the type is added to a bare name
    ASSERT_TRUE(window->saveTasks());
    EXPECT_EQ(panels.asked, QStringList{ QStringLiteral("save:tmdoc") });
    EXPECT_EQ(window->documentPath(), path("fresh.tmdoc"));
    EXPECT_FALSE(window->isWindowModified());

    // The inflated document has a fixed size. Apart from the typed title, every byte is zero,
    // which the count of zero bytes proves.
    const QByteArray content = runGzip({ QStringLiteral("-dc") }, readFile(path("fresh.tmdoc")));
    ASSERT_EQ(content.size(), 4215400);
    const QByteArray typed = "Tide & moor";
    EXPECT_EQ(content.mid(672, typed.size()), typed);
    EXPECT_EQ(content.count('\0'), content.size() - typed.size());

    // The ampersand survives navigation and a reopening.
    window->taskNext();
    window->taskPrev();
    EXPECT_EQ(title->text(), QStringLiteral("Tide & moor"));
    // A second window using the same panels opens the saved file, checking that the title survives
    // a round trip.
    TmConnect other(&panels);
    panels.paths = { path("fresh.tmdoc") };
    other.loadTasks();
    EXPECT_EQ(other.findChild<QLineEdit*>(QStringLiteral("taskTitle"))->text(), QStringLiteral("Tide & moor"));
}

TEST_F(TmConnectTest, SaveAsksForANameOnlyUntilTheDocumentHasOne)
{
    // A cancelled save panel leaves the document without a file.
    panels.paths = { QString() }; // cancelled
    EXPECT_FALSE(window->saveTasks());
    EXPECT_FALSE(window->hasFile());

    panels.paths = { path("a.tmdoc") };
    EXPECT_TRUE(window->saveTasks());
    EXPECT_TRUE(window->hasFile());
    // Two panels so far: the cancelled one and the one that named a.tmdoc.
    EXPECT_EQ(panels.asked.size(), 2);

    title->setText(QStringLiteral("later"));
    EXPECT_TRUE(window->saveTasks());
    EXPECT_EQ(panels.asked.size(), 2); // no panel this time

    panels.paths = { QString() };
    // Save As always asks. If cancelled, it returns false and keeps the old path.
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

    // The form is put on slot 2, the slot the source document filled, before opening.
    goTo(QStringLiteral("3"));
    panels.paths = { path("opened.tmdoc") };
    window->loadTasks();
    EXPECT_EQ(panels.asked, QStringList{ QStringLiteral("open:tmdoc") });
    EXPECT_EQ(window->taskIndex(), 2u);
    EXPECT_EQ(title->text(), QStringLiteral("from disk"));
    EXPECT_EQ(window->documentPath(), path("opened.tmdoc"));

    title->setText(QStringLiteral("changed here"));
    // Saving an opened document writes back into its own file without asking.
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

    // The form was changed, so loading first asks about unsaved work; Discard lets the open go
    // ahead. The unreadable file must then raise one alert naming it and leave the model bytes,
    // the form and the file state as they were.
    panels.answer = TmPanels::UnsavedAnswer::Discard;
    panels.paths = { path("bad.tmdoc") };
    window->loadTasks();
    ASSERT_EQ(panels.alerts.size(), 1);
    EXPECT_TRUE(panels.alerts[0].contains(QStringLiteral("bad.tmdoc")));
    EXPECT_EQ(window->tasks()->dump(), before);
    EXPECT_EQ(title->text(), QStringLiteral("mine"));
    EXPECT_FALSE(window->hasFile());

    // A save into a missing folder alerts and keeps the document unnamed and still modified.
    panels.paths = { path("no/such/folder/x.tmdoc") };
    EXPECT_FALSE(window->saveTasks());
    EXPECT_EQ(panels.alerts.size(), 2);
    EXPECT_FALSE(window->hasFile());
    EXPECT_TRUE(window->documentPath().isEmpty());
    EXPECT_TRUE(window->isWindowModified());
}

TEST_F(TmConnectTest, ClosingWithUnsavedChangesAsks)
{
    // With nothing changed, closing asks nothing.
    window->close(); // nothing changed: no question
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(panels.asked.isEmpty());

    window->show();
    title->setText(QStringLiteral("unsaved"));
    // Cancel keeps the window open after the unsaved question.
    panels.answer = TmPanels::UnsavedAnswer::Cancel;
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(panels.asked, QStringList{ QStringLiteral("unsaved") });

    panels.answer = TmPanels::UnsavedAnswer::Save;
    // Save with a cancelled save panel also keeps the window open.
    panels.paths = { QString() }; // the save panel is cancelled: stay open
    window->close();
    EXPECT_TRUE(window->isVisible());

    // Save with a path writes the file and lets the window close.
    panels.paths = { path("closing.tmdoc") };
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFile::exists(path("closing.tmdoc")));

    window->show();
    title->setText(QStringLiteral("dropped"));
    // Discard closes without saving.
    panels.answer = TmPanels::UnsavedAnswer::Discard;
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(TmConnectTest, ExportsGoToTheChosenFiles)
{
    title->setText(QStringLiteral("Only <task>"));
    // Bare names get the export's type appended; notes.txt already has it. The text export prints
    // the empty project name and author around " by ". The HTML export escapes the angle brackets,
    // while the text export keeps them.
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

TEST_F(TmConnectTest, AddingTheTypeAsksBeforeReplacingThatFile)
{
    // These are the files the two type-appending saves below would land on.
    TestSupport::writeFile(path("x.txt.tmdoc"), "keep me");
    TestSupport::writeFile(path("notes.txt"), "older notes");
    title->setText(QStringLiteral("new work"));

    // "x.txt" becomes "x.txt.tmdoc" and "notes" becomes "notes.txt". Both exist, so each save asks
    // before replacing; the refusal leaves both files and the document's state untouched.
    panels.paths = { path("x.txt"), path("notes") };
    EXPECT_FALSE(window->saveTasksAs());
    window->exportASCII();
    EXPECT_EQ(panels.asked, (QStringList{ QStringLiteral("save:tmdoc"), QStringLiteral("replace:x.txt.tmdoc"),
                                QStringLiteral("save:txt"), QStringLiteral("replace:notes.txt") }));
    EXPECT_EQ(readFile(path("x.txt.tmdoc")), QByteArray("keep me"));
    EXPECT_EQ(readFile(path("notes.txt")), QByteArray("older notes"));
    EXPECT_FALSE(window->hasFile());
    EXPECT_TRUE(window->isWindowModified());

    // Once replacing is allowed, Save As writes into the appended name.
    panels.replace = true;
    panels.paths = { path("x.txt") };
    EXPECT_TRUE(window->saveTasksAs());
    EXPECT_EQ(window->documentPath(), path("x.txt.tmdoc"));
    EXPECT_EQ(runGzip({ QStringLiteral("-dc") }, readFile(path("x.txt.tmdoc"))).mid(672, 8), QByteArray("new work"));

    // A name typed with its type was asked about by the panel; a new name needs no question.
    panels.asked.clear();
    panels.paths = { path("x.txt.tmdoc"), path("brand-new") };
    EXPECT_TRUE(window->saveTasksAs());
    EXPECT_TRUE(window->saveTasksAs());
    EXPECT_EQ(panels.asked, (QStringList{ QStringLiteral("save:tmdoc"), QStringLiteral("save:tmdoc") }));
    EXPECT_TRUE(panels.alerts.isEmpty());
}

TEST_F(TmConnectTest, OpeningAFifoOrAFolderAlertsAndChangesNothing)
{
    // Both names end in ".tmdoc", so only the file type can make opening them fail.
    const QByteArray fifo = QFile::encodeName(path("pipe.tmdoc"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.tmdoc")));
    title->setText(QStringLiteral("mine"));
    window->taskUpdate();
    const QByteArray before = window->tasks()->dump();
    // Discard lets both opens proceed past the unsaved question, since the form was changed.
    panels.answer = TmPanels::UnsavedAnswer::Discard;

    // Should opening block on the FIFO, a writer comes along after a while
    // so that the test fails instead of hanging.
    std::atomic<bool> finished = false;
    std::thread unblock([&] {
        for (int i = 0; i < 100 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    panels.paths = { path("pipe.tmdoc"), path("folder.tmdoc") };
    window->loadTasks();
    finished = true;
    unblock.join();
    window->loadTasks();

    // A FIFO and a folder each give their own reason, and neither changes the model, the form or
    // the file state.
    EXPECT_EQ(panels.alerts, (QStringList{
                                 QStringLiteral("The document “pipe.tmdoc” could not be opened. / It is not a regular file."),
                                 QStringLiteral("The document “folder.tmdoc” could not be opened. / It is a folder, not a document."),
                             }));
    EXPECT_EQ(window->tasks()->dump(), before);
    EXPECT_EQ(title->text(), QStringLiteral("mine"));
    EXPECT_FALSE(window->hasFile());
}

TEST_F(TmConnectTest, AFullDiskAlertsWithTheReasonAndKeepsTheDocumentUnsaved)
{
    TestSupport::writeFile(path("doc.tmdoc"), "the old document");
    title->setText(QStringLiteral("unsaved work"));
    // A new document compresses to about 4 KiB, past the limit.
    const LimitedSave result = runWithFileSizeLimit(1024, [&](QString* error) {
        panels.paths = { path("doc.tmdoc") };
        const bool saved = window->saveTasks();
        *error = panels.alerts.join(u'\n');
        if (window->isWindowModified())
            *error += QStringLiteral("\n(modified)");
        if (window->hasFile())
            *error += QStringLiteral("\n(has a file)");
        return saved;
    });
    ASSERT_TRUE(result.exited);
    EXPECT_FALSE(result.saved);
    // The reason from the system is passed on, and the document stays modified with no file.
    EXPECT_EQ(result.error, QStringLiteral("The document could not be saved as “doc.tmdoc”. / File too large\n(modified)"));
    // The old file is untouched, and no other file is left behind in the folder.
    EXPECT_EQ(readFile(path("doc.tmdoc")), QByteArray("the old document"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{ QStringLiteral("doc.tmdoc") });
}

// Global because the message handler is a plain function pointer and cannot capture state.
QStringList gLogged;

void collectLog(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Qt's own platform notes are warnings; the program's log lines are not.
    if (type == QtDebugMsg || type == QtInfoMsg)
        gLogged << text;
}

// The expected list pins down every debug and info line for this whole sequence of steps, so any
// new one breaks the test.
TEST_F(TmConnectTest, OnlyTheExportAndPrintLinesAreLogged)
{
    gLogged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectLog);
    title->setText(QStringLiteral("Heron count"));
    window->taskNext();
    window->taskPrev();
    window->printTitle();
    panels.paths = { QString(), path("page"), path("notes"), path("doc") };
    window->exportHTML(); // cancelled
    window->exportHTML();
    window->exportASCII();
    window->saveTasks();
    panels.paths = { path("doc.tmdoc") };
    window->loadTasks();
    window->search();
    window->projOutline();
    // The previous handler is restored before checking, so a failed expectation does not leave
    // this handler installed.
    qInstallMessageHandler(previous);

    EXPECT_EQ(gLogged, (QStringList{ QStringLiteral("Heron count"), QStringLiteral("exportHTML"), QStringLiteral("exportHTML"),
                           QStringLiteral("exportHTML"), QStringLiteral("Transmute") }));
    EXPECT_TRUE(panels.alerts.isEmpty());
}

} // namespace
