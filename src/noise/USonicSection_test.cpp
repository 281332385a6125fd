#include "noise/USonicSection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "geodesy/stationing/UIntervals2d.h"

namespace vx {
namespace {

TFloat2d p(double At, double Az) {
    return makeFloat2d(At, Az);
}

struct TSegment {
    TFloat2d left, right;
};

// The highest of the segments over At: a segment counts over its t range (1e-8 wider),
// an upright one with its top.
double envelope(const std::vector<TSegment>& Asegments, double At) {
    double highest = -1e300;
    for (const TSegment& s : Asegments) {
        if (At < s.left.x - 1e-8 || At > s.right.x + 1e-8)
            continue;
        const double z = s.right.x - s.left.x > 1e-8
                             ? s.left.y + (At - s.left.x) / (s.right.x - s.left.x) * (s.right.y - s.left.y)
                             : std::max(s.left.y, s.right.y);
        highest = std::max(highest, z);
    }
    return highest;
}

TEST(SonicSectionProfile, MergedSegmentsFormTheirUpperEnvelope) {
    for (const uint32_t seed : {1u, 72u, 555u, 9001u}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> where(0, 100);
        std::uniform_real_distribution<double> length(0.5, 25);
        std::uniform_real_distribution<double> height(0, 12);
        TSonicSectionProfile profile;
        std::vector<TSegment> merged;
        for (int i = 0; i < 40; ++i) {
            const double t = where(random);
            // Every seventh is an upright stroke, as a wall's face gives.
            const double right = i % 7 == 3 ? t : t + length(random);
            const TSegment s{p(t, height(random)), p(right, height(random))};
            // An end is over where an obstacle merged before already stands.
            const auto over = [&](double At) {
                return std::any_of(merged.begin(), merged.end(),
                                   [&](const TSegment& Ao) { return Ao.left.x <= At && At <= Ao.right.x; });
            };
            profile.add(s.left, s.right, over(s.left.x), over(s.right.x));
            merged.push_back(s);
        }
        ASSERT_GT(profile.maxind(), 10) << seed;
        double first = 1e300;
        double last = -1e300;
        for (const TSegment& s : merged) {
            first = std::min(first, s.left.x);
            last = std::max(last, s.right.x);
        }
        EXPECT_NEAR(profile.getItemData(1)->vertex.x, first, 1e-8) << seed;
        EXPECT_NEAR(profile.getItemData(profile.maxind())->vertex.x, last, 1e-8) << seed;
        for (int32_t i = 1; i <= profile.maxind(); ++i) {
            const TFloat2d& v = profile.getItemData(i)->vertex;
            EXPECT_NEAR(v.y, envelope(merged, v.x), 1e-9) << seed << " vertex " << i << " at " << v.x;
            if (i > 1)
                EXPECT_GT(v.x, profile.getItemData(i - 1)->vertex.x) << seed << " vertex " << i;
        }
    }
}

TEST(SonicSectionProfile, MergingCases) {
    TSonicSectionProfile profile;
    profile.add(p(0, 1), p(10, 1), false, false);
    // A higher segment over lower vertices deletes them.
    profile.add(p(-1, 3), p(11, 3), false, false);
    ASSERT_EQ(profile.maxind(), 2);
    EXPECT_EQ(profile.getItemData(1)->vertex.x, -1.0);
    EXPECT_EQ(profile.getItemData(2)->vertex.x, 11.0);
    // An upright stroke becomes one point at its top; under the profile and over obstacles
    // it is left out.
    profile.add(p(4, 0), p(4, 9), true, true);
    profile.add(p(6, 0), p(6, 2), true, true);
    ASSERT_EQ(profile.maxind(), 3);
    EXPECT_EQ(profile.getItemData(2)->vertex.x, 4.0);
    EXPECT_EQ(profile.getItemData(2)->vertex.y, 9.0);
    // A point within 1e-8 of a vertex raises it.
    profile.add(p(4 + 5e-9, 0), p(4 + 5e-9, 12), true, true);
    ASSERT_EQ(profile.maxind(), 3);
    EXPECT_EQ(profile.getItemData(2)->vertex.y, 12.0);
    double value = 0.0;
    EXPECT_FALSE(profile.getValue(-2, value));
    EXPECT_FALSE(profile.getValue(12, value));
    ASSERT_TRUE(profile.getValue(11, value));
    EXPECT_EQ(value, 3.0);
    ASSERT_TRUE(profile.getValue(7.5, value));
    EXPECT_DOUBLE_EQ(value, 7.5);
    profile.mul(2, 0.5);
    profile.pan(p(1, 1));
    EXPECT_EQ(profile.getItemData(2)->vertex.x, 9.0);
    EXPECT_EQ(profile.getItemData(2)->vertex.y, 7.0);
}

// scipy's upper hull of the source, the receiver and the profile points (Qhull leaves
// collinear points out): the hull vertices above the direct line in order of t, then the
// lengths ds, e and dr along source, hull and receiver.
const char* const UPPER_HULL = R"(import sys
import numpy as np
from scipy.spatial import ConvexHull
pts = np.loadtxt(sys.argv[1], ndmin=2)
ep, ip = pts[0], pts[1]
hull = ConvexHull(pts)
line = lambda t: ep[1] + (t - ep[0]) / (ip[0] - ep[0]) * (ip[1] - ep[1])
upper = sorted(pts[i].tolist() for i in hull.vertices if i >= 2 and pts[i][1] > line(pts[i][0]))
print(len(upper))
for t, z in upper:
    print('%.17g %.17g' % (t, z))
if upper:
    chain = np.array(upper)
    print('%.17g %.17g %.17g' % (np.hypot(*(chain[0] - ep)), np.sum(np.hypot(*np.diff(chain, axis=0).T)), np.hypot(*(ip - chain[-1]))))
else:
    print('%.17g 0 0' % np.hypot(*(ip - ep)))
)";

TEST(SonicSectionProfile, HullEqualsScipysUpperHullAndItsLengths) {
    int withHull = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> step(0.2, 6);
        std::uniform_real_distribution<double> slope(-1, 1);
        std::uniform_real_distribution<double> ends(-2, 14);
        TSonicSectionProfile profile;
        // Rolling ground with a few obstacles standing out.
        double t = step(random);
        double z = 0;
        std::vector<TFloat2d> points;
        while (t < 200) {
            z += slope(random);
            const double top = points.size() % 23 == 11 ? z + 8 : z;
            profile.add(t, top);
            points.push_back(p(t, top));
            t += step(random);
        }
        const TFloat2d ep = p(0, ends(random));
        const TFloat2d ip = p(200, ends(random));
        profile.calcHull(ep, ip);

        std::ostringstream text;
        text.precision(17);
        for (const TFloat2d& q : std::vector<TFloat2d>{ep, ip})
            text << q.x << ' ' << q.y << '\n';
        for (const TFloat2d& q : points)
            text << q.x << ' ' << q.y << '\n';
        test::TTempDir dir;
        std::istringstream scipy(test::runPython(UPPER_HULL, {dir.write("points.txt", text.str())}));
        size_t count = 0;
        scipy >> count;
        std::vector<TFloat2d> expected(count);
        for (TFloat2d& q : expected)
            scipy >> q.x >> q.y;
        std::vector<TFloat2d> mine;
        for (int32_t i = 1; i <= profile.maxind(); ++i)
            if (profile.getItemData(i)->hull)
                mine.push_back(profile.getItemData(i)->vertex);
        ASSERT_EQ(mine.size(), expected.size()) << seed;
        for (size_t i = 0; i < mine.size(); ++i) {
            EXPECT_EQ(mine[i].x, expected[i].x) << seed << " hull vertex " << i;
            EXPECT_EQ(mine[i].y, expected[i].y) << seed << " hull vertex " << i;
        }
        EXPECT_EQ(profile.hasHull(), !expected.empty()) << seed;
        withHull += !expected.empty();
        double ds = 0;
        double e = 0;
        double dr = 0;
        double eds = 0;
        double ee = 0;
        double edr = 0;
        scipy >> eds >> ee >> edr;
        profile.getE(ep, ip, ds, e, dr);
        EXPECT_NEAR(ds, eds, 1e-9) << seed;
        EXPECT_NEAR(e, ee, 1e-9) << seed;
        EXPECT_NEAR(dr, edr, 1e-9) << seed;
    }
    EXPECT_GE(withHull, 6);
}

