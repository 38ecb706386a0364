/*
 * Tests OPML import through OPMLAnalyzer, which turns a file into a KTree whose nodes carry
 * OPMLOutline objects, and export through OPMLDocument. Inputs come either from the
 * SYNDRILL_FIXTURES directory or from bytes each test writes into a QTemporaryDir. Each test then
 * checks the tree, the analyzer's status, error line and message, and any log lines. Two tests run
 * the code under process limits: one reads in a forked child whose address space is capped, and
 * one saves under a file-size limit to check what a failed save leaves on disk.
 */
#include <gtest/gtest.h>

#include "FeedAnalyzerFactory.h"
#include "KTree.h"
#include "OPMLAnalyzer.h"
#include "OPMLDocument.h"
#include "OPMLOutline.h"
#include "OPMLOutlineFeed.h"
#include "OPMLOutlineFolder.h"
#include "SyndrillLimits.h"

#include "FileSizeLimit.h"
#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// SYNDRILL_FIXTURES is a string literal, so it joins "/" at compile time.
QString fixture(const char* name)
{
    return QStringLiteral(SYNDRILL_FIXTURES "/") + QLatin1String(name);
}

OPMLOutlinePtr outlineOf(const KTree* node)
{
    return node->object().value<OPMLOutlinePtr>();
}

// A file that cannot be opened reads as an empty array.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The size of this process's address space.
rlim_t addressSpace()
{
    // Returns 0 when /proc is unreadable or lacks the line; the limit set from it is then 256 MiB
    // in total.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').value(0).toULongLong()) * 1024;
    }
    return 0;
}

} // namespace

// The factory returns the shared default analyzer for an OPML file, and the tree is read from the
// nested.opml fixture.
TEST(OPML, ReadsNestedFoldersIntoTrees)
{
    OPMLAnalyzer* analyzer =
        FeedAnalyzerFactory::defaultFeedAnalyzerFactory()->createOPMLAnalyzerForFile(
            fixture("nested.opml"));
    ASSERT_EQ(analyzer, OPMLAnalyzer::defaultOPMLAnalyzer());
    EXPECT_EQ(analyzer->version(), 2);
    EXPECT_EQ(analyzer->title(), "My subscriptions");

    const std::shared_ptr<KTree> root = analyzer->opmlTree();
    // The four top-level entries are, in order, a feed, the News folder, a folder with only a
    // title, and an outline whose text holds an escaped ampersand.
    ASSERT_EQ(root->childCount(), 4);

    const KTree* top = root->childAtIndex(0);
    const auto topFeed = std::dynamic_pointer_cast<OPMLOutline>(outlineOf(top));
    ASSERT_NE(topFeed, nullptr);
    EXPECT_TRUE(topFeed->isFeed());
    EXPECT_EQ(topFeed->xmlUrl(), "http://top.example/rss");
    EXPECT_EQ(topFeed->type(), "rss");
    // A top-level outline's path is the lone separator; each folder adds its name and another
    // backslash.
    EXPECT_EQ(topFeed->fullPath(), "\\");
    EXPECT_FALSE(top->isEmptyChild());

    const KTree* news = root->childAtIndex(1);
    const auto newsFolder = std::dynamic_pointer_cast<OPMLOutlineFolder>(outlineOf(news));
    ASSERT_NE(newsFolder, nullptr);
    ASSERT_EQ(news->childCount(), 3);
    // The folder object's children are the objects of the nodes under it.
    ASSERT_EQ(newsFolder->numOfChild(), 3);
    // Shared pointers compare by address, so this checks that the folder holds the very objects of
    // its tree nodes, not copies.
    EXPECT_EQ(newsFolder->children()[0], outlineOf(news->childAtIndex(0)));

    const auto onlyXml = std::dynamic_pointer_cast<OPMLOutline>(outlineOf(news->childAtIndex(0)));
    ASSERT_NE(onlyXml, nullptr);
    EXPECT_EQ(onlyXml->hierarchy(), "\\News\\");

    // Any element name is an outline, and paths grow with each folder.
    const KTree* deep = news->childAtIndex(1);
    ASSERT_EQ(deep->childCount(), 1);
    const OPMLOutlinePtr deeper = outlineOf(deep->childAtIndex(0));
    EXPECT_TRUE(deeper->isFeed());
    EXPECT_EQ(deeper->hierarchy(), "\\News\\Deep\\");

    // Childless folders keep the folder flag, so they stay folders.
    const KTree* empty = news->childAtIndex(2);
    EXPECT_TRUE(outlineOf(empty)->isDirectory());
    EXPECT_TRUE(empty->isEmptyChild());
    EXPECT_EQ(empty->childCount(), 0);
    const KTree* titled = root->childAtIndex(2);
    EXPECT_TRUE(outlineOf(titled)->isDirectory());
    EXPECT_TRUE(titled->isEmptyChild());
    EXPECT_EQ(outlineOf(titled)->title(), "Titled only");

    EXPECT_EQ(outlineOf(root->childAtIndex(3))->text(), "Fish & Chips");
    // Leaves skip the empty folders.
    EXPECT_EQ(root->allLeafCount(), 4);
    // The analyzer's outline folder sees the same four top-level entries as the tree.
    EXPECT_EQ(analyzer->opmlOutlines()->numOfChild(), 4);
}

