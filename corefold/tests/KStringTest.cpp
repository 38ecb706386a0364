/*
 * Tests the text helpers of KString and KMutableString: literal search and replace, splitting on a
 * separator, path normalising and base names, removal of escape backslashes, and the null test.
 * Most checks are tables of input and expected result, printing the input when a row fails.
 */
#include "KMutableString.h"
#include "KString.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(KString, LiteralReplacement)
{
    // Matches are found left to right and never overlap: in "aaa" the first "aa" is consumed,
    // leaving "a", so the result is "ba".
    const struct {
        const char *text, *from, *to, *want;
    } cases[] = {
        {"feed://example.com/rss", "feed://", "http://", "http://example.com/rss"},
        {"banana", "a", "aa", "baanaanaa"}, // inserted text is not searched again
        {"aaa", "aa", "b", "ba"},
        {"Case case CASE", "case", "x", "Case x CASE"},
        {"a.b*c", ".", "\\", "a\\b*c"}, // literal, never a pattern
        {"abc", "", "x", "abc"},        // an empty search text is never found
        {"abc", "abc", "", ""},
        {"", "a", "b", ""},
        {"no match", "z", "y", "no match"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KString::stringByReplacingFrom(c.text, c.from, c.to), QString(c.want)) << c.text;
}

TEST(KString, Tokenize)
{
    // Adjacent separators keep the empty field between them, giving four pieces.
    EXPECT_EQ(KString::tokenize("a,b,,c", ","), (QStringList{"a", "b", "", "c"}));
    EXPECT_EQ(KString::tokenize(",a,", ","), (QStringList{"", "a", ""}));
    // A separator of several characters is matched as a whole.
    EXPECT_EQ(KString::tokenize("a<>b", "<>"), (QStringList{"a", "b"}));
    // An empty separator leaves the text in one piece; empty text still gives one empty piece, not
    // none.
    EXPECT_EQ(KString::tokenize("abc", ""), (QStringList{"abc"}));
    EXPECT_EQ(KString::tokenize("", ","), (QStringList{""}));
}

TEST(KString, Paths)
{
    const QString home = QDir::homePath();
    // "~" expands to the home folder; "." and ".." segments and repeated or trailing slashes
    // collapse; a relative path is not made absolute.
    const struct {
        QString text, want;
    } absolute[] = {
        {"~/Library/Mivora", home + "/Library/Mivora"},
        {"~", home},
        {"/a/./b/../c//d/", "/a/c/d"},
        {"relative/../x", "x"},
        {"", ""},
    };
    for (const auto &c : absolute)
        EXPECT_EQ(KString::absolutePath(c.text), c.want) << c.text.toStdString();

    // Only the last extension goes, a trailing slash is ignored, a dot in a folder name is no
    // extension, and a leading dot is kept.
    const struct {
        const char *text, *want;
    } names[] = {
        {"/tmp/feed.xml", "feed"},
        {"archive.tar.gz", "archive.tar"},
        {"/tmp/folder/", "folder"},
        {"noextension", "noextension"},
        {"/a.b/file", "file"},
        {".hidden", ".hidden"},
        {"", ""},
    };
    for (const auto &c : names)
        EXPECT_EQ(KString::filenameWithoutPathExtension(c.text), QString(c.want)) << c.text;
}

TEST(KString, EscapesAndNull)
{
    // The C++ literal is a\\b\c; every backslash is removed, both of the pair too.
    EXPECT_EQ(KString::stringByDeletingEscapeCharacter("a\\\\b\\c"), "abc"); // two backslashes, both go
    QString text = "\\\"quoted\\\"";
    KMutableString::deleteEscapeCharacter(text);
    EXPECT_EQ(text, "\"quoted\"");
    EXPECT_TRUE(KString::isNull(""));
    EXPECT_TRUE(KString::isNull(QString()));
    EXPECT_FALSE(KString::isNull(" "));
}
