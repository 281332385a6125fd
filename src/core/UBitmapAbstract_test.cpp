/*
 * Runs the pixel operations shared by the raster classes on small in-memory bitmaps and compares
 * the resulting colour words with values worked out by hand; the 4 × 4 block mean is also checked
 * against numpy in a Python process. The tests build their bitmaps mostly through one helper, then
 * read single pixels back. Colour words read as $AARRGGBB because the bitmaps keep the default
 * byte order 1. Several tests reuse a bitmap across steps, so later expectations depend on the
 * earlier calls.
 */
#include "core/UBitmapAbstract.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/UBitmapMemory.h"
#include "core/UoglColor.h"

namespace vx {
namespace {

// The bytes per pixel are set before the size, since changing that mark later would not rearrange
// pixels already stored.
TBitmapMemory filled(int32_t Awidth, int32_t Aheight, uint32_t Acolor, int32_t Abpp = 4) {
    TBitmapMemory bitmap;
    bitmap.setBpp(Abpp);
    bitmap.setSize(Awidth, Aheight);
    bitmap.clear(Acolor);
    return bitmap;
}

TEST(BitmapPixels, ResampleKeepsAUniformColourAndSmallSourcesUseNearestPixels) {
    // Four different byte values reveal mixed-up channels, and the target starts at 0 so that a
    // pixel left unwritten fails.
    const TBitmapMemory uniform = filled(8, 8, 0x80402010);
    TBitmapMemory target = filled(3, 5, 0);
    uniform.resample(target);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(target.getPixel(x, y), 0x80402010u) << x << "," << y;

    // A 2 × 1 source is too small for the cubic neighbourhood: each half of the target
    // takes its nearest source pixel.
    TBitmapMemory tiny = filled(2, 1, 0x11111111);
    tiny.setPixel(1, 0, 0x22222222);
    TBitmapMemory wide = filled(4, 2, 0);
    tiny.resample(wide);
    EXPECT_EQ(wide.getPixel(0, 1), 0x11111111u);
    EXPECT_EQ(wide.getPixel(1, 0), 0x11111111u);
    EXPECT_EQ(wide.getPixel(2, 0), 0x22222222u);
    EXPECT_EQ(wide.getPixel(3, 1), 0x22222222u);
}

TEST(BitmapPixels, ResampleCurveRunsThroughTheMiddlePointsAndClamps) {
    // Repeats one value in all four bytes, so each expectation covers every channel at once.
    const auto word = [](uint8_t Avalue) { return Avalue * 0x01010101u; };
    EXPECT_EQ(TBitmapAbstract::resampleCurve(word(0), word(100), word(200), word(255), 0), word(100));
    EXPECT_EQ(TBitmapAbstract::resampleCurve(word(0), word(100), word(200), word(255), 1), word(200));
    // Halfway the curve is (P1 + 3 B1 + 3 B2 + P2) / 8: here (250 + 3 × 313.75 + 3 × 256.25
    // + 255) / 8 = 276.9, stored as 255, and (5 - 3 × 58.75 - 3 × 1.25) / 8 < 0, stored as 0.
    EXPECT_EQ(TBitmapAbstract::resampleCurve(0, word(250), word(255), word(255), 0.5), word(255));
    // In these sums B1 is P1 + (P2 - P0) / 4 and B2 is P2 + (P3 - P1) / 4; here 5 - 255 / 4 =
    // -58.75 and 0 - 5 / 4 = -1.25.
    EXPECT_EQ(TBitmapAbstract::resampleCurve(word(255), word(5), 0, 0, 0.5), 0u);
    // Each byte is its own curve: (0 + 3 × 25 + 3 × 125 + 100) / 8 = 68.75 in the low byte only.
    EXPECT_EQ(TBitmapAbstract::resampleCurve(0, 0, 100, 100, 0.5), 69u);
}

TEST(BitmapPixels, Resample4IsTheTruncatedBlockMeanAsNumpyComputesIt) {
    TBitmapMemory source = filled(16, 8, 0);
    source.setPixel(5, 6, 0x000000FF); // one 255 among fifteen 0 in block (1, 1)
    // The fixed seed gives the same noise in the two right-hand block columns on every run.
    std::mt19937 random(7);
    for (int32_t x = 8; x < 16; ++x)
        for (int32_t y = 0; y < 8; ++y)
            source.setPixel(x, y, random());
    TBitmapMemory target = filled(4, 2, 0xFFFFFFFF);
    source.resample4(target);
    // 255 / 16 is 15.94, so 15 tells truncation from rounding, which would give 16.
    EXPECT_EQ(target.getPixel(1, 1) & 0xFF, 15u);

    test::TTempDir dir;
    const std::string path = dir.write(
        "source.raw", std::string(reinterpret_cast<const char*>(source.getData()), source.getDataSize()));
    // The second reshape splits the rows into 2 blocks of 4 and the columns into 4 blocks of 4;
    // summing axes 1 and 3 leaves one total per block and byte. A total can reach 16 × 255 = 4080,
    // hence the widening to 32 bits first.
    const std::string expected = test::runPython(R"(
import sys, numpy
a = numpy.fromfile(sys.argv[1], dtype=numpy.uint8).reshape(8, 16, 4).astype(numpy.uint32)
m = a.reshape(2, 4, 4, 4, 4).sum(axis=(1, 3)) // 16
print(m.astype(numpy.uint8).tobytes().hex())
)",
                                                 {path});
    EXPECT_EQ(test::hex(std::string(reinterpret_cast<const char*>(target.getData()), target.getDataSize())) +
                  "\n",
              expected);
}

TEST(BitmapPixels, PixelsChannelsAndRecolouring) {
    TBitmapMemory bitmap = filled(3, 2, 0xFF010203);
    EXPECT_EQ(bitmap.getPixel(2, 1), 0xFF010203u);
    TBitmapMemory three = filled(2, 1, 0xFF0A0B0C, 3);
    EXPECT_EQ(three.getPixel(1, 0), 0x000A0B0Cu) << "3-byte pixels read without alpha";

    bitmap.setPixel(1, 0, 0x7F112233);
    // Shift 8 names the second byte, so 0x22 becomes 0x44; the pixel's alpha 0x7F takes no part in
    // the key comparison.
    bitmap.clearChannel(0x44, 8, 0x112233);
    EXPECT_EQ(bitmap.getPixel(1, 0), 0x7F114433u) << "only the keyed pixel";
    EXPECT_EQ(bitmap.getPixel(0, 0), 0xFF010203u);
    bitmap.clearChannel(0x55, 24);
    EXPECT_EQ(bitmap.getPixel(2, 1), 0x55010203u);

    TBitmapMemory target = filled(3, 2, 0);
    // Moves the third byte into alpha: 0x55114433 yields 0x11000000, the target's other bytes
    // staying 0.
    bitmap.copyChannel(target, 16, 24);
    EXPECT_EQ(target.getPixel(1, 0), 0x11000000u);
    EXPECT_EQ(target.getPixel(0, 1), 0x01000000u);

    bitmap.setPixel(0, 0, 0x00FFFFFF);
    bitmap.replace(0x00, 0x10, 0x20, 0x30);
    EXPECT_EQ(bitmap.getPixel(0, 0), 0x00102030u);
    EXPECT_EQ(bitmap.getPixel(1, 1), 0x55010203u);
}

TEST(BitmapPixels, AlphaFromColourKeys) {
    TBitmapMemory bitmap = filled(2, 1, 0xFF000000);
    bitmap.setPixel(0, 0, 0xFFFF0000); // pure red
    TBitmapMemory target = filled(2, 1, 0x00123456);
    ToglColor key;
    key.initf(1, 0, 0, 0.5f, false);
    ToglColor none;
    bitmap.calcAlpha(target, key, none);
    // A match writes alpha 0 and leaves the target's own colour bytes alone.
    EXPECT_EQ(target.getPixel(0, 0), 0x00123456u);
    EXPECT_EQ(target.getPixel(1, 0), 0x7F123456u) << "trunc(0.5 × 255)";

    struct Case {
        uint8_t red;
        bool match;
    } cases[] = {{255, true}, {253, true}, {252, false}};
    for (const Case& c : cases) {
        TBitmapMemory one = filled(1, 1, 0xFF000000u | (uint32_t{c.red} << 16));
        // Source and destination are the same bitmap, so this also covers working in place. With
        // tolerance 2, red 253 still matches 255 and gets 10, while 252 is 3 away and gets 200.
        one.calcAlpha(one, 255, 0, 0, 2, 10, 200);
        EXPECT_EQ(one.getPixel(0, 0) >> 24, c.match ? 10u : 200u) << int(c.red);
    }
}

TEST(BitmapPixels, BorderSpreadsColoursIntoTransparentNeighboursOnly) {
    // Unequal widths and heights expose a swap of rows and columns.
    for (const auto& size : {std::pair{6, 2}, std::pair{2, 6}, std::pair{4, 4}}) {
        const auto [width, height] = size;
        // Guard bytes around the pixels catch writes outside the bitmap.
        std::vector<uint8_t> memory(static_cast<size_t>(width * height * 4) + 64, 0xCD);
        TBitmapMemory bitmap;
        bitmap.assignData(memory.data() + 32, width, height, 1, false);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                bitmap.setPixel(x, y, x < width / 2 ? 0xFFFF0000 : 0x00000000);
        // A pixel coloured here keeps alpha 0, so it must not act as a source itself; otherwise
        // the red would creep on into the next column.
        bitmap.calcBorder(0, 255, 1);
        for (int32_t y = 0; y < height; ++y) {
            EXPECT_EQ(bitmap.getPixel(width / 2, y), 0x00FF0000u) << "first transparent column, alpha kept";
            if (width / 2 + 1 < width) {
                EXPECT_EQ(bitmap.getPixel(width / 2 + 1, y), 0u) << "one pixel only";
            }
        }
        EXPECT_EQ(std::vector<uint8_t>(memory.begin(), memory.begin() + 32), std::vector<uint8_t>(32, 0xCD));
        EXPECT_EQ(std::vector<uint8_t>(memory.end() - 32, memory.end()), std::vector<uint8_t>(32, 0xCD));
    }
}

TEST(BitmapPixels, WeightedAndPlainCopies) {
    // At 0.5 an opaque source gives the plain average, for red (0xC0 + 0x10) / 2 = 0x68. Alpha
    // drops to 0 even at strength 0, where the colour is unchanged.
    struct Case {
        double strength;
        uint32_t expected;
    } cases[] = {{1, 0x00C08040}, {0, 0x00102030}, {0.5, 0x00685038}};
    for (const Case& c : cases) {
        const TBitmapMemory source = filled(2, 2, 0xFFC08040);
        TBitmapMemory target = filled(3, 3, 0xFF102030);
        source.copy(target, 1, 1, c.strength, 0, 0);
        EXPECT_EQ(target.getPixel(2, 2), c.expected) << c.strength;
        EXPECT_EQ(target.getPixel(0, 0), 0xFF102030u) << "outside the region";
    }
    // Offsets count rows from the top, whatever the row order of either bitmap.
    TBitmapMemory source = filled(1, 2, 0);
    source.setPixel(0, 0, 0x11111111);
    source.setPixel(0, 1, 0x22222222);
    source.setFlip(true); // buffer line 0 is the bottom row
    TBitmapMemory target = filled(2, 2, 0);
    // The source's second row from the top would land on row 2 of a two-row target, so it is
    // clipped.
    source.copy(target, 1, 1);
    EXPECT_EQ(target.getPixel(1, 1), 0x22222222u) << "the source's top row";
    EXPECT_EQ(target.getPixel(0, 1), 0u);

    TBitmapMemory base = filled(2, 1, 0x80000000);
    base.merge(filled(1, 1, 0xFFABCDEF), 1, 0, 1);
    EXPECT_EQ(base.getPixel(1, 0), 0x00ABCDEFu);
}

TEST(BitmapPixels, BlendByTheSourceAlpha) {
    TBitmapMemory target = filled(1, 2, 0x40000000);
    TBitmapMemory source = filled(1, 2, 0xFFFF8000);
    source.setPixel(0, 1, 0x80FF8000);
    // In the second row the weight is 128 / 255 = 0.502: red 255 becomes 128 and green 128 becomes
    // 64, over black.
    target.blend(source, 1);
    EXPECT_EQ(target.getPixel(0, 0), 0x40FF8000u);
    EXPECT_EQ(target.getPixel(0, 1), 0x40804000u) << "128/255 of the source";
    // The white source must leave the earlier result as it was: without alpha it weighs 0 rather
    // than counting as opaque, which would give 0x40FFFFFF.
    TBitmapMemory three = filled(1, 2, 0xFFFFFF, 3);
    target.blend(three, 1);
    EXPECT_EQ(target.getPixel(0, 0), 0x40FF8000u) << "3-byte sources have no alpha";
}

} // namespace
} // namespace vx
