/*
 * Builds the main window: a form for one slot beside a table of all slots, plus tool windows for
 * the outline, search, project options and print view. `currentTask` is the slot the form edits.
 * Every action that moves to another slot, saves, exports or closes first calls `taskUpdate` to
 * write the form into that slot, and then `updateDisplay` to load the new slot into the form. File
 * choosers and alerts go through `panels`, which are either supplied or owned. The `committing`
 * flag keeps the model's change signal from being fed back into the title field during that write.
 */
#include "TmConnect.h"

#include "Project.h"
#include "Task.h"
#include "TaskText.h"
#include "Tasks.h"
#include "TmDialogPanels.h"
#include "printManager.h"
#include "textUpdateDelegate.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// The highest slot index; `taskNext` stops here.
constexpr unsigned kLastTask = kTaskCount - 1;

// The text of a text view with its paragraph and line separators as line
// feeds; unlike QPlainTextEdit::toPlainText it keeps no-break spaces.
QString textOf(const QPlainTextEdit* view)
{
    QString text = view->document()->toRawText();
    for (QChar& c : text) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xfdd0: // start and end of a frame
        case 0xfdd1:
            c = u'\n';
            break;
        default:
            break;
        }
    }
    return text;
}

// The view is replaced only when its text differs. `setPlainText` resets the cursor and undo
// history, so an unchanged slot being redisplayed keeps them.
void setText(QPlainTextEdit* view, const QString& text)
{
    if (textOf(view) != text)
        view->setPlainText(text);
}

// As above; `setText` would move the cursor and clear the field's undo history.
void setText(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

// The integer a number field holds: leading blanks, a sign and the digits
// that follow; anything else ends the number, and no digits make 0.
long long integerValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    long long value = 0;
    // For example, "  +7th" gives 7, "-3" gives -3 and "abc" gives 0. Reading stops once the value
    // passes INT_MAX, so a long run of digits cannot overflow; `goTo` then clamps the result.
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            break;
    }
    return negative ? -value : value;
}

QWidget* makePanel(QWidget* owner, const QString& title, const char* name)
{
    // The panels are separate tool windows owned by the main window, not dialogs.
    auto* panel = new QWidget(owner, Qt::Tool);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setWindowTitle(title);
    return panel;
}

} // namespace

TmConnect::TmConnect(TmPanels* panels, QWidget* parent)
    : QMainWindow(parent)
    , taskList(new Tasks(this))
    , panels(panels)
{
    // Without supplied panels, the window creates its own and keeps them in `ownPanels`, so
    // `panels` is never null afterwards.
    if (!this->panels) {
        ownPanels = std::make_unique<TmDialogPanels>(this);
        this->panels = ownPanels.get();
    }
    buildForm();
    buildPanels();
    buildMenus();

    connect(taskList, &Tasks::modifiedChanged, this, &TmConnect::setWindowModified);
    connect(taskList, &Tasks::dataChanged, this, [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
        // A title edited in the table shows in the form at once, so that
        // the next commit of the form does not put the old title back.
        if (!committing && int(currentTask) >= topLeft.row() && int(currentTask) <= bottomRight.row())
            showTitleFromModel(currentTask);
    });

    updateWindowTitle();
    updateDisplay();
}

TmConnect::~TmConnect()
{
    // Focus changes while the widgets go away must not reach a half-destroyed window.
    taskText->removeEventFilter(textUpdater);
    taskNote->removeEventFilter(textUpdater);
}

