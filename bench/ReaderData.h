#pragma once

#include <QString>
#include <QStringList>

// A reader's support folder for benchmarks: in the data home given (a
// temporary XDG_DATA_HOME), "Mivora/Mivora.db" with the feeds and their
// entries, half of them unread, and "Mivora/MivoraTree.plist" with the
// feeds in folders: 10 top-level folders of 9 subfolders each (100 folders)
// holding the feeds in turn, so a feed's count climbs through two folders.
struct ReaderData {
    int feeds = 2000;
    int entries = 100000;
    // The feed addresses: "%1" is the feed's number; empty gives
    // "http://feeds<n>.example.org/rss.xml".
    QString addressPattern;

    // Writes the folder; false when the store or the tree file fails.
    bool generate(const QString &dataHome) const;
    // The feed addresses, in tree order.
    QStringList feedAddresses() const;

    // Before the application: an offscreen reader whose data and settings
    // live in that temporary home, with the web panes' page scheme and no
    // web engine sandbox as root (it cannot start there).
    static void prepareProcess(const QString &home);
};
