// Engine images read through GDAL against ImageMagick's pixels, their regions and
// geo-references, and the DXT compressor's DDS files judged by nvddsinfo and ImageMagick.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageJudge.h"
#include "TestSupport.h"
#include "engine/binding/images.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

// Checks the engine's image reading and DXT writing against outside judges: ImageMagick, GDAL's
// Python binding and nvddsinfo. The tests make their input in a temporary directory, open it
// through this helper, and pull pixels into caller-owned buffers, whole or by region. The buffers
// are compared as 4-byte pixels, with a tolerance where two decoders may round differently.
// Refusals are tested too: a null image, a false result, or a buffer of 'x' bytes that must stay
// as it was. The BMP helpers further down read, patch and build file bytes directly, so that
// header layouts and damage can be set field by field.
std::unique_ptr<TMorvexImage> open(const std::string& Apath) {
    TLocation location(Apath);
    return TMorvexImage::Factory::TryGet(&location);
}

// All pixels of an image as blue, green, red, alpha bytes; empty when the copy fails.
std::string pixelsOf(TMorvexImage& Aimage) {
    uint32_t width = 0;
    uint32_t height = 0;
    // The size has to be asked first, because the buffer is sized from it and the copy below is
    // told the same width and height.
    if (!Aimage.TryGetDimensionInPixel(width, height))
        return {};
    // The size_t start of the product keeps the multiplication out of 32-bit arithmetic, so a
    // large picture does not wrap to a small buffer.
    std::string pixels(size_t{width} * height * 4, '\0');
    int32_t format = 11;
    if (!Aimage.TryGetPixelsInto(reinterpret_cast<int64_t>(pixels.data()), format,
                                 static_cast<int32_t>(width), static_cast<int32_t>(height), 0))
        return {};
    return pixels;
}

using test::largestStep;
using test::magickPixels;

// One source picture is converted to every format in the table, and each file is then decoded
// twice, by the engine and by ImageMagick. The judge reads the converted file and not the source,
// so what a conversion loses (colours, alpha, JPEG detail) does not count as a difference.
TEST(MorvexImage, FormatsGiveImageMagicksPixels) {
    test::TTempDir dir;
    const std::string source = dir.file("source.png");
    // Colour, alpha and a gradient, so palette, grey and 16-bit conversions all show.
    test::runCommand("/usr/bin/convert -size 37x23 gradient:'#ff2000-#0030c0' \\( -size 37x23 "
                     "gradient:white-'rgba(0,0,0,0.2)' "
                     "-rotate 90 -resize 37x23! \\) -compose copy_opacity -composite PNG32:" +
                     source);
    struct Case {
        const char* name;
        const char* options;
        // Largest difference allowed in one byte. It is 0 for the 8-bit lossless files and 1 where
        // decoders may round differently: 16 bits brought down to 8, and JPEG.
        int32_t tolerance;
    } cases[] = {
        {"rgba.png", "PNG32:", 0},
        {"rgb.png", "-alpha off PNG24:", 0},
        {"grey.png", "-alpha off -colorspace gray -type grayscale PNG8:", 0},
        {"greyalpha.png", "-colorspace gray -type grayscalealpha PNG:", 0},
        {"palette.png", "-alpha off -colors 40 PNG8:", 0},
        {"deep.png", "-depth 16 PNG48:", 1},
        {"photo.jpg", "-alpha off -quality 95 JPG:", 1},
        {"plain.tif", "-alpha off TIFF:", 0},
        {"plain.bmp", "-alpha off -type truecolor BMP3:", 0},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        // The options end in a format prefix such as "PNG24:", and the path follows without a
        // space; the prefix, not the file's extension, decides what ImageMagick writes.
        test::runCommand("/usr/bin/convert " + source + " " + c.options + path);
        auto image = open(path);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_TRUE(image->HasFileLocation());
        EXPECT_LE(largestStep(pixelsOf(*image), magickPixels(path)), c.tolerance) << c.name;
    }
    // A picture's extension on a file of plain text must not be enough to open it, and a missing
    // file gives null in the same way.
    EXPECT_EQ(open(dir.write("text.png", "not a picture")), nullptr);
    EXPECT_EQ(open(dir.file("missing.png")), nullptr);
}

