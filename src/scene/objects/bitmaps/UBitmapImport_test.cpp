/*
 * Loads generated pictures through the import and compares the resulting bytes with ImageMagick's
 * decoding of the same files. The program has to be started before a load, and each test keeps its
 * files in a temporary directory.
 */
#include "scene/objects/bitmaps/UBitmapImport.h"

#include <gtest/gtest.h>

#include "ImageJudge.h"
#include "StartedProgram.h"
#include "TestSupport.h"

namespace vx {
namespace {

TEST(TBitmapImport, PicturesLoadAsImageMagickDecodesThem) {
    test::TTempDir dir;
    const test::TStartedProgram program(dir);
    const std::string png = dir.file("p.png");
    // Unequal sides, different end colours and a partial alpha make swapped dimensions, channels
    // or rows show up in the comparison.
    test::runCommand(
        "/usr/bin/convert -size 7x5 gradient:'#ff2000-#0030c0' -alpha set -channel A -evaluate set 40% "
        "+channel PNG32:" +
        png);
    const std::string jpeg = dir.file("p.jpg");
    test::runCommand("/usr/bin/convert -size 9x4 plasma:fractal -seed 2 " + jpeg);
    for (const std::string& file : {png, jpeg}) {
        TBitmapImport bitmap;
        ASSERT_EQ(bitmap.load(file, false), 0) << file;
        EXPECT_EQ(bitmap.getBpp(), 4);
        EXPECT_EQ(bitmap.getByteOrder(), 1);
        EXPECT_FALSE(bitmap.getFlip());
        const std::string pixels(reinterpret_cast<const char*>(bitmap.getData()), bitmap.getDataSize());
        // Two JPEG decoders may round differently, so a difference of one step is accepted.
        EXPECT_LE(test::largestStep(pixels, test::magickPixels(file)), 1) << file;
    }
    // A file that is no picture and a file that does not exist end alike: no image is opened, so
    // the bitmap never gets memory.
    for (const std::string& bad : {dir.write("text.png", "no picture"), dir.file("missing.png")}) {
        TBitmapImport bitmap;
        EXPECT_EQ(bitmap.load(bad, true), 13) << bad;
        EXPECT_FALSE(bitmap.hasData());
    }
}

// What current image tools write: BMP files with the 124-byte header, 24-bit and 32-bit
// with bit-field masks and alpha. Such a texture used to fail with 13.
TEST(TBitmapImport, CurrentBMPFilesLoadAsTextures) {
    test::TTempDir dir;
    const test::TStartedProgram program(dir);
    for (const char* options :
         {"-alpha off -type truecolor", "-alpha set -channel A -evaluate set 40% +channel"}) {
        const std::string bmp = dir.file("texture.bmp");
        test::runCommand(std::string("/usr/bin/convert -size 6x5 gradient:'#ff2000-#0030c0' ") + options +
                         " BMP:" + bmp);
        // The information header of a BMP starts at byte 14 with its own size, low byte first, and
        // 0x7c is 124.
        ASSERT_EQ(test::readFile(bmp)[14], '\x7c') << "a 124-byte header";
        TBitmapImport bitmap;
        ASSERT_EQ(bitmap.load(bmp, true), 0) << options;
        const std::string pixels(reinterpret_cast<const char*>(bitmap.getData()), bitmap.getDataSize());
        // These files store pixels without loss, so no difference is accepted here.
        EXPECT_EQ(test::largestStep(pixels, test::magickPixels(bmp)), 0) << options;
    }
}

} // namespace
} // namespace vx