// Input the XML parsers once stopped at or garbled: every outline is read,
// its text as written.
TEST(OPML, ReadsEveryOutlineOfAwkwardInput)
{
    // Wraps the given outlines in a minimal OPML 1.0 document whose title is "t".
    const auto list = [](const char* outlines) {
        return QStringLiteral("<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><head><title>"
                              "t</title></head><body>%1</body></opml>")
            .arg(QString::fromUtf8(outlines));
    };
    const auto utf8 = [](const QString& text) { return text.toUtf8(); };
    // Encodes each UTF-16 unit high byte first, with no byte order mark; the XML declaration is
    // encoded the same way.
    const auto utf16 = [](const QString& text) {
        QByteArray bytes;
        for (const QChar c : text)
            bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        return bytes;
    };
    // For each case, texts lists the expected text of every top-level outline in order. A
    // reference without its semicolon stays verbatim, references to forbidden characters are
    // dropped, a surrogate becomes U+FFFD, and an entity from the doctype is not expanded.
    const struct
    {
        const char* name;
        QByteArray opml;
        QStringList texts;
    } cases[] = {
        {"reference without its semicolon",
         utf8(list("<outline text=\"Bug &#123 fixed\" xmlUrl=\"http://a/\"/>"
                   "<outline text=\"Second\" xmlUrl=\"http://b/\"/>"
                   "<outline text=\"Don&#8217;t stop\" xmlUrl=\"http://c/\"/>")),
         {QStringLiteral("Bug &#123 fixed"), QStringLiteral("Second"),
          QString::fromUtf8("Don\u2019t stop")}},
        {"references to forbidden characters",
         utf8(list("<outline text=\"a&#1;b&#0;c\" xmlUrl=\"http://a/\"/>"
                   "<outline text=\"d\" xmlUrl=\"http://b/\"/>")),
         {QStringLiteral("abc"), QStringLiteral("d")}},
        {"reference to a surrogate",
         utf8(list("<outline text=\"&#xD800;\" xmlUrl=\"http://a/\"/>"
                   "<outline text=\"e\" xmlUrl=\"http://b/\"/>")),
         {QString(QChar(0xFFFD)), QStringLiteral("e")}},
        {"UTF-16 without a byte order mark",
         utf16(list("<outline text=\"Café 日本\" xmlUrl=\"http://a/\"/>")),
         {QString::fromUtf8("Café 日本")}},
        {"lower-case doctype with an internal subset",
         utf8(list("<outline text=\"&x;\" xmlUrl=\"http://a/\"/>"))
             .replace("?>\n", "?>\n<!doctype opml [<!ENTITY x \"y\">]>\n"),
         {QStringLiteral("&x;")}},
    };
    // One path is rewritten for each case; Truncate clears the bytes of the previous case.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.opml"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.opml);
        file.close();
        // A fresh analyzer for each case, so no earlier read can leak into the result.
        OPMLAnalyzer analyzer;
        const auto root = analyzer.analyze(path);
        ASSERT_NE(root, nullptr);
        QStringList texts;
        for (const OPMLOutlinePtr& outline : root->children())
            texts << outline->text();
        EXPECT_EQ(texts, c.texts);
        // The head is still read, so the title survives in every case.
        EXPECT_EQ(analyzer.title(), "t");
    }
}

