// Our fast DXT fit against squish's cluster fit on photo-like seeded pictures, every level
// decoded by ImageMagick.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "morvex/images/DDS.h"

using namespace vx;
using namespace vx::morvex;

namespace {

enum class TAlpha { opaque, gradient, hole };

// An aerial-photo stand-in, red first: detail at every scale (seeded value noise of five
// octaves, the finer the weaker) shared by the bands as brightness, slow shifts of hue, and
// grain; alpha as asked.
TRgbaPicture photo(int32_t Awidth, int32_t Aheight, TAlpha Aalpha) {
    std::mt19937 random(55);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    // A field of random values on a grid of the given spacing, bilinear between them.
    const auto field = [&](int32_t Aspacing) {
        const int32_t columns = Awidth / Aspacing + 2, rows = Aheight / Aspacing + 2;
        std::vector<double> grid(static_cast<size_t>(columns) * rows);
        for (double& value : grid)
            value = uniform(random);
        return [=](int32_t Ax, int32_t Ay) {
            const double u = double(Ax) / Aspacing, v = double(Ay) / Aspacing;
            const auto i = static_cast<int32_t>(u), j = static_cast<int32_t>(v);
            const double fu = u - i, fv = v - j;
            const auto at = [&](int32_t Ac, int32_t Ar) {
                return grid[static_cast<size_t>(Ar) * columns + Ac];
            };
            return (at(i, j) * (1 - fu) + at(i + 1, j) * fu) * (1 - fv) +
                   (at(i, j + 1) * (1 - fu) + at(i + 1, j + 1) * fu) * fv;
        };
    };
    std::vector<std::function<double(int32_t, int32_t)>> octaves, hues;
    for (const int32_t spacing : {64, 32, 16, 8, 4})
        octaves.emplace_back(field(spacing));
    for (int32_t c = 0; c < 3; ++c)
        hues.emplace_back(field(48));
    TRgbaPicture picture{Awidth, Aheight, std::vector<uint8_t>(static_cast<size_t>(Awidth) * Aheight * 4)};
    for (int32_t y = 0; y < Aheight; ++y)
        for (int32_t x = 0; x < Awidth; ++x) {
            double brightness = 120;
            for (size_t o = 0; o < octaves.size(); ++o)
                brightness += 60.0 / (1 << o) * octaves[o](x, y);
            uint8_t* pixel = picture.pixels.data() + (static_cast<size_t>(y) * Awidth + x) * 4;
            for (int32_t c = 0; c < 3; ++c)
                pixel[c] = static_cast<uint8_t>(std::clamp(
                    brightness * (1.0 - 0.15 * c) + 25 * hues[c](x, y) + 4 * uniform(random), 0.0, 255.0));
            const bool inHole =
                std::abs(x - Awidth / 2) < Awidth / 5 && std::abs(y - Aheight / 2) < Aheight / 7;
            pixel[3] = Aalpha == TAlpha::gradient ? static_cast<uint8_t>(255 * (x + y) / (Awidth + Aheight))
                       : Aalpha == TAlpha::hole   ? (inHole ? 0 : 255)
                                                  : 255;
        }
    return picture;
}

// The judge's view of a DDS file against the levels it was made of: its FourCC, whether it
// holds exactly those levels, the PSNR of the top level and the worst of all levels, and
// the largest alpha difference on the top level (DXT1: against the source cut at 128). The
// first Ajudged levels are judged; colours only where DXT1 keeps them opaque.
struct TJudged {
    std::string fourcc, complete;
    double top = 0, worst = 0;
    int32_t alpha = 0;
};

TJudged judge(const test::TTempDir& Adir, const std::vector<TRgbaPicture>& Alevels,
              const std::vector<uint8_t>& Adds, const std::string& Aname, size_t Ajudged) {
    std::string raw;
    for (const TRgbaPicture& level : Alevels)
        raw.append(level.pixels.begin(), level.pixels.end());
    const std::string path = Adir.write(Aname + ".dds", std::string(Adds.begin(), Adds.end()));
    const std::string source = Adir.write(Aname + ".rgba", raw);
    std::istringstream out(test::runPython(
        R"(
import sys, numpy
sys.path.insert(0, sys.argv[4])
import ddslevels
data = open(sys.argv[1], 'rb').read()
raw = numpy.fromfile(sys.argv[2], dtype=numpy.uint8)
judged = int(sys.argv[3])
dxt1 = data[84:88] == b'DXT1'
decoded, at = ddslevels.levels(data)
used, psnrs, alpha = 0, [], 0
for n, level in enumerate(decoded):
    h, w = level.shape[:2]
    want = raw[used:used + h * w * 4].reshape(h, w, 4).astype(numpy.float64)
    used += h * w * 4
    if n >= judged:
        continue
    got = level.astype(numpy.float64)
    kept = want[:, :, 3] >= 128 if dxt1 else want[:, :, 3] >= 0
    mse = ((got[:, :, :3] - want[:, :, :3]) ** 2)[kept].mean()
    psnrs.append(99.0 if mse == 0 else 10 * numpy.log10(255 ** 2 / mse))
    if n == 0:
        expected = numpy.where(want[:, :, 3] < 128, 0, 255) if dxt1 else want[:, :, 3]
        alpha = int(numpy.abs(got[:, :, 3] - expected).max())
print(data[84:88].decode(), 'complete' if at == len(data) and used == raw.size else 'sizes-differ',
      '%.2f %.2f %d' % (psnrs[0], min(psnrs), alpha))
)",
        {path, source, std::to_string(Ajudged), std::string(VX_SOURCE_DIR) + "/tests/support/python"}));
    TJudged judged;
    out >> judged.fourcc >> judged.complete >> judged.top >> judged.worst >> judged.alpha;
    EXPECT_TRUE(out) << Aname;
    return judged;
}

