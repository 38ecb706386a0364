/*
 * Tests MVOPMLConverter both ways. Trees of KTree nodes built by Feed and Folder are exported to
 * outlines, saved with OPMLDocument into a temporary folder, read back with OPMLAnalyzer and
 * imported, and Shape prints either side as text so the two can be compared. Further tests cover
 * which outlines an import drops, how the search node and a selection export, and that an import
 * nested deeper than the tree file allows keeps every feed and can be written and read by
 * MVTreeFile.
 */
#include "KTree.h"
#include "MVOPMLConverter.h"
#include "MVTree.h"
#include "MVTreeConverter.h"
#include "MVTreeFile.h"
#include "OPMLAnalyzer.h"
#include "OPMLDocument.h"
#include "OPMLOutline.h"
#include "OPMLOutlineFolder.h"

#include <QFile>
#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Title and base_title both take the title; uri, the home page, is set only when one is given. The
// parent owns the node.
KTree *Feed(KTree *parent, const QString &title, const QString &url, const QString &home = {})
{
    QVariantMap map{{"title", title}, {"base_title", title}, {"rdf_uri", url}};
    if (!home.isEmpty())
        map.insert("uri", home);
    auto *node = new KTree(map);
    parent->appendChild(node);
    return node;
}

KTree *Folder(KTree *parent, const QString &title)
{
    auto *node = new KTree(QVariantMap{{"title", title}, {"base_title", title}});
    // Every folder gets setEmptyChild(true), which Shape's copy carries over, so an empty one like
    // Empty is set the same way.
    node->setEmptyChild(true);
    parent->appendChild(node);
    return node;
}

// The tree as text: folders in brackets, feeds as title=url.
QString Shape(const KTree *node)
{
    QStringList parts;
    for (const KTree *child : node->children()) {
        const QVariantMap map = child->object().toMap();
        if (MVTree::isFeed(child))
            parts << map.value("base_title").toString() + "=" + map.value("rdf_uri").toString();
        else
            parts << map.value("base_title").toString() + "[" + Shape(child) + "]";
    }
    return parts.join(",");
}

QString Shape(const std::vector<std::unique_ptr<KTree>> &nodes)
{
    KTree root;
    for (const auto &node : nodes) {
        // An import returns its top-level nodes without a root; each is copied under a temporary
        // root so the tree form of Shape can print them.
        auto copy = std::make_unique<KTree>(node->object());
        copy->setEmptyChild(node->isEmptyChild());
        for (KTree *child : node->children())
            copy->appendChild(child); // moves; the source is dropped afterwards
        root.appendChild(copy.release());
    }
    return Shape(&root);
}

class OPMLTest : public ::testing::Test {
protected:
    // Numbering each file keeps every write in one test apart; EXPECT is used because gtest's
    // ASSERT macros need a function returning void.
    QString write(const std::vector<OPMLOutlinePtr> &outlines)
    {
        OPMLDocument document;
        for (const OPMLOutlinePtr &outline : outlines)
            document.addOPMLOutline(outline);
        const QString path = mDir.filePath(QString("export%1.opml").arg(++mFiles));
        EXPECT_TRUE(document.saveToFile(path));
        return path;
    }
    QString file(const QByteArray &body)
    {
        const QString path = mDir.filePath(QString("import%1.opml").arg(++mFiles));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // Wraps the body in a minimal OPML 1.0 document with a head title.
        out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><opml version=\"1.0\"><head><title>t</title></head><body>" +
                  body + "</body></opml>");
        return path;
    }
    std::vector<std::unique_ptr<KTree>> import(const QString &path, bool withFolders)
    {
        OPMLAnalyzer *analyzer = OPMLAnalyzer::defaultOPMLAnalyzer();
        // analyze gives null when the file cannot be read; the tree is then taken from the same
        // shared analyzer.
        EXPECT_NE(analyzer->analyze(path), nullptr);
        return MVOPMLConverter::importNodes(analyzer->opmlTree().get(), withFolders);
    }

    QTemporaryDir mDir;
    int mFiles = 0;
};

