// Map images cut into tiles: the union of the tiles against gdalwarp's resampling of the
// same source, rotated frames, the transparent colour and opacity, and damaged input.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/binding/exports.h"
#include "engine/binding/images.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

// Writes a picture of uncorrelated pixels (so a sample taken one pixel off shows at once)
// with GDAL: argv = path, driver, width, height, then either six numbers of a geo-transform
// embedded in the file or none, and optionally "world:EXT" with six numbers written as a
// world file beside it instead.
const char* const PICTURE_WRITER = R"(
import sys, numpy
from osgeo import gdal
path, driver, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
rest = sys.argv[5:]
pixels = numpy.random.default_rng(7).integers(0, 256, size=(3, h, w), dtype=numpy.uint8)
mem = gdal.GetDriverByName('MEM').Create('', w, h, 3, gdal.GDT_Byte)
for b in range(3):
    mem.GetRasterBand(b + 1).WriteArray(pixels[b])
if rest and not rest[0].startswith('world:'):
    mem.SetGeoTransform([float(v) for v in rest[:6]])
gdal.GetDriverByName(driver).CreateCopy(path, mem)
if rest and rest[0].startswith('world:'):
    a = [float(v) for v in rest[1:7]]
    # A world file names the centre of the top-left pixel.
    c = a[0] + 0.5 * a[1] + 0.5 * a[2]
    f = a[3] + 0.5 * a[4] + 0.5 * a[5]
    with open(path[:path.rfind('.')] + '.' + rest[0][6:], 'w') as world:
        world.write('\n'.join(repr(v) for v in (a[1], a[4], a[2], a[5], c, f)) + '\n')
)";

// Compares the tiles with gdalwarp's output: argv = warped file, tiles' pixels (blue, green,
// red, alpha, tile after tile), and one line a tile "tlx tly trx try blx bly width height".
// Places each tile where its top-left corner lies in gdalwarp's grid and prints the PSNR of
// the union, whether every pixel is covered exactly once, the largest distance of a tile's
// corners from their places in that grid (in pixels), and the smallest alpha.
const char* const WARP_JUDGE = R"(
import sys, math, numpy
from osgeo import gdal
warped = gdal.Open(sys.argv[1])
gt = warped.GetGeoTransform()
expected = warped.ReadAsArray().astype(numpy.float64)
bands, rows, cols = expected.shape
raw = numpy.fromfile(sys.argv[2], dtype=numpy.uint8)
union = numpy.zeros((4, rows, cols))
covered = numpy.zeros((rows, cols), dtype=numpy.int32)
worst, at = 0.0, 0
for line in open(sys.argv[3]):
    tlx, tly, trx, tr_y, blx, bly, w, h = [float(v) for v in line.split()]
    w, h = int(w), int(h)
    x0 = round((tlx - gt[0]) / gt[1])
    y0 = round((tly - gt[3]) / gt[5])
    for (px, py), (wx, wy) in (((x0, y0), (tlx, tly)), ((x0 + w, y0), (trx, tr_y)), ((x0, y0 + h), (blx, bly))):
        worst = max(worst, abs(wx - (gt[0] + px * gt[1])) / gt[1], abs(wy - (gt[3] + py * gt[5])) / -gt[5])
    tile = raw[at:at + w * h * 4].reshape(h, w, 4).transpose(2, 0, 1)[[2, 1, 0, 3]]
    at += w * h * 4
    if x0 < 0 or y0 < 0 or x0 + w > cols or y0 + h > rows:
        print('outside', x0, y0, w, h)
        sys.exit(0)
    union[:, y0:y0 + h, x0:x0 + w] = tile
    covered[y0:y0 + h, x0:x0 + w] += 1
mse = numpy.mean((union[:3] - expected) ** 2)
psnr = 99.0 if mse == 0 else 10 * math.log10(255 ** 2 / mse)
print('%.2f %d %.6f %d' % (psnr, int((covered == 1).all() and at == raw.size), worst, union[3].min()))
)";

TFloat2d pt(double Ax, double Ay) {
    TFloat2d point;
    point.init(Ax, Ay);
    return point;
}

// Equal to the last bit: corners taken from a geo-reference are sums of its numbers.
void expectPoint(const TFloat2d& Aactual, double Ax, double Ay) {
    EXPECT_EQ(Aactual.x, Ax);
    EXPECT_EQ(Aactual.y, Ay);
}

