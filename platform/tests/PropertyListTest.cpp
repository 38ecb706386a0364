/*
 * Tests PropertyList's XML property-list reading, writing and saving. The tests cover round trips
 * of each supported value type and byte-identical output for equal input. They check that values
 * that cannot be written, and malformed documents, are refused with an error message. They also
 * cover the Limits caps on nesting depth, value count and input size, and check that a failed save
 * leaves the existing file as it was.
 */
#include "PropertyList.h"
#include "FileSizeLimit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSize>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Uses EXPECT rather than ASSERT, so it still returns what was read after a failure and the
// caller's own comparison fails too; the error and the XML are attached to help diagnosis.
QVariant roundTrip(const QVariant &value)
{
    QString error;
    const QByteArray xml = PropertyList::write(value, &error);
    EXPECT_FALSE(xml.isEmpty()) << error.toStdString();
    const QVariant back = PropertyList::read(xml, &error);
    EXPECT_TRUE(back.isValid()) << error.toStdString() << "\n" << xml.toStdString();
    return back;
}

// Wraps the string leaf in depth containers, alternating between a one-key map (even i) and a
// one-item list (odd i). For example, nested(2) is a list that holds a map whose "k" is "leaf".
// With a depth cap of 8, eight containers pass and nine are refused.
QVariant nested(int depth)
{
    QVariant value = QStringLiteral("leaf");
    for (int i = 0; i < depth; ++i)
        value = (i % 2) ? QVariant(QVariantList{value}) : QVariant(QVariantMap{{QStringLiteral("k"), value}});
    return value;
}

// Adds the XML declaration and the plist root with no DOCTYPE, so each test body is the only
// content.
QByteArray plist(const QByteArray &body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">") + body + "</plist>";
}

