/*
 * Keeps one project record and kTaskCount task records in memory and serves them to views as a
 * one-column table model. Every write goes through `normalized`, which cuts each text field and
 * zeroes everything after it, so two records holding the same texts are byte-for-byte equal. This
 * lets `same` use plain memcmp to skip writes that change nothing, which keeps the modified flag
 * and the dataChanged signal quiet. `dump` and `restore` turn the records into the fixed-size
 * document content and back, and `TaskDocument` reads and writes that content.
 */
#include "Tasks.h"

#include "ExportFilter.h"
#include "TaskDocument.h"
#include "TaskText.h"

#include <QDebug>
#include <QtEndian>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// An index out of range can only come from a bug in the program, never from
// a file or the user, so it is a hard error rather than a result.
void require(bool condition, const char* text)
{
    if (!condition)
        throw std::logic_error(std::string("Invalid parameter not satisfying: ") + text);
}

// Normalizes a copy so that a byte comparison sees only the texts and the flag. Leftover bytes
// behind a shorter text, or in the padding, would otherwise make equal tasks look different.
Task normalized(const Task& task)
{
    Task copy = task;
    TaskText::normalize(copy.title);
    TaskText::normalize(copy.description);
    TaskText::normalize(copy.notes);
    copy.padding[0] = copy.padding[1] = 0;
    return copy;
}

Project normalized(const Project& project)
{
    Project copy = project;
    TaskText::normalize(copy.name);
    TaskText::normalize(copy.author);
    TaskText::normalize(copy.description);
    return copy;
}

// Comparing with memcmp is only meaningful when both sides went through `normalized`, because it
// compares every byte, padding included.
bool same(const Task& a, const Task& b)
{
    return std::memcmp(&a, &b, sizeof(Task)) == 0;
}

bool same(const Project& a, const Project& b)
{
    return std::memcmp(&a, &b, sizeof(Project)) == 0;
}

// Each record is copied raw up to this offset. `completed` is written big-endian, so the file
// reads the same whatever the host's byte order is.
constexpr qsizetype kCompletedOffset = offsetof(Task, completed);

} // namespace

// All kTaskCount slots exist from the start, value-initialized, so the table has its full row
// count even before a document is opened.
Tasks::Tasks(QObject* parent)
    : QAbstractTableModel(parent)
    , m_tasks(kTaskCount)
{
}

void Tasks::setTask(const Task& task, unsigned number)
{
    // The index is checked here because `storeTask` indexes without a check.
    require(number < kTaskCount, "number < 511");
    storeTask(normalized(task), number);
}

// Expects an already normalized task. Storing identical bytes returns early with no signal and no
// modified flag, so the commit before every move in the window does not mark an unchanged document
// as modified.
void Tasks::storeTask(const Task& task, unsigned number)
{
    if (same(m_tasks[number], task))
        return;
    m_tasks[number] = task;
    const int row = static_cast<int>(number);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    setModified(true);
}

// No dataChanged is emitted because the table shows only tasks.
void Tasks::setProject(const Project& project)
{
    const Project copy = normalized(project);
    if (same(m_project, copy))
        return;
    m_project = copy;
    setModified(true);
}

Task Tasks::getTaskNumber(unsigned number) const
{
    require(number < kTaskCount, "number < 511");
    return m_tasks[number];
}

Project Tasks::getProject() const
{
    return m_project;
}

std::span<const Task> Tasks::tasks() const
{
    return m_tasks;
}

bool Tasks::saveToFile(const QString& path, QString* error)
{
    if (!TaskDocument::write(path, dump(), error))
        return false;
    setModified(false);
    return true;
}

bool Tasks::loadFromFile(const QString& path, QString* error)
{
    QByteArray content;
    if (!TaskDocument::read(path, kDocumentSize, &content, error) || !restore(content))
        return false;
    setModified(false);
    return true;
}

bool Tasks::exportHTML(const QString& path, QString* error) const
{
    qInfo("exportHTML");
    return ExportFilter().transmuteToHTML(path, m_tasks, m_project, error);
}

bool Tasks::exportASCII(const QString& path, QString* error) const
{
    return ExportFilter().transmuteToASCII(path, m_tasks, m_project, error);
}

bool Tasks::exportPlist(const QString& path, QString* error) const
{
    return ExportFilter().transmuteToPList(path, m_tasks, m_project, error);
}