void TmConnect::buildForm()
{
    taskTitle = new QLineEdit;
    taskTitle->setObjectName(QStringLiteral("taskTitle"));
    taskCompleted = new QCheckBox(tr("Completed"));
    taskCompleted->setObjectName(QStringLiteral("taskCompleted"));
    taskText = new QPlainTextEdit;
    taskText->setObjectName(QStringLiteral("taskText"));
    taskNote = new QPlainTextEdit;
    taskNote->setObjectName(QStringLiteral("taskNote"));

    prevTask = new QPushButton(tr("&Previous"));
    prevTask->setObjectName(QStringLiteral("prevTask"));
    nextTask = new QPushButton(tr("&Next"));
    nextTask->setObjectName(QStringLiteral("nextTask"));
    taskCounter = new QLineEdit;
    taskCounter->setObjectName(QStringLiteral("taskCounter"));
    taskCounter->setMaximumWidth(80);
    taskCounter->setAlignment(Qt::AlignRight);

    auto* navigation = new QHBoxLayout;
    navigation->addWidget(prevTask);
    navigation->addStretch();
    navigation->addWidget(new QLabel(tr("Task")));
    navigation->addWidget(taskCounter);
    navigation->addStretch();
    navigation->addWidget(nextTask);

    auto* formLayout = new QFormLayout;
    formLayout->addRow(tr("Title:"), taskTitle);
    formLayout->addRow(QString(), taskCompleted);
    formLayout->addRow(tr("Description:"), taskText);
    formLayout->addRow(tr("Notes:"), taskNote);
    formLayout->addRow(navigation);
    auto* form = new QWidget;
    form->setLayout(formLayout);

    dataView = new QTableView;
    dataView->setObjectName(QStringLiteral("dataView"));
    dataView->setModel(taskList);
    dataView->setSelectionBehavior(QAbstractItemView::SelectRows);
    dataView->setSelectionMode(QAbstractItemView::SingleSelection);
    dataView->horizontalHeader()->setStretchLastSection(true);

    auto* splitter = new QSplitter;
    splitter->addWidget(form);
    splitter->addWidget(dataView);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    setCentralWidget(splitter);
    resize(900, 600);

    // Both description and notes views get the same event filter. The destructor removes it again
    // before the window is torn down.
    textUpdater = new textUpdateDelegate(this, this);
    taskText->installEventFilter(textUpdater);
    taskNote->installEventFilter(textUpdater);

    connect(nextTask, &QPushButton::clicked, this, &TmConnect::taskNext);
    connect(prevTask, &QPushButton::clicked, this, &TmConnect::taskPrev);
    connect(taskCounter, &QLineEdit::returnPressed, this, &TmConnect::goTo);
    // Selecting a row in the table switches the form to that slot through
    // `tableViewSelectionDidChange`.
    connect(dataView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TmConnect::tableViewSelectionDidChange);
}

