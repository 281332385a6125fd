// Style surfaces: pattern tiles against numpy masks built from the pattern tables, the two
// alpha steps, and polyline runs.

#include "environments/generate/UStyleGeneratorBuffer.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "core/URandom.h"

namespace vx {
namespace {

// Colours keep red in the low byte, the opposite end from Qt's QRgb, so pixels are converted
// through rgbColor before they are compared with these.
constexpr TColor RED = 0x0000FF;
constexpr TColor BLUE = 0xFF0000;

// The tile as a mask, 1 where it shows Acolor, judged by the numpy referee.
std::string judge(const TStyleGeneratorBufferBitmap& Abuffer, TColor Acolor, const std::string& Aarguments) {
    const QImage& image = *Abuffer.buffer();
    std::string mask;
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Each pixel becomes one byte of value 0 or 1, not a digit character, row by row from
            // the top. Alpha takes no part in the comparison.
            mask += static_cast<char>(rgbColor(qRed(p), qGreen(p), qBlue(p)) == Acolor);
        }
    test::TTempDir dir;
    const std::string path = dir.write("mask.raw", mask);
    std::string output = test::runCommand(
        "/usr/bin/python3 " VX_SOURCE_DIR "/tests/support/python/style_tiles.py " + path + " " +
        std::to_string(image.width()) + " " + std::to_string(image.height()) + " " + Aarguments);
    // The trailing newline goes so that the result equals "ok" exactly; any other text of the
    // script then shows up in the failed expectation.
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

TEST(StyleGeneratorBuffer, LineAndBorderTilesFollowTheirTables) {
    for (const char* kind : {"line", "border"})
        for (int32_t style = 0; style <= 9; ++style)
            for (int32_t height : {8}) {
                TStyleGeneratorBufferBitmapOwn tile;
                // White ground: a pixel can only count as RED if the pattern put it there.
                tile.setSize(32, height, clWhite);
                const bool drawn =
                    std::string(kind) == "line" ? tile.envline(style, RED, 3) : tile.envborder(style, RED, 3);
                EXPECT_TRUE(drawn);
                EXPECT_EQ(judge(tile, RED, std::string(kind) + " " + std::to_string(style)), "ok")
                    << kind << " style " << style << " height " << height;
            }
}

TEST(StyleGeneratorBuffer, FillTilesFollowTheirTables) {
    // Random value 0.5: offset c = 1 + (G div 2) div 2.
    TRandomSourceGuard random([] { return 0.5; });
    struct Case {
        int32_t style, width, distance, side;
    } cases[] = {
        {1, 0, 1, 128}, {2, 2, 3, 128}, {3, 2, 3, 128}, {4, 2, 3, 128}, {5, 1, 3, 128},
        {6, 1, 3, 128}, {7, 0, 4, 128}, {8, 1, 2, 128}, {9, 0, 3, 64},  {2, 0, 1, 128},
    };
    for (const Case& c : cases) {
        TStyleGeneratorBufferBitmapOwn tile;
        tile.setSize(c.side, c.side, clWhite);
        ASSERT_TRUE(tile.envfill(c.style, BLUE, c.width, c.distance));
        // Width and distance are exponents of two. Width 2 and distance 3 give 32 - 4 = 28, hence
        // offset 1 + 28 / 2 / 2 = 8; width 0 and distance 1 give a gap of 1 and offset 1.
        const int32_t gap = (1 << (c.width + c.distance)) - (1 << c.width);
        const std::string offset = std::to_string(1 + gap / 2 / 2);
        EXPECT_EQ(judge(tile, BLUE,
                        "fill " + std::to_string(c.style) + " " + std::to_string(c.width) + " " +
                            std::to_string(c.distance) + " " + offset + " " + offset),
                  "ok")
            << "style " << c.style << " width " << c.width << " distance " << c.distance;
    }
}

TEST(StyleGeneratorBuffer, FillOffsetStaysInsideTheGap) {
    // Width 2 and distance 3: stroke 4, period 32, gap 28, offset 1 to 14; 4 bands a tile.
    for (double random : {0.0, 0.999999}) {
        // The guard has to stand before envfill, which draws its offset from the random source.
        TRandomSourceGuard source([random] { return random; });
        TStyleGeneratorBufferBitmapOwn tile;
        tile.setSize(128, 128, clWhite);
        ASSERT_TRUE(tile.envfill(2, BLUE, 2, 3));
        // Half the gap is 14, so the extremes are 1 + trunc(0 * 14) = 1 and 1 + trunc(0.999999 *
        // 14) = 1 + 13 = 14.
        const std::string offset = random == 0.0 ? "1" : "14";
        EXPECT_EQ(judge(tile, BLUE, "fill 2 2 3 " + offset), "ok") << random;
    }
}

TEST(StyleGeneratorBuffer, FillThatDoesNotFitDrawsNothing) {
    struct Case {
        int32_t style, width, distance;
    } cases[] = {{2, 7, 2}, {3, 5, 3}, {4, 6, 2}, {7, 6, 2}, {8, -1, 2}, {9, 40, 40}};
    for (const Case& c : cases) {
        TStyleGeneratorBufferBitmapOwn tile;
        tile.setSize(128, 128, clWhite);
        // A deep copy, so drawing into the tile cannot reach the reference picture.
        const QImage before = tile.buffer()->copy();
        EXPECT_FALSE(tile.envfill(c.style, BLUE, c.width, c.distance)) << c.style;
        EXPECT_EQ(*tile.buffer(), before) << c.style;
    }
    // Style 0 and unknown styles draw nothing and succeed.
    TStyleGeneratorBufferBitmapOwn tile;
    tile.setSize(128, 128, clWhite);
    EXPECT_TRUE(tile.envfill(0, BLUE, 0, 1));
    EXPECT_TRUE(tile.envfill(12, BLUE, 0, 1));
    // One check serves both calls: had either drawn BLUE, the mask would differ from the empty
    // style 0 pattern.
    EXPECT_EQ(judge(tile, BLUE, "fill 0 0 1 1"), "ok");
}

TEST(StyleGeneratorBuffer, AlphaSteps) {
    TStyleGeneratorBufferBitmapOwn buffer;
    buffer.setSize(4, 1, clBlack);
    // A line leaves out its end pixel, so each of these calls colours exactly one pixel, here x =
    // 0.
    buffer.line(0, 0, 1, 0); // black drawn: opaque until the alpha step
    buffer.setPenColor(RED);
    buffer.line(1, 0, 2, 0);
    buffer.setPenColor(BLUE);
    buffer.line(2, 0, 3, 0);
    buffer.setPenColor(clWhite);
    buffer.line(3, 0, 4, 0);
    // Pixels: black, red, blue, white.
    buffer.setAlpha(77);
    const QImage& image = *buffer.buffer();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0); // black is the transparent key
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 77);
    EXPECT_EQ(qAlpha(image.pixel(3, 0)), 77);
    // Back colour first, then the colour, else opaque.
    buffer.setAlpha(RED, BLUE, 200, 0);
    // The black pixel had alpha 0 from the previous step and is opaque again: the two-colour step
    // decides by colour and overwrites the old alpha.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 200);
    EXPECT_EQ(qAlpha(image.pixel(2, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(3, 0)), 255);
    // With the same colour given twice both alphas apply to it, and the second, 20, wins.
    buffer.setAlpha(RED, RED, 10, 20);
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 20);
    EXPECT_EQ(qRed(image.pixel(1, 0)), 255); // colours stay
}

TEST(StyleGeneratorBuffer, PolylineRunsBreakAfterAFlag) {
    TStyleGeneratorBufferBitmapOwn buffer;
    buffer.setSize(10, 3, clBlack);
    buffer.setPen(TPenStyle::psSolid, RED, 1);
    // Run 1: (0,0)-(4,0); run 2: (0,2)-(9,2). Without the break a line would join them.
    buffer.lines({QPoint(0, 0), QPoint(4, 0), QPoint(0, 2), QPoint(9, 2)}, {0, 1, 0, 0});
    const QImage& image = *buffer.buffer();
    int32_t red = 0;
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 10; ++x)
            red += image.pixel(x, y) == qRgb(255, 0, 0);
    // Run 1 colours x 0 to 3 and run 2 x 0 to 8.
    EXPECT_EQ(red, 4 + 9); // end pixels left out, nothing on row 1
    EXPECT_EQ(image.pixel(0, 1) & 0xFFFFFF, 0u);
}

} // namespace
} // namespace vx
