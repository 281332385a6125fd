// The terrain texture manager: sizes and placed extents against GDAL, refused images and
// frames, the life of the ids, and its drawing against gdalwarp (axis-parallel and rotated,
// reducing and enlarging), the compositing rules, and how much of a picture it reads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ImageJudge.h"
#include "TestSupport.h"
#include "core/Udgmtex.h"
#include "engine/binding/dgmtex.h"
#include "engine/binding/values.h"
#include "morvex/dgmtex/TexManager.h"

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

// Grid data of the nine points at an image's corners, edge middles and centre (fractions 0,
// 0.5 and 1 of its size), each at the world point Aworld gives for its fractions.
void gridOf(double Agrid[36], const std::function<TdgmtexPoint(double, double)>& Aworld) {
    for (int32_t k = 0; k < 9; ++k) {
        const double u = (k % 3) * 0.5, v = (k / 3) * 0.5;
        const TdgmtexPoint world = Aworld(u, v);
        Agrid[2 * k] = u;
        Agrid[2 * k + 1] = v;
        Agrid[18 + 2 * k] = world.x;
        Agrid[18 + 2 * k + 1] = world.y;
    }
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

size_t openDescriptors() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}

// Sixty pictures in a row keep no file open once registered, and few while they are drawn,
// each drawn from its own file; a file replaced by a picture of another size, or removed,
// fails the requests that need it.
TEST(MorvexTexManager, ManyPicturesKeepFewFilesOpenAndDrawEachFromItsFile) {
    TManagerScope manager;
    test::TTempDir dir;
    constexpr int32_t COUNT = 60;
    test::runPython(R"(
import os, struct, sys
for i in range(60):
    with open(os.path.join(sys.argv[1], 'p%02d.tga' % i), 'wb') as out:
        out.write(struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 24, 0x20))
        out.write(bytes([4 * i, i, 90]) * 4)
)",
                    {dir.path()});
    const size_t before = openDescriptors();
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < COUNT; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%02d.tga", i);
        ids.push_back(add(dir.file(name)));
        ASSERT_GE(ids.back(), 0);
        const TdgmtexTFWdata frame{1, 0, 0, -1, 2.0 * i + 0.5, 1.5};
        ASSERT_EQ(TDGMTexManager::SetTFWData(ids.back(), reinterpret_cast<int64_t>(&frame)), 0);
    }
    EXPECT_EQ(openDescriptors(), before);
    TDGMTexManager::SetZero(0, 0, 0);
    std::vector<uint8_t> row(2 * COUNT * 4);
    ASSERT_EQ(TDGMTexManager::GetTexture(0, 1, 2 * COUNT, 0, 2 * COUNT, 1, 0, 0, 255,
                                         reinterpret_cast<int64_t>(row.data()), false),
              COUNT);
    for (int32_t i = 0; i < COUNT; ++i) {
        const uint8_t* pixel = row.data() + 2 * i * 4;
        EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{4 * i, i, 90, 255})) << i;
    }
    EXPECT_LE(openDescriptors(), before + 32);

    const auto draws = [&](int32_t Aindex) {
        std::vector<uint8_t> pixels(2 * 2 * 4);
        return TDGMTexManager::GetTexture(2.0 * Aindex, 2, 2.0 * Aindex + 2, 0, 2, 2, 0, 0, 255,
                                          reinterpret_cast<int64_t>(pixels.data()), false) >= 0;
    };
    EXPECT_TRUE(draws(5));
    EXPECT_TRUE(draws(6));
    test::runCommand("/usr/bin/convert -size 3x3 xc:red TGA:" + dir.file("p05.tga"));
    std::filesystem::remove(dir.file("p06.tga"));
    // Drawing the others puts both out of the open files first.
    for (int32_t i = 10; i < COUNT; ++i)
        ASSERT_TRUE(draws(i)) << i;
    EXPECT_FALSE(draws(5)) << "another size";
    EXPECT_FALSE(draws(6)) << "gone";
    EXPECT_TRUE(draws(7));
}