void TmConnect::buildPanels()
{
    projOutlineWindow = makePanel(this, tr("Project Outline"), "projOutlineWindow");
    projOutlineView = new QPlainTextEdit;
    projOutlineView->setObjectName(QStringLiteral("projOutline"));
    projOutlineView->setReadOnly(true);
    (new QVBoxLayout(projOutlineWindow))->addWidget(projOutlineView);
    projOutlineWindow->resize(360, 420);

    searchWindow = makePanel(this, tr("Find Task"), "searchWindow");
    searchTxt = new QLineEdit;
    searchTxt->setObjectName(QStringLiteral("searchTxt"));
    auto* find = new QPushButton(tr("Find"));
    find->setDefault(true);
    auto* searchLayout = new QHBoxLayout(searchWindow);
    searchLayout->addWidget(searchTxt);
    searchLayout->addWidget(find);
    connect(searchTxt, &QLineEdit::returnPressed, this, &TmConnect::search);
    connect(find, &QPushButton::clicked, this, &TmConnect::search);

    projOptWindow = makePanel(this, tr("Project Options"), "projOptWindow");
    projOptName = new QLineEdit;
    projOptName->setObjectName(QStringLiteral("projOptName"));
    projOptAuthor = new QLineEdit;
    projOptAuthor->setObjectName(QStringLiteral("projOptAuthor"));
    projOptDescription = new QPlainTextEdit;
    projOptDescription->setObjectName(QStringLiteral("projOptDescription"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    auto* options = new QFormLayout(projOptWindow);
    options->addRow(tr("Name:"), projOptName);
    options->addRow(tr("Author:"), projOptAuthor);
    options->addRow(tr("Description:"), projOptDescription);
    options->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TmConnect::optionSave);
    connect(buttons, &QDialogButtonBox::rejected, this, &TmConnect::optionCancel);

    printWindow = makePanel(this, tr("Print View"), "printWindow");
    printView = new QTextEdit;
    printView->setObjectName(QStringLiteral("printView"));
    printView->setReadOnly(true);
    // The print manager gets both the window and the read-only view it fills.
    printing = new printManager(this, printView, this);
    auto* previewButton = new QPushButton(tr("Print Preview…"));
    auto* printLayout = new QVBoxLayout(printWindow);
    printLayout->addWidget(printView);
    printLayout->addWidget(previewButton, 0, Qt::AlignRight);
    printWindow->resize(480, 360);
    connect(previewButton, &QPushButton::clicked, this, [this] { printing->preview(printWindow); });
}

void TmConnect::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Open…"), QKeySequence::Open, this, &TmConnect::loadTasks);
    file->addAction(tr("&Save"), QKeySequence::Save, this, &TmConnect::saveTasks);
    file->addAction(tr("Save &As…"), QKeySequence::SaveAs, this, &TmConnect::saveTasksAs);
    file->addSeparator();
    file->addAction(tr("Export as &HTML…"), this, &TmConnect::exportHTML);
    file->addAction(tr("Export as &Text…"), this, &TmConnect::exportASCII);
    file->addSeparator();
    file->addAction(tr("&Print Title…"), QKeySequence::Print, this, &TmConnect::printTitle);
    file->addSeparator();
    file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu* project = menuBar()->addMenu(tr("&Project"));
    project->addAction(tr("&Options…"), this, &TmConnect::projOptions);
    project->addAction(tr("O&utline"), this, &TmConnect::projOutline);
    project->addAction(tr("&Find Task…"), QKeySequence::Find, this, &TmConnect::showSearch);
}

Tasks* TmConnect::tasks() const
{
    return taskList;
}

unsigned TmConnect::taskIndex() const
{
    return currentTask;
}

bool TmConnect::hasFile() const
{
    return save_has != 0;
}

QString TmConnect::documentPath() const
{
    return fileName;
}

printManager* TmConnect::printer() const
{
    return printing;
}

QString TmConnect::currentTitle() const
{
    return taskTitle->text();
}

// Builds the record from zero, so every field is cut and zero-filled by `store` before `setTask`.
// When nothing differs from the stored slot, the model does nothing.
void TmConnect::taskUpdate()
{
    Task task{};
    TaskText::store(task.title, taskTitle->text());
    TaskText::store(task.description, textOf(taskText));
    TaskText::store(task.notes, textOf(taskNote));
    task.completed = taskCompleted->isChecked() ? 1 : 0;
    committing = true;
    taskList->setTask(task, currentTask);
    committing = false;
}

void TmConnect::updateDisplay()
{
    // The table is repainted because its rows show the titles and the "Completed: " prefix.
    dataView->viewport()->update();
    const Task task = taskList->getTaskNumber(currentTask);
    // Set as plain text: an ampersand in a title is text, not a mnemonic.
    setText(taskTitle, TaskText::load(task.title));
    setText(taskText, TaskText::load(task.description));
    setText(taskNote, TaskText::load(task.notes));
    // The counter shows 1-based numbers, so slot 0 reads "1".
    setText(taskCounter, QString::number(currentTask + 1));
    taskCompleted->setChecked(task.completed != 0);
}

void TmConnect::showTitleFromModel(unsigned row)
{
    setText(taskTitle, TaskText::load(taskList->getTaskNumber(row).title));
}

