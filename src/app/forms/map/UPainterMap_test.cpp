/*
 * Checks the map's fit, margins, rounding, rejection of bad axes, visibility and pixel
 * conversions. The first tests use small windows whose results can be worked out by hand. The last
 * two draw turned and skewed maps from seededMaps: one compares pixels with a separate numpy
 * calculation, the other sends pixels to coordinates and back. Each test builds its own maps, sets
 * margins and size first and then calls updatemap or updaterect, since the conversions depend on
 * that order.
 */
#include "app/forms/map/UPainterMap.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>

namespace vx {
namespace {

TFloat2d P(double Ax, double Ay) {
    return makeFloat2d(Ax, Ay);
}

// The fit divides and multiplies again, so results are compared within 1e-9 rather than exactly.
void expectPoint(const TFloat2d& Aactual, const TFloat2d& Aexpected, const std::string& Awhat) {
    EXPECT_NEAR(Aactual.x, Aexpected.x, 1e-9) << Awhat;
    EXPECT_NEAR(Aactual.y, Aexpected.y, 1e-9) << Awhat;
}

TEST(PainterMap, FitsTheRequestedSquareIntoTheWindowByModeAndScale) {
    struct Case {
        TPainterMapMode mode;
        TPainterMapScale scale;
        TFloat2d zero, xx, yy;
    };
    using M = TPainterMapMode;
    const TPainterMapScale aspect = TPainterMapScale::MAPSCALE_ASPECT;
    const TPainterMapScale none = TPainterMapScale::MAPSCALE_NONE;
    // The window is twice as wide as high and the request is square. MAPMODE_MINXY takes a =
    // min(0.5, 1) = 0.5, so y shrinks to 50 and starts at 25, cropped equally at both ends.
    // MAPMODE_CONSTX has the same a but keeps the corner at 0. MAPMODE_CONSTY has a = 1, which
    // widens x to 200 from the same corner. Without aspect the mode has no influence.
    const Case cases[] = {
        {M::MAPMODE_MAXXY, aspect, P(-50, 0), P(200, 0), P(0, 100)},
        {M::MAPMODE_MINXY, aspect, P(0, 25), P(100, 0), P(0, 50)},
        {M::MAPMODE_CONSTX, aspect, P(0, 0), P(100, 0), P(0, 50)},
        {M::MAPMODE_CONSTY, aspect, P(0, 0), P(200, 0), P(0, 100)},
        {M::MAPMODE_MAXXY, none, P(0, 0), P(100, 0), P(0, 100)},
        {M::MAPMODE_MINXY, none, P(0, 0), P(100, 0), P(0, 100)},
        {M::MAPMODE_CONSTX, none, P(0, 0), P(100, 0), P(0, 100)},
        {M::MAPMODE_CONSTY, none, P(0, 0), P(100, 0), P(0, 100)},
    };
    for (const Case& c : cases) {
        const std::string what = "mode " + std::to_string(static_cast<int>(c.mode)) + " scale " +
                                 std::to_string(static_cast<int>(c.scale));
        TPainterMap map;
        map.mapmode = c.mode;
        map.mapscale = c.scale;
        map.setSize(200, 100);
        EXPECT_TRUE(map.updatemap(P(0, 0), P(100, 0), P(0, 100))) << what;
        EXPECT_TRUE(map.valid()) << what;
        expectPoint(map.ks().zero(), c.zero, what + " zero");
        expectPoint(map.ks().xx(), c.xx, what + " xx");
        expectPoint(map.ks().yy(), c.yy, what + " yy");
        // Both axes are parallel to the coordinate axes and positive, so the bounds are simply
        // zero and the opposite corner.
        expectPoint(map.boundmin(), c.zero, what + " boundmin");
        expectPoint(map.boundmax(), P(c.zero.x + c.xx.x, c.zero.y + c.yy.y), what + " boundmax");
    }
}

TEST(PainterMap, UnitCornersAndMarginsTakeEffectWithTheNextSize) {
    TPainterMap map;
    map.setSize(200, 100);
    // Set after the size on purpose: the width and height must stay at 200 and 100 until setSize
    // runs again.
    map.setMargin(QPoint(7, 5), QPoint(3, 11));
    EXPECT_EQ(map.getWidthWithoutMargins(), 200);
    EXPECT_EQ(map.getHeightWithoutMargins(), 100);
    map.setSize(200, 100);
    EXPECT_EQ(map.getWidthWithoutMargins(), 190);
    EXPECT_EQ(map.getHeightWithoutMargins(), 84);
    EXPECT_EQ(map.rightBottom(), QPoint(197, 89));
    // The area is 190 x 84, exactly one unit per drawable pixel, so the aspect fit changes
    // nothing.
    ASSERT_TRUE(map.updaterect(P(10, 20), P(200, 104)));
    // Unit (0, 0) is the lower-left corner: x is the left margin 7, y is 5 + 84 = 89. Unit (1, 1)
    // gives 7 + 190 = 197 and y = 5.
    EXPECT_EQ(map.getPixel(P(0, 0)), QPoint(7, 89));
    EXPECT_EQ(map.getPixel(P(1, 1)), QPoint(197, 5));
    expectPoint(map.getCoordLocal(7, 89), map.ks().zero(), "lower-left pixel");
    expectPoint(map.getCoordLocal(QPoint(197, 5)),
                P(map.ks().zero().x + map.ks().xx().x, map.ks().zero().y + map.ks().yy().y),
                "upper-right pixel");
}

TEST(PainterMap, PixelsRoundHalvesToEvenAndSaturate) {
    // The halves go to the even neighbour on both sides of zero, and the infinities end at the
    // same limits as the huge finite values.
    const std::pair<double, int32_t> cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {0.49999999, 0},
        {1e300, 1 << 30},
        {-1e300, -(1 << 30)},
        {std::numeric_limits<double>::infinity(), 1 << 30},
        {-std::numeric_limits<double>::infinity(), -(1 << 30)},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(roundPixel(value), expected) << value;

    // A drawable width of 4 makes the unit x of 0.125 the pixel 0.5 and of 0.625 the pixel 2.5.
    TPainterMap map;
    // The margin comes before the size, so 14 - 10 leaves the drawable width of 4.
    map.setMargin(QPoint(10, 0), QPoint(0, 0));
    map.setSize(14, 4);
    ASSERT_TRUE(map.updaterect(P(0, 0), P(4, 4)));
    EXPECT_EQ(map.getPixel(P(0.125, 0.125)), QPoint(10, 4));
    EXPECT_EQ(map.getPixel(P(0.625, 0.625)), QPoint(12, 2));
    // Local (2.5, 1.5) is unit (0.625, 0.375), that is 2.5 and 1.5 pixels. Both round to 2, giving
    // x = 10 + 2 and y = 4 - 2.
    EXPECT_EQ(map.getPixelLocal(2.5, 1.5), QPoint(12, 2));
    EXPECT_EQ(map.getPixelsX(2.5), 2);
    EXPECT_EQ(map.getPixelLocalX(0.5), 10);
    EXPECT_EQ(map.getPixelLocalY(1.5), 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // getPixel treats the axes separately: the NaN becomes 0 plus the left margin, while y is held
    // at 2^30 before the flip.
    EXPECT_EQ(map.getPixel(P(nan, 1e300)), QPoint(10, 4 - (1 << 30)));
    EXPECT_EQ(map.getPixelLocal(-1e300, 2), QPoint(10 - (1 << 30), 2));
    // makeLocalMap multiplies each coordinate into both results, and NaN times a zero entry is
    // still NaN.
    EXPECT_EQ(map.getPixelLocal(2, nan), QPoint(10, 4)) << "a NaN spreads to both axes";
}

TEST(PainterMap, ParallelVanishingOrNonFiniteAxesAndEmptyAreasAreInvalid) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        int32_t width, height;
        TPainterMapScale scale;
        TFloat2d zero, xx, yy;
    };
    const TPainterMapScale aspect = TPainterMapScale::MAPSCALE_ASPECT;
    const TPainterMapScale none = TPainterMapScale::MAPSCALE_NONE;
    // Each row fails for its own reason. The parallel axes give det = 10 * 20 - 10 * 20 = 0, and
    // the vanishing ones 1e-10, below the 1e-8 limit. An empty width or height makes the scale
    // infinite, and infinity times 0 is NaN. The NaN zero leaves det finite and is caught by the
    // check of the zero point, while the infinite axis makes det infinite.
    const Case cases[] = {
        {"parallel", 200, 100, none, P(0, 0), P(10, 10), P(20, 20)},
        {"vanishing", 200, 100, none, P(0, 0), P(1e-5, 0), P(0, 1e-5)},
        {"no width", 0, 100, aspect, P(0, 0), P(100, 0), P(0, 100)},
        {"no height", 200, 0, aspect, P(0, 0), P(100, 0), P(0, 100)},
        {"nan zero", 200, 100, none, P(nan, 0), P(100, 0), P(0, 100)},
        {"infinite axis", 200, 100, none, P(0, 0), P(inf, 0), P(0, 100)},
    };
    for (const Case& c : cases) {
        TPainterMap map;
        map.mapscale = c.scale;
        map.setSize(c.width, c.height);
        EXPECT_FALSE(map.updatemap(c.zero, c.xx, c.yy)) << c.what;
        EXPECT_FALSE(map.valid()) << c.what;
        // A rejected map must have a zero inverse, so any finite vector comes out as (0, 0) rather
        // than as a leftover or NaN.
        expectPoint(map.ks().makeLocalMap(P(3, 4)), P(0, 0), std::string(c.what) + " inverse");
    }
}

TEST(PainterMap, RectanglesTouchingTheBoundsAreVisibleAndBeyondThemNot) {
    TPainterMap map;
    // With the aspect kept, the 10 x 20 area would be widened to 20 x 20 in this square window and
    // the bounds below would not hold.
    map.mapscale = TPainterMapScale::MAPSCALE_NONE;
    map.setSize(100, 100);
    // A non-zero offset makes global and local results differ, so mixing up the two levels would
    // show.
    map.globloc().zero = P(1000, 2000);
    ASSERT_TRUE(map.updaterect(P(0, 0), P(10, 20)));
    const double tiny = 1e-9;
    // This rectangle and the next share just one corner with the bounds; the three after them miss
    // by 1e-9 on a single axis, which is enough to hide them.
    EXPECT_TRUE(map.isLocalRectVisible(P(-5, -5), P(0, 0)));
    EXPECT_TRUE(map.isLocalRectVisible(P(10, 20), P(15, 25)));
    EXPECT_FALSE(map.isLocalRectVisible(P(-5, -5), P(-tiny, 5)));
    EXPECT_FALSE(map.isLocalRectVisible(P(10 + tiny, 0), P(15, 5)));
    EXPECT_FALSE(map.isLocalRectVisible(P(0, 20 + tiny), P(5, 25)));
    EXPECT_TRUE(map.isLocalPointVisible(P(10, 0)));
    EXPECT_FALSE(map.isLocalPointVisible(P(10 + tiny, 0)));
    // Minus the offset, the lower corner is local (10, 20), which touches the upper bound. The
    // point on the next line is local (-990, -1980), far outside.
    EXPECT_TRUE(map.isGlobalRectVisible(P(1010, 2020), P(1011, 2021)));
    EXPECT_FALSE(map.isGlobalPointVisible(P(10, 20)));
    // Only the sides that stick out move: min.x from -3 to 0 and max.x from 30 to 10. The y range
    // lies inside and stays.
    TFloat2d min = P(-3, 5), max = P(30, 7);
    map.clipToBounds(min, max);
    expectPoint(min, P(0, 5), "clipped min");
    expectPoint(max, P(10, 7), "clipped max");
    expectPoint(map.getAxisBoundX(), P(0, 10), "x range");
    expectPoint(map.getAxisBoundY(), P(0, 20), "y range");
    map.adjustZero(P(2, -1));
    expectPoint(map.boundmin(), P(2, -1), "shifted");
    // After the shift the map shows x from 2 to 12 and y from -1 to 19. Global (1002, 2019) is
    // local (2, 19), its upper-left corner, hence pixel (0, 0).
    EXPECT_EQ(map.getPixelGlobal(1002, 2019), QPoint(0, 0));
}

// The coordinate rules written once more in numpy: for each row (mode, scale, client width
// and height, margins, requested zero, xx, yy, a local point) the pixel of the point.
const char* const numpyPixels = R"(
import sys
import numpy as np
d = np.loadtxt(sys.argv[1], ndmin=2)
mode, scale, W, H, ml, mt, mr, mb, zx, zy, xxx, xxy, yyx, yyy, px, py = d.T
w = W - ml - mr
h = H - mt - mb
lx = np.hypot(xxx, xxy)
ly = np.hypot(yyx, yyy)
a = np.select([mode == 1, mode == 2, mode == 3],
              [np.minimum(lx / w, ly / h), lx / w, ly / h], np.maximum(lx / w, ly / h))
fill = (mode == 0) | (mode == 1)
c = np.where(fill, a * w - lx, 0.0)
b = np.where(fill, a * h - ly, 0.0)
asp = scale == 1
fx = c / 2.0 / lx
fy = b / 2.0 / ly
nzx = np.where(asp, zx - fx * xxx - fy * yyx, zx)
nzy = np.where(asp, zy - fx * xxy - fy * yyy, zy)
nxxx = np.where(asp, a * w / lx * xxx, xxx)
nxxy = np.where(asp, a * w / lx * xxy, xxy)
nyyx = np.where(asp, a * h / ly * yyx, yyx)
nyyy = np.where(asp, a * h / ly * yyy, yyy)
det = nxxx * nyyy - nxxy * nyyx
dx = px - nzx
dy = py - nzy
u = (nyyy / det) * dx + (-nyyx / det) * dy
v = (-nxxy / det) * dx + (nxxx / det) * dy
x = ml + np.rint(u * w)
y = mt + h - np.rint(v * h)
for i in range(len(x)):
    print(int(x[i]), int(y[i]))
)";