TEST(MorvexTexManager, GridExtentAndIdsGoneAfterDone) {
    test::TTempDir dir;
    const std::string image = plainImage(dir, "g.tif", 10, 10);
    TDGMTexManager::Init();
    const int32_t id = add(image);
    ASSERT_GE(id, 0);
    double grid[36];
    // Slightly sheared.
    gridOf(grid, [](double Au, double Av) { return TdgmtexPoint{100 + 50 * Au + 10 * Av, 200 - 40 * Av}; });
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

// --- drawing ------------------------------------------------------------------------------

// A 600 x 400 orthophoto at 0.25 m from (500000, 5600000) downwards, tiled with overviews, of
// smooth colours and sharp-edged marks (a white square in the north-west corner).
constexpr const char* MAKE_ORTHO = R"(
import sys, numpy as np
from osgeo import gdal
w, h = 600, 400
y, x = np.mgrid[0:h, 0:w].astype(float)
r = 128 + 100 * np.sin(x / 23.0) * np.cos(y / 31.0)
g = 128 + 90 * np.cos((x + y) / 41.0)
b = 60 + 0.3 * x
rgb = np.stack([r, g, b]).clip(0, 255).astype(np.uint8)
rgb[:, 0:24, 0:24] = 255
for k in range(48, w, 97):
    rgb[0, :, k:k + 5] = 20
ds = gdal.GetDriverByName('GTiff').Create(sys.argv[1], w, h, 3, gdal.GDT_Byte, ['TILED=YES', 'BLOCKXSIZE=64', 'BLOCKYSIZE=64'])
ds.SetGeoTransform([500000, 0.25, 0, 5600000, 0, -0.25])
for i in range(3):
    ds.GetRasterBand(i + 1).WriteArray(rgb[i])
ds.BuildOverviews('AVERAGE', [2, 4])
ds = None
)";

// Our buffer (blue, green, red, alpha) against GDAL's warp of the same picture onto the same
// pixels: the PSNR over the pixels GDAL covers, then the largest alpha difference and the
// number of pixels GDAL leaves uncovered that we left at the default colour. The grid of
// the output is Agrid (six numbers of a GDAL geo-transform).
double psnrAgainstGdal(const test::TTempDir& Adir, const std::string& Apicture,
                       const std::vector<uint8_t>& Abuffer, int32_t Awidth, int32_t Aheight,
                       const std::string& Agrid, const std::string& Amethod,
                       int32_t* AdefaultPixels = nullptr) {
    const std::string raw = Adir.write("ours.raw", std::string(Abuffer.begin(), Abuffer.end()));
    const std::string out =
        test::runPython(R"(
import sys, numpy as np
from osgeo import gdal
src, raw, w, h, grid, method = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]
dst = gdal.GetDriverByName('MEM').Create('', w, h, 4, gdal.GDT_Byte)
dst.SetGeoTransform([float(v) for v in grid.split(',')])
gdal.Warp(dst, src, resampleAlg=method, dstAlpha=True, overviewLevel='NONE')
ref = np.stack([dst.GetRasterBand(i + 1).ReadAsArray() for i in range(4)]).astype(float)
ours = np.frombuffer(open(raw, 'rb').read(), np.uint8).reshape(h, w, 4).astype(float)
rgb = np.stack([ours[:, :, 2], ours[:, :, 1], ours[:, :, 0]])
covered = ref[3] == 255
mse = ((rgb[:, covered] - ref[:3, covered]) ** 2).mean()
psnr = 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)
default = int(((ref[3] == 0) & (ours[:, :, 0] == 0x33) & (ours[:, :, 1] == 0x22) & (ours[:, :, 2] == 0x11)).sum())
print('%.3f %d %d' % (psnr, covered.sum(), default))
)",
                        {Apicture, raw, std::to_string(Awidth), std::to_string(Aheight), Agrid, Amethod});
    std::istringstream values(out);
    double psnr = 0;
    int32_t covered = 0, defaults = 0;
    values >> psnr >> covered >> defaults;
    EXPECT_TRUE(values) << out;
    EXPECT_GT(covered, 0);
    if (AdefaultPixels)
        *AdefaultPixels = defaults;
    return psnr;
}

struct TOrtho {
    test::TTempDir dir;
    std::string path = dir.file("ortho.tif");
    int32_t id = -1;
    TOrtho() {
        test::runPython(MAKE_ORTHO, {path});
        id = add(path);
        // The world file of the picture: the centre of its first pixel.
        const TdgmtexTFWdata frame{0.25, 0, 0, -0.25, 500000.125, 5599999.875};
        EXPECT_EQ(TDGMTexManager::SetTFWData(id, reinterpret_cast<int64_t>(&frame)), 0);
    }
};

constexpr int32_t DEFAULT_COLOR = 0x112233; // red 0x11, green 0x22, blue 0x33