// The width 4097 is two tiles of 2048 and one column over, so the last tile is a single column.
// The tiles put side by side must equal the picture read in one go; after that, two requests that
// do not fit the picture must leave the buffer alone.
TEST(MorvexImage, RegionsReassembleAWidePictureAndWrongSizesWriteNothing) {
    test::TTempDir dir;
    const std::string path = dir.file("wide.png");
    test::runCommand("/usr/bin/convert -size 4097x5 plasma:fractal -seed 3 PNG24:" + path);
    auto image = open(path);
    ASSERT_NE(image, nullptr);
    const std::string whole = pixelsOf(*image);
    ASSERT_EQ(whole.size(), 4097u * 5 * 4);
    std::string assembled(whole.size(), '\0');
    int32_t columns = 0;
    for (uint32_t left = 0; left < 4097; left += 2048, ++columns) {
        // Gives 2048, 2048 and, at left 4096, 4097 - 4096 = 1.
        const uint32_t width = std::min(2048u, 4097 - left);
        std::string tile(size_t{width} * 5 * 4, '\0');
        // Regions are given as top, left, bottom, right, with the last row and column included.
        // Hence the - 1: the third tile runs from column 4096 to column 4096.
        TPixelRegion region(0, left, 4, left + width - 1);
        int32_t format = 11;
        ASSERT_TRUE(image->TryGetPixelsOfRegionInto(reinterpret_cast<int64_t>(tile.data()), format, &region,
                                                    static_cast<int32_t>(width), 5, 0));
        // A tile's rows lie close together while the whole picture's rows are 4097 pixels apart,
        // so the tile is copied row by row. Row 1 of the second tile goes to byte (4097 + 2048) *
        // 4.
        for (size_t y = 0; y < 5; ++y)
            assembled.replace((y * 4097 + left) * 4, size_t{width} * 4, tile, y * width * 4,
                              size_t{width} * 4);
    }
    EXPECT_EQ(columns, 3);
    // Compared with == inside EXPECT_TRUE, so a mismatch does not print two strings of 81940
    // bytes.
    EXPECT_TRUE(assembled == whole);

    std::string untouched(64, 'x');
    int32_t format = 11;
    // 4 x 4 is not the picture's size of 4097 x 5, and a whole-picture read has to refuse it, not
    // scale or crop.
    EXPECT_FALSE(image->TryGetPixelsInto(reinterpret_cast<int64_t>(untouched.data()), format, 4, 4, 0));
    // Columns 4096 to 4099, of which only the first exists. A region that is partly outside is
    // refused as a whole.
    TPixelRegion outside(0, 4096, 4, 4099);
    EXPECT_FALSE(image->TryGetPixelsOfRegionInto(reinterpret_cast<int64_t>(untouched.data()), format,
                                                 &outside, 4, 5, 0));
    EXPECT_EQ(untouched, std::string(64, 'x'));
}

TEST(MorvexImage, GeoReferenceComesFromTheFileOnly) {
    test::TTempDir dir;
    const std::string plain = dir.file("plain.tif");
    test::runCommand("/usr/bin/convert -size 8x6 xc:gray PNG24:" + dir.file("grey.png"));
    // Corners 80 units apart over 8 columns and 60 over 6 rows give pixels of 10 x 10, with the
    // origin at the upper left corner, 500000 / 5600060.
    test::runCommand("gdal_translate -q -a_srs EPSG:25832 -a_ullr 500000 5600060 500080 5600000 " +
                     dir.file("grey.png") + " " + dir.file("geo.tif"));
    // GDAL's own reading is the reference. Its order is x origin, x per column, x per row, y
    // origin, y per column, y per row, and repr prints each number so that it reads back exactly.
    const std::string expected = test::runPython(R"(
import sys
from osgeo import gdal
print(' '.join(repr(v) for v in gdal.Open(sys.argv[1]).GetGeoTransform()))
)",
                                                 {dir.file("geo.tif")});
    auto geo = open(dir.file("geo.tif"));
    ASSERT_NE(geo, nullptr);
    double xx = 0, xy = 0, yx = 0, yy = 0, ox = 0, oy = 0;
    ASSERT_TRUE(geo->TryGetEmbeddedGeoReference(xx, xy, yx, yy, ox, oy));
    char text[256];
    // Puts the six values into GDAL's order. 17 significant digits are enough to carry a double
    // through text unchanged; Python then prints them in the same repr form as the expected line,
    // so the two strings can be compared directly. The newline inside the text is dropped by
    // split(), and print adds its own.
    std::snprintf(text, sizeof text, "%.17g %.17g %.17g %.17g %.17g %.17g\n", ox, xx, yx, oy, xy, yy);
    EXPECT_EQ(
        test::runPython("import sys\nprint(' '.join(repr(float(v)) for v in sys.argv[1].split()))", {text}),
        expected);

    // A world file beside a plain picture is not the picture's geo-reference.
    test::runCommand("/usr/bin/convert -size 8x6 xc:gray TIFF:" + plain);
    // A world file names the centre of the upper left pixel, so 500005 / 5600055 with steps of 10
    // and -10 describes the same placement as geo.tif. It is a usable reference that has to be
    // ignored because it lies outside the picture.
    std::FILE* world = std::fopen(dir.file("plain.tfw").c_str(), "w");
    ASSERT_NE(world, nullptr);
    std::fputs("10\n0\n0\n-10\n500005\n5600055\n", world);
    // Closing flushes the text to disk; it must happen before the picture is opened, or the reader
    // could find an empty world file and the test would prove nothing.
    std::fclose(world);
    auto withWorld = open(plain);
    ASSERT_NE(withWorld, nullptr);
    EXPECT_FALSE(withWorld->TryGetEmbeddedGeoReference(xx, xy, yx, yy, ox, oy));
}