std::vector<TRgbaPicture> withLevels(TRgbaPicture Atop) {
    std::vector<TRgbaPicture> levels{std::move(Atop)};
    while (levels.back().width > 1 || levels.back().height > 1)
        levels.push_back(halvePicture(levels.back()));
    return levels;
}

// The fast fit keeps photos above 30 dB at every level and close to squish's cluster fit (a
// fit without the least-squares refinement falls 1.5 dB behind); DXT1 stays opaque where the
// picture is (a block written in three-colour mode would decode black and transparent), and
// DXT1 pictures with transparent pixels and DXT5 alpha decode as they should.
TEST(DDSFastFit, KeepsPhotosAbove30dBAtEveryLevelAndCloseToTheClusterFit) {
    struct TCase {
        const char* what;
        int32_t width, height;
        TAlpha alpha;
        bool dxt5;
        const char* fourcc;
        int32_t alphaError; // largest alpha difference allowed
    };
    const TCase cases[] = {
        {"opaque photo", 128, 128, TAlpha::opaque, false, "DXT1", 0},
        {"photo with an alpha gradient", 128, 128, TAlpha::gradient, true, "DXT5", 1},
        {"odd size, partial blocks at every level", 75, 49, TAlpha::opaque, false, "DXT1", 0},
        {"DXT1 with a transparent hole", 32, 32, TAlpha::hole, false, "DXT1", 0},
    };
    test::TTempDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TRgbaPicture> levels = withLevels(photo(c.width, c.height, c.alpha));
        const TJudged fast =
            judge(dir, levels, writeDDS(levels, c.dxt5, DXT_FIT_FAST), "fast", levels.size());
        EXPECT_EQ(fast.fourcc, c.fourcc);
        EXPECT_EQ(fast.complete, "complete");
        EXPECT_GE(fast.worst, 30.0);
        EXPECT_LE(fast.alpha, c.alphaError);
        const TJudged cluster = judge(dir, levels, writeDDS(levels, c.dxt5, 0), "cluster", 1);
        EXPECT_GE(fast.top, cluster.top - 0.5) << "cluster fit " << cluster.top;
    }
}

} // namespace