TEST(MorvexTexManagerDrawing, AxisParallelRectanglesEqualGdalwarpReducingAndEnlarging) {
    TManagerScope manager;
    TOrtho ortho;
    ASSERT_GE(ortho.id, 0);
    TDGMTexManager::SetZero(500000, 5599900, 12);
    struct TCase {
        double left, top, right, bottom; // local to the zero point
        int32_t width, height;
        const char* method;
        double least;    // dB
        bool reachesOut; // beyond the picture's east edge
    };
    const TCase cases[] = {
        // Each threshold lies above what the same request shifted by half a picture pixel gives.
        {20, 80, 120, 0, 160, 128, "average", 40, false},          // 2.5 picture pixels per texture pixel
        {0, 100, 100, 20, 100, 80, "average", 45, false},          // 4 per pixel: an overview's own scale
        {100, 60, 170, 10, 140, 100, "average", 45, true},         // 2 per pixel, past the edge
        {33.3, 57.1, 53.3, 41.1, 200, 160, "bilinear", 50, false}, // enlarged 2.5 times
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> buffer(static_cast<size_t>(c.width) * c.height * 4);
        ASSERT_EQ(TDGMTexManager::GetTexture(c.left, c.top, c.right, c.bottom, c.width, c.height,
                                             DEFAULT_COLOR, 255, 255,
                                             reinterpret_cast<int64_t>(buffer.data()), false),
                  1)
            << c.left;
        char grid[200];
        std::snprintf(grid, sizeof grid, "%.6f,%.9f,0,%.6f,0,%.9f", 500000 + c.left,
                      (c.right - c.left) / c.width, 5599900 + c.top, (c.bottom - c.top) / c.height);
        int32_t defaults = 0;
        EXPECT_GE(
            psnrAgainstGdal(ortho.dir, ortho.path, buffer, c.width, c.height, grid, c.method, &defaults),
            c.least)
            << c.left << " " << c.method;
        if (c.reachesOut) {
            EXPECT_EQ(defaults, (c.width * 20 / 70) * c.height) << "east of the picture: the default colour";
        }
    }
}

TEST(MorvexTexManagerDrawing, RotatedRectangleEqualsGdalwarpOntoARotatedGrid) {
    TManagerScope manager;
    TOrtho ortho;
    ASSERT_GE(ortho.id, 0);
    TDGMTexManager::SetZero(500000, 5600000, 0);
    // 30 degrees turned, 0.15 m pixels: the top edge runs east-north-east, the left edge
    // south-south-east.
    const int32_t width = 180, height = 120;
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const double leftTop[2] = {40, -60};
    const double dirX[2] = {width * 0.15 * c, width * 0.15 * s};
    const double dirMY[2] = {height * 0.15 * s, -height * 0.15 * c};
    std::vector<uint8_t> buffer(static_cast<size_t>(width) * height * 4);
    ASSERT_GE(TDGMTexManager::GetTextureRect(reinterpret_cast<int64_t>(leftTop),
                                             reinterpret_cast<int64_t>(dirX),
                                             reinterpret_cast<int64_t>(dirMY), width, height, DEFAULT_COLOR,
                                             255, 255, reinterpret_cast<int64_t>(buffer.data()), false),
              1);
    char grid[200];
    std::snprintf(grid, sizeof grid, "%.6f,%.12f,%.12f,%.6f,%.12f,%.12f", 500000 + leftTop[0],
                  dirX[0] / width, dirMY[0] / height, 5600000 + leftTop[1], dirX[1] / width,
                  dirMY[1] / height);
    EXPECT_GE(psnrAgainstGdal(ortho.dir, ortho.path, buffer, width, height, grid, "bilinear"), 50);
}

TEST(MorvexTexManagerDrawing, NorthWestLandsTopLeftAndFlipTurnsTheRows) {
    TManagerScope manager;
    TOrtho ortho;
    ASSERT_GE(ortho.id, 0);
    TDGMTexManager::SetZero(0, 0, 0);
    // The picture's north-west 30 m x 30 m: its white 6 m square in the top-left fifth.
    const int32_t side = 50;
    std::vector<uint8_t> plain(side * side * 4), flipped(plain.size());
    for (auto* buffer : {&plain, &flipped})
        ASSERT_EQ(TDGMTexManager::GetTexture(500000, 5600000, 500030, 5599970, side, side, DEFAULT_COLOR, 255,
                                             255, reinterpret_cast<int64_t>(buffer->data()),
                                             buffer == &flipped),
                  1);
    auto pixel = [&](const std::vector<uint8_t>& Abuffer, int32_t Ax, int32_t Ay) {
        return Abuffer.data() + (static_cast<size_t>(Ay) * side + Ax) * 4;
    };
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(pixel(plain, 2, 2)[k], 255) << k;
    EXPECT_NE(pixel(plain, 2, side - 3)[0], 255) << "the square is not at the bottom";
    EXPECT_NE(pixel(plain, side - 3, 2)[0], 255) << "nor to the east";
    for (int32_t y = 0; y < side; ++y)
        EXPECT_EQ(std::memcmp(pixel(plain, 0, y), pixel(flipped, 0, side - 1 - y), side * 4), 0) << y;
}

