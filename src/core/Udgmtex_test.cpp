/*
 * Checks how TdgmtexTFWdata turns three image corners with known world positions into a pixel
 * frame, and how get turns that frame back into four corners. One test uses numbers that can be
 * worked out by hand, one runs through corner sets that init must refuse, and one compares with
 * the corners gdalinfo reports for a rotated raster. The last needs Python with the GDAL bindings
 * and the gdalinfo program.
 */
#include "core/Udgmtex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "TestSupport.h"

namespace vx {
namespace {

TdgmtexImagePoint point(double Aleft, double Atop, double Ax, double Ay) {
    return TdgmtexImagePoint{Aleft, Atop, Ax, Ay};
}

TEST(dgmtex, InitFromThreeCornersAndCornersBack) {
    TdgmtexTFWdata data;
    // 100 pixels to the right lead from 1000 to 1100, an x step of 1; 50 pixels down lead from
    // 2000 to 1950, a y step of -1. The fourth corner does not fit the others, which has no effect
    // because init ignores it.
    ASSERT_TRUE(data.init(point(0, 0, 1000, 2000), point(100, 0, 1100, 2000), point(0, 50, 1000, 1950),
                          point(100, 50, 0, 0)));
    EXPECT_DOUBLE_EQ(data.xincx, 1.0);
    EXPECT_DOUBLE_EQ(data.xincy, 0.0);
    EXPECT_DOUBLE_EQ(data.yincx, 0.0);
    EXPECT_DOUBLE_EQ(data.yincy, -1.0);
    EXPECT_DOUBLE_EQ(data.xpos, 1000.0);
    EXPECT_DOUBLE_EQ(data.ypos, 2000.0);

    TFloat2d tl, tr, bl, br;
    data.get(tl, tr, bl, br, makeFloat2d(1000, 2000), 100, 50);
    EXPECT_EQ(std::make_pair(tl.x, tl.y), std::make_pair(0.0, 0.0));
    EXPECT_EQ(std::make_pair(tr.x, tr.y), std::make_pair(100.0, 0.0));
    EXPECT_EQ(std::make_pair(bl.x, bl.y), std::make_pair(0.0, -50.0));
    EXPECT_EQ(std::make_pair(br.x, br.y), std::make_pair(100.0, -50.0));
}

TEST(dgmtex, FramesThatPlaceNothingAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        TdgmtexImagePoint tl, tr, bl;
    };
    // 5e-9 pixels is below the limit of 1e-8. In the parallel case the steps are (1, 1) and (2,
    // 2), which span an area of 1 * 2 - 1 * 2 = 0.
    const Case cases[] = {
        {"top corners at one image place", point(0, 0, 0, 0), point(5e-9, 0, 10, 0), point(0, 10, 0, -10)},
        {"left corners at one image place", point(0, 0, 0, 0), point(10, 0, 10, 0), point(0, 5e-9, 0, -10)},
        {"world x not a number", point(0, 0, nan, 0), point(10, 0, 10, 0), point(0, 10, 0, -10)},
        {"image place infinite", point(0, 0, 0, 0), point(inf, 0, 10, 0), point(0, 10, 0, -10)},
        {"world y infinite", point(0, 0, 0, 0), point(10, 0, 10, 0), point(0, 10, 0, -inf)},
        {"axes parallel", point(0, 0, 0, 0), point(10, 0, 10, 10), point(0, 10, 20, 20)},
        {"y axis of length zero", point(0, 0, 5, 5), point(10, 0, 15, 5), point(0, 10, 5, 5)},
    };
    for (const Case& c : cases) {
        TdgmtexTFWdata data;
        EXPECT_FALSE(data.init(c.tl, c.tr, c.bl, point(0, 0, 0, 0))) << c.what;
    }
}

TEST(dgmtex, RotatedFrameCornersEqualGdalinfo) {
    // A rotated north-up-less frame written as a GeoTIFF by GDAL; its outer corners, which
    // gdalinfo reports, must be what get gives for the frame made from three of them.
    test::TTempDir dir;
    const std::string tif = dir.file("rotated.tif");
    const std::string out = test::runPython(R"(
import sys, json, subprocess
from osgeo import gdal
ds = gdal.GetDriverByName('GTiff').Create(sys.argv[1], 300, 200, 1, gdal.GDT_Byte)
ds.SetGeoTransform((500000.25, 0.4330127, 0.25, 5600000.5, 0.25, -0.4330127))
ds = None
info = json.loads(subprocess.check_output(['gdalinfo', '-json', sys.argv[1]]))
c = info['cornerCoordinates']
for key in ('upperLeft', 'upperRight', 'lowerLeft', 'lowerRight'):
    print('%.12f %.12f' % tuple(c[key]))
)",
                                            {tif});
    std::istringstream lines(out);
    // The rows follow the order of the keys in the script, which is also the order of get's
    // outputs.
    double ref[4][2];
    for (auto& corner : ref)
        lines >> corner[0] >> corner[1];
    // The stream fails if fewer than eight numbers arrive, and the message then shows what the
    // script printed.
    ASSERT_TRUE(lines) << out;
    EXPECT_NE(ref[0][1], ref[1][1]); // the top edge really is rotated

    TdgmtexTFWdata data;
    ASSERT_TRUE(data.init(point(0, 0, ref[0][0], ref[0][1]), point(300, 0, ref[1][0], ref[1][1]),
                          point(0, 200, ref[2][0], ref[2][1]), point(300, 200, ref[3][0], ref[3][1])));
    EXPECT_NE(data.xincy, 0.0);
    EXPECT_NE(data.yincx, 0.0);
    TFloat2d corners[4];
    data.get(corners[0], corners[1], corners[2], corners[3], makeFloat2d(500000, 5600000), 300, 200);
    // The first three corners went into init; the fourth is predicted by the frame alone.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].x + 500000, ref[i][0], 1e-6) << i;
        EXPECT_NEAR(corners[i].y + 5600000, ref[i][1], 1e-6) << i;
    }
}

} // namespace
} // namespace vx
