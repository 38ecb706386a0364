// The mutation run of the task document reader: a document file is read,
// inflated and decoded into the model, whose table and exports are then
// built from whatever the file held. The same bytes are also decoded as
// uncompressed records, since almost no mutated gzip stream passes its
// checksum to reach the record decoding.

#include "ExportFilter.h"
#include "MutationRun.h"
#include "TaskDocument.h"
#include "TaskText.h"
#include "Tasks.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "taskmoor.fuzz.document: %s\n", what);
        std::abort();
    }
}

// Reads every value the model offers, so that a bad record shows up under
// the sanitizers here rather than in the window.
void exercise(const Tasks& tasks)
{
    qsizetype total = 0;
    for (int row = 0; row < tasks.numberOfRowsInTableView(); ++row)
        total += tasks.tableViewObjectValue(row).size();
    total += tasks.transmute().size();
    total += ExportFilter::htmlText(tasks.tasks(), tasks.getProject()).size();
    total += ExportFilter::asciiText(tasks.tasks(), tasks.getProject()).size();
    total += tasks.searchForTask(QStringLiteral("\u00e9"));
    check(total > 0, "the model gave no text at all");
}

testkit::Bytes bytesOf(const QByteArray& bytes)
{
    return testkit::Bytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QByteArray filledDocument()
{
    Tasks tasks;
    Project project{};
    TaskText::store(project.name, QStringLiteral("Fen drainage & co"));
    TaskText::store(project.author, QStringLiteral("Ada L\u00f6we"));
    TaskText::store(project.description, QStringLiteral("Ditches, sluices <and> reeds."));
    tasks.setProject(project);
    for (unsigned slot : { 0u, 1u, 7u, 254u, 510u }) {
        Task task{};
        TaskText::store(task.title, QStringLiteral("Task %1 \u2013 dig").arg(slot));
        TaskText::store(task.description, QString(40 + slot % 97, u'd'));
        TaskText::store(task.notes, QStringLiteral("notes for %1\n").repeated(3));
        task.completed = slot % 2;
        tasks.setTask(task, slot);
    }
    return tasks.dump();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "document") != 0) {
        std::fprintf(stderr, "usage: %s document [seed] [inputs] [seconds]\n", argv[0]);
        return 2;
    }
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const QString path = folder.filePath(QStringLiteral("input.tmdoc"));

    testkit::MutationRun run;
    run.name = "taskmoor.fuzz.document";
    run.regressFolder = TASKMOOR_FUZZ_REGRESS "/document";
    run.maxSeconds = 25;
    // Real documents, written as the program writes them: a new one and a filled one.
    run.seeds = {
        bytesOf(TaskDocument::compress(Tasks().dump(), "new.tmdoc", 0)),
        bytesOf(TaskDocument::compress(filledDocument(), "filled.tmdoc", 1700000000u)),
    };
    run.tokens = {
        std::string("\x1f\x8b\x08\x00", 4), std::string("\x1f\x8b\x08\x1f", 4), std::string("\x1f\x8b", 2),
        std::string("\x00\x00\x00\x00", 4), std::string("\xff\xff\xff\xff", 4), std::string("\x68\x52\x40\x00", 4),
        std::string("\x01\x00\x00\xff\xff", 5), std::string("\x03\x00", 2), std::string("\xc3\xa9", 2), std::string("\xe2\x80", 2),
    };
    // One model and one record buffer for the whole run: a document is 4 MiB
    // in memory, and fresh pages for every input would cost most of the time.
    Tasks opened;
    Tasks decoded;
    QByteArray content(Tasks::kDocumentSize, '\0');
    std::size_t contentUsed = 0;
    run.target = [&](const testkit::Bytes& input) {
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                std::abort();
            file.write(input.data(), static_cast<qint64>(input.size()));
        }
        QString error;
        opened.setModified(true);
        if (opened.loadFromFile(path, &error)) {
            check(!opened.isModified(), "an opened document is marked as changed");
            exercise(opened);
        } else {
            check(!error.isEmpty(), "a refused document gives no reason");
            check(opened.isModified(), "a refused document changed the model's state");
        }

        // The records themselves, as an inflated document holding these bytes.
        std::memset(content.data(), 0, contentUsed);
        contentUsed = std::min<std::size_t>(input.size(), static_cast<std::size_t>(content.size()));
        std::memcpy(content.data(), input.data(), contentUsed);
        check(decoded.restore(content), "a whole document was refused");
        exercise(decoded);
        return true;
    };
    return testkit::runMutation(run, argc - 2, argv + 2);
}
