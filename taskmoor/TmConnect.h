#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTextEdit;
class QWidget;
class Tasks;
class TmPanels;
class printManager;
class textUpdateDelegate;

// The task window and the target of every control: it shows one task slot
// at a time in a form beside the table of all slots, commits the form to the
// model before every move, navigates, searches, shows the outline and the
// project options, and runs the open, save and export panels.
class TmConnect : public QMainWindow {
    Q_OBJECT

public:
    // `panels` answers the file choosers and alerts (not owned); without
    // one the window uses the desktop's dialogs.
    explicit TmConnect(TmPanels* panels = nullptr, QWidget* parent = nullptr);
    ~TmConnect() override;

    Tasks* tasks() const;
    unsigned taskIndex() const;
    bool hasFile() const;
    QString documentPath() const;
    printManager* printer() const;

    // The title field's current text.
    QString currentTitle() const;

public slots:
    // Commits the form into slot currentTask.
    void taskUpdate();
    // Shows slot currentTask in the form and redisplays the table.
    void updateDisplay();

    void tableViewSelectionDidChange();
    void taskNext();
    void taskPrev();
    void taskDelete();
    void goTo();
    void search();
    void projOutline();
    void projOptions();
    void optionSave();
    void optionCancel();
    void loadTasks();
    bool saveTasksAs();
    bool saveTasks();
    void exportHTML();
    void exportASCII();
    void exportPlist();

    void showSearch();
    void printTitle();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildForm();
    void buildPanels();
    void buildMenus();
    void updateWindowTitle();
    void showTitleFromModel(unsigned row);
    // Asks what to do with unsaved changes; false when the user cancels (or
    // the save fails), so the document must stay open.
    bool maybeSave();
    QString chooseSavePath(const QString& type);
    void alertFailure(const QString& message, const QString& path, const QString& reason);

    // The interface references.
    QPushButton* nextTask = nullptr;
    QPushButton* prevTask = nullptr;
    QCheckBox* taskCompleted = nullptr;
    QPlainTextEdit* taskText = nullptr;
    QLineEdit* taskTitle = nullptr;
    QPlainTextEdit* taskNote = nullptr;
    QWidget* projOutlineWindow = nullptr;
    QPlainTextEdit* projOutlineView = nullptr;
    QLineEdit* searchTxt = nullptr;
    QWidget* searchWindow = nullptr;
    QLineEdit* taskCounter = nullptr;
    QLineEdit* projOptName = nullptr;
    QLineEdit* projOptAuthor = nullptr;
    QPlainTextEdit* projOptDescription = nullptr;
    QWidget* projOptWindow = nullptr;
    QTableView* dataView = nullptr;
    QWidget* printWindow = nullptr;
    QTextEdit* printView = nullptr;

    // The state.
    Tasks* taskList = nullptr;
    unsigned currentTask = 0;
    int save_has = 0;
    QString fileName;

    std::unique_ptr<TmPanels> ownPanels;
    TmPanels* panels = nullptr;
    textUpdateDelegate* textUpdater = nullptr;
    printManager* printing = nullptr;
    bool committing = false;
};