// The import refuses a start tag with more attributes than the cap before
// the stream reader compares them with each other, and logs it.
TEST(OPML, RefusesAnOutlineWithMoreAttributesThanTheCap)
{
    // Builds an outline with exactly the given number of attributes: text and xmlUrl, then x2 up
    // to x(n-1). For n = 4 that is text, xmlUrl, x2 and x3.
    const auto list = [](int attributes) {
        QByteArray outline = "<outline text=\"t\" xmlUrl=\"http://a/\"";
        for (int i = 2; i < attributes; ++i)
            outline += " x" + QByteArray::number(i) + "=\"\"";
        return "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><body>" + outline
            + "/></body></opml>";
    };
    // Exactly at the cap the outline is read; one more attribute, or a hundred thousand, leaves
    // the list empty.
    constexpr int kCap = SyndrillLimits::kMaxAttributesPerElement;
    const struct
    {
        int attributes;
        int outlines;
    } cases[] = {{kCap, 1}, {kCap + 1, 0}, {100000, 0}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.opml"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(list(c.attributes));
        file.close();
        QStringList lines;
        // A message handler is a plain function pointer, so the capture-less lambda reaches the
        // current iteration's list through this static pointer.
        static QStringList* sink = nullptr;
        sink = &lines;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& line) { sink->append(line); });
        OPMLAnalyzer analyzer;
        const auto root = analyzer.analyze(path);
        // The old handler is reinstated before any assertion can return early from the test.
        qInstallMessageHandler(previous);
        ASSERT_NE(root, nullptr);
        // The refusal log line appears exactly when nothing was read.
        EXPECT_EQ(root->numOfChild(), c.outlines);
        EXPECT_EQ(lines.join('\n').contains(
                      QStringLiteral("more than %1 attributes in one element").arg(kCap)),
                  c.outlines == 0);
    }
}

// Folders nested as deep as the parser allows, each named with ten
// thousand characters: a file of 5 MB. Were each outline to keep its whole
// folder path, the list would take gigabytes; read in a child whose address
// space may grow by 256 MiB only, it must come back whole.
TEST(OPML, DeepLongFolderNamesAreReadInMemoryProportionalToTheFile)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves address space of its own; RLIMIT_AS cannot measure the reader";
#endif
    // 509 folder levels under opml and body, with the feed inside the last one.
    constexpr int kDepth = 509;  // with "opml", "body" and a feed: the deepest nesting read
    constexpr int kNameLength = 10000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep.opml"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><body>");
        for (int i = 0; i < kDepth; ++i)
            file.write("<outline text=\"" + QByteArray(kNameLength, char('a' + i % 26)) + "\">\n");
        file.write("<outline text=\"feed\" xmlUrl=\"http://deep.example/\"/>");
        file.write(QByteArray("</outline>").repeated(kDepth) + "</body></opml>");
        // 509 names of 10000 bytes come to over 5 MB before any markup.
        ASSERT_GT(file.size(), 5'000'000);
    }

    // The read runs in a child so that the address-space cap set next binds it alone and leaves
    // the test runner untouched.
    const pid_t child = ::fork();
    if (child == 0) {
        // The cap is the child's current size plus 256 MiB, set as both soft and hard limit.
        const rlim_t limit = addressSpace() + 256 * 1024 * 1024;
        const rlimit bounds{limit, limit};
        ::setrlimit(RLIMIT_AS, &bounds);
        // Stays false if the read throws, for example on a failed allocation under the cap. _exit
        // then reports the result without running destructors, so the child never deletes the
        // temporary directory the parent still owns.
        bool whole = false;
        try {
            OPMLAnalyzer analyzer;
            analyzer.analyze(path);
            const KTree* node = analyzer.opmlTree().get();
            int depth = 0;
            // Follows the single-child chain: 509 folders and then the feed give a depth of 510,
            // which is kDepth + 1.
            while (node->childCount() == 1) {
                node = node->childAtIndex(0);
                ++depth;
            }
            const QString hierarchy = outlineOf(node)->hierarchy();
            // The path is a leading backslash plus each name with its own backslash: 1 + 509 ×
            // 10001 = 5090510 characters. The last folder, index 508, has 508 % 26 = 14, so its
            // name is all 'o'.
            whole = depth == kDepth + 1 && outlineOf(node)->isFeed()
                && hierarchy.size() == 1 + kDepth * (kNameLength + 1)
                && hierarchy.endsWith(QString(kNameLength, QChar(u'a' + (kDepth - 1) % 26)) + u'\\');
        } catch (...) {
        }
        ::_exit(whole ? 0 : 1);
    }
    // fork() returns -1 on failure; only then is child not positive.
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Passes only on a normal exit with status 0, which the child gives solely when the whole tree
    // came back.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A list is held to the node budget of a feed, counted on the file's own
