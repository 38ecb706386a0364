/*
 * Turns a source into a feed analyzer in two steps. An XMLtoNSDictionary tree is built and parsed
 * from a URL or file. checkTypeOfFeed then classifies its document element, and the matching
 * analyzer is built, which shares ownership of the tree. A parse failure and an unknown format
 * both give null.
 */
#include "FeedAnalyzerFactory.h"

#include "FeedAnalyzerAtom03.h"
#include "FeedAnalyzerRSS091.h"
#include "FeedAnalyzerRSS10.h"
#include "FeedAnalyzerRSS20.h"
#include "Log.h"
#include "OPMLAnalyzer.h"
#include "XMLtoNSDictionary.h"

FeedAnalyzerFactory* FeedAnalyzerFactory::defaultFeedAnalyzerFactory()
{
    // A function-local static, created on the first call and thread-safe to initialise, so every
    // call returns the same pointer.
    static FeedAnalyzerFactory factory;
    return &factory;
}

std::unique_ptr<FeedAnalyzer> FeedAnalyzerFactory::createFeedAnalyzerForURL(const QUrl& url) const
{
    // The tree is shared because the analyzer built from it keeps it for later channel queries.
    auto tree = std::make_shared<XMLtoNSDictionary>(url);
    // Any parse result other than Parsed, including a refusal by a cap, gives no analyzer.
    if (tree->doParse() != XMLParseResult::Parsed)
        return nullptr;
    return createFeedAnalyzer(std::move(tree));
}

std::unique_ptr<FeedAnalyzer> FeedAnalyzerFactory::createFeedAnalyzerForFile(const QString& path) const
{
    auto tree = std::make_shared<XMLtoNSDictionary>();
    if (tree->doParseWithFile(path) != XMLParseResult::Parsed)
        return nullptr;
    return createFeedAnalyzer(std::move(tree));
}

std::unique_ptr<FeedAnalyzer> FeedAnalyzerFactory::createFeedAnalyzerForString(const QString& text) const
{
    // The text is taken as a URL to load, not as document content. A string holding feed XML will
    // not be parsed as a feed.
    return createFeedAnalyzerForURL(QUrl(text));
}

OPMLAnalyzer* FeedAnalyzerFactory::createOPMLAnalyzerForFile(const QString& path) const
{
    // The analyzer comes from defaultOPMLAnalyzer rather than being created here. analyze runs on
    // it before it is returned.
    OPMLAnalyzer* analyzer = OPMLAnalyzer::defaultOPMLAnalyzer();
    analyzer->analyze(path);
    return analyzer;
}

std::unique_ptr<FeedAnalyzer>
FeedAnalyzerFactory::createFeedAnalyzer(std::shared_ptr<XMLtoNSDictionary> tree) const
{
    switch (checkTypeOfFeed(tree.get())) {
    case FeedTypeRSS091:
    // Both 0.91 and 0.92 use the 0.91 reader, whose type reports 0.91.
    case FeedTypeRSS092:
        return std::make_unique<FeedAnalyzerRSS091>(std::move(tree));
    case FeedTypeRSS10:
        return std::make_unique<FeedAnalyzerRSS10>(std::move(tree));
    case FeedTypeRSS20:
        return std::make_unique<FeedAnalyzerRSS20>(std::move(tree));
    case FeedTypeAtom03:
        return std::make_unique<FeedAnalyzerAtom03>(std::move(tree));
    // Unknown is handled explicitly, then falls through to the log line and null.
    case FeedTypeUnknown:
        break;
    }
    Log::write("This feed type is unknown.");
    return nullptr;
}

FeedTypeCode FeedAnalyzerFactory::checkTypeOfFeed(const FeedCache* tree)
{
    const XMLNode* root = tree ? tree->documentElement() : nullptr;
    // No document element, or a broken document: nothing to show but the
    // feed's error state.
    if (!root)
        return FeedTypeUnknown;
    // Without attributes the version is a null string. A null string matches neither "0.91" nor
    // "0.92", so an "rss" element with no version is read as RSS 2.0.
    const QString version =
        root->attribute ? root->attribute->value(QStringLiteral("version")) : QString();

    if (root->tag == QLatin1String("rss")) {
        if (version == QLatin1String("0.91"))
            return FeedTypeRSS091;
        if (version == QLatin1String("0.92"))
            return FeedTypeRSS092;
        // Any other version (0.93, 0.94, 2.01) or none: the RSS 2.0 rules
        // cover what those documents use.
        return FeedTypeRSS20;
    }
    if (root->tag == QLatin1String("feed")) {
        // Example: a "feed" element with version "1.0", or with none, is logged and reported
        // unknown.
        if (version == QLatin1String("0.3"))
            return FeedTypeAtom03;
        Log::write("This Feed is Atom, but not supported version...");
        return FeedTypeUnknown;
    }
    // An "rdf:RDF" element is accepted as RSS 1.0 without any version check.
    if (root->tag == QLatin1String("rdf:RDF"))
        return FeedTypeRSS10;
    return FeedTypeUnknown;
}
