#include "core/UBitmapMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vx {
namespace {

std::vector<uint8_t> pixels(const TBitmapMemory& Abitmap) {
    const uint8_t* data = Abitmap.getData();
    return data ? std::vector<uint8_t>(data, data + Abitmap.getHeight() * Abitmap.getLineSize())
                : std::vector<uint8_t>{};
}

// A bitmap of Awidth × Aheight whose bytes count up from 1.
TBitmapMemory counting(int32_t Awidth, int32_t Aheight, int32_t Abpp) {
    TBitmapMemory bitmap;
    bitmap.setBpp(Abpp);
    bitmap.setSize(Awidth, Aheight);
    for (int32_t i = 0; i < Aheight * bitmap.getLineSize(); ++i)
        bitmap.getData()[i] = static_cast<uint8_t>(i + 1);
    return bitmap;
}

TEST(BitmapMemory, StartsEmptyInByteOrderOneWithFourBytesTopDown) {
    TBitmapMemory bitmap;
    EXPECT_EQ(bitmap.getByteOrder(), 1);
    EXPECT_EQ(bitmap.getBpp(), 4);
    EXPECT_FALSE(bitmap.getFlip());
    EXPECT_FALSE(bitmap.hasData());
    EXPECT_EQ(bitmap.getData(), nullptr);
    bitmap.setTargetFormat(0, true); // nothing to rearrange, only the marks change
    EXPECT_EQ(bitmap.getByteOrder(), 0);
    EXPECT_TRUE(bitmap.getFlip());
}

TEST(BitmapMemory, SizeGivesRowsOfWidthTimesBppAndKeepsBytes) {
    TBitmapMemory bitmap = counting(3, 2, 3);
    EXPECT_EQ(bitmap.getLineSize(), 9);
    EXPECT_EQ(pixels(bitmap).size(), 18u);
    bitmap.setSize(3, 3);
    const std::vector<uint8_t> grown = pixels(bitmap);
    ASSERT_EQ(grown.size(), 27u);
    EXPECT_EQ(grown[17], 18) << "the old bytes stay";
    EXPECT_EQ(grown[18], 0) << "new bytes are cleared";
    bitmap.setSize(-4, 2);
    EXPECT_EQ(bitmap.getWidth(), 0);
    EXPECT_FALSE(bitmap.hasData());
    bitmap = counting(2, 2, 4);
    bitmap.reset();
    EXPECT_FALSE(bitmap.hasData());
    EXPECT_EQ(bitmap.getWidth(), 0);
    EXPECT_EQ(bitmap.getBpp(), 4) << "the marks stay";
}

TEST(BitmapMemory, TargetFormatSwapsRedAndBlueAndReversesRows) {
    TBitmapMemory bitmap = counting(1, 1, 4);
    bitmap.setTargetFormat(0, false);
    EXPECT_EQ(pixels(bitmap), (std::vector<uint8_t>{3, 2, 1, 4}));
    EXPECT_EQ(bitmap.getByteOrder(), 0);
    bitmap.setTargetFormat(0, false);
    EXPECT_EQ(pixels(bitmap), (std::vector<uint8_t>{3, 2, 1, 4})) << "already in that format";

    // Three rows of two 3-byte pixels: rows reversed, each pixel's first and third byte swapped.
    bitmap = counting(2, 3, 3);
    bitmap.setTargetFormat(0, true);
    EXPECT_EQ(pixels(bitmap),
              (std::vector<uint8_t>{15, 14, 13, 18, 17, 16, 9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
    EXPECT_TRUE(bitmap.getFlip());
    bitmap.setTargetFormat(1, false);
    EXPECT_EQ(pixels(bitmap), pixels(counting(2, 3, 3))) << "converting back restores the pixels";

    bitmap = counting(2, 2, 4);
    bitmap.setTargetFormat(0, false);
    EXPECT_EQ(pixels(bitmap), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}));

    bitmap = counting(1, 2, 4);
    bitmap.setTargetFormat(1, true); // only the row order changes
    EXPECT_EQ(pixels(bitmap), (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
}

} // namespace
} // namespace vx