// bytes: lists of small outlines packed tighter than real ones, or behind a
// padding of bare "&", and a text of little but bare "&", are refused with
// a log line; a real-shaped list of folders of feeds is read whole.
TEST(OPML, ListsOfMoreNodesThanTheirBytesAllowAreRefused)
{
    const QByteArray head = "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><body>\n";
    const QByteArray tail = "</body></opml>\n";
    QByteArray real;
    // 1000 folders of 20 feeds each, 21000 outlines in all, of which 1000 sit at the top level.
    // Each feed's xmlUrl holds a bare '&', so a real-shaped list with such ampersands must still
    // be read.
    for (int folder = 0; folder < 1000; ++folder) {
        real += QStringLiteral("<outline text=\"Folder %1\" title=\"Folder %1\">\n").arg(folder).toUtf8();
        for (int feed = 0; feed < 20; ++feed) {
            real += QStringLiteral("  <outline text=\"Feed %2\" title=\"Feed %2\" type=\"rss\" "
                                   "xmlUrl=\"https://s%1.example/?feed=%2&type=rss\" htmlUrl=\"https://s%1.example/\"/>\n")
                        .arg(folder)
                        .arg(feed)
                        .toUtf8();
        }
        real += "</outline>\n";
    }
    // Each refused case packs many small nodes into few bytes, or pads its bytes with bare '&'.
    const struct
    {
        const char* name;
        QByteArray body;
        int outlines;  // read at the top level; 0: refused
    } cases[] = {
        {"folders of feeds", real, 1000},
        {"one-attribute outlines", QByteArray("<outline text=\"Feed\"/>\n").repeated(60000), 0},
        {"seven-attribute outlines",
         QByteArray("<outline a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\"/>").repeated(20000), 0},
        {"one outline's text of bare '&'",
         "<outline xmlUrl=\"https://a.example/\" text=\"" + QByteArray(1200000, '&') + "\"/>", 0},
        {"outlines behind bare '&'",
         "<outline text=\"" + QByteArray(600000, '&') + "\"/>" + QByteArray("<outline/>").repeated(100000), 0},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.opml"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(head + c.body + tail);
        file.close();
        // The capture is scoped to the iteration, and its constructor clears the shared list, so
        // each case counts only its own log lines.
        LogCapture log;
        OPMLAnalyzer analyzer;
        const auto root = analyzer.analyze(path);
        ASSERT_NE(root, nullptr);
        // Any top-level count above zero means the list was read whole; zero means it was refused.
        EXPECT_EQ(analyzer.status(), c.outlines ? OPMLAnalyzer::Status::Read : OPMLAnalyzer::Status::Refused);
        EXPECT_EQ(root->numOfChild(), c.outlines);
        // A refusal logs exactly one budget line; on a mismatch every captured line is printed.
        EXPECT_EQ(log.lines().filter(QStringLiteral("nodes in a document of")).size(), c.outlines ? 0 : 1)
            << log.lines().join(u'\n').toStdString();
    }
}

TEST(OPML, EachReadStartsEmpty)
{
    // A fresh analyzer reports version 0 and a null title.
    OPMLAnalyzer analyzer;
    EXPECT_EQ(analyzer.version(), 0);
    EXPECT_TRUE(analyzer.title().isNull());

    analyzer.analyze(fixture("nested.opml"));
    const std::shared_ptr<KTree> first = analyzer.opmlTree();
    // A second read replaces the tree and the version: flat.opml gives one outline, "Solo", and
    // version 1.
    const auto folder = analyzer.analyze(fixture("flat.opml"));
    ASSERT_EQ(folder->numOfChild(), 1);
    EXPECT_EQ(folder->children()[0]->text(), "Solo");
    EXPECT_EQ(analyzer.opmlTree()->childCount(), 1);
    EXPECT_EQ(analyzer.version(), 1);
    // A tree handed out before stays whole.
    EXPECT_EQ(first->childCount(), 4);

    // A missing file and a file that is not OPML each give an empty folder, not null, and an empty
    // tree, even right after a successful read.
    for (const char* bad : {"/nonexistent/list.opml", SYNDRILL_FIXTURES "/rss20.xml"}) {
        SCOPED_TRACE(bad);
        const auto none = analyzer.analyze(QString::fromUtf8(bad));
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->numOfChild(), 0);
        EXPECT_EQ(analyzer.opmlTree()->childCount(), 0);
    }
}