std::unique_ptr<TMapGist> newGist(const std::string& Asource) {
    auto gist = adoptRef<TMapGist>(mvx_Object_Create(MVX_CLASS_TMapGist));
    EXPECT_NE(gist, nullptr);
    gist->SetName(Asource);
    return gist;
}

// A tile's pixels as blue, green, red, alpha bytes; empty when it has no readable picture.
std::string tilePixels(TMapGistTile& Atile) {
    auto image = Atile.TryGetImage();
    uint32_t width = 0, height = 0;
    if (!image || !image->TryGetDimensionInPixel(width, height) || width != Atile.GetWidth() ||
        height != Atile.GetHeight())
        return {};
    std::string pixels(size_t{width} * height * 4, '\0');
    int32_t format = 11;
    if (!image->TryGetPixelsInto(reinterpret_cast<int64_t>(pixels.data()), format,
                                 static_cast<int32_t>(width), static_cast<int32_t>(height), 0))
        return {};
    return pixels;
}

std::string number(double Avalue) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", Avalue);
    return text;
}

struct TTiles {
    std::string pixels;  // all tiles' pixels, one after the other
    std::string corners; // one line a tile, as WARP_JUDGE reads them
};

TTiles tilesOf(TMapGist& Agist) {
    TTiles tiles;
    for (int32_t i = 0; i < Agist.GetNumTiles(); ++i) {
        auto tile = Agist.GetTileAt(i);
        if (!tile)
            return {};
        const std::string pixels = tilePixels(*tile);
        EXPECT_FALSE(pixels.empty()) << i;
        tiles.pixels += pixels;
        for (const TFloat2d& corner : {tile->GetTopLeft(), tile->GetTopRight(), tile->GetBottomLeft()})
            tiles.corners += number(corner.x) + " " + number(corner.y) + " ";
        tiles.corners += std::to_string(tile->GetWidth()) + " " + std::to_string(tile->GetHeight()) + "\n";
    }
    return tiles;
}

TEST(MapGist, UnionOfTheTilesIsGdalwarpsResamplingWithCornersOnItsGrid) {
    test::TTempDir dir;
    // 1300 x 700 pixels of 2 m; GeoTIFF with its geo-reference inside.
    const std::string source = dir.file("ortho.tif");
    test::runPython(PICTURE_WRITER,
                    {source, "GTiff", "1300", "700", "500000", "2", "0", "5600000", "0", "-2"});
    auto gist = newGist(source);
    ASSERT_TRUE(gist->TryPrepareSource());
    uint32_t width = 0, height = 0;
    gist->GetSourceDimensionInPixel(width, height);
    EXPECT_EQ(width, 1300u);
    EXPECT_EQ(height, 700u);
    EXPECT_DOUBLE_EQ(gist->GetSourceResolution(), 2.0);
    expectPoint(gist->GetTopLeft(), 500000, 5600000);
    expectPoint(gist->GetTopRight(), 502600, 5600000);
    expectPoint(gist->GetBottomLeft(), 500000, 5598600);

    struct Case {
        double resolution;
        int32_t tiles; // at most 1024 x 1024 pixels each
    } cases[] = {
        {2.0, 2 * 1},  // the source's own pixels
        {2.5, 2 * 1},  // coarser: 1040 x 560
        {3.3, 1 * 1},  // a count that does not come out even: 788 x 424
        {1.5, 2 * 1},  // finer: 1733 x 933
        {0.75, 4 * 2}, // 3467 x 1867
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(gist->TryPrepareTiles(c.resolution)) << c.resolution;
        EXPECT_EQ(gist->GetNumTiles(), 0) << "tiles come with TryCreateTiles";
        ASSERT_TRUE(gist->TryCreateTiles()) << c.resolution;
        EXPECT_EQ(gist->GetNumTiles(), c.tiles) << c.resolution;
        const TTiles tiles = tilesOf(*gist);
        const std::string warped = dir.file("warped.tif");
        test::runCommand("gdalwarp -q -overwrite -r near -tr " + number(c.resolution) + " " +
                         number(c.resolution) + " " + source + " " + warped);
        const std::string verdict =
            test::runPython(WARP_JUDGE, {warped, dir.write("tiles.bgra", tiles.pixels),
                                         dir.write("tiles.txt", tiles.corners)});
        double psnr = 0, worstCorner = 1;
        int32_t coveredOnce = 0, smallestAlpha = 0;
        ASSERT_EQ(
            std::sscanf(verdict.c_str(), "%lf %d %lf %d", &psnr, &coveredOnce, &worstCorner, &smallestAlpha),
            4)
            << verdict;
        EXPECT_GE(psnr, 40.0) << c.resolution;
        EXPECT_EQ(coveredOnce, 1) << c.resolution;
        EXPECT_LE(worstCorner, 0.5) << c.resolution;
        EXPECT_EQ(smallestAlpha, 255) << c.resolution;
    }
    gist->ResetTiles();
    EXPECT_EQ(gist->GetNumTiles(), 0);
    ASSERT_TRUE(gist->TryCreateTiles()) << "the plan outlives the tiles";
    EXPECT_EQ(gist->GetNumTiles(), 8);
}

