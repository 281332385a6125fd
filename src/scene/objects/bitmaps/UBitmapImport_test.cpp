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
        EXPECT_LE(test::largestStep(pixels, test::magickPixels(file)), 1) << file;
    }
    for (const std::string& bad : {dir.write("text.png", "no picture"), dir.file("missing.png")}) {
        TBitmapImport bitmap;
        EXPECT_EQ(bitmap.load(bad, true), 13) << bad;
        EXPECT_FALSE(bitmap.hasData());
    }
}

} // namespace
} // namespace vx