TEST(OPML, OutlineConstructors)
{
    // Only the arguments holding text become attributes: the null ones and the empty third
    // argument add no key.
    const OPMLOutline all(QStringLiteral("t"), QString(), QStringLiteral(""),
                          QStringLiteral("http://x/"), QString(), QString(), QStringLiteral("d"));
    EXPECT_EQ(all.attributes().keys(),
              (QList<QString>{QStringLiteral("description"), QStringLiteral("text"),
                              QStringLiteral("xmlUrl")}));

    const auto feed = OPMLOutline::initAsFeedWithTitle(QStringLiteral("F"), QStringLiteral("h"),
                                                       QStringLiteral("x"));
    EXPECT_EQ(feed->text(), "F");
    // initAsFeedWithTitle marks the outline with version "RSS".
    EXPECT_EQ(feed->version(), "RSS");
    const OPMLOutlineFeed typed(QStringLiteral("F"), QStringLiteral("h"), QStringLiteral("x"));
    // The OPMLOutlineFeed constructor gives the same attributes as the factory, and copy() keeps
    // the feed subtype.
    EXPECT_EQ(typed.attributes(), feed->attributes());
    EXPECT_NE(std::dynamic_pointer_cast<OPMLOutlineFeed>(typed.copy()), nullptr);

    auto folder = OPMLOutlineFolder::initWithTitle(QStringLiteral("Dir"));
    // A folder's description is empty but not null.
    EXPECT_EQ(folder->description(), "");
    EXPECT_FALSE(folder->description().isNull());
    folder->addChild(feed);
    // The copy is a new folder object that shares the child pointers of the original.
    const auto copy = std::dynamic_pointer_cast<OPMLOutlineFolder>(folder->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, folder);
    ASSERT_EQ(copy->numOfChild(), 1);
    EXPECT_EQ(copy->children()[0], feed);
    // The copy has its own child list, so adding to it leaves the original with one child.
    copy->addChild(feed);
    EXPECT_EQ(folder->numOfChild(), 1);
}

TEST(OPML, WriterMatchesGoldenFile)
{
    OPMLDocument document;
    // The title and owner set here appear in the output only as written.opml records them.
    document.setTitle(QStringLiteral("not written"));
    document.setOwnerName(QStringLiteral("Owner"));
    EXPECT_EQ(document.ownerName(), "Owner");

    // The text, URL and description hold &, <, > and quotes, which the writer must escape to match
    // the golden file and which must read back unchanged.
    document.addOPMLOutline(OPMLOutline::initAsFeedWithTitle(
        QStringLiteral("Fish & Chips <daily>"), QStringLiteral("http://fish.example/"),
        QStringLiteral("http://fish.example/rss?a=1&b=2"), QStringLiteral("Fried \"fresh\"")));
    auto folder = OPMLOutlineFolder::initWithTitle(QStringLiteral("Folder"));
    folder->addChild(OPMLOutline::initWithTitle(QStringLiteral("Inner"), QString(),
                                                QStringLiteral("http://inner.example/feed")));
    auto nested = std::make_shared<OPMLOutlineFolder>(QStringLiteral("Nested"), QString(),
                                                      QStringLiteral("with a description"));
    nested->addChild(std::make_shared<OPMLOutlineFeed>(QString::fromUtf8("日本"),
                                                       QStringLiteral("http://nihon.example/"),
                                                       QStringLiteral("http://nihon.example/rdf")));
    folder->addChild(nested);
    folder->addChild(OPMLOutlineFolder::initWithText(QStringLiteral("Empty"), QString()));
    document.addOPMLOutline(folder);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.opml"));
    ASSERT_TRUE(document.saveToFile(path));
    // Compared as std::string so that gtest prints a readable difference when they disagree.
    EXPECT_EQ(readAll(path).toStdString(), readAll(fixture("written.opml")).toStdString());

    // What was written reads back into the same tree.
    OPMLAnalyzer analyzer;
    analyzer.analyze(path);
    ASSERT_EQ(analyzer.opmlTree()->childCount(), 2);
    EXPECT_EQ(outlineOf(analyzer.opmlTree()->childAtIndex(0))->text(), "Fish & Chips <daily>");
    const KTree* back = analyzer.opmlTree()->childAtIndex(1);
    // The folder's three children are Inner, Nested and Empty; Empty comes back as an empty
    // folder.
    ASSERT_EQ(back->childCount(), 3);
    EXPECT_EQ(outlineOf(back->childAtIndex(1)->childAtIndex(0))->hierarchy(),
              QString::fromUtf8("\\Folder\\Nested\\"));
    EXPECT_TRUE(back->childAtIndex(2)->isEmptyChild());

    // Saving into a directory that does not exist returns false.
    EXPECT_FALSE(document.saveToFile(dir.filePath(QStringLiteral("missing/dir/out.opml"))));
}