TEST(MapGist, RotatedFrameTurnsTheTilesWithItAndWorldFilesGiveTheFrame) {
    test::TTempDir dir;
    const double angle = 30.0 * M_PI / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    const double size = 0.5; // metres a pixel
    const std::vector<std::string> northUp = {"world:pgw", "400000", number(size), "0",
                                              "5700000",   "0",      number(-size)};
    const std::vector<std::string> turned = {"world:pgw",      "400000",  number(size * c),
                                             number(size * s), "5700000", number(size * s),
                                             number(-size * c)};
    auto write = [&](const std::string& Aname, const std::vector<std::string>& Aworld) {
        std::vector<std::string> arguments = {dir.file(Aname), "PNG", "1500", "300"};
        arguments.insert(arguments.end(), Aworld.begin(), Aworld.end());
        test::runPython(PICTURE_WRITER, arguments);
        return dir.file(Aname);
    };
    auto plain = newGist(write("plain.png", northUp));
    auto rotated = newGist(write("rotated.png", turned));
    // GDAL reads the world file beside a PNG as the picture's geo-reference: its corners are
    // the gist's.
    const std::string gdalCorners = test::runPython(R"(
import sys
from osgeo import gdal
d = gdal.Open(sys.argv[1])
gt = d.GetGeoTransform()
for px, py in ((0, 0), (d.RasterXSize, 0), (0, d.RasterYSize)):
    print('%.6f %.6f' % tuple(gdal.ApplyGeoTransform(gt, px, py)))
)",
                                                    {dir.file("rotated.png")});
    for (auto* gist : {plain.get(), rotated.get()}) {
        ASSERT_TRUE(gist->TryPrepareSource());
        ASSERT_TRUE(gist->TryPrepareTiles(0.7));
        ASSERT_TRUE(gist->TryCreateTiles());
    }
    char ours[256];
    std::snprintf(ours, sizeof ours, "%.6f %.6f\n%.6f %.6f\n%.6f %.6f\n", rotated->GetTopLeft().x,
                  rotated->GetTopLeft().y, rotated->GetTopRight().x, rotated->GetTopRight().y,
                  rotated->GetBottomLeft().x, rotated->GetBottomLeft().y);
    EXPECT_EQ(ours, gdalCorners);
    EXPECT_NEAR(rotated->GetSourceResolution(), size, 1e-9);

    std::unique_ptr<TLocation> world;
    ASSERT_TRUE(rotated->TryLoadGeoReference(world));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetResolved(), dir.file("rotated.pgw"));

    // The same pixels in both; the corners turned about the top left.
    ASSERT_EQ(plain->GetNumTiles(), 2); // 1071 x 214
    ASSERT_EQ(rotated->GetNumTiles(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        auto a = plain->GetTileAt(i);
        auto b = rotated->GetTileAt(i);
        EXPECT_EQ(tilePixels(*a), tilePixels(*b)) << i;
        EXPECT_EQ(a->GetWidth(), b->GetWidth());
        EXPECT_EQ(a->GetHeight(), b->GetHeight());
        for (auto corner :
             {&TMapGistTile::GetTopLeft, &TMapGistTile::GetTopRight, &TMapGistTile::GetBottomLeft}) {
            const TFloat2d p = ((*a).*corner)();
            const double x = p.x - 400000, y = p.y - 5700000;
            const TFloat2d q = ((*b).*corner)();
            EXPECT_NEAR(q.x, 400000 + c * x - s * y, 1e-6) << i;
            EXPECT_NEAR(q.y, 5700000 + s * x + c * y, 1e-6) << i;
        }
    }
    EXPECT_NEAR(plain->GetTileAt(1)->GetTopLeft().x, 400000 + 1024 * 0.7, 1e-6);
    EXPECT_NEAR(plain->GetTileAt(1)->GetTopLeft().y, 5700000, 1e-6);
}

