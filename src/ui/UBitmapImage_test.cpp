/*
 * Checks the bitmap conversion with 2 × 2 bitmaps whose bytes encode their own position, so a
 * swapped channel or row shows up as a wrong number. The last test writes such bitmaps to a
 * resource file and reads them back through a manager, which covers getBmp's type check as well as
 * the pixels.
 */
#include "ui/UBitmapImage.h"

#include <gtest/gtest.h>

#include <QImage>

#include "TestSupport.h"
#include "core/UBitmapMemory.h"
#include "resources/UResource.h"
#include "resources/UResourceBitmap.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

namespace vx {
namespace {

// A 2 × 2 bitmap whose pixel (x, y) in stored order has the channel bytes 0x10 * (1 + x +
// 2 y) + channel, so every byte tells where it came from.
TBitmapMemory numbered(int32_t Abpp, int32_t Abyteorder, bool Aflip) {
    TBitmapMemory bitmap;
    bitmap.setBpp(Abpp);
    bitmap.setByteOrder(Abyteorder);
    bitmap.setSize(2, 2);
    // Marked before the fill, so the bytes below land in stored order whatever the call does to
    // existing pixels.
    if (Aflip)
        bitmap.setTargetFormat(Abyteorder, true);
    // Stored pixel 1 gets 0x20, 0x21, 0x22 and, with four bytes, 0x23.
    for (int32_t pixel = 0; pixel < 4; ++pixel)
        for (int32_t channel = 0; channel < Abpp; ++channel)
            bitmap.getData()[pixel * Abpp + channel] = static_cast<uint8_t>(0x10 * (1 + pixel) + channel);
    return bitmap;
}

TEST(BitmapImage, ChannelsAndRowsFollowTheBitmapsMarks) {
    struct TCase {
        int32_t bpp, byteorder;
        bool flip;
        // Expected colour of image pixel (1, 0), top right.
        QRgb topRight;
    };
    // Stored pixel 1 is the top right one unless the rows are stored bottom-up, where it
    // is the bottom right one and stored pixel 3 is on top.
    const TCase cases[] = {
        {4, 1, false, qRgba(0x22, 0x21, 0x20, 0x23)}, {4, 0, false, qRgba(0x20, 0x21, 0x22, 0x23)},
        {3, 1, false, qRgba(0x22, 0x21, 0x20, 0xFF)}, {3, 0, false, qRgba(0x20, 0x21, 0x22, 0xFF)},
        {4, 1, true, qRgba(0x42, 0x41, 0x40, 0x43)},  {3, 0, true, qRgba(0x40, 0x41, 0x42, 0xFF)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bytes, order " << c.byteorder << ", flip " << c.flip);
        QImage image;
        assignBitmap(numbered(c.bpp, c.byteorder, c.flip), image);
        ASSERT_EQ(image.size(), QSize(2, 2));
        EXPECT_EQ(image.pixel(1, 0), c.topRight);
        // The mask drops the channel number and leaves the pixel's: 0x30 is stored pixel 2, 0x10
        // stored pixel 0.
        EXPECT_EQ(qRed(image.pixel(0, 1)) & 0xF0, c.flip ? 0x10 : 0x30) << "bottom left";
    }
}

TEST(BitmapImage, BitmapsWithoutReadablePixelsGiveAnEmptyImage) {
    TBitmapMemory none;
    // Starts with real pixels, so a null result proves that the old image was replaced.
    QImage image(4, 4, QImage::Format_ARGB32);
    assignBitmap(none, image);
    EXPECT_TRUE(image.isNull());

    TBitmapMemory twoBytes;
    twoBytes.setBpp(2);
    twoBytes.setSize(3, 3);
    assignBitmap(twoBytes, image);
    EXPECT_EQ(image.height(), 0);
}

TEST(BitmapImage, OnlyPlainBitmapEntriesLoadIntoImages) {
    test::TTempDir dir;
    const std::string path = dir.file("bitmaps.res");
    TBitmapMemory plain = numbered(3, 1, false);
    TBitmapMemory withAlpha = numbered(4, 0, false);
    {
        // The writer lives in its own block, so the file is closed before the manager opens it.
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        TResourceBitmapMemory plainView(plain);
        TResourceBitmapMemory alphaView(withAlpha);
        ASSERT_EQ(writer.writeBMP("PLAIN", plainView, RES_TYPE_BMP, 0), 0);
        ASSERT_EQ(writer.writeBMP("ALPHA", alphaView, RES_TYPE_BMP32, 0), 0);
        ASSERT_EQ(writer.write("TEXT", "abcdefgh", 8, RES_TYPE_STREAM, 0, false), 0);
        ASSERT_EQ(writer.close(), 0);
    }
    TResourceManager manager;
    ASSERT_EQ(manager.add(path, 0, true, true, 0, -1), 1);

    QImage image;
    ASSERT_TRUE(getBmp(manager, "PLAIN", image));
    ASSERT_EQ(image.size(), QSize(2, 2));
    // In byte order 1 the first stored byte is blue: 0x10, 0x11, 0x12 reads as red 0x12, green
    // 0x11, blue 0x10.
    EXPECT_EQ(image.pixel(0, 0), qRgba(0x12, 0x11, 0x10, 0xFF));
    EXPECT_EQ(image.pixel(1, 1), qRgba(0x42, 0x41, 0x40, 0xFF));

    const QImage before = image;
    // Two entries of other types and one unknown id: each must fail and leave the pixels of PLAIN
    // in place.
    for (const char* id : {"ALPHA", "TEXT", "MISSING"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(getBmp(manager, id, image));
        EXPECT_EQ(image, before);
    }
}

} // namespace
} // namespace vx