TEST_F(OPMLTest, ARoundTripFlatAndWithFoldersGivesBackTheSameTree)
{
    KTree root;
    Feed(&root, "Top", "http://example.com/top.rss", "http://example.com/");
    KTree *a = Folder(&root, "A & B");
    Feed(a, "One", "https://one.example/feed?x=1&y=2");
    KTree *inner = Folder(a, "Inner");
    Feed(inner, "Two \"quoted\" <b>", "http://two.example/rss");
    Folder(&root, "Empty");

    const QString withFolders = write(MVOPMLConverter::exportTree(&root, true));
    // With folders the import gives back the exported tree, including the & in a folder name,
    // quotes and markup in a title, query characters in a URL and the empty folder.
    EXPECT_EQ(Shape(import(withFolders, true)), Shape(&root));

    const QString flat = write(MVOPMLConverter::exportTree(&root, false));
    // Flat export drops every folder, the empty one too, and lists the feeds in tree order.
    EXPECT_EQ(Shape(import(flat, true)),
              "Top=http://example.com/top.rss,One=https://one.example/feed?x=1&y=2,"
              "Two \"quoted\" <b>=http://two.example/rss");

    // The home page is written as htmlUrl.
    const auto outlines = MVOPMLConverter::exportTree(&root, true);
    EXPECT_EQ(std::dynamic_pointer_cast<OPMLOutline>(outlines.front())->htmlUrl(), "http://example.com/");
}

TEST_F(OPMLTest, ATitleWithAControlCharacterExportsAndImports)
{
    KTree root;
    Feed(&root, QString("Bell") + QChar(7) + "\tTab" + QChar(0x1b), QString("http://c.example/") + QChar(1) + "rss");
    const QString path = write(MVOPMLConverter::exportTree(&root, true));
    // After export and import the bell and escape characters are gone from the title, as is the
    // 0x01 from the URL, while the tab stays.
    EXPECT_EQ(Shape(import(path, false)), "Bell\tTab=http://c.example/rss");
}

TEST_F(OPMLTest, ImportFlatOrWithFoldersAndSkipsWhatCannotBeLoaded)
{
    const QByteArray twoFolders =
        "<outline text='F1' title='F1'>"
        "<outline title='a' xmlUrl='http://x/a'/><outline title='b' xmlUrl='http://x/b'/>"
        "<outline title='c' xmlUrl='http://x/c'/></outline>"
        "<outline title='F2'>"
        "<outline title='d' xmlUrl='http://x/d'/><outline title='e' xmlUrl='http://x/e'/>"
        "<outline title='f' xmlUrl='http://x/f'/></outline>";
    const struct {
        QByteArray body;
        bool withFolders;
        QString shape;
    } cases[] = {
        {twoFolders, false, "a=http://x/a,b=http://x/b,c=http://x/c,d=http://x/d,e=http://x/e,f=http://x/f"},
        {twoFolders, true, "F1[a=http://x/a,b=http://x/b,c=http://x/c],F2[d=http://x/d,e=http://x/e,f=http://x/f]"},
        // Only a text attribute: "untitled" until the first download.
        {"<outline text='Named by text' xmlUrl='http://x/t'/>", false, "untitled=http://x/t"},
        // No xmlUrl, or one that is no http or https URL: skipped; an
        // empty folder is no leaf, but stays a folder with folders.
        {"<outline title='home only' htmlUrl='http://x/'/><outline title='file' xmlUrl='file:///etc/passwd'/>"
         "<outline title='js' xmlUrl='javascript:alert(1)'/><outline title='Empty'/>"
         "<outline title='ok' xmlUrl='https://x/ok'/>",
         false, "ok=https://x/ok"},
        {"<outline title='Empty'/><outline title='F'><outline title='bad' xmlUrl='ftp://x/'/></outline>", true,
         "Empty[],F[]"},
        {"", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // Flat imports list the feeds of all folders in document order; with folders each folder
        // keeps its own feeds.
        EXPECT_EQ(Shape(import(file(c.body), c.withFolders)), c.shape);
    }
    // Imported nodes carry the titles and the URL only.
    const auto nodes = import(file("<outline title='a' xmlUrl='http://x/a' htmlUrl='http://x/'/>"), false);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes.front()->object().toMap(),
              (QVariantMap{{"title", "a"}, {"base_title", "a"}, {"rdf_uri", "http://x/a"}}));
    EXPECT_EQ(MVOPMLConverter::createTreeFromOPMLTree(nullptr), nullptr);
    KTree bare;
    // A tree with no outlines gives no tree, the same as a null one.
    EXPECT_EQ(MVOPMLConverter::createTreeFromOPMLTree(&bare), nullptr);
}

