#pragma once

#include "Project.h"
#include "Task.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <span>
#include <vector>

// The whole project in memory as fixed-size records: the project and 511
// task slots. A slot whose title is empty is unused. The model is also the
// data source of the task table (one row per slot) and knows whether it has
// changed since it was last saved or opened.
class Tasks : public QAbstractTableModel {
    Q_OBJECT

public:
    // What searchForTask answers when no slot matches.
    static constexpr unsigned kNoMatch = 1024;
    // The inflated size of a document: the project, then every slot.
    static constexpr qsizetype kDocumentSize = qsizetype(sizeof(Project)) + qsizetype(kTaskCount) * qsizetype(sizeof(Task));

    explicit Tasks(QObject* parent = nullptr);

    // Copies the three texts (each cut to its field) and the completed flag
    // into slot `number` (0 to 510).
    void setTask(const Task& task, unsigned number);
    void setProject(const Project& project);
    Task getTaskNumber(unsigned number) const;
    Project getProject() const;
    std::span<const Task> tasks() const;

    // Document files; on failure the model (or the file) is unchanged and
    // `error` tells why.
    bool saveToFile(const QString& path, QString* error = nullptr);
    bool loadFromFile(const QString& path, QString* error = nullptr);

    bool exportHTML(const QString& path, QString* error = nullptr) const;
    bool exportASCII(const QString& path, QString* error = nullptr) const;
    bool exportPlist(const QString& path, QString* error = nullptr) const;

    // The first slot whose title contains `text`, else the first whose
    // description does (case-sensitive); kNoMatch when none does.
    unsigned searchForTask(const QString& text) const;

    // Every title in slot order, empty ones included.
    QStringList transmute() const;

    // The document's uncompressed content, and its reverse (false, with the
    // model unchanged, when `content` is not exactly kDocumentSize bytes).
    QByteArray dump() const;
    bool restore(const QByteArray& content);

    bool isModified() const;
    void setModified(bool modified);

    int numberOfRowsInTableView() const;
    // The row's text in the table; rows outside 0..510 are a programming
    // error and throw std::logic_error.
    QString tableViewObjectValue(int rowIndex) const;
    // An edited row's text becomes the slot's title (cut to its field).
    void tableViewSetObjectValue(const QString& value, int rowIndex);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void modifiedChanged(bool modified);

private:
    void storeTask(const Task& task, unsigned number);

    Project m_project{};
    std::vector<Task> m_tasks;
    bool m_modified = false;
};