TEST(SonicSectionProfile, HullCases) {
    TSonicSectionProfile profile;
    // No vertices: no hull, and the path is the direct line.
    profile.calcHull(p(0, 0), p(10, 0));
    EXPECT_FALSE(profile.hasHull());
    double ds = 0;
    double e = 0;
    double dr = 0;
    profile.getE(p(0, 0), p(6, 8), ds, e, dr);
    EXPECT_DOUBLE_EQ(ds, 10.0);
    EXPECT_EQ(e, 0.0);
    EXPECT_EQ(dr, 0.0);
    // One vertex above the chord is the whole hull.
    profile.add(3, 4);
    profile.add(8, -1);
    profile.calcHull(p(0, 0), p(10, 0));
    EXPECT_TRUE(profile.hasHull());
    EXPECT_TRUE(profile.getItemData(1)->hull);
    EXPECT_FALSE(profile.getItemData(2)->hull);
    profile.getE(p(0, 0), p(10, 0), ds, e, dr);
    EXPECT_DOUBLE_EQ(ds, 5.0);
    EXPECT_EQ(e, 0.0);
    EXPECT_DOUBLE_EQ(dr, std::hypot(7.0, 4.0));
    // An obstacle counts as over the hull only 1e-4 above it wherever they overlap.
    TSonicAnalyzerIntersection deck;
    deck.add(p(2, 6), p(5, 6));
    EXPECT_TRUE(profile.isOverHull(p(0, 0), p(10, 0), deck));
    TSonicAnalyzerIntersection low;
    low.add(p(2, 3), p(5, 3));
    EXPECT_FALSE(profile.isOverHull(p(0, 0), p(10, 0), low));

    // Under a rising direct line the higher of two vertices is taken first, but it lies
    // below the chord from the other one to the receiver and is pruned.
    TSonicSectionProfile rising;
    rising.add(2, 5);
    rising.add(8, 8.5);
    rising.calcHull(p(0, 0), p(10, 10));
    EXPECT_TRUE(rising.getItemData(1)->hull);
    EXPECT_FALSE(rising.getItemData(2)->hull);
    EXPECT_TRUE(rising.hasHull());
}

TEST(SonicSection, OwnsWhatItIsGivenUntilReset) {
    TSonicSection section;
    section.reset(p(1, 2), p(4, 6), 0, 5);
    EXPECT_EQ(section.tt().y, 5.0);
    section.addIntersections(std::make_unique<TSonicAnalyzerIntersection>(),
                             std::make_unique<TIntervals2d>());
    EXPECT_EQ(section.intersections().maxind(), 1);
    section.reset(p(0, 0), p(1, 0), 0, 1);
    EXPECT_EQ(section.intersections().maxind(), 0);
    EXPECT_EQ(section.ip().x, 1.0);
}

} // namespace
} // namespace vx