// Plain-coloured pictures side by side: each rule's result is known to the unit.
TEST(MorvexTexManagerDrawing, CompositingRules) {
    TManagerScope manager;
    test::TTempDir dir;
    // A red picture over x 0..20, a blue one over x 10..30, both y 0..10, one pixel a metre.
    auto solid = [&](const std::string& Aname, const char* Acolour, double Aleft) {
        const std::string path = dir.file(Aname);
        test::runCommand(std::string("/usr/bin/convert -size 20x10 xc:'") + Acolour + "' TIFF:" + path);
        const int32_t id = add(path);
        const TdgmtexTFWdata frame{1, 0, 0, -1, Aleft + 0.5, 9.5};
        EXPECT_EQ(TDGMTexManager::SetTFWData(id, reinterpret_cast<int64_t>(&frame)), 0);
        return id;
    };
    const int32_t red = solid("red.tif", "rgb(200,0,0)", 0);
    const int32_t blue = solid("blue.tif", "rgb(0,0,200)", 10);
    TDGMTexManager::SetZero(0, 0, 0);
    // Texture pixels of 1 m from x -5 to 35: the colour at x 5 (red only), 15 (both), 25
    // (blue only) and 32 (none).
    std::vector<uint8_t> buffer(40 * 10 * 4);
    auto draw = [&](int32_t AimageAlpha) {
        return TDGMTexManager::GetTexture(-5, 10, 35, 0, 40, 10, DEFAULT_COLOR, 64, AimageAlpha,
                                          reinterpret_cast<int64_t>(buffer.data()), false);
    };
    auto at = [&](int32_t Ax) {
        const uint8_t* pixel = buffer.data() + (5 * 40 + Ax + 5) * 4;
        char text[32];
        std::snprintf(text, sizeof text, "%d %d %d %d", pixel[2], pixel[1], pixel[0], pixel[3]);
        return std::string(text);
    };
    ASSERT_EQ(draw(255), 2);
    EXPECT_EQ(at(5), "200 0 0 255");
    EXPECT_EQ(at(15), "0 0 200 255") << "the later picture on top";
    EXPECT_EQ(at(32), "17 34 51 64") << "uncovered: the default colour and alpha";
    ASSERT_EQ(draw(127), 2);
    EXPECT_EQ(at(25), "0 0 200 127") << "the image alpha under pictures";

    ASSERT_EQ(TDGMTexManager::SwapImage(red, blue), 0);
    ASSERT_EQ(draw(255), 2);
    EXPECT_EQ(at(15), "200 0 0 255") << "swapped: red on top";
    ASSERT_EQ(TDGMTexManager::MoveImage(red, blue), 0);
    ASSERT_EQ(draw(255), 2);
    EXPECT_EQ(at(15), "0 0 200 255") << "moved back";

    ASSERT_EQ(TDGMTexManager::SetTransparencyLevel(blue, 128), 0);
    ASSERT_EQ(draw(255), 2);
    EXPECT_EQ(at(15), "100 0 100 255") << "level 128 lets half of what is below through";
    EXPECT_EQ(at(25), "9 17 125 159") << "also over the default colour and alpha";
    ASSERT_EQ(TDGMTexManager::SetTransparencyLevel(blue, 0), 0);

    // The transparent colour is stored red first; its highest byte is the tolerance.
    struct TTransparent {
        int32_t colour;
        const char* seen;
    };
    const TTransparent transparent[] = {
        {0x00C80000, "200 0 0 255"},     // blue exactly: red shows through
        {0x02C60000 | 1, "200 0 0 255"}, // within 2 on every channel
        {0x01C60000, "0 0 200 255"},     // 2 away, tolerance 1: drawn
        {0x00000000 | 200, "0 0 200 255"},
    };
    for (const TTransparent& t : transparent) {
        ASSERT_EQ(TDGMTexManager::SetTransparentColor(blue, true, t.colour), 0);
        draw(255);
        EXPECT_EQ(at(15), t.seen) << std::hex << t.colour;
    }
    ASSERT_EQ(TDGMTexManager::SetTransparentColor(blue, false, 0), 0);

    ASSERT_EQ(TDGMTexManager::SetActive(blue, false), 0);
    ASSERT_EQ(draw(255), 1) << "an inactive picture is not drawn";
    EXPECT_EQ(at(25), "17 34 51 64");
    ASSERT_EQ(TDGMTexManager::SetActive(blue, true), 0);
    ASSERT_EQ(draw(255), 2);
    EXPECT_EQ(at(25), "0 0 200 255") << "back without registering again";
}