// Little-endian fields of a BMP file.
uint32_t field32(const std::string& Abytes, size_t Aat) {
    // Built byte by byte, so neither the host's byte order nor the field's alignment matters. The
    // cast to uint8_t keeps bytes from 0x80 up from counting as negative. Four bytes must exist at
    // Aat; nothing checks this.
    uint32_t value = 0;
    for (size_t b = 0; b < 4; ++b)
        value |= uint32_t{static_cast<uint8_t>(Abytes[Aat + b])} << (8 * b);
    return value;
}

// Overwrites Asize bytes in place, lowest byte first, and never lengthens the string, so the field
// must already be there. The size matters for neighbours: the bit count at 28 takes 2 bytes, and
// writing 4 would also clear the compression at 30.
void put(std::string& Abytes, size_t Aat, uint32_t Avalue, size_t Asize = 4) {
    for (size_t b = 0; b < Asize; ++b)
        Abytes[Aat + b] = static_cast<char>(Avalue >> (8 * b));
}

// Takes the bytes by value, so the good file stays as it was and calls can be nested to change
// several fields.
std::string patched(std::string Abytes, size_t Aat, uint32_t Avalue, size_t Asize = 4) {
    put(Abytes, Aat, Avalue, Asize);
    return Abytes;
}

// Bytes one row takes in the file, rounded up to a multiple of 4. 13 pixels of 24 bits are 312
// bits: (312 + 31) / 32 = 10 words, 40 bytes, of which 39 hold pixels. The bit count is masked
// because field32 also picks up the low half of the compression field behind it.
size_t storedLine(const std::string& Abmp) {
    const uint32_t bits = field32(Abmp, 28) & 0xFFFF;
    return (size_t{field32(Abmp, 18)} * bits + 31) / 32 * 4;
}

// The same picture with its rows stored top row first, which a negative height says.
std::string storedTopDown(const std::string& Abmp) {
    // The pixel offset is taken from the header, so whatever lies in front of the rows (masks,
    // palette, unused bytes) is carried over unchanged.
    const uint32_t offset = field32(Abmp, 10);
    const auto height = static_cast<int32_t>(field32(Abmp, 22));
    const size_t line = storedLine(Abmp);
    std::string out = Abmp;
    // Rows are read from Abmp and written to out, so none is overwritten before it has been
    // copied. With 7 rows, row 0 receives stored row 6. The input has to be bottom-up: with a
    // negative height the loop would not run at all.
    for (int32_t y = 0; y < height; ++y)
        out.replace(offset + y * line, line, Abmp, offset + (height - 1 - y) * line, line);
    put(out, 22, static_cast<uint32_t>(-height));
    return out;
}

