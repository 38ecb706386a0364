/*
 * Turns a project record and its task slots into an HTML page or a plain-text listing, both as
 * UTF-8 bytes. htmlText and asciiText only build the bytes; the transmute methods pass them to
 * writeFile, which leaves the write and any error text to SaveFile. transmuteToPList writes
 * nothing and returns true. Both builders skip slots whose title is empty and keep the slots'
 * order.
 */
#include "ExportFilter.h"

#include "SaveFile.h"
#include "TaskText.h"

#include <QDebug>

namespace {

// Decodes one fixed-size record field with TaskText::load and encodes the result as UTF-8 again,
// so every exported text is UTF-8.
template <std::size_t N>
QByteArray text(const char (&field)[N])
{
    return TaskText::load(field).toUtf8();
}

// Every text goes into the page as text, never as markup.
template <std::size_t N>
QByteArray html(const char (&field)[N])
{
    // Each of the four markup characters becomes its entity, and all other bytes are copied as
    // they are. For example, "a<b & c" becomes "a&lt;b &amp; c". The reserve is only a lower
    // bound, since each replacement adds bytes.
    const QByteArray raw = text(field);
    QByteArray escaped;
    escaped.reserve(raw.size());
    for (const char c : raw) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

bool isUsed(const Task& task)
{
    // An empty title, meaning a NUL first byte, marks an unused slot. Its description and notes
    // are ignored even if they hold text.
    return task.title[0] != '\0';
}

} // namespace

QByteArray ExportFilter::htmlText(std::span<const Task> tasks, const Project& project)
{
    QByteArray out;
    out += "<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Project overview</title>\n<style>";
    out += ".ohdr { font-size: 16px; font-family: Lucida Grande, Verdana, Helvetica, Sans-Serif; }\n";
    out += ".ctn { font-size: 11px;font-family: Lucida Grande, Sans-Serif;line-height:18px; }\n";
    out += ".bigh { font-size: 25px;font-family: Lucida Grande, Sans-Serif;line-height:40px;width:100%;background-color: #efefef;padding-left: 5px; }\n";
    out += ".desc { font-size: 13px;font-family: Lucida Grande, Sans-Serif;line-height:20px;width:100%;background-color: #cfcfcf;padding-left: 5px;}\n";
    out += ".auth { font-size: 10px;font-family: Lucida Grande, Sans-Serif;line-height:20px;width:100%;background-color: #efefef;padding-left: 5px; }\n";
    out += "</style></head>\n<body>";
    out += "<div class=\"bigh\">" + html(project.name) + "</div>\n<div class=\"desc\">" + html(project.description)
        + "</div><div class=\"auth\">Copyright, " + html(project.author) + "</div><br />";
    for (const Task& task : tasks) {
        if (!isUsed(task))
            continue;
        // Description and notes go into one div with no separator between them.
        out += "<div class=\"ohdr\">" + html(task.title) + "</div>\n<div class=\"ctn\">" + html(task.description)
            + html(task.notes) + "</div>\n<br/><br />";
    }
    out += "</body></html>";
    return out;
}

QByteArray ExportFilter::asciiText(std::span<const Task> tasks, const Project& project)
{
    // The header line is "PROJECT <name> by <author>", followed by the description and a blank
    // line.
    QByteArray out = "PROJECT " + text(project.name) + " by " + text(project.author) + "\n" + text(project.description) + "\n\n";
    for (const Task& task : tasks) {
        if (!isUsed(task))
            continue;
        // The notes end without a newline, so the next "====" line directly follows them.
        out += "==== " + text(task.title) + " ====\n" + text(task.description) + "\n" + text(task.notes);
    }
    return out;
}

bool ExportFilter::transmuteToHTML(const QString& path, std::span<const Task> tasks, const Project& project, QString* error)
{
    // Only a log line; it has no effect on the result.
    qInfo("Transmute");
    return writeFile(path, htmlText(tasks, project), error);
}

bool ExportFilter::transmuteToASCII(const QString& path, std::span<const Task> tasks, const Project& project, QString* error)
{
    return writeFile(path, asciiText(tasks, project), error);
}

bool ExportFilter::transmuteToPList(const QString&, std::span<const Task>, const Project&, QString*)
{
    return true;
}

bool ExportFilter::writeFile(const QString& path, const QByteArray& text, QString* error)
{
    return SaveFile::write(path, text, error);
}