TEST(MorvexTexManagerDrawing, MaskedPixelsAndUnplacedPicturesStayUncovered) {
    TManagerScope manager;
    test::TTempDir dir;
    // Nodata 0 in the left half: GDAL's mask leaves it out.
    const std::string path = dir.file("masked.tif");
    test::runPython(R"(
import sys, numpy as np
from osgeo import gdal
ds = gdal.GetDriverByName('GTiff').Create(sys.argv[1], 10, 10, 1, gdal.GDT_Byte)
a = np.full((10, 10), 90, np.uint8); a[:, :5] = 0
ds.GetRasterBand(1).WriteArray(a); ds.GetRasterBand(1).SetNoDataValue(0); ds = None
)",
                    {path});
    const int32_t id = add(path);
    const int32_t unplaced = add(path);
    const TdgmtexTFWdata frame{1, 0, 0, -1, 0.5, 9.5};
    ASSERT_EQ(TDGMTexManager::SetTFWData(id, reinterpret_cast<int64_t>(&frame)), 0);
    ASSERT_GE(unplaced, 0);
    TDGMTexManager::SetZero(0, 0, 0);
    std::vector<uint8_t> buffer(10 * 10 * 4);
    ASSERT_EQ(TDGMTexManager::GetTexture(0, 10, 10, 0, 10, 10, DEFAULT_COLOR, 0, 255,
                                         reinterpret_cast<int64_t>(buffer.data()), false),
              1);
    const uint8_t* left = buffer.data() + (4 * 10 + 2) * 4;
    const uint8_t* right = buffer.data() + (4 * 10 + 7) * 4;
    EXPECT_EQ(std::vector<int>(left, left + 4), (std::vector<int>{0x33, 0x22, 0x11, 0}));
    EXPECT_EQ(std::vector<int>(right, right + 4), (std::vector<int>{90, 90, 90, 255}));
}

