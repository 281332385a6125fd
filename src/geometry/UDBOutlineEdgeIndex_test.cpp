// The edge index of the point test against the walk it replaces: the same answer for every
// point, on edges, corners and gaps included.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline2dmm.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlineEdgeIndex.h"

namespace vx {
namespace {

// Outlines on a coarse integer grid, so that query points on the same grid hit corners,
// edges, horizontal runs and crossings exactly: closed or open, self-crossing, with
// repeated points and gap flags.
void randomGridOutline(std::mt19937& Arandom, TDBOutlineAbstract& Aout) {
    std::uniform_int_distribution<int> coord(-6, 6);
    std::uniform_int_distribution<int> size(1, 40);
    const int n = size(Arandom);
    for (int i = 0; i < n; ++i)
        Aout.add(makeFloat2d(coord(Arandom), coord(Arandom)), i % 5 == 0 ? OUTLINE_FLAG_GAP : 0);
    if (Arandom() % 3 != 0)
        Aout.close();
}

TEST(OutlineEdgeIndex, AnswersAsTheWalkOnSeededGridOutlines) {
    std::mt19937 random(20261213);
    int64_t inside = 0;
    for (int round = 0; round < 400; ++round) {
        TDBOutline2d outline;
        randomGridOutline(random, outline);
        const TDBOutlineEdgeIndex index(outline);
        for (double x = -7; x <= 7; x += 0.5) {
            for (double y = -7; y <= 7; y += 0.5) {
                const TFloat2d p = makeFloat2d(x, y);
                const bool walk = outline.checkPointByWalk(p);
                ASSERT_EQ(index.contains(p), walk) << "round " << round << " at " << x << "," << y;
                inside += walk;
            }
        }
    }
    // The table is only worth something when both answers occur often.
    EXPECT_GT(inside, 10000);
}

TEST(OutlineEdgeIndex, AnswersAsTheWalkOnALargeSmoothOutlineAndOddCoordinates) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    TDBOutline2d star;
    for (int i = 0; i < 5000; ++i) {
        const double a = (i + 0.5 * unit(random)) * 2.0 * M_PI / 5000;
        const double r = 1000.0 * (0.6 + 0.4 * unit(random));
        star.add(makeFloat2d(4.5e6 + r * std::cos(a), 5.8e6 + r * std::sin(a)), 0);
    }
    star.close();
    const TDBOutlineEdgeIndex index(star);
    EXPECT_GT(index.bandCount(), 100);
    std::uniform_real_distribution<double> around(-1100.0, 1100.0);
    for (int i = 0; i < 4000; ++i) {
        const TFloat2d p = makeFloat2d(4.5e6 + around(random), 5.8e6 + around(random));
        ASSERT_EQ(index.contains(p), star.checkPointByWalk(p)) << i;
    }
    // Corners of the outline itself, and points that are not numbers or lie far off.
    for (int i = 1; i <= star.count(); i += 97)
        ASSERT_EQ(index.contains(star.item2d(i)), star.checkPointByWalk(star.item2d(i))) << i;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const TFloat2d& p : {makeFloat2d(nan, 5.8e6), makeFloat2d(4.5e6, nan), makeFloat2d(inf, 5.8e6),
                              makeFloat2d(4.5e6, -inf), makeFloat2d(1e300, 1e300)})
        EXPECT_EQ(index.contains(p), star.checkPointByWalk(p));
}

TEST(OutlineEdgeIndex, OutlinesWithUnusableCoordinatesAnswerAsTheWalk) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::mt19937 random(3);
    for (const double odd : {nan, inf, -inf, 1e300, -1e300}) {
        for (int round = 0; round < 40; ++round) {
            TDBOutline2d outline;
            randomGridOutline(random, outline);
            outline.getItemFloat2dData(1 + static_cast<int32_t>(random() % outline.count()))->y = odd;
            if (round % 2)
                outline.getItemFloat2dData(1 + static_cast<int32_t>(random() % outline.count()))->x = odd;
            const TDBOutlineEdgeIndex index(outline);
            for (double x = -7; x <= 7; x += 1)
                for (double y = -7; y <= 7; y += 1)
                    ASSERT_EQ(index.contains(makeFloat2d(x, y)), outline.checkPointByWalk(makeFloat2d(x, y)))
                        << odd << " round " << round;
        }
    }
}

// The outline builds its index once asked often, and drops it on any change: a point
// moved in place (with the refresh that in-place edits call), added or deleted changes
// the answer exactly as it changes the walk's.
TEST(OutlineEdgeIndex, IsDroppedOnEveryChange) {
    auto square = [](TDBOutlineAbstract& Aout) {
        for (int i = 0; i <= 100; ++i)
            Aout.add(makeFloat2d(i, 0), 0);
        for (int i = 1; i <= 100; ++i)
            Aout.add(makeFloat2d(100, i), 0);
        for (int i = 99; i >= 0; --i)
            Aout.add(makeFloat2d(i, 100), 0);
        for (int i = 99; i >= 0; --i)
            Aout.add(makeFloat2d(0, i), 0);
    };
    const TFloat2d p = makeFloat2d(150, 50);
    TDBOutline2d plain;
    TDBOutline2dmm boxed;
    TDBOutline3d heights;
    for (TDBOutlineAbstract* outline : std::vector<TDBOutlineAbstract*>{&plain, &boxed, &heights}) {
        square(*outline);
        for (int i = 0; i < 50; ++i)
            ASSERT_FALSE(outline->checkPoint(p));
        // Push the right edge out to x = 200 in place.
        for (int i = 101; i <= 200; ++i)
            outline->getItemFloat2dData(i)->x = 200;
        outline->refresh();
        EXPECT_TRUE(outline->checkPoint(p)) << outline->className();
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(outline->checkPoint(p));
        outline->deleteItems(101, 200);
        EXPECT_FALSE(outline->checkPoint(p)) << outline->className();
        outline->pan(makeFloat2d(100, 0));
        EXPECT_TRUE(outline->checkPoint(p)) << outline->className();
        outline->swap();
        EXPECT_EQ(outline->checkPoint(p), outline->checkPointByWalk(p));
        outline->clear();
        EXPECT_FALSE(outline->checkPoint(p));
    }
}

} // namespace
} // namespace vx