// Keeps the request as it was before the fit, because ks() holds only the fitted axes and numpy
// has to do the fit itself.
struct TSeededMap {
    TPainterMap map;
    int32_t width, height;
    TFloat2d zero, xx, yy;
};

// Maps of every mode and scale, turned and skewed, with margins and large coordinates.
std::vector<TSeededMap> seededMaps(uint32_t Aseed, int32_t Acount) {
    // A fixed seed repeats the same maps from run to run with the same standard library.
    std::mt19937 random(Aseed);
    auto uniform = [&](double Alow, double Ahigh) {
        return std::uniform_real_distribution<double>(Alow, Ahigh)(random);
    };
    auto integer = [&](int32_t Alow, int32_t Ahigh) {
        return std::uniform_int_distribution<int32_t>(Alow, Ahigh)(random);
    };
    std::vector<TSeededMap> maps(Acount);
    for (TSeededMap& m : maps) {
        // The numbers follow the order of the enumerators, and the Python script selects its
        // formulas by the same numbers.
        m.map.mapmode = static_cast<TPainterMapMode>(integer(0, 3));
        m.map.mapscale = static_cast<TPainterMapScale>(integer(0, 1));
        m.map.setMargin(QPoint(integer(0, 20), integer(0, 20)), QPoint(integer(0, 20), integer(0, 20)));
        // Margins take at most 40 pixels, so at least 20 remain drawable in each direction.
        m.width = integer(60, 900);
        m.height = integer(60, 900);
        m.map.setSize(m.width, m.height);
        const double angle = uniform(-3.2, 3.2);
        const double skew = uniform(-0.4, 0.4);
        const double lx = uniform(1.0, 5000.0), ly = uniform(1.0, 5000.0);
        m.zero = P(uniform(-1e5, 1e5), uniform(-1e5, 1e5));
        m.xx = P(lx * std::cos(angle), lx * std::sin(angle));
        // The axes are at right angles except for the skew. The determinant is lx * ly *
        // cos(skew), and with a skew of at most 0.4 and lengths of at least 1 it stays well away
        // from zero, so the requests are usable.
        m.yy = P(-ly * std::sin(angle + skew), ly * std::cos(angle + skew));
        m.map.updatemap(m.zero, m.xx, m.yy);
    }
    return maps;
}