TEST(OPML, FullDiskKeepsTheOldFileAndGivesTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("subscriptions.opml"));
    OPMLDocument small;
    small.addOPMLOutline(OPMLOutline::initWithTitle(QStringLiteral("Old"), QString(),
                                                    QStringLiteral("http://old.example/")));
    ASSERT_TRUE(small.saveToFile(path));
    const QByteArray old = readAll(path);

    OPMLDocument large;
    // Two hundred outlines exceed the 4096-byte file size limit imposed below.
    for (int i = 0; i < 200; ++i) {
        large.addOPMLOutline(OPMLOutline::initWithTitle(
            QStringLiteral("Feed %1").arg(i), QString(),
            QStringLiteral("http://feed%1.example/rss").arg(i)));
    }
    // The save runs under the limit, and the result reports whether it finished, whether it saved,
    // and the system's error text.
    const LimitedSave result = runWithFileSizeLimit(
        4096, [&](QString* error) { return large.saveToFile(path, error); });
    ASSERT_TRUE(result.exited);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.error, "File too large");
    // The earlier file stays byte for byte as it was.
    EXPECT_EQ(readAll(path), old);
    // Hidden files are listed too, so any leftover temporary file from the failed save would show
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("subscriptions.opml")});
}

// A list read in part gives an empty tree, never the outlines before the
// fault, and says what kept it from being read and where.
TEST(OPML, AListNotReadWholeGivesNothingAndItsFault)
{
    const QByteArray head = "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><body>\n";
    QByteArray tooDeep = head;
    // kMaxElementDepth + 1 nested outlines, never closed, so the depth cap is hit before the end
    // of the file.
    for (int i = 0; i <= SyndrillLimits::kMaxElementDepth; ++i)
        tooDeep += "<outline text=\"f\">";
    using Status = OPMLAnalyzer::Status;
    const struct
    {
        const char* name;
        QByteArray bytes;
        Status status;
        qint64 line;
        int outlines;
    } cases[] = {
        {"whole", head + "<outline text=\"a\" xmlUrl=\"http://a/\"/></body></opml>", Status::Read, 0, 1},
        {"an unclosed attribute list",
         head + "<outline text=\"a\" xmlUrl=\"http://a/\"/>\n<outline text=\"b\" xmlUrl=\"http://b/\"\n</body></opml>",
         Status::Malformed, 5, 0},
        {"cut short", head + "<outline text=\"a\" xmlUrl=\"http://a/\"/>", Status::Malformed, 3, 0},
        {"nested past the cap", tooDeep, Status::Refused, 0, 0},
        {"empty", "", Status::Malformed, 1, 0},
        {"missing", QByteArray(), Status::Unreadable, 0, 0},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.opml"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(path);
        // A null array means no file; the "empty" case converts "" into an empty array that is not
        // null, so it writes a zero-byte file.
        if (c.bytes.isNull()) {  // null: no file at all
            file.remove();
        } else {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
            file.close();
        }
        OPMLAnalyzer analyzer;
        const auto root = analyzer.analyze(path);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(analyzer.status(), c.status);
        EXPECT_EQ(analyzer.errorLine(), c.line);
        // Only a whole read and a missing file come with an empty error message.
        EXPECT_EQ(analyzer.errorString().isEmpty(), c.status == Status::Read || c.status == Status::Unreadable);
        EXPECT_EQ(root->numOfChild(), c.outlines);
        EXPECT_EQ(analyzer.opmlTree()->childCount(), c.outlines);
    }
}
