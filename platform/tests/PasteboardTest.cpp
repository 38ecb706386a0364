/*
 * Tests Pasteboard's helpers, which store a property-list value in QMimeData under a type name.
 * The tests expect that type name to appear as the MIME format "application/x-" plus the name.
 * Bytes that will not parse, a null value and null mime data all fail with an error instead of
 * crashing. The general pasteboard is expected to be the clipboard.
 */
#include "Pasteboard.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

TEST(Pasteboard, PropertyListRoundTripsThroughMimeData)
{
    const QVariant value = QVariantList{QByteArray("one"), QByteArray("two")};
    QMimeData data;
    // Empty mime data reports no type and yields an invalid QVariant.
    EXPECT_FALSE(Pasteboard::hasType(&data, "KTreePboardType"));
    EXPECT_FALSE(Pasteboard::propertyList(&data, "KTreePboardType").isValid());

    ASSERT_TRUE(Pasteboard::setPropertyList(&data, value, "KTreePboardType"));
    EXPECT_TRUE(Pasteboard::hasType(&data, "KTreePboardType"));
    EXPECT_TRUE(data.hasFormat("application/x-KTreePboardType"));
    EXPECT_EQ(Pasteboard::propertyList(&data, "KTreePboardType"), value);
    EXPECT_FALSE(Pasteboard::hasType(&data, "OtherType"));
}

TEST(Pasteboard, ForeignBytesAreAnErrorNotACrash)
{
    QMimeData data;
    // The bytes are stored under the MIME name that mimeType builds, but the data element's body
    // is not base64, so reading must fail and fill in the error.
    data.setData(Pasteboard::mimeType("KTreePboardType"), "<plist><array><data>%%%</data></array></plist>");
    QString error;
    EXPECT_FALSE(Pasteboard::propertyList(&data, "KTreePboardType", &error).isValid());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(Pasteboard::setPropertyList(&data, QVariant(), "KTreePboardType", &error));
    EXPECT_FALSE(Pasteboard::setPropertyList(nullptr, 1, "KTreePboardType", &error));
}

TEST(Pasteboard, GeneralPasteboardIsTheClipboard)
{
    auto data = std::make_unique<QMimeData>();
    ASSERT_TRUE(Pasteboard::setPropertyList(data.get(), QVariantMap{{"k", "v"}}, "KTreePboardType"));
    // release() means the unique_ptr no longer deletes the data; it only guarded the data while it
    // was being filled.
    ASSERT_TRUE(Pasteboard::setGeneral(data.release()));
    EXPECT_EQ(Pasteboard::propertyList(Pasteboard::general(), "KTreePboardType"), QVariant(QVariantMap{{"k", "v"}}));
}