TEST(PainterMap, SeededMapsPutPointsWhereNumpyPutsThem) {
    test::TTempDir dir;
    std::mt19937 random(75);
    std::ostringstream rows;
    std::vector<QPoint> pixels;
    for (TSeededMap& m : seededMaps(2026, 40)) {
        ASSERT_TRUE(m.map.valid());
        for (int i = 0; i < 25; ++i) {
            // The range goes past 0 and 1 so that points outside the window are compared too.
            const double u = std::uniform_real_distribution<double>(-0.2, 1.2)(random);
            const double v = std::uniform_real_distribution<double>(-0.2, 1.2)(random);
            // Unit coordinates of the fitted map are turned back into a local point, which keeps
            // the samples in or near the window whatever the map's size and position.
            const TFloat2d local = m.map.ks().makeGlobal(u, v);
            pixels.push_back(m.map.getPixelLocal(local));
            // Eight integers of up to 11 characters and eight numbers of up to 24, each with a
            // separator, need at most 296 characters.
            char row[512];
            // Seventeen significant digits carry a double through text unchanged, so both sides
            // start from identical input.
            std::snprintf(row, sizeof row,
                          "%d %d %d %d %d %d %d %d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n",
                          static_cast<int>(m.map.mapmode), static_cast<int>(m.map.mapscale), m.width,
                          m.height, m.map.marginLeftTop().x(), m.map.marginLeftTop().y(),
                          m.map.marginRightBottom().x(), m.map.marginRightBottom().y(), m.zero.x, m.zero.y,
                          m.xx.x, m.xx.y, m.yy.x, m.yy.y, local.x, local.y);
            rows << row;
        }
    }
    // All 1000 points go through one Python run, and the answers come back in the order of the
    // rows.
    std::istringstream expected(test::runPython(numpyPixels, {dir.write("points.txt", rows.str())}));
    for (size_t i = 0; i < pixels.size(); ++i) {
        int x = 0, y = 0;
        // Stops at the first missing pair, since the later comparisons would only see zeros.
        ASSERT_TRUE(expected >> x >> y) << "numpy gave too few pixels";
        EXPECT_EQ(pixels[i], QPoint(x, y)) << "point " << i;
    }
}

// getCoordLocal does not round, so the way back lands within a tiny error of a whole pixel and
// roundPixel removes it. Equality can therefore be exact even for turned maps.
TEST(PainterMap, PixelToLocalToPixelIsExact) {
    for (TSeededMap& m : seededMaps(7, 20)) {
        ASSERT_TRUE(m.map.valid());
        const QPoint leftTop = m.map.leftTop(), rightBottom = m.map.rightBottom();
        // Starts and ends 3 pixels outside the drawable area, as the conversions must hold there
        // too.
        for (int y = leftTop.y() - 3; y <= rightBottom.y() + 3; y += 7)
            for (int x = leftTop.x() - 3; x <= rightBottom.x() + 3; x += 5) {
                ASSERT_EQ(m.map.getPixelLocal(m.map.getCoordLocal(x, y)), QPoint(x, y));
                // Doubles near 5.6e6 are about 1e-9 apart, far finer than a pixel of these maps,
                // so adding and removing the offset must not change the result.
                m.map.globloc().zero = P(3.5e6, 5.6e6);
                ASSERT_EQ(m.map.getPixelGlobal(m.map.getCoordGlobal(QPoint(x, y))), QPoint(x, y));
            }
    }
}

} // namespace
} // namespace vx
