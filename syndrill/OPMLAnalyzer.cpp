/*
 * Turns an OPML file into a tree of KTree nodes, each holding an outline, and also builds a folder
 * tree that the root folder reaches through addChild. analyze parses the file into a cache and
 * sets the status. Only when the file was read whole does it walk the body's elements depth first.
 * The cache is kept afterwards to answer the version, title and error queries.
 */
#include "OPMLAnalyzer.h"

#include "KTree.h"
#include "Log.h"
#include "OPMLOutline.h"
#include "OPMLOutlineFolder.h"
#include "XML2NSDictionary.h"

#include <QUrl>

namespace {

std::shared_ptr<KTree> newRootNode()
{
    // The root holds a folder made with no attributes, which opmlOutlines casts back.
    return std::make_shared<KTree>(
        QVariant::fromValue<OPMLOutlinePtr>(std::make_shared<OPMLOutlineFolder>()));
}

const QString kSlash = QStringLiteral("/");

} // namespace

OPMLAnalyzer::OPMLAnalyzer()
    : mOPMLKTree(newRootNode())
{
}

OPMLAnalyzer::~OPMLAnalyzer() = default;

OPMLAnalyzer* OPMLAnalyzer::defaultOPMLAnalyzer()
{
    static OPMLAnalyzer analyzer;
    return &analyzer;
}

std::shared_ptr<OPMLOutlineFolder> OPMLAnalyzer::opmlOutlines() const
{
    return std::dynamic_pointer_cast<OPMLOutlineFolder>(
        mOPMLKTree->object().value<OPMLOutlinePtr>());
}

std::shared_ptr<OPMLOutlineFolder> OPMLAnalyzer::analyze(const QString& path)
{
    // A new tree is made rather than the old one cleared, so a tree handed out earlier stays as it
    // was.
    mOPMLKTree = newRootNode();
    mOPMLCache = std::make_unique<XML2NSDictionary>(QUrl::fromLocalFile(path));
    const XMLParseResult parsed = mOPMLCache->doParse();
    // A refusal is checked first, so it is reported as Refused whatever error text the parse left.
    // Any error text then makes the read Malformed, ahead of Unreadable.
    if (parsed == XMLParseResult::Refused)
        mStatus = Status::Refused;
    else if (!mOPMLCache->errorString().isEmpty())
        mStatus = Status::Malformed;
    else if (parsed == XMLParseResult::Unreadable)
        mStatus = Status::Unreadable;
    else
        mStatus = Status::Read;
    // A list read in part would import as if whole, short of what follows
    // the fault.
    if (mStatus != Status::Read)
        return opmlOutlines();

    mOPMLCache->moveCurrentNodeToRoot();
    // Each step moves the cache's cursor; when there is no body element nothing is walked and the
    // root folder comes back empty.
    mOPMLCache->moveCurrentNodeToChild(QStringLiteral("opml"));
    if (const XMLNode* body = mOPMLCache->moveCurrentNodeToChild(QStringLiteral("body")))
        walk(*body, mOPMLKTree.get(), OPMLFolderPath());
    return opmlOutlines();
}

void OPMLAnalyzer::walk(const XMLNode& element, KTree* parentNode, const OPMLFolderPath& path)
{
    const OPMLOutlinePtr parentFolder = parentNode->object().value<OPMLOutlinePtr>();
    for (const auto& child : element.child) {
        // An element without attributes is read as a folder with none.
        const OPMLAttributes attributes = child->attribute.value_or(OPMLAttributes());
        const bool isFeed = attributes.contains(QStringLiteral("htmlUrl"))
            || attributes.contains(QStringLiteral("xmlUrl"));
        OPMLOutlinePtr outline;
        if (isFeed)
            outline = std::make_shared<OPMLOutline>(attributes, path);
        else
            outline = std::make_shared<OPMLOutlineFolder>(attributes, path);

        auto node = std::make_unique<KTree>(QVariant::fromValue(outline));
        KTree* nodeRef = node.get();
        // When the tree refuses the node, the node is freed at the end of this pass and its
        // outline is not added to the folder either.
        if (!parentNode->appendChild(nodeRef))
            continue;
        node.release();  // the parent owns it now
        if (parentFolder)
            parentFolder->addChild(outline);

        // Elements under a feed are not read.
        if (isFeed)
            continue;
        // A folder with no child elements is flagged rather than walked; the next level's path
        // adds this folder's text.
        if (child->child.empty())
            nodeRef->setEmptyChild(true);
        else
            walk(*child, nodeRef, path.inFolder(outline->text()));
    }
}

qint64 OPMLAnalyzer::errorLine() const
{
    // Only a Malformed read has a line to report.
    return mStatus == Status::Malformed && mOPMLCache ? mOPMLCache->errorLine() : 0;
}

QString OPMLAnalyzer::errorString() const
{
    return mOPMLCache ? mOPMLCache->errorString() : QString();
}

int OPMLAnalyzer::version() const
{
    if (!mOPMLCache)
        return 0;
    // This query moves the cache's cursor, so even these const readers change the cache.
    const QString version =
        mOPMLCache->attributeWithPath(QStringLiteral("opml"), kSlash, QStringLiteral("version"));
    if (version == QLatin1String("1.0"))
        return 1;
    if (version == QLatin1String("1.1"))
        return 2;
    return 0;
}

QString OPMLAnalyzer::title() const
{
    return mOPMLCache ? mOPMLCache->contentWithPath(QStringLiteral("opml/head/title"), kSlash)
                      : QString();
}

void OPMLAnalyzer::debugPrint() const
{
    if (mOPMLCache)
        mOPMLCache->displayAllNode();
    else
        Log::write("OPML cache is nil.");
}
