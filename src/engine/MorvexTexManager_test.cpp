// The terrain texture manager's register of images: sizes and placed extents against GDAL,
// refused images and frames, drawing order and the life of the ids.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "core/Udgmtex.h"
#include "engine/binding/dgmtex.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

int32_t add(const std::string& Apath) {
    TLocation location(Apath);
    return TDGMTexManager::AddImage(&location);
}

struct TManagerScope {
    TManagerScope() { TDGMTexManager::Init(); }
    ~TManagerScope() { TDGMTexManager::Done(); }
};

// Writes a Awidth x Aheight grey GeoTIFF without a geo-reference.
std::string plainImage(const test::TTempDir& Adir, const std::string& Aname, int Awidth, int Aheight) {
    const std::string path = Adir.file(Aname);
    test::runCommand("/usr/bin/convert -size " + std::to_string(Awidth) + "x" + std::to_string(Aheight) +
                     " xc:gray TIFF:" + path);
    return path;
}

TEST(MorvexTexManager, ExtentOfAWorldFileFrameEqualsGdalinfo) {
    TManagerScope manager;
    test::TTempDir dir;
    const std::string image = plainImage(dir, "ortho.tif", 40, 30);
    // A rotated frame: GDAL reads the same world file beside the image.
    const TdgmtexTFWdata frame{0.4330127, 0.25, 0.25, -0.4330127, 500000.25, 5600000.5};
    dir.write("ortho.tfw", "0.4330127\n0.25\n0.25\n-0.4330127\n500000.25\n5600000.5\n");
    const std::string out = test::runPython(R"(
import sys, json, subprocess
info = json.loads(subprocess.check_output(['gdalinfo', '-json', sys.argv[1]]))
xs = [c[0] for c in info['cornerCoordinates'].values() if isinstance(c, list) and c != info['cornerCoordinates']['center']]
ys = [c[1] for c in info['cornerCoordinates'].values() if isinstance(c, list) and c != info['cornerCoordinates']['center']]
print('%.9f %.9f %.9f %.9f %d %d' % (min(xs), max(ys), max(xs), min(ys), info['size'][0], info['size'][1]))
)",
                                            {image});
    std::istringstream expected(out);
    double bounds[4];
    int32_t size[2];
    for (double& b : bounds)
        expected >> b;
    expected >> size[0] >> size[1];
    ASSERT_TRUE(expected) << out;

    const int32_t id = add(image);
    ASSERT_GE(id, 0);
    TdgmtexResolution resolution;
    ASSERT_EQ(TDGMTexManager::GetImageResolution(id, reinterpret_cast<int64_t>(&resolution)), 0);
    EXPECT_EQ(resolution.width, size[0]);
    EXPECT_EQ(resolution.height, size[1]);
    double got[4] = {};
    EXPECT_NE(TDGMTexManager::GetImageBounds(id, reinterpret_cast<int64_t>(got)), 0) << "not placed yet";
    ASSERT_EQ(TDGMTexManager::SetTFWData(id, reinterpret_cast<int64_t>(&frame)), 0);
    ASSERT_EQ(TDGMTexManager::GetImageBounds(id, reinterpret_cast<int64_t>(got)), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], bounds[i], 5e-4) << i; // gdalinfo prints millimetres
}

TEST(MorvexTexManager, RefusesWhatPlacesNothingAndIdsThatNameNothing) {
    TManagerScope manager;
    test::TTempDir dir;
    const int32_t id = add(plainImage(dir, "a.tif", 8, 8));
    ASSERT_GE(id, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TdgmtexTFWdata refused[] = {
        {nan, 0, 0, -1, 0, 0},                                     // not a number
        {1, 0, 2, 0, 0, 0},                                        // both axes along x
        {0, 0, 0, -1, 0, 0},                                       // no x axis
        {1, 0, 0, -1, std::numeric_limits<double>::infinity(), 0}, // an infinite position
    };
    for (const TdgmtexTFWdata& frame : refused)
        EXPECT_NE(TDGMTexManager::SetTFWData(id, reinterpret_cast<int64_t>(&frame)), 0) << frame.xincx;
    double grid[36] = {};
    EXPECT_NE(TDGMTexManager::SetGridData(id, reinterpret_cast<int64_t>(grid)), 0)
        << "all world points alike";

    EXPECT_LT(add(dir.write("not-an-image.tif", "no picture here")), 0);
    EXPECT_LT(add(dir.file("missing.tif")), 0);
    TdgmtexResolution resolution;
    for (int32_t unknown : {-1, id + 1000})
        EXPECT_NE(TDGMTexManager::GetImageResolution(unknown, reinterpret_cast<int64_t>(&resolution)), 0);
    EXPECT_NE(TDGMTexManager::RemoveImage(-1), 0);
    EXPECT_EQ(TDGMTexManager::RemoveImage(id), 0);
    EXPECT_NE(TDGMTexManager::SetActive(id, false), 0) << "a removed id names nothing";
}

TEST(MorvexTexManager, GridExtentAndIdsGoneAfterDone) {
    test::TTempDir dir;
    const std::string image = plainImage(dir, "g.tif", 10, 10);
    TDGMTexManager::Init();
    const int32_t id = add(image);
    ASSERT_GE(id, 0);
    double grid[36];
    for (int k = 0; k < 9; ++k) {
        const double u = (k % 3) * 0.5, v = (k / 3) * 0.5;
        grid[2 * k] = u;
        grid[2 * k + 1] = v;
        grid[18 + 2 * k] = 100 + 50 * u + 10 * v; // slightly sheared
        grid[18 + 2 * k + 1] = 200 - 40 * v;
    }
    ASSERT_EQ(TDGMTexManager::SetGridData(id, reinterpret_cast<int64_t>(grid)), 0);
    double bounds[4];
    ASSERT_EQ(TDGMTexManager::GetImageBounds(id, reinterpret_cast<int64_t>(bounds)), 0);
    EXPECT_EQ(bounds[0], 100);
    EXPECT_EQ(bounds[1], 200);
    EXPECT_EQ(bounds[2], 160);
    EXPECT_EQ(bounds[3], 160);
    TDGMTexManager::Done();
    TDGMTexManager::Init();
    EXPECT_NE(TDGMTexManager::GetImageBounds(id, reinterpret_cast<int64_t>(bounds)), 0);
    EXPECT_GT(add(image), id) << "ids are not handed out twice";
    TDGMTexManager::Done();
    EXPECT_LT(add(image), 0) << "no manager, no image";
}

} // namespace
} // namespace vx