TEST_F(OPMLTest, ExportOfTheSearchNodeAndOfASelection)
{
    KTree root;
    KTree *folder = Folder(&root, "Folder");
    KTree *one = Feed(folder, "One", "http://x/1");
    KTree *sub = Folder(folder, "Sub");
    Feed(sub, "Two", "http://x/2");
    auto *search = new KTree(QVariantMap{{"base_title", "Search Result"}, {"smart_list", "id"}});
    root.appendChild(search);

    // Prints each outline's title, with its number of children in brackets for a folder.
    const auto titles = [](const std::vector<OPMLOutlinePtr> &outlines) {
        QStringList list;
        for (const OPMLOutlinePtr &o : outlines) {
            const auto folder = std::dynamic_pointer_cast<OPMLOutlineFolder>(o);
            list << o->title() + (folder ? QString("[%1]").arg(folder->numOfChild()) : QString());
        }
        return list;
    };
    // Flat, the search node gives an outline with its title only; with
    // folders, an empty folder outline.
    const auto flat = MVOPMLConverter::exportTree(&root, false);
    // Flat export walks into Sub for Two and puts the search node last, as an outline with no
    // xmlUrl.
    EXPECT_EQ(titles(flat), (QStringList{"One", "Two", "Search Result"}));
    EXPECT_TRUE(std::dynamic_pointer_cast<OPMLOutline>(flat.back())->xmlUrl().isEmpty());
    // With folders, Folder holds One and Sub, and the search node becomes a folder with no
    // children.
    EXPECT_EQ(titles(MVOPMLConverter::exportTree(&root, true)), (QStringList{"Folder[2]", "Search Result[0]"}));

    // A selected folder gives its children at the top level; a feed selected
    // with its folder is written twice.
    EXPECT_EQ(titles(MVOPMLConverter::exportSelection({folder}, true)), (QStringList{"One", "Sub[1]"}));
    // Flat, the folder gives One and Two, and the separately selected One is written again after
    // them.
    EXPECT_EQ(titles(MVOPMLConverter::exportSelection({folder, one}, false)), (QStringList{"One", "Two", "One"}));
}

} // namespace

TEST_F(OPMLTest, AnImportDeeperThanTheTreeFileKeepsEveryFeedAndIsSaved)
{
    // 200 folders, one inside the other, each holding a feed before its
    // subfolder and one after it.
    QByteArray body;
    // Level i opens folder F_i holding feed a_i; after the deeper levels, b_i comes before its
    // closing tag, so F_i holds a_i, F_{i+1} and b_i in that order.
    const int levels = 200;
    for (int i = 0; i < levels; ++i)
        body += QString("<outline text=\"F%1\"><outline text=\"a%1\" xmlUrl=\"http://example.org/a%1\"/>")
                    .arg(i)
                    .toUtf8();
    for (int i = levels - 1; i >= 0; --i)
        body += QString("<outline text=\"b%1\" xmlUrl=\"http://example.org/b%1\"/></outline>").arg(i).toUtf8();
    std::vector<std::unique_ptr<KTree>> nodes = import(file(body), true);
    ASSERT_EQ(nodes.size(), 1u);

    KTree root;
    root.appendChild(nodes[0].release());
    // However deep the file nests, the imported tree under one root must stay within the depth
    // MVTreeFile can store.
    EXPECT_LE(MVTreeConverter::depthOf(&root), MVTreeConverter::maxNodeDepth);
    QStringList feeds;
    for (const KTree *leaf : root.allLeaves())
        feeds << leaf->object().toMap().value("rdf_uri").toString();
    // 200 levels with two feeds each make 400 leaves: no feed may be lost to the flattening.
    ASSERT_EQ(feeds.size(), 2 * levels);
    // The feeds of the flattened folders follow in document order.
    EXPECT_EQ(feeds.indexOf("http://example.org/a199") + 1, feeds.indexOf("http://example.org/b199"));

    const QString path = mDir.filePath("MivoraTree.plist");
    ASSERT_TRUE(MVTreeFile::write(&root, path));
    // The backup path lies in the temporary folder as well.
    const MVTreeFile::ReadResult read = MVTreeFile::read(path, mDir.filePath("backup"));
    ASSERT_EQ(read.status, MVTreeFile::Status::Loaded);
    EXPECT_EQ(read.tree->allLeaves().size(), 2 * levels);
}
