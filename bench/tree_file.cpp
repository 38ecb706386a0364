// The subscription tree file: 2,000 feeds in 100 folders, written, read, and
// written when changed with nothing changed.

#include "KTree.h"
#include "MVTree.h"
#include "MVTreeFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The temporary folder and everything in it are deleted when dir goes out of scope; if the
    // folder cannot be made, the program exits with status 1.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString path = dir.filePath(QStringLiteral("MivoraTree.plist"));
    KTree root;
    // The tree has 100 folders of 20 feeds each, 2,000 in all; folders with an even number are
    // marked expanded.
    for (int f = 0; f < 100; ++f) {
        auto *folder = new KTree(QVariantMap{{MVTree::BaseTitle, QStringLiteral("Folder %1").arg(f)},
                                             {MVTree::Expanded, f % 2 == 0}});
        folder->setEmptyChild(true);
        for (int i = 0; i < 20; ++i) {
            folder->appendChild(new KTree(QVariantMap{
                {MVTree::RdfUri, QStringLiteral("http://example.org/%1/%2/feed.xml").arg(f).arg(i)},
                {MVTree::BaseTitle, QStringLiteral("Feed %1.%2").arg(f).arg(i)},
                {MVTree::CustomTitle, QString()}}));
        }
        root.appendChild(folder);
    }
    QElapsedTimer clock;
    clock.start();
    // restart() returns the elapsed milliseconds and resets the clock, so each figure covers only
    // its own step, in the order write, read, unchanged write.
    if (!MVTreeFile::write(&root, path))
        return 1;
    const qint64 writeMs = clock.restart();
    const MVTreeFile::ReadResult read = MVTreeFile::read(path, dir.filePath(QStringLiteral("backup")));
    const qint64 readMs = clock.restart();
    // The tree just read matches the file on disk, so this call times the comparison alone; wrote
    // shows whether it wrote anyway.
    const bool wrote = MVTreeFile::writeWhenChanged(read.tree.get(), path);
    const qint64 unchangedMs = clock.elapsed();
    std::printf("tree_file: 2000 feeds in 100 folders\n");
    std::printf("write: %lld ms\nread: %lld ms\nwrite when changed, unchanged: %lld ms (wrote: %s)\n",
                static_cast<long long>(writeMs), static_cast<long long>(readMs),
                static_cast<long long>(unchangedMs), wrote ? "yes" : "no");
    // The timings are printed even when the read produced no tree; only then does the program exit
    // with status 1.
    return read.tree ? 0 : 1;
}
