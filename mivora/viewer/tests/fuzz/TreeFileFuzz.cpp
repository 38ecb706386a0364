// The mutation run over the subscription tree file: each mutated file is
// read, written and read again. It must give either no tree or a tree whose
// second write equals its first.

#include "KTree.h"
#include "MVTreeFile.h"

#include "MutationRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Drops every Qt message but a fatal one, which is printed to standard error and ends the process
// with abort.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

// Gives the whole file, or an empty array when it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quiet);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QString path = dir.filePath(QStringLiteral("MivoraTree.plist"));
    // The second write goes to a file of the same name in a subfolder, so its bytes can be
    // compared with the first write's bytes.
    const QString second = dir.filePath(QStringLiteral("second/MivoraTree.plist"));
    const QString backup = dir.filePath(QStringLiteral("backup"));
    // The subfolder is made once up front, since the second write is expected to succeed.
    QDir().mkpath(dir.filePath(QStringLiteral("second")));
    MVTreeFile::setAlertFunction([](const QString &) {});

    testkit::MutationRun run;
    run.name = "mivora.fuzz.treefile";
    run.regressFolder = MIVORA_TREEFILE_REGRESS;
    const QByteArray seed = contents(QStringLiteral(MIVORA_TREEFILE_FIXTURE));
    // Without the fixture there is no starting input, so the program exits with 2 before any run.
    if (seed.isEmpty()) {
        std::fprintf(stderr, "mivora.fuzz.treefile: no fixture\n");
        return 2;
    }
    run.seeds = {seed.toStdString()};
    run.tokens = {"<key>child</key>", "<array>", "</array>", "<dict>", "</dict>", "<key>rdf_uri</key>",
                  "<key>expanded</key>", "<true/>", "<integer>7</integer>", "<string>x</string>", "<data>AA==</data>"};
    run.maxInputs = 5000;
    run.maxSeconds = 25;
    run.target = [&](const testkit::Bytes &input) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(QByteArray::fromStdString(input));
        file.close();
        // The backup folder is cleared before each read, so nothing left by an earlier input
        // affects this one.
        QDir(backup).removeRecursively();

        MVTreeFile::ReadResult first = MVTreeFile::read(path, backup);
        // A file that yields no tree is an accepted result.
        if (!first.tree)
            return true;
        if (!MVTreeFile::write(first.tree.get(), path))
            return true; // a value no property list can write back is refused whole
        // The first write's bytes are taken before the second read, which is given the same path.
        const QByteArray written = contents(path);
        MVTreeFile::ReadResult again = MVTreeFile::read(path, backup);
        if (!again.tree) {
            std::fprintf(stderr, "a written tree did not read back\n");
            std::abort();
        }
        // Read, write, read, write: equal bytes from both writes show the round trip is stable; a
        // failed second write also aborts.
        if (!MVTreeFile::write(again.tree.get(), second) || contents(second) != written) {
            std::fprintf(stderr, "the second write differs from the first\n");
            std::abort();
        }
        return true;
    };
    return testkit::runMutation(run, argc - 1, argv + 1);
}