// A fourth band is transparency only where GDAL calls it alpha; a mask leaves out its pixels
// whatever the bands are. Each quarter's centre pixel: the picture's colour, opaque, or the
// default colour with the default alpha where the picture is transparent.
TEST(MorvexTexManagerDrawing, AlphaComesFromAnAlphaBandOrTheMaskOnly) {
    struct TCase {
        test::TFourBands kind;
        const char* gdalinfo;
        bool shown[4]; // top left, top right, bottom left, bottom right
    } cases[] = {
        {test::TFourBands::nearInfrared, "Red Green Blue Undefined ALL_VALID", {true, true, true, true}},
        {test::TFourBands::nearInfraredMasked,
         "Red Green Blue Undefined PER_DATASET",
         {false, false, true, true}},
        {test::TFourBands::alpha, "Red Green Blue Alpha PER_DATASET ALPHA", {false, true, false, true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.gdalinfo);
        TManagerScope manager;
        test::TTempDir dir;
        const std::string path = dir.file("ortho.tif");
        ASSERT_EQ(test::fourBandOrtho(path, c.kind), c.gdalinfo);
        const int32_t id = add(path);
        const TdgmtexTFWdata frame{1, 0, 0, -1, 0.5, 9.5};
        ASSERT_EQ(TDGMTexManager::SetTFWData(id, reinterpret_cast<int64_t>(&frame)), 0);
        TDGMTexManager::SetZero(0, 0, 0);
        std::vector<uint8_t> buffer(10 * 10 * 4);
        ASSERT_GE(TDGMTexManager::GetTexture(0, 10, 10, 0, 10, 10, DEFAULT_COLOR, 0, 255,
                                             reinterpret_cast<int64_t>(buffer.data()), false),
                  0);
        const size_t centres[4] = {2 * 10 + 2, 2 * 10 + 7, 7 * 10 + 2, 7 * 10 + 7};
        for (size_t q = 0; q < 4; ++q) {
            const uint8_t* pixel = buffer.data() + centres[q] * 4;
            const std::vector<int> expected =
                c.shown[q] ? std::vector<int>{50, 100, 200, 255} : std::vector<int>{0x33, 0x22, 0x11, 0};
            EXPECT_EQ(std::vector<int>(pixel, pixel + 4), expected) << "quarter " << q;
        }
    }
}

TEST(MorvexTexManagerDrawing, GridPlacingEqualsTheSameFrame) {
    TManagerScope manager;
    TOrtho ortho;
    const int32_t gridded = add(ortho.path);
    ASSERT_GE(gridded, 0);
    // The nine points at the picture's corners, edge middles and centre (fractions of its
    // size), placed where the world file puts them.
    double grid[36];
    gridOf(grid, [](double Au, double Av) { return TdgmtexPoint{500000 + Au * 150, 5600000 - Av * 100}; });
    ASSERT_EQ(TDGMTexManager::SetGridData(gridded, reinterpret_cast<int64_t>(grid)), 0);
    TDGMTexManager::SetZero(0, 0, 0);
    std::vector<uint8_t> framed(96 * 80 * 4), gridBuffer(framed.size());
    for (auto* buffer : {&framed, &gridBuffer}) {
        ASSERT_EQ(TDGMTexManager::SetActive(ortho.id, buffer == &framed), 0);
        ASSERT_EQ(TDGMTexManager::SetActive(gridded, buffer == &gridBuffer), 0);
        ASSERT_EQ(TDGMTexManager::GetTexture(500030, 5599990, 500126, 5599910, 96, 80, 0, 0, 255,
                                             reinterpret_cast<int64_t>(buffer->data()), false),
                  1);
    }
    int32_t worst = 0;
    for (size_t i = 0; i < framed.size(); ++i)
        worst = std::max(worst, std::abs(int32_t(framed[i]) - int32_t(gridBuffer[i])));
    EXPECT_LE(worst, 1);

    // A grid whose cells fold over each other places nothing.
    std::swap(grid[18 + 2 * 4], grid[18 + 2 * 5]);
    EXPECT_NE(TDGMTexManager::SetGridData(gridded, reinterpret_cast<int64_t>(grid)), 0);
}

TEST(MorvexTexManagerDrawing, ReadsNoMoreThanTheWindowAndKeepsTheCacheWithinItsCap) {
    TManagerScope manager;
    TOrtho ortho;
    ASSERT_GE(ortho.id, 0);
    struct TRead {
        int32_t level, x, y, w, h;
    };
    std::vector<TRead> reads;
    morvex::setDgmtexReadHook([&](int32_t, int32_t Alevel, int32_t Ax, int32_t Ay, int32_t Aw, int32_t Ah) {
        reads.push_back({Alevel, Ax, Ay, Aw, Ah});
    });
    const uint64_t cap = 3 * 256 * 256 * 4;
    TDGMTexManager::SetBufferSize(cap);
    morvex::dgmtexTakePeakCachedBytes();
    TDGMTexManager::SetZero(0, 0, 0);
    // A 40 m x 30 m window at 4 picture pixels per texture pixel: level 2 (a quarter), pixels
    // 40..79 x 20..49 of 150 x 100. And one at the picture's own scale far to the south-east.
    std::vector<uint8_t> buffer(40 * 30 * 4);
    ASSERT_EQ(TDGMTexManager::GetTexture(500040, 5599980, 500080, 5599950, 40, 30, 0, 0, 255,
                                         reinterpret_cast<int64_t>(buffer.data()), false),
              1);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].level, 2);
    EXPECT_EQ(reads[0].w, 150);
    EXPECT_EQ(reads[0].h, 100);
    reads.clear();
    std::vector<uint8_t> fine(160 * 120 * 4);
    ASSERT_EQ(TDGMTexManager::GetTexture(500100, 5599930, 500140, 5599900, 160, 120, 0, 0, 255,
                                         reinterpret_cast<int64_t>(fine.data()), false),
              1);
    // Pixels 400..559 x 280..399 of level 0: blocks of 256 starting at 256.
    ASSERT_FALSE(reads.empty());
    for (const TRead& read : reads) {
        EXPECT_EQ(read.level, 0);
        EXPECT_GT(read.x + read.w, 400 - 1) << "a block west of the window";
        EXPECT_LT(read.x, 560 + 1);
        EXPECT_GT(read.y + read.h, 280 - 1) << "a block north of the window";
        EXPECT_LE(read.w, 256);
        EXPECT_LE(read.h, 256);
    }
    EXPECT_EQ(reads.size(), 2u);
    EXPECT_LE(morvex::dgmtexTakePeakCachedBytes(), cap);
    // Drawn again, the blocks come from the cache.
    reads.clear();
    ASSERT_EQ(TDGMTexManager::GetTexture(500100, 5599930, 500140, 5599900, 160, 120, 0, 0, 255,
                                         reinterpret_cast<int64_t>(fine.data()), false),
              1);
    EXPECT_TRUE(reads.empty());
    // A cap below one block gives up every block kept.
    TDGMTexManager::SetBufferSize(1);
    EXPECT_EQ(morvex::dgmtexCachedBytes(), 0u);
    morvex::setDgmtexReadHook(nullptr);
    TDGMTexManager::SetBufferSize(uint64_t(64) << 20);
}

