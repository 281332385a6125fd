/*
 * Checks the TGA and TIFF picture classes against outside programs and not only against
 * themselves. A small picture with known bytes is saved, read by ImageMagick or GDAL and compared
 * as hexadecimal text; in the other direction ImageMagick makes files that the TGA loader has to
 * read pixel for pixel. Hand-built headers with false sizes or kinds check that damaged files are
 * refused with the right result code. Each test works in a temporary directory of its own, and the
 * tests share only the helper functions.
 */
#include "pictures/UBitmapTGA.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "core/UFileUtils.h"
#include "core/UResultCodes.h"

namespace vx {
namespace {

using test::TTempDir;

// A 5 x 3 picture, top row first, blue first: every pixel of its own colour, the top-left
// one pure red.
TBitmapTGA pattern(int32_t Abpp) {
    TBitmapTGA bitmap;
    bitmap.setFlip(false);
    bitmap.setBpp(Abpp);
    bitmap.setSize(5, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            uint8_t* p = bitmap.getDataLine(y) + x * Abpp;
            // Blue steps by 40 per column and green by 70 per row, so pixel (4, 2) holds 160, 140,
            // 16. A swapped row, column or channel therefore changes the compared text.
            p[0] = static_cast<uint8_t>(x == 0 && y == 0 ? 0 : 40 * x); // blue
            p[1] = static_cast<uint8_t>(x == 0 && y == 0 ? 0 : 70 * y); // green
            p[2] = static_cast<uint8_t>(x == 0 && y == 0 ? 255 : 10 + x + y);
            if (Abpp == 4)
                p[3] = static_cast<uint8_t>(200 + x);
        }
    return bitmap;
}

// The picture's pixels as ImageMagick reads them, red first, top row first (turned as the
// file's orientation says), with alpha.
std::string magickRGBA(const std::string& Apath, const TTempDir& Adir) {
    const std::string raw = Adir.file("magick.rgba");
    test::runCommand("/usr/bin/convert " + test::shellQuote(Apath) +
                     " -auto-orient -depth 8 RGBA:" + test::shellQuote(raw));
    return test::readFile(raw);
}

// Builds the byte layout of magickRGBA from the bitmap in memory. The normalized lines start at
// the top whatever the flip, and the stored blue, green, red order is turned round. With Aalpha
// false the fourth byte is 255, since a three-byte pixel has no p[3] of its own.
std::string expectedRGBA(const TBitmapTGA& Abitmap, bool Aalpha) {
    std::string out;
    for (int32_t y = 0; y < Abitmap.getHeight(); ++y)
        for (int32_t x = 0; x < Abitmap.getWidth(); ++x) {
            const uint8_t* p = Abitmap.getDataLineNormalized(y) + x * Abitmap.getBpp();
            out += static_cast<char>(p[2]);
            out += static_cast<char>(p[1]);
            out += static_cast<char>(p[0]);
            out += static_cast<char>(Aalpha ? p[3] : 255);
        }
    return out;
}

// Each file is checked by its bytes, by ImageMagick and by load, so that a mistake made alike in
// save and load still shows.
TEST(BitmapTGA, WrittenFilesReadByImageMagickAndBack) {
    TTempDir dir;
    for (int32_t bpp : {3, 4})
        for (bool flip : {false, true}) {
            const std::string name = "w" + std::to_string(bpp) + (flip ? "f" : "t") + ".tga";
            TBitmapTGA bitmap = pattern(bpp);
            ASSERT_EQ(bitmap.save(dir.file(name), 1, flip, bpp), 0);
            const std::string bytes = test::readFile(dir.file(name));
            // The 18 header bytes are followed directly by 15 pixels: 63 bytes in all for three
            // per pixel, 78 for four. A row of 5 x 3 = 15 bytes is no multiple of four, so padded
            // rows would show in the size.
            ASSERT_EQ(bytes.size(), 18u + 15u * bpp) << name;
            EXPECT_EQ(static_cast<uint8_t>(bytes[16]), 8 * bpp);
            // Bit 0x20 of the descriptor marks a file whose first row is the top one; a flipped
            // file starts at the bottom and leaves it clear.
            EXPECT_EQ(static_cast<uint8_t>(bytes[17]), flip ? 0 : 0x20);
            EXPECT_EQ(test::hex(magickRGBA(dir.file(name), dir)), test::hex(expectedRGBA(bitmap, bpp == 4)))
                << name;

            TBitmapTGA back;
            ASSERT_EQ(back.load(dir.file(name), false), 0) << name;
            // A loaded bitmap is flipped for both row orders of the file, so the pixels are
            // compared through the normalized lines.
            EXPECT_TRUE(back.getFlip());
            EXPECT_EQ(test::hex(expectedRGBA(back, bpp == 4)), test::hex(expectedRGBA(bitmap, bpp == 4)))
                << name;
        }
    // Four bytes per pixel written as three; red first written with a swap.
    TBitmapTGA wide = pattern(4);
    ASSERT_EQ(wide.save(dir.file("narrow.tga"), 1, true, 3), 0);
    const std::string narrow = test::readFile(dir.file("narrow.tga"));
    EXPECT_EQ(narrow.size(), 18u + 45u);
    EXPECT_EQ(static_cast<uint8_t>(narrow[16]), 24);
    ASSERT_EQ(wide.save(dir.file("swapped.tga"), 0, false, 4), 0);
    const std::string swapped = test::readFile(dir.file("swapped.tga"));
    // Bytes 18 to 21 are the first pixel. With 0 as the second argument of save, red comes first,
    // and the alpha of 200 ends it as c8.
    EXPECT_EQ(test::hex(swapped.substr(18, 4)), "ff0000c8") << "top-left red pixel, red byte first";
}

TEST(BitmapTGA, ImageMagickFilesLoadExactly) {
    TTempDir dir;
    // Random pixels in both row orders, 24 and 32 bits, one with an image ID.
    const std::string source = dir.file("source.png");
    // Alpha is i / 7 for column i, at most 6/7, so a loader that filled in 255 would fail the
    // 32-bit cases.
    test::runCommand("/usr/bin/convert -size 7x4 xc: +noise Random -alpha set -channel A -fx 'i/7' +channel "
                     "PNG32:" +
                     source);
    struct Case {
        // The first letter matters below: t stands for top row first.
        const char* name;
        const char* options;
        bool alpha;
    };
    const Case cases[] = {
        {"bottom24.tga", "-alpha off -type TrueColor", false},
        {"bottom32.tga", "-type TrueColorAlpha", true},
        {"top24.tga", "-alpha off -type TrueColor -orient TopLeft", false},
        {"top32id.tga", "-type TrueColorAlpha -orient TopLeft -set comment 'ortho photo 2024'", true},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        test::runCommand("/usr/bin/convert " + source + " " + c.options + " TGA:" + path);
        const std::string bytes = test::readFile(path);
        EXPECT_EQ(bytes[17] & 0x20, c.name[0] == 't' ? 0x20 : 0) << c.name << ": the row order asked for";
        TBitmapTGA bitmap;
        ASSERT_EQ(bitmap.load(path, false), 0) << c.name << " " << test::hex(bytes.substr(0, 18));
        EXPECT_EQ(bitmap.getWidth(), 7);
        EXPECT_EQ(bitmap.getHeight(), 4);
        EXPECT_EQ(test::hex(expectedRGBA(bitmap, c.alpha)), test::hex(magickRGBA(path, dir))) << c.name;
        if (!c.alpha) {
            // Loading with true asks for four bytes per pixel even from a 24-bit file. The added
            // alpha is read from the bitmap here and has to be 255 to match ImageMagick's opaque
            // pixels.
            TBitmapTGA forced;
            ASSERT_EQ(forced.load(path, true), 0);
            EXPECT_EQ(forced.getBpp(), 4);
            EXPECT_EQ(test::hex(expectedRGBA(forced, true)), test::hex(magickRGBA(path, dir))) << c.name;
        }
    }
    // Byte 0 is the length of the image ID between header and pixels; at 0 the case would not test
    // that load steps over it.
    EXPECT_NE(test::readFile(dir.file("top32id.tga"))[0], 0) << "the case with an image ID has one";
}

// Width and height go in low byte first, at 12 and 14. The bytes not set stay 0, so the descriptor
// says bottom row first.
std::string tgaHeader(uint8_t Aid, uint8_t Amap, uint8_t Atype, uint16_t Aw, uint16_t Ah, uint8_t Adepth) {
    std::string header(18, '\0');
    header[0] = static_cast<char>(Aid);
    header[1] = static_cast<char>(Amap);
    header[2] = static_cast<char>(Atype);
    header[12] = static_cast<char>(Aw & 0xff);
    header[13] = static_cast<char>(Aw >> 8);
    header[14] = static_cast<char>(Ah & 0xff);
    header[15] = static_cast<char>(Ah >> 8);
    header[16] = static_cast<char>(Adepth);
    return header;
}

TEST(BitmapTGA, DamagedFilesAreRefusedBeforeMemoryIsTaken) {
    TTempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The truncated file has 47 of the 48 bytes that 4 x 4 x 3 needs. 65535 x 65535 x 4 is
    // 17179344900, which would wrap to -524284 in 32 signed bits and look smaller than the file.
    // An ID of 200 bytes puts the pixels beyond the end although the 12 bytes for 2 x 2 are there.
    const Case cases[] = {
        {"header only", tgaHeader(0, 0, 2, 1, 1, 24)},
        {"shorter than a header", std::string(10, '\0')},
        {"truncated pixels", tgaHeader(0, 0, 2, 4, 4, 24) + std::string(47, 'x')},
        {"colour-mapped", tgaHeader(0, 1, 1, 2, 2, 8) + std::string(3 * 256 + 4, 'x')},
        {"run-length encoded", tgaHeader(0, 0, 10, 2, 2, 24) + std::string(12, 'x')},
        {"16-bit pixels", tgaHeader(0, 0, 2, 2, 2, 16) + std::string(8, 'x')},
        {"65535 squared in 30 bytes", tgaHeader(0, 0, 2, 65535, 65535, 32) + std::string(12, 'x')},
        {"image ID beyond the pixels", tgaHeader(200, 0, 2, 2, 2, 24) + std::string(12, 'x')},
        {"no pixels", tgaHeader(0, 0, 2, 0, 5, 24) + std::string(12, 'x')},
    };
    for (const Case& c : cases) {
        // Starting from a filled bitmap lets hasData show whether the refusal emptied it. The file
        // of exactly 18 bytes, a header with nothing after it, also has to leave the old picture.
        TBitmapTGA bitmap = pattern(4);
        EXPECT_EQ(bitmap.load(dir.write("bad.tga", c.bytes), false), RESULT_BAD_FORM) << c.what;
        // A file too short for a header leaves the bitmap as it was, any other is emptied.
        EXPECT_EQ(bitmap.hasData(), c.bytes.size() <= 18) << c.what;
    }
    TBitmapTGA bitmap;
    EXPECT_EQ(bitmap.load(dir.file("missing.tga"), false), RESULT_CANNOT_OPEN);
    // Opening a pipe for reading normally blocks until a writer opens it, so a load that did this
    // would hang the test.
    test::makeFifo(dir.file("pipe.tga"));
    EXPECT_EQ(bitmap.load(dir.file("pipe.tga"), false), RESULT_CANNOT_OPEN) << "no wait for a writer";
}

TEST(BitmapTIF, LayoutAndPixelsAsGdalAndImageMagickReadThem) {
    TTempDir dir;
    TBitmapTIF bitmap;
    bitmap.setBpp(4);
    bitmap.setSize(100, 50);
    bitmap.setPixel(0, 0, 0xff0000); // red at the top left
    ASSERT_EQ(bitmap.save(dir.file("a.tif"), 1, false, 3), 0);
    const std::string bytes = test::readFile(dir.file("a.tif"));
    // 8 header bytes and 100 x 50 x 3 = 15000 pixel bytes put the directory at 15008, with 198
    // bytes from there to the end.
    ASSERT_EQ(bytes.size(), 15206u);
    uint32_t directory = 0;
    // Bytes 4 to 7 of a TIFF header hold the directory's offset.
    std::memcpy(&directory, bytes.data() + 4, 4);
    EXPECT_EQ(directory, 15008u);
    const std::string out = test::runPython(R"(
import sys
from osgeo import gdal
ds = gdal.Open(sys.argv[1])
md = ds.GetMetadata('IMAGE_STRUCTURE')
print(ds.RasterXSize, ds.RasterYSize, ds.RasterCount, md.get('INTERLEAVE'))
)",
                                            {dir.file("a.tif")});
    EXPECT_EQ(out, "100 50 3 PIXEL\n");
    EXPECT_NE(
        test::runCommand("tiffinfo -s " + dir.file("a.tif") + " 2>/dev/null").find("0: [       8,    15000]"),
        std::string::npos);
    const std::string rgba = magickRGBA(dir.file("a.tif"), dir);
    ASSERT_EQ(rgba.size(), 100u * 50 * 4);
    // The second pixel was never set and has to come out black; the opaque alpha is added by
    // ImageMagick, as the file has three samples.
    EXPECT_EQ(test::hex(rgba.substr(0, 8)), "ff0000ff000000ff") << "red stays red, top left";
    EXPECT_EQ(
        test::runCommand("tiffinfo " + dir.file("a.tif") + " 2>/dev/null | grep -c 'Orientation: row 0 top'"),
        "1\n");

