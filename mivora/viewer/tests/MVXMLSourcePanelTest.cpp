/*
 * Tests the panel that shows a cached feed file's source text. Each case writes bytes to a
 * temporary file, passes its path to showSourceOfFile, and checks the returned Result and the text
 * left in the panel. Files it can decode replace the text. Undecodable or missing files return
 * NoText or NoFile and keep the previous text.
 */
#include "MVXMLSourcePanel.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(MVXMLSourcePanel, ShowsTheCachedCopyInItsEncodingAndNothingElse)
{
    QTemporaryDir dir;
    // Writes the bytes and returns the path; the QFile closes when the lambda returns, so the data
    // is on disk before the panel reads it.
    const auto file = [&dir](const char *name, const QByteArray &bytes) {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    };
    MVXMLSourcePanel panel;
    using Result = MVXMLSourcePanel::Result;
    const struct {
        QString path;
        Result result;
        QString shown; // the text afterwards
    } cases[] = {
        {file("utf8.xml", "<rss>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e</rss>"), Result::Shown,
         QString::fromUtf8("<rss>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e</rss>")},
        {file("eucjp.xml", "<rss>\xa4\xa2\xa4\xa4\xa4\xa6\xa4\xa8\xa4\xaa</rss>"), Result::Shown,
         QString::fromUtf8("<rss>\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a</rss>")},
        // Bytes of no encoding we know leave the panel as it was.
        {file("bad.xml", "<rss>\xc3\x28\xa0\xa1\xff\xfe\x80</rss>"), Result::NoText,
         QString::fromUtf8("<rss>\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a</rss>")},
        {dir.filePath("missing.xml"), Result::NoFile,
         QString::fromUtf8("<rss>\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a</rss>")},
    };
    // Cases run in order on one panel, so each failing case is checked against the text the
    // eucjp.xml case left.
    for (const auto &c : cases) {
        EXPECT_EQ(panel.showSourceOfFile(c.path), c.result) << c.path.toStdString();
        EXPECT_EQ(panel.textView()->toPlainText(), c.shown) << c.path.toStdString();
    }
    // Showing a file also makes the panel visible, and its text stays read-only.
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.textView()->isReadOnly());
}

} // namespace
