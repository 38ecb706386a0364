#pragma once

#include <QString>

#include <memory>

class KTree;
class OPMLFolderPath;
class OPMLOutlineFolder;
class XML2NSDictionary;
struct XMLNode;

// Reads an OPML subscription list into a tree of KTree nodes holding
// outline objects: an element with an "htmlUrl" or an "xmlUrl" is a feed
// (OPMLOutline), any other a folder (OPMLOutlineFolder), to any depth. The
// root node holds an empty folder whose children are the top-level outlines.
class OPMLAnalyzer
{
public:
    OPMLAnalyzer();
    ~OPMLAnalyzer();
    OPMLAnalyzer(const OPMLAnalyzer&) = delete;
    OPMLAnalyzer& operator=(const OPMLAnalyzer&) = delete;

    // The shared reader, kept for the program's life.
    static OPMLAnalyzer* defaultOPMLAnalyzer();

    // What the last read came to.
    enum class Status {
        Read,
        // Missing, unreadable, or holding no element.
        Unreadable,
        // Not well-formed XML; errorLine() and errorString() say where and why.
        Malformed,
        // Past a cap on size, nesting depth, elements or attributes.
        Refused,
    };

    // Reads the file, replacing what an earlier read gave, and returns the
    // root folder. A file not read whole (status() other than Read) gives an
    // empty one: nothing before the fault is kept.
    std::shared_ptr<OPMLOutlineFolder> analyze(const QString& path);
    std::shared_ptr<OPMLOutlineFolder> Analyze(const QString& path) { return analyze(path); }

    // Shared, so a tree handed out stays valid after the next read.
    std::shared_ptr<KTree> opmlTree() const { return mOPMLKTree; }
    std::shared_ptr<OPMLOutlineFolder> opmlOutlines() const;

    Status status() const { return mStatus; }
    // The line, from 1, of the fault of a Malformed file, else 0.
    qint64 errorLine() const;
    QString errorString() const;

    // 1 for OPML "1.0", 2 for "1.1", else 0.
    int version() const;
    QString title() const;
    void debugPrint() const;

private:
    void walk(const XMLNode& element, KTree* parentNode, const OPMLFolderPath& path);

    std::unique_ptr<XML2NSDictionary> mOPMLCache;
    std::shared_ptr<KTree> mOPMLKTree;
    Status mStatus = Status::Unreadable;
};