    ASSERT_EQ(bitmap.save(dir.file("b.tif"), 1, true, 3), 0);
    // The red row is last in this file; -auto-orient in magickRGBA brings it back to the top.
    EXPECT_EQ(test::hex(magickRGBA(dir.file("b.tif"), dir).substr(0, 4)), "ff0000ff") << "bottom-first file";
    EXPECT_EQ(bitmap.load(dir.file("a.tif"), false), RESULT_BAD_FORM);
}

TEST(BitmapTGA, WritersRefuseWhatTheirFieldsCannotHoldAndReportShortWrites) {
    TTempDir dir;
    TBitmapTGA wide;
    wide.setBpp(3);
    // 65536 is one more than a 16-bit width field holds and would be stored as 0. The refusal has
    // to come before the file is created.
    wide.setSize(65536, 1);
    EXPECT_EQ(wide.save(dir.file("wide.tga"), 1, false, 3), RESULT_UNSUPPORTED);
    EXPECT_FALSE(fileExists(dir.file("wide.tga")));
    TBitmapTIF wideTif;
    wideTif.setBpp(3);
    wideTif.setSize(1, 65536);
    EXPECT_EQ(wideTif.save(dir.file("wide.tif"), 1, false, 3), RESULT_UNSUPPORTED);
    TBitmapTGA two = pattern(4);
    EXPECT_EQ(two.save(dir.file("two.tga"), 1, false, 2), RESULT_UNSUPPORTED);

    const std::string target = dir.file("full.tga");
    // The file needs 18 + 64 x 64 x 4 = 16402 bytes and only 1000 are allowed, so the write is cut
    // short. The limit applies to a child, which hands the result code back as text.
    const test::TChildResult child = test::runWithFileSizeLimit(1000, [&] {
        TBitmapTGA big;
        big.setSize(64, 64);
        return std::to_string(big.save(target, 1, false, 4));
    });
    EXPECT_EQ(child.output, std::to_string(RESULT_WRITE_SHORT));
}

} // namespace
} // namespace vx
