#pragma once

#include "FeedAnalyzer.h"
#include "FeedTypeCode.h"

#include <QString>
#include <QUrl>

#include <memory>

class FeedCache;
class OPMLAnalyzer;
class XMLtoNSDictionary;

// Reads a document, decides its feed format from its document element and
// makes the analyzer of that format. A document that is no RSS (any
// version), RSS 1.0 or Atom 0.3 feed, that could not be read or that was
// refused by a cap gives no analyzer.
class FeedAnalyzerFactory
{
public:
    // The shared factory; it keeps no state.
    static FeedAnalyzerFactory* defaultFeedAnalyzerFactory();

    // The document at `url`: file:, http: or https:.
    std::unique_ptr<FeedAnalyzer> createFeedAnalyzerForURL(const QUrl& url) const;
    std::unique_ptr<FeedAnalyzer> CreateFeedAnalyzerForURL(const QUrl& url) const
    {
        return createFeedAnalyzerForURL(url);
    }
    std::unique_ptr<FeedAnalyzer> createFeedAnalyzerForFile(const QString& path) const;
    // `text` is the document's URL.
    std::unique_ptr<FeedAnalyzer> createFeedAnalyzerForString(const QString& text) const;
    std::unique_ptr<FeedAnalyzer> CreateFeedAnalyzerForString(const QString& text) const
    {
        return createFeedAnalyzerForString(text);
    }

    // The shared OPML reader after it has read the file at `path`.
    OPMLAnalyzer* createOPMLAnalyzerForFile(const QString& path) const;

    // The analyzer for a tree already built, which it keeps.
    std::unique_ptr<FeedAnalyzer> createFeedAnalyzer(std::shared_ptr<XMLtoNSDictionary> tree) const;

    // The format of a tree: by the version of an "rss" document element
    // (one of another version or none is read as RSS 2.0), the version of a
    // "feed" one, or an "rdf:RDF" one.
    static FeedTypeCode checkTypeOfFeed(const FeedCache* tree);
};
