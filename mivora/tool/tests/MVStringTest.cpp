/*
 * Table tests of MVString's helpers: URI-to-filename mapping, literal regular-expression
 * replacement, decoding of HTML character references, and comparing a Last-Modified header with a
 * file's modification time. The date test sets file times to the nanosecond with utimensat and
 * makes a dangling symlink, so truncation and link handling are checked against known times.
 */
#include "MVString.h"

#include <QFile>
#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(MVString, UriToFilename)
{
    const struct {
        const char *uri;
        const char *name;
    } cases[] = {
        {"http://a.b/c.xml", "a_b_c_xml"},
        {"feed://www.example.org/rss/index.rdf?x=1.2", "www_example_org_rss_index_rdf?x=1_2"},
        {"https://host/../etc/passwd", "host____etc_passwd"},
        {"http://", ""},
        {"no scheme here.xml", ""},
        {"", ""},
    };
    // Each case reports its URI on failure, so a failing row can be found among the others.
    for (const auto &c : cases)
        EXPECT_EQ(MVString::uriToFilename(QString::fromUtf8(c.uri)), QString::fromUtf8(c.name)) << c.uri;
    // A URI with no scheme still gives an empty string that is not null.
    EXPECT_FALSE(MVString::uriToFilename("no scheme").isNull());
}

TEST(MVString, ReplaceOccurrencesTakesTheReplacementLiterally)
{
    // "$0" and "\1" reach the output as typed, so the replacement is never expanded as a capture
    // reference.
    EXPECT_EQ(MVString::replaceOccurrencesOfRegularExpressionString("a1b22c", "[0-9]+", "<$0\\1>"), "a<$0\\1>b<$0\\1>c");
    // An unbalanced parenthesis makes the pattern invalid, and the text comes back unchanged
    // rather than emptied.
    EXPECT_EQ(MVString::replaceOccurrencesOfRegularExpressionString("abc", "(", "x"), "abc") << "invalid pattern";
    EXPECT_EQ(MVString::replaceOccurrencesOfRegularExpressionString("abc", "z", "x"), "abc");
}

TEST(MVString, ReplaceHTMLCharacterReferences)
{
    const struct {
        const char *text;
        const char *decoded;
    } cases[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"&lt;b&gt;&quot;x&quot;&nbsp;y", "<b>\"x\" y"},
        {"&amp;lt;", "&lt;"}, // replaced once, never again
        {"&#60; &AMP; &copy; &amp", "&#60; &AMP; &copy; &amp"},
        {"&&amp;;", "&&;"},
        {"no references", "no references"},
        {"", ""},
    };
    // By these cases, only lowercase named references ending in ";" are decoded, in a single pass.
    // Numeric references, "&AMP;", "&copy;" and an "&amp" with no semicolon are kept as written.
    for (const auto &c : cases)
        EXPECT_EQ(MVString::replaceHTMLCharacterReferences(QString::fromUtf8(c.text)), QString::fromUtf8(c.decoded))
            << c.text;
}

TEST(MVString, CompareLastModifiedDateAndFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("feed");
    const QString fraction = dir.filePath("fraction");
    for (const QString &path : {file, fraction}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Modified at Wed, 09 Jun 2021 10:00:00 GMT, and half a second later.
    const timespec whole[2] = {{1623232800, 0}, {1623232800, 0}};
    // The 500000000 nanoseconds put this file half a second after the whole second of the other.
    const timespec half[2] = {{1623232800, 500000000}, {1623232800, 500000000}};
    // With AT_FDCWD and flags 0, utimensat sets the access and modification times of the named
    // file, following links.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), whole, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(fraction).constData(), half, 0), 0);
    const QString dangling = dir.filePath("dangling");
    // The link points at nothing, so only the link's own time can be read for it.
    ASSERT_EQ(::symlink("missing-target", QFile::encodeName(dangling).constData()), 0);

    const struct {
        const char *what;
        const char *header;
        QString path;
        LastModifiedCompare result;
        qint32 interval; // when compared
    } cases[] = {
        {"an hour later", "HTTP/1.1 200 OK\r\nLast-Modified: Wed, 09 Jun 2021 11:00:00 GMT\r\n\r\n", file,
         LastModifiedCompare::Compared, 3600},
        {"same second", "Last-Modified: Wed, 09 Jun 2021 10:00:00 GMT", file, LastModifiedCompare::Compared, 0},
        {"half a second earlier, truncated toward zero", "Last-Modified: Wed, 09 Jun 2021 10:00:00 GMT", fraction,
         LastModifiedCompare::Compared, 0},
        {"an hour less half a second", "Last-Modified: Wed, 09 Jun 2021 11:00:00 GMT", fraction,
         LastModifiedCompare::Compared, 3599},
        {"a day earlier, any case of the name", "last-modified: Tue, 08 Jun 2021 10:00:00 UTC\n", file,
         LastModifiedCompare::Compared, -86400},
        {"zone with an offset", "Last-Modified: Wed, 09 Jun 2021 06:00:01 EDT", file, LastModifiedCompare::Compared,
         1},
        {"no such field", "HTTP/1.1 200 OK\r\nDate: Wed, 09 Jun 2021 11:00:00 GMT\r\n", file,
         LastModifiedCompare::NoField, 0},
        {"no date", "Last-Modified: yesterday", file, LastModifiedCompare::NoDate, 0},
        {"one-digit day", "Last-Modified: Wed, 9 Jun 2021 11:00:00 GMT", file, LastModifiedCompare::NoDate, 0},
        {"unknown zone", "Last-Modified: Wed, 09 Jun 2021 11:00:00 XYZ", file, LastModifiedCompare::NoDate, 0},
        {"missing file", "Last-Modified: Wed, 09 Jun 2021 11:00:00 GMT", dir.filePath("none"),
         LastModifiedCompare::NoFileDate, 0},
    };
    for (const auto &c : cases) {
        // The seed 12345 shows whether a case that is not Compared leaves the output alone.
        qint32 interval = 12345;
        EXPECT_EQ(MVString::compareLastModifiedDateAndFile(QString::fromUtf8(c.header), c.path, &interval), c.result)
            << c.what;
        // Traced for "an hour less half a second": 11:00:00 minus 10:00:00.5 is 3599.5, which
        // truncates toward zero to 3599. For the EDT case, 06:00:01 EDT is 10:00:01 GMT, one
        // second past the file's time.
        EXPECT_EQ(interval, c.result == LastModifiedCompare::Compared ? c.interval : 12345) << c.what;
    }
    // Without a place to store the interval, the call reports NoDate even though the header and
    // the file are both valid.
    EXPECT_EQ(MVString::compareLastModifiedDateAndFile("Last-Modified: Wed, 09 Jun 2021 11:00:00 GMT", file, nullptr),
              LastModifiedCompare::NoDate);
    // The link itself is read, not its (missing) target.
    qint32 interval = 0;
    EXPECT_EQ(MVString::compareLastModifiedDateAndFile("Last-Modified: Wed, 09 Jun 2021 11:00:00 GMT", dangling,
                                                       &interval),
              LastModifiedCompare::Compared);
}