// Makes two full passes. Every title is tried before any description, so a title match in slot 500
// wins over a description match in slot 0.
unsigned Tasks::searchForTask(const QString& text) const
{
    for (unsigned i = 0; i < kTaskCount; ++i) {
        if (TaskText::load(m_tasks[i].title).contains(text))
            return i;
    }
    for (unsigned i = 0; i < kTaskCount; ++i) {
        if (TaskText::load(m_tasks[i].description).contains(text))
            return i;
    }
    return kNoMatch;
}

QStringList Tasks::transmute() const
{
    QStringList titles;
    titles.reserve(kTaskCount);
    for (const Task& task : m_tasks)
        titles << TaskText::load(task.title);
    return titles;
}

// The buffer starts zero-filled, so any bytes of a record after `completed` stay zero in the file.
QByteArray Tasks::dump() const
{
    QByteArray content(kDocumentSize, '\0');
    char* out = content.data();
    std::memcpy(out, &m_project, sizeof(Project));
    out += sizeof(Project);
    for (const Task& task : m_tasks) {
        std::memcpy(out, &task, kCompletedOffset);
        qToBigEndian<quint32>(task.completed, out + kCompletedOffset);
        out += sizeof(Task);
    }
    return content;
}

// Everything is decoded into locals first. A wrong-sized buffer returns before the model is
// touched, and the views only see the swap between begin and end of the reset.
bool Tasks::restore(const QByteArray& content)
{
    if (content.size() != kDocumentSize)
        return false;
    const char* in = content.constData();
    Project project{};
    std::memcpy(&project, in, sizeof(Project));
    in += sizeof(Project);
    std::vector<Task> tasks(kTaskCount);
    for (Task& task : tasks) {
        std::memcpy(&task, in, kCompletedOffset);
        task.completed = qFromBigEndian<quint32>(in + kCompletedOffset);
        // Records written by other tools may have stray bytes after a text. Normalizing them on
        // load keeps byte comparisons valid later on.
        task = normalized(task);
        in += sizeof(Task);
    }

    // The modified flag is left alone here; `loadFromFile` clears it after a successful restore.
    beginResetModel();
    m_project = normalized(project);
    m_tasks = std::move(tasks);
    endResetModel();
    return true;
}

bool Tasks::isModified() const
{
    return m_modified;
}

void Tasks::setModified(bool modified)
{
    // Emits only on a real change, so repeated saves do not re-signal the window.
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

int Tasks::numberOfRowsInTableView() const
{
    return static_cast<int>(kTaskCount);
}

QString Tasks::tableViewObjectValue(int rowIndex) const
{
    require(rowIndex >= 0 && rowIndex < 511, "rowIndex >= 0 && rowIndex < 511");
    const Task& task = m_tasks[static_cast<unsigned>(rowIndex)];
    const QString title = TaskText::load(task.title);
    // For example, a completed slot titled "Milk" shows as "Completed: Milk".
    return task.completed ? QStringLiteral("Completed: %1").arg(title) : title;
}

void Tasks::tableViewSetObjectValue(const QString& value, int rowIndex)
{
    require(rowIndex >= 0 && rowIndex < 511, "rowIndex >= 0 && rowIndex < 511");
    // The stored record is already normalized, and `store` zeroes the rest of the title, so the
    // edited copy stays normalized for `storeTask`.
    Task task = m_tasks[static_cast<unsigned>(rowIndex)];
    TaskText::store(task.title, value);
    storeTask(task, static_cast<unsigned>(rowIndex));
}

int Tasks::rowCount(const QModelIndex& parent) const
{
    // The model is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : numberOfRowsInTableView();
}

int Tasks::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant Tasks::data(const QModelIndex& index, int role) const
{
    // The view only asks for its own rows; anything else gets no value
    // rather than an exception through the event loop.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole)
        return tableViewObjectValue(index.row());
    // Editing starts from the title itself, not from its "Completed: " form.
    if (role == Qt::EditRole)
        return TaskText::load(m_tasks[static_cast<unsigned>(index.row())].title);
    return {};
}

bool Tasks::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only edits are accepted, and they replace the title alone. The flag and other texts are kept
    // from the stored slot.
    if (role != Qt::EditRole || !index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    tableViewSetObjectValue(value.toString(), index.row());
    return true;
}

Qt::ItemFlags Tasks::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant Tasks::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0)
        return tr("Tasks");
    return QAbstractTableModel::headerData(section, orientation, role);
}