// An unreadable file returns "<missing>", so a deleted file compares unequal to the old contents
// instead of matching an empty array.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(PropertyList, EveryTypeRoundTrips)
{
    // The explicit length 10 keeps the leading zero byte, which a C-string constructor would treat
    // as the end.
    const QByteArray binary("\x00\x01\xfe\xff plain", 10);
    const QVariantMap all{
        {QStringLiteral("string"), QStringLiteral("Grüße <&> \"quoted\" \t tab\r\nCRLF  ")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("negative"), qint64(-42)},
        {QStringLiteral("min"), std::numeric_limits<qint64>::min()},
        {QStringLiteral("umax"), std::numeric_limits<quint64>::max()},
        {QStringLiteral("real"), 0.1},
        {QStringLiteral("tiny"), -1.5e-300},
        {QStringLiteral("inf"), -std::numeric_limits<double>::infinity()},
        {QStringLiteral("yes"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("date"), QDateTime(QDate(2007, 2, 28), QTime(23, 5, 9), Qt::UTC)},
        {QStringLiteral("msec"), QDateTime(QDate(1999, 12, 31), QTime(0, 0, 0, 250), Qt::UTC)},
        {QStringLiteral("data"), binary},
        {QStringLiteral("nodata"), QByteArray()},
        {QStringLiteral("array"), QVariantList{1, QStringLiteral("two"), QVariantList{}, QVariantMap{}}},
        {QString(), QStringLiteral("empty key")},
    };
    // The map also holds a null QString value, an empty QByteArray and an empty key, so those must
    // survive the round trip as well.
    EXPECT_EQ(roundTrip(all), QVariant(all));

    const QVariantMap back = roundTrip(all).toMap();
    // Integers are expected back as LongLong, not as the int type they were stored as.
    EXPECT_EQ(back.value("negative").typeId(), QMetaType::LongLong);
    EXPECT_EQ(back.value("real").typeId(), QMetaType::Double);
    EXPECT_EQ(back.value("yes").typeId(), QMetaType::Bool);
    EXPECT_EQ(back.value("date").typeId(), QMetaType::QDateTime);
    EXPECT_EQ(back.value("data").typeId(), QMetaType::QByteArray);
    // The string holds "\r\n" and trailing spaces; comparing it as text shows the carriage return
    // and the whitespace survive the round trip unchanged.
    EXPECT_EQ(back.value("string").toString(), all.value("string").toString()); // CR kept
}

TEST(PropertyList, LocalDatesComeBackAsTheSameInstant)
{
    // A local time is expected back as the same instant with a UTC time spec. QDateTime equality
    // compares instants, so the first check passes even though the specs differ.
    const QDateTime local(QDate(2021, 7, 1), QTime(12, 0), Qt::LocalTime);
    const QDateTime back = roundTrip(local).toDateTime();
    EXPECT_EQ(back, local);
    EXPECT_EQ(back.timeSpec(), Qt::UTC);
}

TEST(PropertyList, WritingIsDeterministic)
{
    // QVariantHash iteration order is not fixed, so equal output from the hash, the wrapped hash
    // and the round-tripped value shows the writer orders keys itself.
    QVariantHash hash;
    for (int i = 0; i < 50; ++i)
        hash.insert(QString::number(i), i);
    const QByteArray first = PropertyList::write(hash);
    EXPECT_EQ(first, PropertyList::write(QVariant(hash)));
    EXPECT_EQ(first, PropertyList::write(roundTrip(hash)));
}

TEST(PropertyList, NestingUpToTheCapRoundTripsAndBeyondIsRefused)
{
    // Depth cap 8. The second field is the input byte cap, as the size test below shows, so 1 MiB
    // here leaves room for anything written.
    const PropertyList::Limits limits{8, 1 << 20};
    QString error;
    const QByteArray atCap = PropertyList::write(nested(8), &error, limits);
    ASSERT_FALSE(atCap.isEmpty()) << error.toStdString();
    EXPECT_EQ(PropertyList::read(atCap, &error, limits), nested(8));

    // The writer enforces the same depth cap and reports an error.
    EXPECT_TRUE(PropertyList::write(nested(9), &error, limits).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // Written under the default limits so that, on reading, it is the reader's own depth check
    // that refuses it.
    const QByteArray deeper = PropertyList::write(nested(9));
    EXPECT_FALSE(PropertyList::read(deeper, &error, limits).isValid());
    EXPECT_TRUE(error.contains("deeper")) << error.toStdString();

    // The default cap holds against a hostile document far deeper than it.
    QByteArray hostile;
    for (int i = 0; i < 100000; ++i)
        hostile += "<array>";
    EXPECT_FALSE(PropertyList::read(plist(hostile.constData()), &error).isValid());
}

TEST(PropertyList, UnwritableValuesAreRefused)
{
    // In order: a null value, a null inside a list, an unsupported type, an invalid date, a
    // control character, a lone surrogate, and a key holding a NUL.
    const QVariant cases[] = {
        QVariant(),
        QVariantList{1, QVariant()},
        QVariant(QSize(1, 2)),
        QVariant(QDateTime()),
        QVariant(QString(QChar(1))),
        QVariant(QString(QChar(0xD800))),
        QVariant(QVariantMap{{QString(QChar(0)), 1}}),
    };
    for (const QVariant &value : cases) {
        QString error;
        EXPECT_TRUE(PropertyList::write(value, &error).isEmpty()) << value.typeName();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PropertyList, AcceptsTheUsualWritersShapes)
{
    // Covers a DOCTYPE, a comment, whitespace around an integer, CDATA mixed with an entity,
    // base64 split across lines with a tab, a whole number inside <real>, and an empty <true/>.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//x//DTD PLIST 1.0//EN\" \"plist.dtd\">\n"
                           "<!-- a comment -->\n"
                           "<plist version=\"1.0\">\n<dict>\n"
                           "\t<key>a</key>\t<integer> 7 </integer>\n"
                           "\t<key>b</key><string><![CDATA[x<y]]> &amp; z</string>\n"
                           "\t<key>c</key><data>AAEC\n\tAw==</data>\n"
                           "\t<key>d</key><real>2</real>\n"
                           "\t<key>e</key><true/>\n"
                           "</dict>\n</plist>\n";
    QString error;
    const QVariantMap map = PropertyList::read(xml, &error).toMap();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(map.value("a"), QVariant(qint64(7)));
    EXPECT_EQ(map.value("b"), QVariant("x<y & z"));
    EXPECT_EQ(map.value("c"), QVariant(QByteArray("\x00\x01\x02\x03", 4)));
    // "2" inside <real> stays a Double rather than becoming an integer.
    EXPECT_EQ(map.value("d").typeId(), QMetaType::Double);
    EXPECT_EQ(map.value("e"), QVariant(true));
}

TEST(PropertyList, MalformedInputIsAnErrorWithAPlace)
{
    // Covers empty input, non-XML, a wrong root, an empty plist, two top-level values, a second
    // root, a key with no value, two keys in a row, a value with no key, a duplicate key, stray
    // text, bad, empty and out-of-range integers, a bad real, an impossible date, a date in the
    // wrong form, bad base64, content inside <true>, an element inside a string, an unknown
    // element, an unterminated string, an undefined entity and an entity declared in the DTD.
    const char *const cases[] = {
        "",
        "not xml",
        "<?xml version=\"1.0\"?><dict></dict>",
        "<plist version=\"1.0\"></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist><string>a</string></plist><plist/>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><key>a</key><key>b</key><true/></dict></plist>",
        "<plist><dict><string>a</string></dict></plist>",
        "<plist><dict><key>a</key><true/><key>a</key><false/></dict></plist>",
        "<plist><dict>text<key>a</key><true/></dict></plist>",
        "<plist><array><string>a</string>stray</array></plist>",
        "<plist><integer>1.5</integer></plist>",
        "<plist><integer></integer></plist>",
        "<plist><integer>99999999999999999999999</integer></plist>",
        "<plist><integer>-18446744073709551615</integer></plist>",
        "<plist><real>one</real></plist>",
        "<plist><date>2020-02-30T00:00:00Z</date></plist>",
        "<plist><date>2020-01-01 00:00:00</date></plist>",
        "<plist><data>***</data></plist>",
        "<plist><true>x</true></plist>",
        "<plist><string>a<b/></string></plist>",
        "<plist><unknown/></plist>",
        "<plist><array><string>unterminated</array></plist>",
        "<plist><string>&undefined;</string></plist>",
        "<!DOCTYPE plist [<!ENTITY big \"xxxxxxxxxx\">]><plist><string>&big;</string></plist>",
    };
    for (const char *text : cases) {
        QString error;
        EXPECT_FALSE(PropertyList::read(QByteArray(text), &error).isValid()) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    QString error;
    PropertyList::read("<plist>\n<dict>\n<key>a</key>\n<foo/></dict></plist>", &error);
    EXPECT_TRUE(error.startsWith("line 4")) << error.toStdString();
}

TEST(PropertyList, ValuesOverTheCountCapAreRefused)
{
    PropertyList::Limits limits;
    limits.maxValues = 4;
    QString error;
    // Containers count, keys do not: four values here, five in each below.
    const QVariant atCap = QVariantMap{{"a", QVariantList{1}}, {"b", true}};
    const QByteArray xml = PropertyList::write(atCap, &error, limits);
    ASSERT_FALSE(xml.isEmpty()) << error.toStdString();
    EXPECT_EQ(PropertyList::read(xml, &error, limits), atCap);
    // The first document is an array plus four trues; the second is a dict, two arrays, an inner
    // dict and a string; each makes five values.
    for (const char *over : {"<array><true/><true/><true/><true/></array>",
                             "<dict><key>a</key><array/><key>b</key><array><dict/><string/></array></dict>"}) {
        EXPECT_FALSE(PropertyList::read(plist(over), &error, limits).isValid()) << over;
        EXPECT_TRUE(error.contains("more than 4 values")) << error.toStdString();
    }
    // A list of four is five values, so the writer applies the same count as the reader.
    EXPECT_TRUE(PropertyList::write(QVariantList{1, 2, 3, 4}, &error, limits).isEmpty());
    EXPECT_TRUE(error.contains("more than 4 values")) << error.toStdString();

    // The default cap: a million values, here in a list of a few bytes each.
    QByteArray wide = "<array>";
    // A million trues plus the array make 1,000,001 values, one over the default cap, which the
    // error message names.
    for (int i = 0; i < 1000000; ++i)
        wide += "<true/>";
    EXPECT_FALSE(PropertyList::read(plist(wide + "</array>"), &error).isValid());
    EXPECT_TRUE(error.contains("more than 1000000 values")) << error.toStdString();
}

TEST(PropertyList, SavingToAFullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Tree.plist");
    ASSERT_TRUE(PropertyList::save(path, QVariantMap{{"old", true}}));
    const QByteArray before = contents(path);
    // The new value is over 64 KiB of text, far past the 4096-byte limit, so the write must fail
    // with "File too large".
    const LimitedSave result = runWithFileSizeLimit(4096, [&](QString *error) {
        return PropertyList::save(path, QVariantMap{{"new", QString(64 * 1024, u'x')}}, error);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.error, "File too large");
    EXPECT_EQ(contents(path), before);
    // Only Tree.plist is in the directory after the failed save, so no temporary file is left
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Tree.plist"});

    QString error;
    // A null value is refused with the error "a null value", and the file is left as it was.
    EXPECT_FALSE(PropertyList::save(path, QVariant(), &error));
    EXPECT_EQ(error, "a null value");
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(PropertyList::read(before), (QVariantMap{{"old", true}}));
}

TEST(PropertyList, InputOverTheSizeCapIsRefusedUnread)
{
    QString error;
    const QByteArray xml = plist("<string>0123456789</string>");
    // A 16-byte cap is smaller than the document, so the read is refused; a cap equal to the
    // document's size succeeds, so the limit is inclusive.
    EXPECT_FALSE(PropertyList::read(xml, &error, {8, 16}).isValid());
    EXPECT_TRUE(error.contains("larger")) << error.toStdString();
    EXPECT_TRUE(PropertyList::read(xml, &error, {8, xml.size()}).isValid());
}