// A BMP file with bit-field masks made by hand, for layouts ImageMagick does not write:
// each channel of Argba (red, green, blue, alpha bytes, top row first) scaled into its
// mask. A 40-byte header is followed by three masks, a 52-byte one holds three.
std::string handMadeBMP(uint32_t AinfoSize, uint32_t AbitCount, const uint32_t (&Amasks)[4], uint32_t Awidth,
                        uint32_t Aheight, const std::string& Argba) {
    // The 12 extra bytes are the three masks behind a 40-byte header, giving 14 + 40 + 12 = 66;
    // the larger headers hold their masks inside, so 124 gives 138.
    const size_t headers = 14 + AinfoSize + (AinfoSize == 40 ? 12 : 0);
    const size_t line = (size_t{Awidth} * AbitCount + 31) / 32 * 4;
    // Starting from zeros leaves the row padding and all header fields not set below at 0.
    std::string out(headers + line * Aheight, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put(out, 2, static_cast<uint32_t>(out.size()));
    put(out, 10, static_cast<uint32_t>(headers));
    put(out, 14, AinfoSize);
    put(out, 18, Awidth);
    put(out, 22, Aheight);
    put(out, 26, 1, 2);
    put(out, 28, AbitCount, 2);
    put(out, 30, 3); // bit fields
    // The masks start at 54 in both layouts, since 14 + 40 is where a short header ends and where
    // a longer one keeps them. A fourth mask would land at 66, which is already the first pixel
    // after a 40- or 52-byte header, so it is written only for larger headers.
    for (size_t c = 0; c < (AinfoSize == 40 || AinfoSize == 52 ? 3u : 4u); ++c)
        put(out, 54 + 4 * c, Amasks[c]);
    for (uint32_t y = 0; y < Aheight; ++y)
        for (uint32_t x = 0; x < Awidth; ++x) {
            uint32_t pixel = 0;
            for (size_t c = 0; c < 4; ++c) {
                // An absent channel has to be skipped: countr_zero(0) is 32, and shifting a 32-bit
                // value by 32 is undefined.
                if (Amasks[c] == 0)
                    continue;
                const int shift = std::countr_zero(Amasks[c]);
                const uint32_t max = Amasks[c] >> shift;
                const auto byte = static_cast<uint8_t>(Argba[(size_t{y} * Awidth + x) * 4 + c]);
                // Scales 0..255 to 0..max, rounded to nearest, and moves it to the mask's place.
                // For the mask 0x3FF00000 the shift is 20 and max is 1023, so byte 128 becomes
                // (128 * 1023 + 127) / 255 = 514. With 8-bit masks the byte comes out unchanged.
                // This relies on masks without gaps.
                pixel |= (byte * max + 127) / 255 << shift;
            }
            // Rows are stored bottom-up, so picture row 0 goes last. The offset and size in bytes
            // hold only for bit counts that are a multiple of 8.
            put(out, headers + (Aheight - 1 - y) * line + x * AbitCount / 8, pixel, AbitCount / 8);
        }
    return out;
}

// ImageMagick's pixels as blue, green, red, alpha bytes, taken from its red-first output:
// its blue-first output gives alpha 0 for a 32-bit BMP without an alpha mask.
std::string magickPixelsByRGBA(const std::string& Apath) {
    std::string pixels = test::runCommand("/usr/bin/convert " + Apath + " -depth 8 rgba:-");
    // Swaps the first and third byte of each pixel; green and alpha are already in place.
    for (size_t i = 0; i + 2 < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

// Each case is a whole BMP in memory, stored bottom-up. Its header is checked first, then it is
// written both ways up, opened, and compared with ImageMagick's decode; last, a small window is
// compared with the picture just read.
TEST(MorvexImage, BMPFilesOfEveryHeaderKindGiveImageMagicksPixelsEitherWayUp) {
    test::TTempDir dir;
    // 13 pixels a row, so that 24- and 16-bit rows are padded; colour and alpha vary.
    const std::string source = dir.file("source.png");
    test::runCommand("/usr/bin/convert -size 13x7 gradient:'#ff2000-#0030c0' \\( -size 13x7 "
                     "gradient:white-'rgba(0,0,0,0.2)' -rotate 90 -resize 13x7! \\) "
                     "-compose copy_opacity -composite PNG32:" +
                     source);
    // The source as red-first bytes, the order in which handMadeBMP takes its channels and masks.
    const std::string rgba = test::runCommand("/usr/bin/convert " + source + " -depth 8 rgba:-");
    // Converts the source and hands back the file's bytes, so that they can be patched or turned
    // over before the engine sees them.
    const auto written = [&](const char* Aname, const std::string& Aoptions) {
        test::runCommand("/usr/bin/convert " + source + " " + Aoptions + dir.file(Aname));
        return test::readFile(dir.file(Aname));
    };
    const std::string v4Options = "-intent undefined -define bmp:format=bmp4 BMP:";
    const std::string v5Alpha = written("v5a.bmp", "-alpha on BMP:");
    // Palette pictures need more colours than the gradient's rows give; ImageMagick picks 1,
    // 4 or 8 bits by the number of colours, and would compress them unless told not to.
    const std::string plasma = dir.file("plasma.png");
    test::runCommand("/usr/bin/convert -size 13x7 plasma:fractal -seed 5 -alpha off PNG24:" + plasma);
    const auto palette = [&](const char* Aname, int32_t Acolours, const std::string& Aformat) {
        test::runCommand("/usr/bin/convert " + plasma + " -colors " + std::to_string(Acolours) +
                         " -type palette -compress none " + Aformat + dir.file(Aname));
        return test::readFile(dir.file(Aname));
    };
    // Only the header size changes, from 124 to 56. The masks at 54 to 69 still lie inside the 14
    // + 56 = 70 bytes, and the pixel offset still points past the old header, which leaves a gap
    // in front of the pixels. With 52 the header ends at 66, just before the alpha mask.
    const std::string v3Alpha = patched(v5Alpha, 14, 56);
    struct Case {
        const char* name;
        std::string bytes; // stored bottom-up
        uint32_t infoSize; // what the file must hold, so that the table covers what it says
        uint32_t bitCount;
        uint32_t compression;
        std::string judge; // the file ImageMagick decodes to judge it; empty: the file itself
        int32_t tolerance; // ImageMagick widens fields narrower or wider than 8 bits its own way
    } cases[] = {
        {"v5-24", written("v5.bmp", "-alpha off -type truecolor BMP:"), 124, 24, 0, "", 0},
        {"v4-24", written("v4.bmp", "-alpha off -type truecolor " + v4Options), 108, 24, 0, "", 0},
        {"v5-32-alpha", v5Alpha, 124, 32, 3, "", 0},
        {"v4-32-alpha", written("v4a.bmp", "-alpha on " + v4Options), 108, 32, 3, "", 0},
        {"v3-32-alpha", v3Alpha, 56, 32, 3, "", 0},
        // The 52-byte header has no alpha mask, which ImageMagick reads anyway: judged by the
        // 56-byte file whose alpha mask is empty.
        {"v2-32", patched(v5Alpha, 14, 52), 52, 32, 3, patched(v3Alpha, 66, 0), 0},
        {"v5-16-565", written("565.bmp", "-alpha off -define bmp:subtype=RGB565 BMP:"), 124, 16, 3, "", 1},
        {"v5-16-555", written("555.bmp", "-alpha off -define bmp:subtype=RGB555 BMP:"), 124, 16, 3, "", 1},
        {"40-24", written("v3.bmp", "-alpha off -type truecolor BMP3:"), 40, 24, 0, "", 0},
        // Masks in another order than the usual one, and channels of 10 bits.
        {"40-32-rgbx", handMadeBMP(40, 32, {0xFF000000, 0xFF0000, 0xFF00, 0}, 13, 7, rgba), 40, 32, 3, "", 0},
        {"v5-32-rgba", handMadeBMP(124, 32, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, 13, 7, rgba), 124, 32, 3,
         "", 0},
        {"v5-32-10bit", handMadeBMP(124, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0}, 13, 7, rgba), 124, 32, 3, "",
         1},
        {"v5-8-palette", palette("p8.bmp", 200, "BMP:"), 124, 8, 0, "", 0},
        {"v4-8-palette", palette("p8v4.bmp", 200, v4Options), 108, 8, 0, "", 0},
        {"v5-4-palette", palette("p4.bmp", 12, "BMP:"), 124, 4, 0, "", 0},
        {"v5-1-palette", palette("p1.bmp", 2, "BMP:"), 124, 1, 0, "", 0},
    };
    for (const Case& c : cases) {
        // ImageMagick chooses header, bit count and compression itself. These three checks stop
        // the test if a file is not of the kind its name promises, which would otherwise leave a
        // layout untested unnoticed.
        ASSERT_EQ(field32(c.bytes, 14), c.infoSize) << c.name;
        ASSERT_EQ(field32(c.bytes, 28) & 0xFFFF, c.bitCount) << c.name;
        ASSERT_EQ(field32(c.bytes, 30), c.compression) << c.name;
        for (const bool topDown : {false, true}) {
            const std::string name = std::string(c.name) + (topDown ? "-down" : "-up");
            const std::string path = dir.write(name + ".bmp", topDown ? storedTopDown(c.bytes) : c.bytes);
            const std::string judged = c.judge.empty() ? c.bytes : c.judge;
            // The judging file is turned over along with the tested one, so both describe the same
            // picture in either pass.
            const std::string judge =
                dir.write(name + ".judge.bmp", topDown ? storedTopDown(judged) : judged);
            auto image = open(path);
            ASSERT_NE(image, nullptr) << name;
            uint32_t width = 0;
            uint32_t height = 0;
            EXPECT_TRUE(image->TryGetDimensionInPixel(width, height));
            EXPECT_EQ(width, 13u) << name;
            EXPECT_EQ(height, 7u) << name;
            const std::string whole = pixelsOf(*image);
            EXPECT_LE(largestStep(whole, magickPixelsByRGBA(judge)), c.tolerance) << name;
            // A window starting and ending inside a stored byte of the smaller pixels.
            std::string window(size_t{4} * 7 * 4, 'x');
            // Rows 2 to 5 and columns 3 to 9, so 4 rows of 7 pixels. At 1 bit a pixel this starts
            // at the fourth bit of the first byte and ends at the second bit of the next.
            TPixelRegion region(2, 3, 5, 9);
            int32_t format = 11;
            ASSERT_TRUE(image->TryGetPixelsOfRegionInto(reinterpret_cast<int64_t>(window.data()), format,
                                                        &region, 7, 4, 0))
                << name;
            // Window row y is picture row y + 2 from column 3 on, in a picture 13 pixels wide.
            for (size_t y = 0; y < 4; ++y)
                EXPECT_EQ(window.substr(y * 7 * 4, 7 * 4), whole.substr(((y + 2) * 13 + 3) * 4, 7 * 4))
                    << name;
        }
    }
}

// The image is opened once and then asked for regions while its file is cut short underneath it.
// Results after the cut therefore show what is read at the time of the call.
TEST(MorvexImage, BMPRegionsAreReadFromTheFileWhenAskedFor) {
    test::TTempDir dir;
    const std::string path = dir.file("v5.bmp");
    test::runCommand("/usr/bin/convert -size 9x7 plasma:fractal -seed 4 -alpha on BMP:" + path);
    auto image = open(path);
    ASSERT_NE(image, nullptr);
    const std::string whole = pixelsOf(*image);
    // Ties the whole picture to ImageMagick first, since the region checks below compare only with
    // cuts from it.
    ASSERT_EQ(largestStep(whole, magickPixels(path)), 0);
    // Returns the pixels or, on refusal, an empty string, so that success and failure can both be
    // checked with one comparison. Bounds are inclusive: rows 2 to 5 make 4 rows.
    const auto region = [&](uint32_t Atop, uint32_t Aleft, uint32_t Abottom, uint32_t Aright) {
        std::string pixels(size_t{Abottom - Atop + 1} * (Aright - Aleft + 1) * 4, 'x');
        TPixelRegion r(Atop, Aleft, Abottom, Aright);
        int32_t format = 11;
        const bool read = image->TryGetPixelsOfRegionInto(reinterpret_cast<int64_t>(pixels.data()), format,
                                                          &r, static_cast<int32_t>(Aright - Aleft + 1),
                                                          static_cast<int32_t>(Abottom - Atop + 1), 0);
        return read ? pixels : std::string();
    };
    // The expected region, cut from the whole picture with its 9 pixels a row.
    const auto cut = [&](uint32_t Atop, uint32_t Aleft, uint32_t Abottom, uint32_t Aright) {
        std::string pixels;
        for (uint32_t y = Atop; y <= Abottom; ++y)
            pixels += whole.substr((y * 9 + Aleft) * 4, (Aright - Aleft + 1) * 4);
        return pixels;
    };
    EXPECT_EQ(region(2, 3, 5, 7), cut(2, 3, 5, 7));
    // The last column alone, then the last row alone: the edges where an inclusive bound is easily
    // off by one.
    EXPECT_EQ(region(0, 8, 6, 8), cut(0, 8, 6, 8));
    EXPECT_EQ(region(6, 0, 6, 8), cut(6, 0, 6, 8));
    EXPECT_EQ(region(6, 0, 7, 8), "") << "past the last row";

    // The file loses its last stored rows, the picture's top two, after opening: the rows
    // still there keep being read, the others fail and write nothing.
    const std::string bytes = test::readFile(path);
    const size_t line = storedLine(bytes);
    // Keeps the first five stored rows. As the file is bottom-up, these are picture rows 6 to 2.
    std::filesystem::resize_file(path, field32(bytes, 10) + 5 * line);
    EXPECT_EQ(region(2, 0, 6, 8), cut(2, 0, 6, 8));
    // Row 2 is still in the file but row 1 is not, and one missing row fails the whole region.
    EXPECT_EQ(region(1, 0, 2, 8), "");
    std::string untouched(whole.size(), 'x');
    int32_t format = 11;
    // Five of the seven rows could still be read, yet none may reach the buffer: a failed read
    // must not leave half a picture behind.
    EXPECT_FALSE(image->TryGetPixelsInto(reinterpret_cast<int64_t>(untouched.data()), format, 9, 7, 0));
    EXPECT_EQ(untouched, std::string(whole.size(), 'x'));
}

// Three small files that open well, one of 32 bits with masks, one of 16 bits and one with a
// palette, are damaged in one respect at a time. Each damaged file must give a null image.
TEST(MorvexImage, DamagedBMPHeadersOpenNoImage) {
    test::TTempDir dir;
    test::runCommand("/usr/bin/convert -size 5x3 gradient:red-blue -alpha on BMP:" + dir.file("a.bmp"));
    test::runCommand(
        "/usr/bin/convert -size 5x3 gradient:red-blue -alpha off -define bmp:subtype=RGB565 BMP:" +
        dir.file("b.bmp"));
    const std::string good = test::readFile(dir.file("a.bmp"));
    const std::string good16 = test::readFile(dir.file("b.bmp"));
    test::runCommand(
        "/usr/bin/convert -size 5x3 gradient:red-blue -colors 3 -type palette -compress none BMP:" +
        dir.file("c.bmp"));
    const std::string good4 = test::readFile(dir.file("c.bmp"));
    // Three colours are expected to be written with 4 bits a pixel; the palette cases below count
    // on 16 possible indices.
    ASSERT_EQ(field32(good4, 28) & 0xFFFF, 4u);
    // The undamaged files must open, otherwise the refusals below could have a cause other than
    // the damage.
    ASSERT_NE(open(dir.write("good4.bmp", good4)), nullptr);
    ASSERT_NE(open(dir.write("good.bmp", good)), nullptr);
    ASSERT_NE(open(dir.write("good16.bmp", good16)), nullptr);
    // Offsets in the headers: pixel offset 10, header size 14, width 18, height 22, bits 28,
    // compression 30, masks 54, 58, 62 and 66.
    struct Case {
        const char* name;
        // Some values are picked for their arithmetic. A width of 0xFFFFFFF at 32 bits a pixel
        // needs more bits per row than 32-bit arithmetic holds; the height 0x80000000 is the
        // lowest int32, which has no positive counterpart; 0xFFFFFFFB is -5. The mask 0x1F0000
        // begins at bit 16, outside a 16-bit pixel. 17 colours are one more than 4 bits can index,
        // and the palette is cut 5 bytes in, within its second entry.
        std::string bytes;
    } cases[] = {
        {"red mask zero", patched(good, 54, 0)},
        {"blue mask zero", patched(good, 62, 0)},
        {"masks overlap", patched(good, 58, 0x00FFFF00)},
        {"alpha over blue", patched(good, 66, 0xFF0000FF)},
        {"mask with a gap", patched(good, 54, 0x00FF00F0)},
        {"mask past 16 bits", patched(good16, 62, 0x1F0000)},
        {"offset past the file", patched(good, 10, 0xFFFFFFF0)},
        {"offset inside the headers", patched(good, 10, 40)},
        {"width x height overflow", patched(patched(good, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF)},
        {"row size overflow", patched(good, 18, 0xFFFFFFF)},
        {"lowest height", patched(good, 22, 0x80000000)},
        {"height zero", patched(good, 22, 0)},
        {"width negative", patched(good, 18, 0xFFFFFFFB)},
        {"pixels cut", good.substr(0, good.size() - 1)},
        {"cut in the masks", good.substr(0, 60)},
        {"24 bits with masks", patched(good, 28, 24, 2)},
        {"8 bits with masks", patched(good, 28, 8, 2)},
        {"run-length", patched(good, 30, 1)},
        {"more colours than indices", patched(good4, 46, 17)},
        {"cut in the palette", good4.substr(0, 14 + 124 + 5)},
        {"2 bits a pixel", patched(good4, 28, 2, 2)},
        {"palette pixels cut", good4.substr(0, good4.size() - 1)},
        {"unknown header size", patched(good, 14, 100)},
        {"not BM", patched(good, 0, 'X', 1)},
    };
    // The same file name is written anew for each case, so the case's name is what tells failures
    // apart.
    for (const Case& c : cases)
        EXPECT_EQ(open(dir.write("bad.bmp", c.bytes)), nullptr) << c.name;
}

// A test picture of 4 bytes per pixel, blue first, as textures are: detail at every scale
// in shades of one hue (which a DXT block can hold, as it keeps colours on a line), and
// alpha when asked.
std::vector<uint8_t> testPicture(int32_t Awidth, int32_t Aheight, bool Aalpha) {
    std::vector<uint8_t> pixels(static_cast<size_t>(Awidth) * Aheight * 4);
    for (int32_t y = 0; y < Aheight; ++y)
        for (int32_t x = 0; x < Awidth; ++x) {
            uint8_t* p = pixels.data() + (static_cast<size_t>(y) * Awidth + x) * 4;
            // f stays between 0.25 and 1: the waves give 0.5 plus or minus 0.25 and the ramp adds
            // less than 0.25. The channels therefore peak at 150, 210 and 220 and cannot wrap in a
            // byte. All three depend on f alone, which is what keeps the colours on one line.
            const double f = 0.5 + 0.25 * std::sin(x / 5.0) * std::cos(y / 4.0) + 0.25 * x / Awidth;
            p[0] = static_cast<uint8_t>(30 + 120 * f);
            p[1] = static_cast<uint8_t>(60 + 150 * f);
            p[2] = static_cast<uint8_t>(40 + 180 * f);
            // x + y stays below Awidth + Aheight, so alpha runs from 0 to just under 255; at 64 x
            // 32 the last pixel gets 255 * 94 / 96 = 249.
            p[3] = Aalpha ? static_cast<uint8_t>(255 * (x + y) / (Awidth + Aheight)) : 255;
        }
    return pixels;
}

// Compresses a picture once opaque and once with alpha, and has the result judged three ways:
// nvddsinfo for the header, ImageMagick's decode of each level against the reduced source, and the
// engine's own reader for the top level.
TEST(DXTCompressor, DDSFilesDecodeInOtherReadersToTheSourceWithEveryLevel) {
    test::TTempDir dir;
    for (const bool alpha : {false, true}) {
        std::vector<uint8_t> pixels = testPicture(64, 32, alpha);
        auto image = TMorvexImage::Factory::TryGetFromRAWPixels(64, 32, 1,
                                                                reinterpret_cast<int64_t>(pixels.data()), 0);
        ASSERT_NE(image, nullptr);
        // The settings and the source have to be in place before Compress. The source is passed as
        // a plain pointer; image is declared earlier in the same pass and so outlives the
        // compressor.
        auto compressor = TDXTCompressor::Factory::Get();
        compressor->SetTextureType(TDXTCompressorTextureType_Texture2D);
        compressor->SetGenerateMipMaps(true);
        compressor->SetQuality(TDXTCompressorQuality_Uber);
        compressor->SetSourceImage(image.get(), 0, TDXTCompressorFacesSide_Right);
        ASSERT_TRUE(compressor->Compress());
        ASSERT_TRUE(compressor->HasDXTData());
        // Copies the file out of the compressor by pointer and size; the data is binary, so its
        // length cannot come from a terminating zero.
        const std::string dds(reinterpret_cast<const char*>(compressor->GetRawDXTData()),
                              static_cast<size_t>(compressor->GetRawDXTDataSize()));
        // 7 levels from 64 × 32 down to 1 × 1, blocks of 8 (DXT1) or 16 bytes (DXT5).
        const size_t blocks = 16 * 8 + 8 * 4 + 4 * 2 + 2 + 1 + 1 + 1;
        // 128 bytes are the DDS signature of 4 and the header of 124. The levels add up to 173
        // blocks, so 1512 bytes are expected for DXT1 and 2896 for DXT5. Levels smaller than 4 x 4
        // still take a full block each.
        EXPECT_EQ(dds.size(), 128 + blocks * (alpha ? 16 : 8));
        const std::string path = dir.write(alpha ? "alpha.dds" : "opaque.dds", dds);
        const std::string info = test::runCommand("nvddsinfo " + path);
        EXPECT_NE(info.find(alpha ? "DXT5" : "DXT1"), std::string::npos) << info;
        EXPECT_NE(info.find("Mipmap count: 7"), std::string::npos) << info;
        EXPECT_NE(info.find("Width: 64"), std::string::npos) << info;
        // The raw pixels without any header; the script has to know the 32 x 64 x 4 shape and the
        // blue-first order.
        const std::string source = dir.write("source.bgra", std::string(pixels.begin(), pixels.end()));
        // Every level decoded by ImageMagick against the box-reduced source.
        const std::string verdict =
            test::runPython(R"(
import sys, numpy
sys.path.insert(0, sys.argv[3])
import ddslevels
path, source = sys.argv[1], sys.argv[2]
data = open(path, 'rb').read()
level = numpy.fromfile(source, dtype=numpy.uint8).reshape(32, 64, 4).astype(numpy.float64)
decoded, at = ddslevels.levels(data, 'bgra')
worst = 99.0
for got in decoded:
    h, w = level.shape[:2]
    mse = ((got.astype(numpy.float64) - level) ** 2).mean()
    worst = min(worst, 99.0 if mse == 0 else 10 * numpy.log10(255 ** 2 / mse))
    if h > 1 or w > 1:
        level = level.reshape(max(h // 2, 1), 2 if h > 1 else 1, max(w // 2, 1), 2 if w > 1 else 1, 4).mean(axis=(1, 3))
print('levels 7' if len(decoded) == 7 else 'levels %d' % len(decoded))
print('all levels' if at == len(data) else 'size differs')
print('psnr ok' if worst >= 30 else 'psnr %.2f' % worst)
)",
                            {path, source, std::string(VX_SOURCE_DIR) + "/tests/support/python"});
        // The script halves the source by averaging, stopping each side at 1, and keeps the worst
        // level's signal-to-noise ratio. 30 dB allows a mean squared error of 255 * 255 / 1000,
        // about 65, or some 8 steps a byte. The second line confirms that the levels use up the
        // file to its last byte. On failure the text shows the count or ratio found.
        EXPECT_EQ(verdict, "levels 7\nall levels\npsnr ok\n") << (alpha ? "alpha" : "opaque");

        // Our reader gives back ImageMagick's decode of the top level.
        auto back = open(path);
        ASSERT_NE(back, nullptr);
        // "[0]" picks the first image of the file, the top level; without it ImageMagick would
        // give the smaller levels as well.
        EXPECT_LE(largestStep(pixelsOf(*back), magickPixels(path + "[0]")), 1);
    }
}

// The picture of 5 x 3 is no multiple of the 4 x 4 block, so its two blocks cover 8 x 4 and the
// surplus columns and row must be dropped. The files cover DXT1, DXT3 and DXT5 from two writers,
// one of them told to leave out the smaller levels.
TEST(DXTCompressor, DDSFilesOfOtherWritersOpenAndExportAsBMP) {
    test::TTempDir dir;
    const std::string source = dir.file("source.png");
    test::runCommand("/usr/bin/convert -size 5x3 gradient:'#ff2000-#0030c0' PNG24:" + source);
    struct Case {
        const char* name;
        std::string command;
    } cases[] = {
        {"im1.dds", "/usr/bin/convert " + source + " -define dds:compression=dxt1 " + dir.file("im1.dds")},
        {"im5.dds",
         "/usr/bin/convert " + source + " -alpha set -define dds:compression=dxt5 " + dir.file("im5.dds")},
        {"nv3.dds", "nvcompress -bc2 " + source + " " + dir.file("nv3.dds") + " >/dev/null"},
        {"nv1.dds", "nvcompress -nomips -bc1 " + source + " " + dir.file("nv1.dds") + " >/dev/null"},
    };
    for (const Case& c : cases) {
        test::runCommand(c.command);
        const std::string path = dir.file(c.name);
        auto image = open(path);
        ASSERT_NE(image, nullptr) << c.name;
        // One step is allowed, as decoders may round the colours between a block's two end colours
        // differently.
        EXPECT_LE(largestStep(pixelsOf(*image), magickPixels(path + "[0]")), 1) << c.name;
        const std::string bmp = dir.file(std::string(c.name) + ".bmp");
        TLocation target(bmp);
        ASSERT_TRUE(image->TrySaveAsBMP(&target, true)) << c.name;
        // ImageMagick reads both sides here, the exported BMP and the DDS it came from, and no
        // difference is allowed.
        EXPECT_EQ(largestStep(magickPixels(bmp), magickPixels(path + "[0]")), 0) << c.name;
    }
}

} // namespace
} // namespace vx
