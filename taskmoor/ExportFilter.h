#pragma once

#include "Project.h"
#include "Task.h"

#include <QByteArray>
#include <QString>

#include <span>

// Writes a project and its titled task slots as HTML or plain text. Slots
// whose title is empty are unused and left out. The files are UTF-8.
class ExportFilter {
public:
    bool transmuteToHTML(const QString& path, std::span<const Task> tasks, const Project& project, QString* error = nullptr);
    bool transmuteToASCII(const QString& path, std::span<const Task> tasks, const Project& project, QString* error = nullptr);
    // Property lists are not exported: nothing is written.
    bool transmuteToPList(const QString& path, std::span<const Task> tasks, const Project& project, QString* error = nullptr);

    static QByteArray htmlText(std::span<const Task> tasks, const Project& project);
    static QByteArray asciiText(std::span<const Task> tasks, const Project& project);

private:
    static bool writeFile(const QString& path, const QByteArray& text, QString* error);
};