// A PNG decodes its rows only from the top down: read block by block, each block west of the
// one before started the decoding over, and a large picture took half a minute to show. Such a
// picture is read a whole row of blocks at a time, each row once, and draws as the same picture
// in a GeoTIFF does.
TEST(MorvexTexManagerDrawing, APictureDecodedInOrderIsReadInWholeRowsOfBlocks) {
    TManagerScope manager;
    test::TTempDir dir;
    test::runCommand(
        "/usr/bin/convert -size 700x600 plasma:fractal -depth 8 -define png:color-type=2 PNG24:" +
        dir.file("ortho.png"));
    test::runCommand("/usr/bin/convert " + dir.file("ortho.png") +
                     " -define tiff:tile-geometry=256x256 TIFF:" + dir.file("ortho.tif"));
    struct TRead {
        int32_t x, y, w, h;
    };
    std::vector<TRead> reads;
    morvex::setDgmtexReadHook([&](int32_t, int32_t, int32_t Ax, int32_t Ay, int32_t Aw, int32_t Ah) {
        reads.push_back({Ax, Ay, Aw, Ah});
    });
    TDGMTexManager::SetZero(0, 0, 0);
    const TdgmtexTFWdata frame{1, 0, 0, -1, 0.5, 599.5};
    const auto draw = [&](const std::string& Aname) {
        const int32_t id = add(dir.file(Aname));
        EXPECT_EQ(TDGMTexManager::SetTFWData(id, reinterpret_cast<int64_t>(&frame)), 0);
        std::vector<uint8_t> pixels(350 * 300 * 4);
        EXPECT_EQ(TDGMTexManager::GetTexture(0, 600, 700, 0, 350, 300, 0, 0, 255,
                                             reinterpret_cast<int64_t>(pixels.data()), false),
                  1);
        TDGMTexManager::RemoveImage(id);
        return pixels;
    };
    const std::vector<uint8_t> png = draw("ortho.png");
    ASSERT_EQ(reads.size(), 3u);
    for (size_t k = 0; k < reads.size(); ++k) {
        EXPECT_EQ(reads[k].x, 0) << k;
        EXPECT_EQ(reads[k].w, 700) << k;
        EXPECT_EQ(reads[k].y, static_cast<int32_t>(256 * k)) << k;
        EXPECT_EQ(reads[k].h, k < 2 ? 256 : 88) << k;
    }
    reads.clear();
    EXPECT_TRUE(png == draw("ortho.tif")) << "the PNG draws otherwise than the same GeoTIFF";
    // The tiled GeoTIFF is still read a block at a time.
    EXPECT_EQ(reads.size(), 9u);
    morvex::setDgmtexReadHook(nullptr);
}