void TmConnect::tableViewSelectionDidChange()
{
    const QModelIndexList rows = dataView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // The form must be committed before `currentTask` changes. Otherwise its contents would be
    // stored into the newly selected slot.
    taskUpdate();
    currentTask = static_cast<unsigned>(rows.constFirst().row());
    updateDisplay();
}

void TmConnect::taskNext()
{
    taskUpdate();
    // At the last slot the index stays put, but the form is still committed and redisplayed.
    if (currentTask < kLastTask)
        ++currentTask;
    updateDisplay();
}

void TmConnect::taskPrev()
{
    taskUpdate();
    if (currentTask > 0)
        --currentTask;
    updateDisplay();
}

void TmConnect::taskDelete()
{
    // Slots are never deleted: a slot is cleared by emptying its title.
}

void TmConnect::goTo()
{
    taskUpdate();
    // The number is clamped to 1..kTaskCount. So "0" or "-5" go to the first slot and "600" to the
    // last, and `updateDisplay` then rewrites the counter with the slot actually shown.
    const long long n = std::clamp<long long>(integerValue(taskCounter->text()), 1, kTaskCount);
    currentTask = static_cast<unsigned>(n - 1);
    updateDisplay();
}

void TmConnect::search()
{
    taskUpdate();
    const unsigned found = taskList->searchForTask(searchTxt->text());
    // With no match the current slot stays, but the search window closes either way.
    if (found != Tasks::kNoMatch) {
        currentTask = found;
        updateDisplay();
    }
    searchWindow->close();
}

void TmConnect::projOutline()
{
    // Committing first lets the current slot's unsaved title appear in the outline.
    taskUpdate();
    QString outline;
    for (const Task& task : taskList->tasks()) {
        // Slots whose title is empty are unused and left out.
        if (task.title[0] != '\0')
            outline += QStringLiteral(" - ") + TaskText::load(task.title) + u'\n';
    }
    projOutlineView->setPlainText(outline);
    projOutlineWindow->show();
    projOutlineWindow->raise();
    projOutlineWindow->activateWindow();
}

void TmConnect::projOptions()
{
    // The fields are refilled from the model each time, so edits dropped with Cancel do not
    // reappear.
    const Project project = taskList->getProject();
    projOptName->setText(TaskText::load(project.name));
    projOptAuthor->setText(TaskText::load(project.author));
    projOptDescription->setPlainText(TaskText::load(project.description));
    projOptWindow->show();
    projOptWindow->raise();
    projOptWindow->activateWindow();
}

void TmConnect::optionSave()
{
    Project project{};
    TaskText::store(project.name, projOptName->text());
    TaskText::store(project.author, projOptAuthor->text());
    TaskText::store(project.description, textOf(projOptDescription));
    // The model marks the document modified only if the options really differ.
    taskList->setProject(project);
    projOptWindow->close();
}

void TmConnect::optionCancel()
{
    projOptWindow->close();
}

void TmConnect::loadTasks()
{
    // Opening replaces the document, so its unsaved changes are offered for
    // saving first, as when the window closes.
    taskUpdate();
    // A cancelled or failed save leaves the current document in place.
    if (!maybeSave())
        return;
    const QString path = panels->openPath(QStringLiteral("tmdoc"));
    if (!path.isEmpty()) {
        QString reason;
        // On failure the model is unchanged, and the file name and title stay as they were.
        if (taskList->loadFromFile(path, &reason)) {
            fileName = path;
            save_has = 1;
            updateWindowTitle();
        } else {
            alertFailure(tr("The document “%1” could not be opened."), path, reason);
        }
    }
    // `currentTask` is kept, so the same slot number of the new document is shown.
    updateDisplay();
}

bool TmConnect::saveTasksAs()
{
    taskUpdate();
    const QString path = chooseSavePath(QStringLiteral("tmdoc"));
    if (path.isEmpty())
        return false;
    QString reason;
    if (!taskList->saveToFile(path, &reason)) {
        alertFailure(tr("The document could not be saved as “%1”."), path, reason);
        return false;
    }
    fileName = path;
    save_has = 1;
    updateWindowTitle();
    return true;
}

