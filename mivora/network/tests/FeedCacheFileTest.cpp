/*
 * Checks FeedCacheFile::fileName: short URLs keep a readable form, and long ones are cut to
 * exactly kMaxNameBytes, with a hash that tells nearly identical URLs apart.
 */
#include "FeedCacheFile.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(FeedCacheFile, NamesKeepTheirFormAndLongOnesGetAHash)
{
    EXPECT_EQ(FeedCacheFile::fileName("http://a.b/c.xml"), "a_b_c_xml");
    EXPECT_EQ(FeedCacheFile::fileName("http://a.b/c.xml", "ico"), "a_b_c_xml.ico");

    // 400 extra characters force the long form; the two URLs differ only in their last character,
    // which the hash must still reflect.
    const QString base = "http://example.org/" + QString(400, 'x');
    for (const QString &extension : {QString(), QStringLiteral("ico")}) {
        const QString one = FeedCacheFile::fileName(base + "1", extension);
        const QString two = FeedCacheFile::fileName(base + "2", extension);
        EXPECT_EQ(one.toUtf8().size(), FeedCacheFile::kMaxNameBytes);
        EXPECT_NE(one, two);
        EXPECT_EQ(one, FeedCacheFile::fileName(base + "1", extension));
        EXPECT_TRUE(one.startsWith("example_org_xxx"));
        EXPECT_EQ(extension.isEmpty(), !one.endsWith(".ico"));
    }
    // Characters of several bytes are never cut in half.
    const QString wide = FeedCacheFile::fileName("http://example.org/" + QString(200, QChar(0x65E5)) + "\U0001F600");
    EXPECT_LE(wide.toUtf8().size(), FeedCacheFile::kMaxNameBytes);
    // A character cut in half would not survive the UTF-8 round trip.
    EXPECT_EQ(QString::fromUtf8(wide.toUtf8()), wide);
}