// A drawing on a thread of its own, held up in its first block read until released (or for
// five seconds at most), as a drawing of a large picture on a job thread is by its reads.
class TSlowDrawing {
public:
    explicit TSlowDrawing(const std::function<int32_t(std::vector<uint8_t>&)>& Adraw) {
        const std::thread::id asking = std::this_thread::get_id();
        morvex::setDgmtexReadHook([this, asking](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
            if (std::this_thread::get_id() == asking || m_held.exchange(true))
                return;
            m_reading.set_value();
            m_release.wait_for(std::chrono::seconds(5));
        });
        m_thread = std::thread([this, Adraw] { drawn = Adraw(buffer); });
        EXPECT_EQ(m_reading.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << "the drawing read no block";
    }
    ~TSlowDrawing() { finish(); }
    void finish() {
        if (!m_thread.joinable())
            return;
        m_released.set_value();
        m_thread.join();
        morvex::setDgmtexReadHook(nullptr);
    }
    std::vector<uint8_t> buffer;
    int32_t drawn = -2;

private:
    std::atomic<bool> m_held{false};
    std::promise<void> m_reading, m_released;
    std::shared_future<void> m_release = m_released.get_future().share();
    std::thread m_thread;
};

TEST(MorvexTexManagerDrawing, ASlowDrawingHoldsUpNoOtherThread) {
    TManagerScope manager;
    TOrtho ortho;
    ASSERT_GE(ortho.id, 0);
    TDGMTexManager::SetZero(0, 0, 0);
    const auto draw = [](std::vector<uint8_t>& Abuffer) {
        Abuffer.assign(150 * 100 * 4, 0);
        return TDGMTexManager::GetTexture(500000, 5600000, 500150, 5599900, 150, 100, DEFAULT_COLOR, 0, 255,
                                          reinterpret_cast<int64_t>(Abuffer.data()), false);
    };
    std::vector<uint8_t> expected;
    ASSERT_EQ(draw(expected), 1);
    const auto forgetBlocks = [] {
        TDGMTexManager::SetBufferSize(1);
        TDGMTexManager::SetBufferSize(uint64_t(64) << 20);
    };
    {
        // While one drawing waits for its read, the window asks for the picture's extent and
        // draws the same place itself, reading what it needs on its own.
        forgetBlocks();
        TSlowDrawing slow(draw);
        const auto asked = std::chrono::steady_clock::now();
        double bounds[4] = {};
        EXPECT_EQ(TDGMTexManager::GetImageBounds(ortho.id, reinterpret_cast<int64_t>(bounds)), 0);
        std::vector<uint8_t> own;
        EXPECT_EQ(draw(own), 1);
        const auto waited = std::chrono::steady_clock::now() - asked;
        slow.finish();
        EXPECT_LT(waited, std::chrono::milliseconds(200));
        EXPECT_EQ(bounds[0], 500000);
        EXPECT_TRUE(own == expected) << "the drawing beside the slow one differs";
        EXPECT_EQ(slow.drawn, 1);
        EXPECT_TRUE(slow.buffer == expected) << "the slow drawing differs from one alone";
    }
    {
        // A picture removed while a drawing reads it: the drawing shows it as it was asked
        // for, and none of its blocks stays kept after.
        forgetBlocks();
        TSlowDrawing slow(draw);
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(TDGMTexManager::RemoveImage(ortho.id), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(200));
        slow.finish();
        EXPECT_EQ(slow.drawn, 1);
        EXPECT_TRUE(slow.buffer == expected);
        EXPECT_EQ(morvex::dgmtexCachedBytes(), 0u);
    }
}

TEST(MorvexTexManagerDrawing, RefusedRequests) {
    test::TTempDir dir;
    std::vector<uint8_t> buffer(16);
    const int64_t at = reinterpret_cast<int64_t>(buffer.data());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double point[2] = {0, 0}, along[2] = {1, 0}, down[2] = {0, -1}, bad[2] = {nan, 0};
    {
        TManagerScope manager;
        EXPECT_LT(TDGMTexManager::GetTexture(0, 1, 1, 0, 0, 2, 0, 0, 0, at, false), 0) << "no width";
        EXPECT_LT(TDGMTexManager::GetTexture(0, 1, 1, 0, 2, -2, 0, 0, 0, at, false), 0) << "negative height";
        EXPECT_LT(TDGMTexManager::GetTexture(0, 1, 1, 0, 2, 2, 0, 0, 0, 0, false), 0) << "no buffer";
        EXPECT_LT(TDGMTexManager::GetTexture(nan, 1, 1, 0, 2, 2, 0, 0, 0, at, false), 0) << "not a number";
        const int64_t p = reinterpret_cast<int64_t>(point), x = reinterpret_cast<int64_t>(along),
                      y = reinterpret_cast<int64_t>(down), b = reinterpret_cast<int64_t>(bad);
        EXPECT_LT(TDGMTexManager::GetTextureRect(p, b, y, 2, 2, 0, 0, 0, at, false), 0);
        EXPECT_LT(TDGMTexManager::GetTextureRect(p, x, 0, 2, 2, 0, 0, 0, at, false), 0);
        EXPECT_EQ(TDGMTexManager::GetTextureRect(p, x, y, 2, 2, 0x010203, 9, 0, at, false), 0)
            << "no pictures: the default colour";
        EXPECT_EQ(buffer, (std::vector<uint8_t>{3, 2, 1, 9, 3, 2, 1, 9, 3, 2, 1, 9, 3, 2, 1, 9}));
    }
    EXPECT_LT(TDGMTexManager::GetTexture(0, 1, 1, 0, 2, 2, 0, 0, 0, at, false), 0) << "no manager";
}

TEST(MorvexTexManager, WorldFileByNameTakesDecimalPointsOnly) {
    TManagerScope manager;
    test::TTempDir dir;
    const std::string image = plainImage(dir, "w.tif", 10, 10);
    struct TCase {
        const char* text;
        bool placed;
    };
    const TCase cases[] = {
        {"2\n0\n0\n-2\n101\n199\n", true},    {"  2 \r\n0\r\n0\r\n-2\r\n101\r\n199\r\n", true},
        {"2,0\n0\n0\n-2\n101\n199\n", false}, // a decimal comma
        {"2\n0\n0\n-2\n101\n", false},        // five lines
        {"2\n0\n\n-2\n101\n199\n", false},    // an empty line
        {"2\n0\n\r\n-2\n101\n199\n", false},  // a line of a carriage return alone
        {"2\n0\n0\n0\n101\n199\n", false},    // no y axis
    };
    for (const TCase& c : cases) {
        const int32_t id = add(image);
        const std::string name = dir.write("w.tfw", c.text);
        EXPECT_EQ(TDGMTexManager::SetTFWFile(id, name.c_str()) == 0, c.placed) << c.text;
        double bounds[4];
        if (c.placed && TDGMTexManager::GetImageBounds(id, reinterpret_cast<int64_t>(bounds)) == 0) {
            EXPECT_EQ(bounds[0], 100);
            EXPECT_EQ(bounds[1], 200);
            EXPECT_EQ(bounds[2], 120);
            EXPECT_EQ(bounds[3], 180);
        }
    }
    EXPECT_NE(TDGMTexManager::SetTFWFile(add(image), dir.file("none.tfw").c_str()), 0);
}

} // namespace
} // namespace vx