bool TmConnect::saveTasks()
{
    taskUpdate();
    // A document never saved goes through Save As to get a path.
    if (save_has == 0)
        return saveTasksAs();
    QString reason;
    if (!taskList->saveToFile(fileName, &reason)) {
        alertFailure(tr("The document “%1” could not be saved."), fileName, reason);
        return false;
    }
    // No title update is needed here. The cleared modified flag reaches `setWindowModified`
    // through the model's signal.
    return true;
}

void TmConnect::exportHTML()
{
    qInfo("exportHTML");
    taskUpdate();
    const QString path = chooseSavePath(QStringLiteral("html"));
    QString reason;
    if (!path.isEmpty() && !taskList->exportHTML(path, &reason))
        alertFailure(tr("The project could not be exported to “%1”."), path, reason);
}

void TmConnect::exportASCII()
{
    taskUpdate();
    const QString path = chooseSavePath(QStringLiteral("txt"));
    QString reason;
    if (!path.isEmpty() && !taskList->exportASCII(path, &reason))
        alertFailure(tr("The project could not be exported to “%1”."), path, reason);
}

void TmConnect::exportPlist()
{
    taskUpdate();
    const QString path = chooseSavePath(QStringLiteral("plist"));
    if (!path.isEmpty())
        taskList->exportPlist(path);
}

void TmConnect::showSearch()
{
    searchWindow->show();
    searchWindow->raise();
    searchWindow->activateWindow();
    searchTxt->setFocus();
    searchTxt->selectAll();
}

void TmConnect::printTitle()
{
    printing->generatePrintJob();
    printWindow->show();
    printWindow->raise();
    printWindow->activateWindow();
}

void TmConnect::closeEvent(QCloseEvent* event)
{
    taskUpdate();
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    for (QWidget* panel : { projOutlineWindow, searchWindow, projOptWindow, printWindow })
        panel->close();
    event->accept();
}

// The "[*]" placeholder is where Qt shows its modified mark when `setWindowModified` is true.
void TmConnect::updateWindowTitle()
{
    const QString name = save_has ? QFileInfo(fileName).fileName() : tr("Untitled");
    setWindowTitle(tr("%1[*] - Taskmoor").arg(name));
    setWindowModified(taskList->isModified());
}

bool TmConnect::maybeSave()
{
    if (!taskList->isModified())
        return true;
    switch (panels->askToSave()) {
    case TmPanels::UnsavedAnswer::Save:
        // A failed or cancelled save returns false, so the caller keeps the document open.
        return saveTasks();
    case TmPanels::UnsavedAnswer::Discard:
        return true;
    case TmPanels::UnsavedAnswer::Cancel:
        break;
    }
    return false;
}

QString TmConnect::chooseSavePath(const QString& type)
{
    QString path = panels->savePath(type);
    // The panel requires the type: a name without it gets it added. The
    // panel asked about replacing the name as typed, not this one, so an
    // existing file of the new name is asked about here.
    if (!path.isEmpty() && QFileInfo(path).suffix().compare(type, Qt::CaseInsensitive) != 0) {
        // For example, "plan" becomes "plan.tmdoc". "plan.TMDOC" is kept as typed because the
        // suffix is compared without case. `isSymLink` also catches a dangling link, which
        // `exists` reports as absent.
        path += u'.' + type;
        const QFileInfo chosen(path);
        if ((chosen.exists() || chosen.isSymLink()) && !panels->confirmReplace(path))
            return {};
    }
    return path;
}

void TmConnect::alertFailure(const QString& message, const QString& path, const QString& reason)
{
    // Only the file's name, not its full path, goes into the message's %1.
    panels->alert(message.arg(QFileInfo(path).fileName()), reason);
}
