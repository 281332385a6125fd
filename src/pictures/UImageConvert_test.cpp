/*
 * Checks the image converter against independent tools: GDAL makes the source GeoTIFFs and the
 * reference world file, and ImageMagick decodes source and Targa to raw bytes for comparison. A
 * converter is first given its source by setFile and then asked for convert or
 * extractGeoReference; a further setFile points the same object at another image. The last test
 * converts under a file size limit to see what a failed write leaves behind.
 */
#include "pictures/UImageConvert.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "core/UFileUtils.h"

namespace vx {
namespace {

using test::TTempDir;

// A seeded GeoTIFF of Awidth x Aheight random pixels with a north-up 0.25 m frame.
std::string geoTiff(const TTempDir& Adir, const std::string& Aname, int Awidth, int Aheight) {
    const std::string path = Adir.file(Aname);
    test::runPython(R"(
import sys
import numpy as np
from osgeo import gdal
w, h = int(sys.argv[2]), int(sys.argv[3])
rng = np.random.default_rng(55)
ds = gdal.GetDriverByName('GTiff').Create(sys.argv[1], w, h, 3, gdal.GDT_Byte, ['TILED=YES'])
ds.SetGeoTransform((500000.125, 0.25, 0.0, 5600000.375, 0.0, -0.25))
for b in range(3):
    ds.GetRasterBand(b + 1).WriteArray(rng.integers(0, 256, (h, w), dtype=np.uint8))
ds = None
)",
                    {path, std::to_string(Awidth), std::to_string(Aheight)});
    return path;
}

// The six numbers of a world file.
std::vector<double> worldNumbers(const std::string& Apath) {
    std::istringstream in(test::readFile(Apath));
    std::vector<double> values;
    // Reading stops at the first text that is no number, so a decimal comma as in 0,25 yields too
    // few values and the size checks of the tests notice it.
    for (double v; in >> v;)
        values.push_back(v);
    return values;
}

TEST(ImageConvert, ConvertsTileByTileIntoATargaAndItsWorldFile) {
    TTempDir dir;
    const std::string source = geoTiff(dir, "ortho.tif", 4096, 2048);
    TImageConvert convert;
    ASSERT_TRUE(convert.setFile(source, ""));
    ASSERT_TRUE(convert.convert());
    EXPECT_EQ(convert.tilesRead(), 2);
    const std::string target = dir.file("ortho.tga");
    // ImageMagick's pixels of both files agree.
    test::runCommand("/usr/bin/convert " + source + " -depth 8 RGB:" + dir.file("a.rgb"));
    // The -auto-orient option turns the pixels by the orientation the Targa states, so its stored
    // row order does not matter here.
    test::runCommand("/usr/bin/convert " + target + " -auto-orient -depth 8 RGB:" + dir.file("b.rgb"));
    const std::string a = test::readFile(dir.file("a.rgb")), b = test::readFile(dir.file("b.rgb"));
    ASSERT_EQ(a.size(), 4096u * 2048 * 3);
    // EXPECT_TRUE on the comparison keeps a mismatch from printing two strings of 25165824 bytes.
    EXPECT_TRUE(a == b) << "the Targa holds the image's pixels";

    // The world file equals the one GDAL writes for the same image.
    test::runCommand("gdal_translate -q -co TFW=YES " + source + " " + dir.file("ref.tif"));
    // World files give the centre of the north-west pixel, not its corner: 500000.125 + 0.125 =
    // 500000.25 and 5600000.375 - 0.125 = 5600000.25.
    const std::vector<double> ours = worldNumbers(dir.file("ortho.tfw"));
    const std::vector<double> theirs = worldNumbers(dir.file("ref.tfw"));
    ASSERT_EQ(ours.size(), 6u);
    ASSERT_EQ(theirs.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(ours[i], theirs[i], 1e-9) << i;
    EXPECT_EQ(test::readFile(dir.file("ortho.tfw")).find(','), std::string::npos);
}

TEST(ImageConvert, NeverReplacesAWorldFileAndNeedsAGeoReference) {
    TTempDir dir;
    const std::string source = geoTiff(dir, "o.tif", 30, 20);
    const std::string world = dir.write("o.tfw", "1\n0\n0\n-1\n5\n6\n");
    TImageConvert convert;
    ASSERT_TRUE(convert.setFile(source, ""));
    EXPECT_FALSE(convert.extractGeoReference());
    EXPECT_EQ(test::readFile(world), "1\n0\n0\n-1\n5\n6\n");
    // Into another target's world file.
    ASSERT_TRUE(convert.setFile(source, dir.file("elsewhere.tga")));
    EXPECT_TRUE(convert.extractGeoReference());
    EXPECT_EQ(worldNumbers(dir.file("elsewhere.tfw")).size(), 6u);

    test::runCommand("/usr/bin/convert -size 8x8 xc:gray PNG24:" + dir.file("plain.png"));
    ASSERT_TRUE(convert.setFile(dir.file("plain.png"), ""));
    EXPECT_FALSE(convert.extractGeoReference());
    EXPECT_FALSE(fileExists(dir.file("plain.tfw")));

    EXPECT_FALSE(convert.setFile(dir.write("no.tif", "not an image"), ""));
    // Just the last extension is exchanged; the dot in the folder name b.c stays.
    EXPECT_EQ(TImageConvert::getGeoReferenceFile("/a/b.c/ortho.tga"), "/a/b.c/ortho.tfw");
}

TEST(ImageConvert, AFailedTargetFailsTheConversionAndLeavesNoFile) {
    TTempDir dir;
    const std::string source = geoTiff(dir, "big.tif", 300, 200);
    const std::string target = dir.file("big.tga");
    // 300 x 200 pixels of 3 bytes are 180000 bytes, well past the limit of 50000. The child's
    // outcome returns as text, and "not opened" keeps a refused source apart from a failed
    // conversion.
    const test::TChildResult child = test::runWithFileSizeLimit(50000, [&] {
        TImageConvert convert;
        if (!convert.setFile(source, target))
            return std::string("not opened");
        return std::string(convert.convert() ? "converted" : "failed");
    });
    EXPECT_EQ(child.output, "failed");
    EXPECT_FALSE(fileExists(target));
    EXPECT_FALSE(fileExists(dir.file("big.tfw"))) << "no world file for a failed conversion";
}

} // namespace
} // namespace vx