TEST(MapGist, PicturesOwnGeoReferenceComesFirstAndTheWorldFileOnRequest) {
    test::TTempDir dir;
    const std::string source = dir.file("both.tif");
    test::runPython(PICTURE_WRITER, {source, "GTiff", "40", "30", "1000", "0.5", "0", "2000", "0", "-0.5"});
    auto gist = newGist(source);
    ASSERT_TRUE(gist->TryPrepareSource());
    std::unique_ptr<TLocation> world;
    EXPECT_FALSE(gist->TryLoadGeoReference(world)) << "no world file yet";
    expectPoint(gist->GetTopRight(), 1020, 2000);

    // A world file of 2 units a pixel whose top-left pixel centre is (3001, 3999).
    dir.write("both.tfw", "2\n0\n0\n-2\n3001\n3999\n");
    ASSERT_TRUE(gist->TryPrepareSource());
    expectPoint(gist->GetTopLeft(), 1000, 2000);
    EXPECT_EQ(gist->GetSourceResolution(), 0.5);
    ASSERT_TRUE(gist->TryLoadGeoReference(world));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetResolved(), dir.file("both.tfw"));
    expectPoint(gist->GetTopLeft(), 3000, 4000);
    expectPoint(gist->GetTopRight(), 3080, 4000);
    expectPoint(gist->GetBottomLeft(), 3000, 3940);
    EXPECT_EQ(gist->GetSourceResolution(), 2.0);
}

