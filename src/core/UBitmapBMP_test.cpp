/*
 * Writes small BMP files through the bitmap class and checks them against ImageMagick, GDAL and
 * hand-computed bytes, then loads ImageMagick's files, damaged files and files left over from a
 * failed save. Pictures come from pattern, and topDownRGB turns either side into plain red, green,
 * blue rows, so bitmaps with different marks can be compared by content, while raw compares the
 * buffer as it is stored. Each test works in its own temporary directory. The Python and convert
 * programs must be installed for the comparisons to run.
 */
#include "core/UBitmapBMP.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "TestSupport.h"

namespace vx {
namespace {

std::string raw(const TBitmapMemory& Abitmap) {
    return std::string(reinterpret_cast<const char*>(Abitmap.getData()), Abitmap.getDataSize());
}

// A picture whose every byte differs from its neighbours', so a swapped channel, a
// reversed row or a misplaced pixel shows.
TBitmapBMP pattern(int32_t Awidth, int32_t Aheight, int32_t Abpp) {
    TBitmapBMP bitmap;
    // Set before setSize, which works out the buffer's size from the bytes per pixel.
    bitmap.setBpp(Abpp);
    bitmap.setSize(Awidth, Aheight);
    // Neighbours differ by 0x0B0705 across and 0x302010 down: pixel (0,0) is 0x800A0B0C and pixel
    // (1,0) is 0x80151211, so all three colour bytes change by different amounts. The top byte
    // starts at 0x80, neither 0 nor 255, so an alpha that was cleared or forced opaque also shows.
    for (int32_t y = 0; y < Aheight; ++y)
        for (int32_t x = 0; x < Awidth; ++x)
            bitmap.setPixel(x, y,
                            0x80000000u + static_cast<uint32_t>(y * 0x302010 + x * 0x0B0705 + 0x0A0B0C));
    return bitmap;
}

// Red, green and blue of the picture as the viewer sees it (top row first).
std::string topDownRGB(const TBitmapAbstract& Abitmap) {
    std::string out;
    // Byte order 1 stores blue first, so red sits at byte 2 and 2 - red finds blue at byte 0; in
    // the other order the two indices change places. Alpha is left out of the result.
    const int32_t red = Abitmap.getByteOrder() == 1 ? 2 : 0;
    for (int32_t y = 0; y < Abitmap.getHeight(); ++y) {
        const uint8_t* line = Abitmap.getDataLineNormalized(y);
        for (int32_t x = 0; x < Abitmap.getWidth(); ++x) {
            const uint8_t* p = line + x * Abitmap.getBpp();
            out += {static_cast<char>(p[red]), static_cast<char>(p[1]), static_cast<char>(p[2 - red])};
        }
    }
    return out;
}

TEST(BitmapBMP, FilesWeWriteReadTheSameInImageMagickAndGdal) {
    test::TTempDir dir;
    std::vector<std::string> arguments;
    for (int32_t width = 1; width <= 5; ++width)
        for (const int32_t own : {3, 4})
            for (const int32_t written : {3, 4})
                for (const bool flip : {false, true}) {
                    TBitmapBMP bitmap = pattern(width, 3, own);
                    // This rearranges the buffer along with the marks, so half of the rounds save
                    // from a top-down, blue-first bitmap and half from a bottom-up, red-first one,
                    // although every save below asks for the same format.
                    bitmap.setTargetFormat(flip ? 0 : 1, flip); // the marks must not matter
                    const std::string name = std::to_string(width) + "_" + std::to_string(own) +
                                             std::to_string(written) + (flip ? "f" : "t");
                    const std::string file = dir.file(name + ".bmp");
                    ASSERT_EQ(bitmap.save(file, 1, true, written), 0);
                    // Three rows, each rounded up to whole 32-bit words: width 5 at 3 bytes is 120
                    // bits, (120 + 31) / 32 = 4 words or 16 bytes, and 54 + 48 = 102 bytes in all.
                    EXPECT_EQ(test::readFile(file).size(), 54u + 3u * ((width * written * 8 + 31) / 32 * 4));
                    arguments.push_back(file);
                    // The script reads its arguments in threes: the BMP file, the expected colours
                    // and the width. The height is fixed at 3 on both sides, so changing it here
                    // means changing the script too.
                    arguments.push_back(dir.write(name + ".rgb", topDownRGB(bitmap)));
                    arguments.push_back(std::to_string(width));
                }
    const std::string verdict = test::runPython(R"(
import sys, subprocess, numpy
from osgeo import gdal
a = sys.argv[1:]
for i in range(0, len(a), 3):
    path, expected, w = a[i], numpy.fromfile(a[i + 1], dtype=numpy.uint8).reshape(3, int(a[i + 2]), 3), int(a[i + 2])
    magick = numpy.frombuffer(subprocess.run(['/usr/bin/convert', path, '-depth', '8', 'rgb:-'],
                                             check=True, capture_output=True).stdout, dtype=numpy.uint8)
    ds = gdal.Open(path)
    bands = numpy.dstack([ds.GetRasterBand(b).ReadAsArray() for b in (1, 2, 3)])
    if not numpy.array_equal(magick.reshape(3, w, 3), expected): print('magick differs', path)
    if not numpy.array_equal(bands, expected): print('gdal differs', path)
print('checked', len(a) // 3)
)",
                                                arguments);
    // 5 widths × 2 own sizes × 2 written sizes × 2 flips make 40 files. A differing file adds a
    // line before the count, so comparing the whole output catches it.
    EXPECT_EQ(verdict, "checked 40\n");
}

TEST(BitmapBMP, SavedRowsAndPixelsFollowTheTargetFormat) {
    test::TTempDir dir;
    TBitmapBMP bitmap = pattern(3, 2, 4);
    const std::string file = dir.file("a.bmp");
    // Unflipped bitmap written top row first and red first: the file's first row is buffer
    // line 0 with bytes 0 and 2 swapped, padded from 9 to 12 bytes with the alpha gone.
    ASSERT_EQ(bitmap.save(file, 0, false, 3), 0);
    const std::string bytes = test::readFile(file);
    // Two rows of 3 pixels × 3 bytes, each padded from 9 to 12, give the 24 bytes after the
    // headers.
    ASSERT_EQ(bytes.size(), 54u + 24u);
    const uint8_t* line = bitmap.getDataLine(0);
    EXPECT_EQ(test::hex(bytes.substr(54, 12)),
              test::hex(std::string{static_cast<char>(line[2]), static_cast<char>(line[1]),
                                    static_cast<char>(line[0]), static_cast<char>(line[6]),
                                    static_cast<char>(line[5]), static_cast<char>(line[4]),
                                    static_cast<char>(line[10]), static_cast<char>(line[9]),
                                    static_cast<char>(line[8]), 0, 0, 0}));
    // The narrow bitmap goes the other way, from 3 bytes to 4. Its only row is itself padded to 4
    // bytes in memory, so just the first 3 are compared and the fourth must come from the writer.
    TBitmapBMP three = pattern(1, 1, 3);
    ASSERT_EQ(three.save(file, 1, true, 4), 0);
    EXPECT_EQ(test::readFile(file).substr(54), raw(three).substr(0, 3) + std::string(1, '\0'))
        << "alpha 0 added";
    EXPECT_EQ(bitmap.save(dir.file("missing/a.bmp"), 1, true), 12);
}

TEST(BitmapBMP, ImageMagicksFilesLoadExactly) {
    test::TTempDir dir;
    for (const int32_t width : {3, 4, 5}) {
        std::string rgb;
        // Steps of 37 modulo 256 do not repeat within the 30 bytes of the widest picture, so each
        // colour byte can be told from the others.
        for (int32_t i = 0; i < width * 2 * 3; ++i)
            rgb += static_cast<char>(i * 37 + 11);
        const std::string source = dir.write("in.rgb", rgb);
        const std::string file = dir.file("im.bmp");
        test::runCommand("/usr/bin/convert -size " + std::to_string(width) + "x2 -depth 8 rgb:" + source +
                         " -type truecolor BMP3:" + file);
        for (const bool force : {false, true}) {
            TBitmapBMP bitmap;
            // Files store blue first, so asking for byte order 0 makes load exchange red and blue
            // instead of keeping the bytes as read.
            bitmap.setByteOrder(0);
            ASSERT_EQ(bitmap.load(file, force), 0) << width;
            EXPECT_TRUE(bitmap.getFlip());
            EXPECT_EQ(bitmap.getBpp(), force ? 4 : 3);
            // Width 5 tells the two apart best: 20 bytes when widened, otherwise 15 rounded up to
            // 16.
            EXPECT_EQ(bitmap.getLineSize(), force ? width * 4 : (width * 3 + 3) / 4 * 4);
            EXPECT_EQ(test::hex(topDownRGB(bitmap)), test::hex(rgb)) << width << " " << force;
            if (force) {
                EXPECT_EQ(bitmap.getPixel(width - 1, 1) >> 24, 255u);
            }
        }
    }
    // A 32-bit file keeps its fourth bytes as alpha, and the type letters are not needed.
    TBitmapBMP alpha = pattern(2, 2, 4);
    const std::string file = dir.file("alpha.bmp");
    ASSERT_EQ(alpha.save(file, 1, true), 0);
    std::string bytes = test::readFile(file);
    bytes[0] = 'X';
    TBitmapBMP back;
    ASSERT_EQ(back.load(dir.write("alpha.bmp", bytes), false), 0);
    // Loading leaves the rows bottom-up, so they are turned before the buffers can be compared
    // byte for byte with the top-down original.
    back.setTargetFormat(1, false);
    EXPECT_EQ(raw(back), raw(alpha));
}

TEST(BitmapBMP, RefusedFilesGiveTheirCode) {
    test::TTempDir dir;
    test::runCommand("/usr/bin/convert -size 3x40 gradient:red-blue -type palette -compress none BMP3:" +
                     dir.file("palette.bmp"));
    test::runCommand("/usr/bin/convert -size 3x40 gradient:red-blue -type palette -compress RLE BMP3:" +
                     dir.file("rle.bmp"));
    TBitmapBMP valid = pattern(4, 3, 3);
    ASSERT_EQ(valid.save(dir.file("valid.bmp"), 1, true), 0);
    const std::string good = test::readFile(dir.file("valid.bmp"));
    // Overwrites bytes in place, so the length stays that of the valid file and only the patched
    // header field disagrees with it. Numbers are little-endian: fcffffff at the width is -4, and
    // 4000 at the bit count is 64, which load marks as 8 bytes per pixel.
    const auto patched = [&](size_t Aat, const std::string& Abytes) {
        std::string bytes = good;
        bytes.replace(Aat, Abytes.size(), Abytes);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes; // empty: the file made above
        int32_t bpp;       // bytes per pixel marked afterwards, 0: not checked
    } cases[] = {
        {"palette.bmp", "", 1},
        {"rle.bmp", "", 0},
        {"negative.bmp", patched(18, test::fromHex("fcffffff")), 0},
        // Heights whose pixels the file does not hold, up to sizes no memory could take.
        {"short.bmp", good.substr(0, good.size() - 1), 3},
        {"huge.bmp", patched(18, test::fromHex("ffffff7fffffff7f")), 3},
        {"offset.bmp", patched(10, test::fromHex("ffffffff")), 3},
        {"bits.bmp", patched(28, test::fromHex("4000")), 8},
    };
    for (const Case& c : cases) {
        const std::string path = c.bytes.empty() ? dir.file(c.name) : dir.write(c.name, c.bytes);
        // Starting with pixels and a size proves that the refusal emptied the bitmap, and starting
        // at 4 bytes per pixel shows that the mark was taken from the file even though its pixels
        // were refused.
        TBitmapBMP bitmap = pattern(2, 2, 4);
        EXPECT_EQ(bitmap.load(path, false), 13) << c.name;
        EXPECT_FALSE(bitmap.hasData()) << c.name;
        EXPECT_EQ(bitmap.getWidth(), 0) << c.name;
        if (c.bpp) {
            EXPECT_EQ(bitmap.getBpp(), c.bpp) << c.name;
        }
    }
    TBitmapBMP kept = pattern(2, 2, 4);
    EXPECT_EQ(kept.load(dir.write("tiny.bmp", good.substr(0, 54)), false), 13);
    EXPECT_TRUE(kept.hasData()) << "a file shorter than its headers leaves the bitmap as it was";
    // A file that cannot be opened gives 11 rather than 13, and the existing pixels are not
    // touched.
    EXPECT_EQ(kept.load(dir.file("none.bmp"), false), 11);
    EXPECT_TRUE(kept.hasData());
}

TEST(BitmapBMP, AFullDiskIsReportedAndKeepsTheOldFile) {
    test::TTempDir dir;
    const std::string file = dir.file("full.bmp");
    TBitmapBMP small = pattern(2, 2, 4);
    ASSERT_EQ(small.save(file, 1, true), 0);
    // The big picture needs 54 + 64 × 64 × 4 = 16438 bytes, far above the limit of 4096, so the
    // save must fail part of the way. Its code comes back as text in the child's output.
    const test::TChildResult child = test::runWithFileSizeLimit(4096, [&] {
        TBitmapBMP big = pattern(64, 64, 4);
        return std::to_string(big.save(file, 1, true));
    });
    EXPECT_EQ(child.output, "22");
    // Width 2 instead of 64 shows that the earlier file is still whole after the failed save to
    // the same name.
    TBitmapBMP back;
    ASSERT_EQ(back.load(file, false), 0);
    EXPECT_EQ(back.getWidth(), 2);
}

} // namespace
} // namespace vx