TEST(MapGist, TransparentColourWithinToleranceAndOpacity) {
    test::TTempDir dir;
    // Four pixels: the key, two steps off it, ten off it, and black.
    const std::string source = dir.file("key.png");
    test::runCommand(
        "/usr/bin/convert -size 1x1 xc:'rgb(200,100,50)' xc:'rgb(202,99,52)' xc:'rgb(210,100,50)' "
        "xc:black +append PNG24:" +
        source);
    struct Case {
        const char* name;
        bool use;
        double tolerance;
        double alpha;
        uint8_t expected[4];
    } cases[] = {
        {"nothing keyed", false, 3 / 255.0, 1.0, {255, 255, 255, 255}},
        {"exact colour only", true, 0.0, 1.0, {0, 255, 255, 255}},
        {"within three steps", true, 3 / 255.0, 1.0, {0, 0, 255, 255}},
        {"half opaque", true, 3 / 255.0, 0.5, {0, 0, 128, 128}},
        {"opacity above 1 is 1", false, 0.0, 7.0, {255, 255, 255, 255}},
        {"invisible", false, 0.0, 0.0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto gist = newGist(source);
        EXPECT_EQ(gist->GetAlpha(), 1.0) << "a new gist is opaque";
        EXPECT_FALSE(gist->UseTransparentColor());
        TColor4 key(200 / 255.0, 100 / 255.0, 50 / 255.0, 1.0);
        gist->SetTransparentColor(&key);
        gist->SetUseTransparentColor(c.use);
        EXPECT_EQ(gist->UseTransparentColor(), c.use);
        gist->SetTransparentColorTolerance(c.tolerance);
        gist->SetAlpha(c.alpha);
        ASSERT_TRUE(gist->TryPrepareSource()) << c.name;
        // Without a geo-reference the corners are the ones set: one unit a pixel.
        gist->SetTopLeft(pt(10, 20));
        gist->SetTopRight(pt(14, 20));
        gist->SetBottomLeft(pt(10, 19));
        ASSERT_TRUE(gist->TryPrepareTiles(1.0)) << c.name;
        ASSERT_TRUE(gist->TryCreateTiles()) << c.name;
        ASSERT_EQ(gist->GetNumTiles(), 1) << c.name;
        const std::string pixels = tilePixels(*gist->GetTileAt(0));
        ASSERT_EQ(pixels.size(), 16u) << c.name;
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(static_cast<uint8_t>(pixels[4 * i + 3]), c.expected[i]) << c.name << " pixel " << i;
        EXPECT_EQ(static_cast<uint8_t>(pixels[2]), 200) << "colours stay: " << c.name;
    }
}

TEST(MapGist, DamagedInputIsRefusedAndWritesNothing) {
    test::TTempDir dir;
    const std::string good = dir.file("good.tif");
    test::runPython(PICTURE_WRITER, {good, "GTiff", "300", "200", "0", "1", "0", "200", "0", "-1"});

    // Sources that cannot be read: nothing is prepared, the corners stay as set.
    const std::string unreadable[] = {dir.write("text.tif", "not a picture"), dir.file("missing.tif"), ""};
    for (const std::string& name : unreadable) {
        auto gist = newGist(name);
        gist->SetTopLeft(pt(1, 2));
        EXPECT_FALSE(gist->TryPrepareSource()) << name;
        uint32_t width = 7, height = 7;
        gist->GetSourceDimensionInPixel(width, height);
        EXPECT_EQ(width, 0u);
        EXPECT_EQ(height, 0u);
        EXPECT_EQ(gist->GetSourceResolution(), 0.0);
        EXPECT_FALSE(gist->TryPrepareTiles(1.0)) << name;
        EXPECT_FALSE(gist->TryCreateTiles()) << name;
        EXPECT_EQ(gist->GetNumTiles(), 0) << name;
        expectPoint(gist->GetTopLeft(), 1, 2);
        std::unique_ptr<TLocation> world;
        EXPECT_FALSE(gist->TryLoadGeoReference(world)) << name;
    }

    // A prepared source with tiles at 2 units a pixel: refused plans leave plan and tiles.
    auto gist = newGist(good);
    ASSERT_TRUE(gist->TryPrepareSource());
    ASSERT_TRUE(gist->TryPrepareTiles(2.0));
    ASSERT_TRUE(gist->TryCreateTiles());
    ASSERT_EQ(gist->GetNumTiles(), 1);
    const std::string before = tilePixels(*gist->GetTileAt(0));
    struct Case {
        const char* name;
        TFloat2d topRight, bottomLeft; // the frame from (0, 200)
        double resolution;
        bool accepted;
    } cases[] = {
        {"zero", pt(300, 200), pt(0, 0), 0.0, false},
        {"negative", pt(300, 200), pt(0, 0), -2.0, false},
        {"not a number", pt(300, 200), pt(0, 0), std::numeric_limits<double>::quiet_NaN(), false},
        {"infinite", pt(300, 200), pt(0, 0), std::numeric_limits<double>::infinity(), false},
        {"229,126 tiles", pt(300, 200), pt(0, 0), 0.0005, false},
        {"256 x 257 tiles", pt(262144, 200), pt(0, 200 - 262145), 1.0, false},
        {"no frame", pt(0, 200), pt(0, 200), 1.0, false},
        {"65,536 tiles exactly", pt(262144, 200), pt(0, 200 - 262144), 1.0, true},
    };
    for (const Case& c : cases) {
        gist->SetTopRight(c.topRight);
        gist->SetBottomLeft(c.bottomLeft);
        EXPECT_EQ(gist->TryPrepareTiles(c.resolution), c.accepted) << c.name;
        if (c.accepted)
            continue;
        ASSERT_EQ(gist->GetNumTiles(), 1) << c.name;
        EXPECT_EQ(tilePixels(*gist->GetTileAt(0)), before) << c.name;
    }
    gist->SetTopRight(pt(300, 200));
    gist->SetBottomLeft(pt(0, 0));
    ASSERT_TRUE(gist->TryPrepareTiles(2.0));
    ASSERT_TRUE(gist->TryCreateTiles());
    EXPECT_EQ(tilePixels(*gist->GetTileAt(0)), before);

    // A source that breaks after it was prepared: no tile is made.
    const std::string broken = dir.file("broken.tif");
    test::runCommand("gdal_translate -q -co TILED=YES " + good + " " + broken);
    auto breaking = newGist(broken);
    ASSERT_TRUE(breaking->TryPrepareSource());
    test::runCommand("truncate -s 2000 " + broken);
    ASSERT_TRUE(breaking->TryPrepareTiles(1.0));
    EXPECT_FALSE(breaking->TryCreateTiles());
    EXPECT_EQ(breaking->GetNumTiles(), 0);
}

} // namespace
} // namespace vx
