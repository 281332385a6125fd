/*
 * Checks the section profile and the whole section against independent answers: a brute-force
 * upper envelope, scipy's convex hull and small cases worked by hand. The profile is tested first
 * by itself, then through a section fed with synthetic ground, blocks, decks and water. A section
 * is driven in a fixed order: reset, then the obstacles, then calcHull; the profile, lengths and
 * outlines describe that last computation. Items are numbered from 1 and maxind() is the last
 * number. Random input comes from fixed seeds, which the failure messages name, and the hull
 * comparisons run a Python that has numpy and scipy.
 */
#include "noise/USonicSection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "geodesy/stationing/UIntervals2d.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutline3d.h"
#include "scene/graph/UGridInterface.h"

namespace vx {
namespace {

// Serves for both planes: (t, z) in the section and (x, y) in plan.
TFloat2d p(double At, double Az) {
    return makeFloat2d(At, Az);
}

// The left end must not lie right of the right end in t; equal t makes the segment upright.
struct TSegment {
    TFloat2d left, right;
};

// The highest of the segments over At: a segment counts over its t range (1e-8 wider),
// an upright one with its top.
double envelope(const std::vector<TSegment>& Asegments, double At) {
    // Stays the answer where no segment covers At, far below any real height, so that a caller can
    // tell open ground from an obstacle by the difference alone.
    double highest = -1e300;
    for (const TSegment& s : Asegments) {
        if (At < s.left.x - 1e-8 || At > s.right.x + 1e-8)
            continue;
        // An upright segment has no t range to interpolate over and would divide by zero. The
        // limit is the distance within which the profile merges vertices.
        const double z = s.right.x - s.left.x > 1e-8
                             ? s.left.y + (At - s.left.x) / (s.right.x - s.left.x) * (s.right.y - s.left.y)
                             : std::max(s.left.y, s.right.y);
        highest = std::max(highest, z);
    }
    return highest;
}

// Merges 40 random segments one by one and compares each resulting vertex with the highest segment
// standing at its t.
TEST(SonicSectionProfile, MergedSegmentsFormTheirUpperEnvelope) {
    for (const uint32_t seed : {1u, 72u, 555u, 9001u}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> where(0, 100);
        std::uniform_real_distribution<double> length(0.5, 25);
        std::uniform_real_distribution<double> height(0, 12);
        TSonicSectionProfile profile;
        std::vector<TSegment> merged;
        for (int i = 0; i < 40; ++i) {
            // With i % 7 == 3 the strokes are i = 3, 10, 17, 24, 31 and 38, so they meet outlines
            // at different stages of growth.
            const double t = where(random);
            // Every seventh is an upright stroke, as a wall's face gives.
            const double right = i % 7 == 3 ? t : t + length(random);
            const TSegment s{p(t, height(random)), p(right, height(random))};
            // An end is over where an obstacle merged before already stands.
            const auto over = [&](double At) {
                return std::any_of(merged.begin(), merged.end(),
                                   [&](const TSegment& Ao) { return Ao.left.x <= At && At <= Ao.right.x; });
            };
            // The over flags have to be found before this segment joins the list; otherwise both
            // ends would be covered by the segment itself and count as over.
            profile.add(s.left, s.right, over(s.left.x), over(s.right.x));
            merged.push_back(s);
        }
        // The first and last vertices are read below, so a nearly empty profile must stop the test
        // here.
        ASSERT_GT(profile.maxind(), 10) << seed;
        double first = 1e300;
        double last = -1e300;
        for (const TSegment& s : merged) {
            first = std::min(first, s.left.x);
            last = std::max(last, s.right.x);
        }
        // The outer ends can only be matched to 1e-8, since a point that close to an existing
        // vertex raises that vertex and does not add its own t.
        EXPECT_NEAR(profile.getItemData(1)->vertex.x, first, 1e-8) << seed;
        EXPECT_NEAR(profile.getItemData(profile.maxind())->vertex.x, last, 1e-8) << seed;
        for (int32_t i = 1; i <= profile.maxind(); ++i) {
            const TFloat2d& v = profile.getItemData(i)->vertex;
            EXPECT_NEAR(v.y, envelope(merged, v.x), 1e-9) << seed << " vertex " << i << " at " << v.x;
            if (i > 1) {
                // Strictly increasing t: two vertices at the same t would leave the height there
                // ambiguous.
                EXPECT_GT(v.x, profile.getItemData(i - 1)->vertex.x) << seed << " vertex " << i;
            }
        }
    }
}

TEST(SonicSectionProfile, MergingCases) {
    TSonicSectionProfile profile;
    // Neither end is over anything, as the profile is still empty.
    profile.add(p(0, 1), p(10, 1), false, false);
    // A higher segment over lower vertices deletes them.
    profile.add(p(-1, 3), p(11, 3), false, false);
    // Of the four ends, those at 0 and 10 lie between -1 and 11 under the new height 3 and are
    // gone; the two outer ends remain.
    ASSERT_EQ(profile.maxind(), 2);
    EXPECT_EQ(profile.getItemData(1)->vertex.x, -1.0);
    EXPECT_EQ(profile.getItemData(2)->vertex.x, 11.0);
    // An upright stroke becomes one point at its top; under the profile and over obstacles
    // it is left out.
    profile.add(p(4, 0), p(4, 9), true, true);
    // Here the outline falls from (4, 9) to (11, 3) and is about 7.29 high at t = 6, so a top of 2
    // does not stick out.
    profile.add(p(6, 0), p(6, 2), true, true);
    ASSERT_EQ(profile.maxind(), 3);
    EXPECT_EQ(profile.getItemData(2)->vertex.x, 4.0);
    EXPECT_EQ(profile.getItemData(2)->vertex.y, 9.0);
    // A point within 1e-8 of a vertex raises it.
    profile.add(p(4 + 5e-9, 0), p(4 + 5e-9, 12), true, true);
    // The offset of 5e-9 is half the merging distance, so no fourth vertex appears and the height
    // 9 becomes 12.
    ASSERT_EQ(profile.maxind(), 3);
    EXPECT_EQ(profile.getItemData(2)->vertex.y, 12.0);
    double value = 0.0;
    // The profile spans -1 to 11, and outside that it has no height at all, not a continued one.
    EXPECT_FALSE(profile.getValue(-2, value));
    EXPECT_FALSE(profile.getValue(12, value));
    // The last vertex itself still belongs to the profile.
    ASSERT_TRUE(profile.getValue(11, value));
    EXPECT_EQ(value, 3.0);
    ASSERT_TRUE(profile.getValue(7.5, value));
    // Halfway between (4, 12) and (11, 3): 12 - 9 * 3.5 / 7 = 7.5.
    EXPECT_DOUBLE_EQ(value, 7.5);
    // Scaling comes before shifting: (4, 12) becomes (8, 6) and then (9, 7). The other order would
    // give (10, 6.5).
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

// scipy's answer for a profile: its upper hull and the lengths along it.
struct TScipyHull {
    // In order of t and without source and receiver; empty when nothing sticks out above the
    // direct line.
    std::vector<TFloat2d> hull;
    // With an empty hull ds is the direct distance and the other two are 0, the same convention as
    // getE.
    double ds = 0, e = 0, dr = 0;
};

// Source and receiver have to be the first two rows, because the script takes them by position.
// Its answer is read back in the order printed: the count, that many vertices, then the three
// lengths.
TScipyHull scipyUpperHull(const TFloat2d& Aep, const TFloat2d& Aip, const std::vector<TFloat2d>& Apoints) {
    std::ostringstream text;
    // Seventeen significant digits carry a double through text unchanged, which is what lets the
    // tests compare hull vertices for exact equality.
    text.precision(17);
    for (const TFloat2d& q : std::vector<TFloat2d>{Aep, Aip})
        text << q.x << ' ' << q.y << '\n';
    for (const TFloat2d& q : Apoints)
        text << q.x << ' ' << q.y << '\n';
    test::TTempDir dir;
    std::istringstream scipy(test::runPython(UPPER_HULL, {dir.write("points.txt", text.str())}));
    // If the script prints nothing, count and lengths stay 0. An empty hull would then come with a
    // direct distance of 0, which none of the compared paths has, so a failed run cannot pass as
    // agreement.
    size_t count = 0;
    scipy >> count;
    TScipyHull result;
    result.hull.resize(count);
    for (TFloat2d& q : result.hull)
        scipy >> q.x >> q.y;
    scipy >> result.ds >> result.e >> result.dr;
    return result;
}

// Reads the flags left by the last calcHull; the vertices come out in order of t because the
// profile is sorted by it.
std::vector<TFloat2d> hullOf(const TSonicSectionProfile& Aprofile) {
    std::vector<TFloat2d> hull;
    for (int32_t i = 1; i <= Aprofile.maxind(); ++i)
        if (Aprofile.getItemData(i)->hull)
            hull.push_back(Aprofile.getItemData(i)->vertex);
    return hull;
}

// Compares the marked vertices and the lengths with scipy's for twelve random outlines between a
// source at t = 0 and a receiver at t = 200.
TEST(SonicSectionProfile, HullEqualsScipysUpperHullAndItsLengths) {
    int withHull = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        // The smallest step of 0.2 is far above the merging distance, so the profile and the list
        // given to scipy hold the same points.
        std::uniform_real_distribution<double> step(0.2, 6);
        std::uniform_real_distribution<double> slope(-1, 1);
        // The range reaches from below the ground's start to well above it, so that some sight
        // lines are blocked and others may pass free.
        std::uniform_real_distribution<double> ends(-2, 14);
        TSonicSectionProfile profile;
        // Rolling ground with a few obstacles standing out.
        double t = step(random);
        double z = 0;
        std::vector<TFloat2d> points;
        while (t < 200) {
            z += slope(random);
            // Raises points 11, 34, 57 and so on by 8. The running height z is left alone, so the
            // ground goes on from its own level after the obstacle.
            const double top = points.size() % 23 == 11 ? z + 8 : z;
            profile.add(t, top);
            points.push_back(p(t, top));
            t += step(random);
        }
        const TFloat2d ep = p(0, ends(random));
        const TFloat2d ip = p(200, ends(random));
        profile.calcHull(ep, ip);

        const TScipyHull expected = scipyUpperHull(ep, ip, points);
        const std::vector<TFloat2d> mine = hullOf(profile);
        ASSERT_EQ(mine.size(), expected.hull.size()) << seed;
        for (size_t i = 0; i < mine.size(); ++i) {
            // Exact equality is right here: both sides choose among the given vertices and compute
            // no new ones.
            EXPECT_EQ(mine[i].x, expected.hull[i].x) << seed << " hull vertex " << i;
            EXPECT_EQ(mine[i].y, expected.hull[i].y) << seed << " hull vertex " << i;
        }
        EXPECT_EQ(profile.hasHull(), !expected.hull.empty()) << seed;
        withHull += !expected.hull.empty();
        double ds = 0;
        double e = 0;
        double dr = 0;
        profile.getE(ep, ip, ds, e, dr);
        EXPECT_NEAR(ds, expected.ds, 1e-9) << seed;
        EXPECT_NEAR(e, expected.e, 1e-9) << seed;
        EXPECT_NEAR(dr, expected.dr, 1e-9) << seed;
    }
    // At least half of the twelve outlines must have a hull, or the comparison could pass largely
    // on empty ones.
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
    // The receiver differs from the one given to calcHull: without a hull only the ends passed
    // here count, and legs of 6 and 8 give 10.
    profile.getE(p(0, 0), p(6, 8), ds, e, dr);
    EXPECT_DOUBLE_EQ(ds, 10.0);
    EXPECT_EQ(e, 0.0);
    EXPECT_EQ(dr, 0.0);
    // One vertex above the chord is the whole hull.
    profile.add(3, 4);
    // Below the chord at height 0, so it must stay off the hull.
    profile.add(8, -1);
    profile.calcHull(p(0, 0), p(10, 0));
    EXPECT_TRUE(profile.hasHull());
    EXPECT_TRUE(profile.getItemData(1)->hull);
    EXPECT_FALSE(profile.getItemData(2)->hull);
    profile.getE(p(0, 0), p(10, 0), ds, e, dr);
    // From (0, 0) to (3, 4) is 5. A single hull vertex has no stretch between vertices, hence e =
    // 0, and the rest runs from (3, 4) to (10, 0).
    EXPECT_DOUBLE_EQ(ds, 5.0);
    EXPECT_EQ(e, 0.0);
    EXPECT_DOUBLE_EQ(dr, std::hypot(7.0, 4.0));
    // An obstacle counts as over the hull only 1e-4 above it wherever they overlap.
    TSonicAnalyzerIntersection deck;
    // The path peaks at height 4 at t = 3, so a deck at 6 is at least 2 clear of it.
    deck.add(p(2, 6), p(5, 6));
    EXPECT_TRUE(profile.isOverHull(p(0, 0), p(10, 0), deck));
    TSonicAnalyzerIntersection low;
    // At t = 3 the path is at 4, above this deck's 3, so one spot within the overlap is enough to
    // refuse it.
    low.add(p(2, 3), p(5, 3));
    EXPECT_FALSE(profile.isOverHull(p(0, 0), p(10, 0), low));

    // Under a rising direct line the higher of two vertices is taken first, but it lies
    // below the chord from the other one to the receiver and is pruned.
    TSonicSectionProfile rising;
    // The direct line has z = t, so both vertices lie above it, by 3 and by 0.5. The chord from
    // (2, 5) to (10, 10) is 8.75 high at t = 8, more than 8.5, which is why the second one is
    // taken off again.
    rising.add(2, 5);
    rising.add(8, 8.5);
    rising.calcHull(p(0, 0), p(10, 10));
    EXPECT_TRUE(rising.getItemData(1)->hull);
    EXPECT_FALSE(rising.getItemData(2)->hull);
    EXPECT_TRUE(rising.hasHull());
}

TEST(SonicSection, OwnsWhatItIsGivenUntilReset) {
    TSonicSection section;
    // The ends are 3 and 4 apart in x and y, so a t from 0 to 5 matches the plan distance.
    section.reset(p(1, 2), p(4, 6), 0, 5);
    EXPECT_EQ(section.tt().y, 5.0);
    // An obstacle without segments and with no covered range is still accepted and counted.
    section.addIntersections(std::make_unique<TSonicAnalyzerIntersection>(),
                             std::make_unique<TIntervals2d>());
    EXPECT_EQ(section.intersections().maxind(), 1);
    section.reset(p(0, 0), p(1, 0), 0, 1);
    EXPECT_EQ(section.intersections().maxind(), 0);
    EXPECT_EQ(section.ip().x, 1.0);
}

// A ground with the given heights; with Aprofile it also answers the profile between two
// plan positions, a vertex every 0.1 and one at the end. It counts what it is asked.
class TTestGround : public TGridInterface {
public:
    // With Aprofile false the section has to build its ground from single heights, with true it
    // can take a finished polyline; the tests run both ways.
    TTestGround(std::function<double(double, double)> Aheight, bool Aprofile)
        : m_height(std::move(Aheight)), m_profile(Aprofile) {}

    bool isDefined(double, double) const override { return true; }
    bool isDefined(const TFloat2d&) const override { return true; }
    double getHeight(double Ax, double Ay) const override {
        // Counts only heights asked through the interface. The overload taking a point forwards
        // here, so it counts once as well.
        ++heights;
        return m_height(Ax, Ay);
    }
    double getHeight(const TFloat2d& Ap) const override { return getHeight(Ap.x, Ap.y); }
    bool getMinMax(TBBox2d&) const override { return false; }
    bool getMinMaxZ(TFloat2d&) const override { return false; }
    bool getRegionId(TResourceId&, const TFloat2d&, int32_t) const override { return false; }
    bool TryCreateIntersectionPolyline(TDBFloat3d& polyline, const TFloat2d& Astart,
                                       const TFloat2d& Aend) const override {
        // Returns before counting, so profiles holds answered requests only.
        if (!m_profile)
            return false;
        ++profiles;
        const double length = getDistance2d(Astart, Aend);
        for (int k = 0;; ++k) {
            // Clamping puts the last vertex exactly on the end even when the length is no multiple
            // of 0.1, and it ends the loop. The two ends must differ, as the length divides.
            const double u = std::min(0.1 * k / length, 1.0);
            const TFloat2d q =
                makeFloat2d(Astart.x + u * (Aend.x - Astart.x), Astart.y + u * (Aend.y - Astart.y));
            // Calls the height function directly, so building a profile does not raise the count
            // of single heights.
            polyline.add(q, m_height(q.x, q.y));
            if (u >= 1.0)
                return true;
        }
    }

    // For the tests' own expectations: asking here leaves the counters untouched.
    double height(const TFloat2d& Ap) const { return m_height(Ap.x, Ap.y); }

    // Mutable because the interface's queries are const.
    mutable int heights = 0;
    mutable int profiles = 0;

private:
    std::function<double(double, double)> m_height;
    bool m_profile;
};

double flat(double, double) {
    return 0.0;
}

// Depends on x and y in different ways, so two paths from the same origin meet different ground,
// and samples left over from the first would show on the second.
double rolling(double Ax, double Ay) {
    return 2 * std::sin(Ax / 7) + 1.5 * std::cos(Ay / 11) + 0.02 * Ax;
}

// An obstacle as the plane analyser would hand it: its cut segments and the t range.
struct TTestObstacle {
    // Segments must run from lower to higher t. The range t0 to t1 is handed over separately as
    // the stretch where the obstacle covers the ground.
    std::vector<TSegment> segments;
    double t0, t1;
    int32_t type = SONIC_INTERSECTION_OBSTACLE;
};

// The cut of a block: both faces upright, the top and the bottom.
TTestObstacle block(double At0, double At1, double Abase0, double Abase1, double Atop0, double Atop1) {
    // Base and top have a height at each face, so either may slope. The type is not given and
    // stays the default obstacle.
    return {{{p(At0, Abase0), p(At0, Atop0)},
             {p(At0, Atop0), p(At1, Atop1)},
             {p(At1, Abase1), p(At1, Atop1)},
             {p(At0, Abase0), p(At1, Abase1)}},
            At0,
            At1};
}

// Only the surface is cut, so one level segment is enough.
TTestObstacle water(double At0, double At1, double Az) {
    return {{{p(At0, Az), p(At1, Az)}}, At0, At1, SONIC_INTERSECTION_WATER};
}

// Translates the test data into the two objects the section takes over; they cannot be used here
// after the move.
void give(TSonicSection& Asection, const TTestObstacle& Aobstacle) {
    auto cut = std::make_unique<TSonicAnalyzerIntersection>(Aobstacle.type);
    for (const TSegment& segment : Aobstacle.segments)
        cut->add(segment.left, segment.right);
    auto intervals = std::make_unique<TIntervals2d>();
    intervals->add(Aobstacle.t0, Aobstacle.t1);
    Asection.addIntersections(std::move(cut), std::move(intervals));
}

std::vector<TFloat2d> verticesOf(const TSonicSectionProfile& Aprofile) {
    std::vector<TFloat2d> vertices;
    for (int32_t i = 1; i <= Aprofile.maxind(); ++i)
        vertices.push_back(Aprofile.getItemData(i)->vertex);
    return vertices;
}

// Along x from 0 to 100 over flat ground at 0, source and receiver 1 m above it: decks
// over the sight line screen only where they reach below the line over what stands
// lower.
TEST(SonicSection, ObstaclesOverTheSightLineEnterOnlyBelowTheHull) {
    // One added flag per obstacle, in the order they are given; hull lists the expected vertices
    // without source and receiver.
    struct Case {
        const char* name;
        std::vector<TTestObstacle> obstacles;
        std::vector<bool> added;
        std::vector<TFloat2d> hull;
    };
    // Thin but with two top corners, both on the hull when source and receiver stand at height 1
    // on either side.
    const TTestObstacle wall8 = block(50, 50.2, 0, 0, 8, 8);
    // Over the wall the line from (0, 1) to (50, 8) is 6.6 high at t = 40, so a deck with its
    // bottom at 5 reaches below it and one at 20 does not. In the last case the line from (30.2,
    // 4) to the receiver is about 2.72 high at t = 60, above the deck's bottom at 2. At t = 80 it
    // is about 1.86, so the deck's corner at 2.5 joins the hull.
    const Case cases[] = {
        {"a deck alone stays out", {block(40, 60, 5, 5, 5.5, 5.5)}, {false}, {}},
        {"a deck under the hull over a wall enters",
         {wall8, block(40, 60, 5, 5, 5.5, 5.5)},
         {true, true},
         {p(50, 8), p(50.2, 8)}},
        {"a deck above the hull over a wall stays out",
         {wall8, block(40, 60, 20, 20, 20.5, 20.5)},
         {true, false},
         {p(50, 8), p(50.2, 8)}},
        {"less than 1e-4 over the line is on it",
         {block(40, 60, 1 + 5e-5, 1 + 5e-5, 1.5, 1.5)},
         {true},
         {p(40, 1.5), p(60, 1.5)}},
        {"2e-4 over the line is over it", {block(40, 60, 1 + 2e-4, 1 + 2e-4, 1.5, 1.5)}, {false}, {}},
        {"a deck beyond a wall reaching below the hull enters and its far corner joins it",
         {block(30, 30.2, 0, 0, 4, 4), block(60, 80, 2, 2, 2.5, 2.5)},
         {true, true},
         {p(30, 4), p(30.2, 4), p(80, 2.5)}},
    };
    TTestGround ground(flat, false);
    TSonicSection section(&ground);
    for (const Case& c : cases) {
        // One section serves all cases, so the reset must also drop the obstacles of the case
        // before.
        section.reset(p(0, 0), p(100, 0), 0, 100);
        for (const TTestObstacle& obstacle : c.obstacles)
            give(section, obstacle);
        section.calcHull(1, 1);
        for (size_t i = 0; i < c.added.size(); ++i)
            EXPECT_EQ(section.intersections().getItemData(static_cast<int32_t>(i) + 1)->added, c.added[i])
                << c.name << " obstacle " << i + 1;
        const std::vector<TFloat2d> hull = hullOf(section.profile());
        ASSERT_EQ(hull.size(), c.hull.size()) << c.name;
        for (size_t i = 0; i < hull.size(); ++i) {
            EXPECT_DOUBLE_EQ(hull[i].x, c.hull[i].x) << c.name << " hull vertex " << i;
            EXPECT_DOUBLE_EQ(hull[i].y, c.hull[i].y) << c.name << " hull vertex " << i;
        }
        EXPECT_EQ(section.profile().hasHull(), !c.hull.empty()) << c.name;
        // Without a hull the path is the sight line.
        double expectedDs = 100;
        double expectedE = 0;
        double expectedDr = 0;
        // The expected lengths come from the table's vertices and not from the section, with
        // source and receiver at height 1.
        if (!c.hull.empty()) {
            expectedDs = getDistance2d(p(0, 1), c.hull.front());
            for (size_t i = 1; i < c.hull.size(); ++i)
                expectedE += getDistance2d(c.hull[i - 1], c.hull[i]);
            expectedDr = getDistance2d(c.hull.back(), p(100, 1));
        }
        // Zero is a valid answer for e and dr, so the variables start at a value that shows when
        // getE leaves one unset.
        double ds = -1;
        double e = -1;
        double dr = -1;
        section.getE(ds, e, dr);
        EXPECT_NEAR(ds, expectedDs, 1e-12) << c.name;
        EXPECT_NEAR(e, expectedE, 1e-12) << c.name;
        EXPECT_NEAR(dr, expectedDr, 1e-12) << c.name;
        // The direct distance does not change when a hull leads the path over an obstacle.
        EXPECT_DOUBLE_EQ(section.s(), 100.0) << c.name;
    }
}

// Sums water from obstacles and from given ranges, and checks that neither a repeated computation
// nor the next path distorts the sum.
TEST(SonicSection, WaterCountsWhetherItScreensOrNotAndOnlyOnItsOwnPath) {
    TTestGround ground(flat, false);
    TSonicSection section(&ground);
    section.reset(p(0, 0), p(100, 0), 0, 100);
    // Water lying above the sight line (a raised channel) does not enter the profile.
    give(section, water(30, 45, 5));
    // At ground level and thus under the sight line at height 1, so this one does enter the
    // profile.
    give(section, water(60, 62, 0));
    TIntervals2d waterways;
    // Overlaps the channel from 30 to 45, and the shared 5 must count once.
    waterways.add(40, 50);
    waterways.add(70, 80);
    section.addWaterWays(waterways);
    section.calcHull(1, 1);
    EXPECT_FALSE(section.intersections().getItemData(1)->added);
    EXPECT_TRUE(section.intersections().getItemData(2)->added);
    // The ranges 30 to 45 and 40 to 50 join to 20; the other two add 2 and 10.
    EXPECT_DOUBLE_EQ(section.getWaterSectionLength(), 20.0 + 2.0 + 10.0);
    // Computing again counts the same water once.
    section.calcHull(1, 1);
    EXPECT_DOUBLE_EQ(section.getWaterSectionLength(), 32.0);
    // The next path over dry land has none.
    section.reset(p(0, 0), p(0, 100), 0, 100);
    section.calcHull(1, 1);
    EXPECT_EQ(section.getWaterSectionLength(), 0.0);
}

// Predicts the exact t of the ground samples for both kinds of ground, then uses the counters to
// show when the ground is asked again.
TEST(SonicSection, GroundIsSampledOnlyWhereNoObstacleCoversIt) {
    for (const bool profile : {false, true}) {
        TTestGround ground(rolling, profile);
        TSonicSection section(&ground);
        section.reset(p(0, 0), p(40, 0), 0, 40);
        // The block reaches from below the ground to above the sight line, so it enters before the
        // ground and leaves the stretches 0 to 10 and 12 to 40 free.
        give(section, block(10, 12, -5, -5, 9, 9));
        section.calcHull(rolling(0, 0) + 1, rolling(40, 0) + 1);
        // 0.001 inside both free stretches; between them every 5 m from the start (the
        // buffer sample at 10.001 lies under the block), or the ground's own profile.
        std::vector<double> expected{0.001, 9.999, 12.001, 39.999};
        for (int k = 1; k < 400; ++k) {
            // The four stretch ends are already in the list, so only samples strictly inside are
            // added. From single heights these are 5.001, 15.001, 20.001 and on to 35.001, ten
            // samples in all with the ends.
            const double t = profile ? 0.1 * k : 0.001 + 5 * k;
            if ((t > 0.001 && t < 9.999) || (t > 12.001 && t < 39.999))
                expected.push_back(t);
        }
        std::sort(expected.begin(), expected.end());
        std::vector<double> samples;
        // Vertices from 10 to 12 belong to the block and are passed over; the remaining ones must
        // lie on the ground.
        for (const TFloat2d& v : verticesOf(section.profile())) {
            if (v.x >= 10 && v.x <= 12)
                continue;
            samples.push_back(v.x);
            EXPECT_NEAR(v.y, rolling(v.x, 0), 1e-9) << profile << " at " << v.x;
        }
        ASSERT_EQ(samples.size(), expected.size()) << profile;
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_NEAR(samples[i], expected[i], 1e-9) << profile << " sample " << i;

        // Samples are kept until the ends change: computing again asks no new heights.
        const int heights = ground.heights;
        // New source and receiver heights change the hull but not the ground under the path, so
        // the kept samples still serve.
        section.calcHull(3, 2);
        EXPECT_EQ(ground.heights, heights) << profile;
        EXPECT_EQ(ground.profiles, profile ? 1 : 0);
        // Same origin and length but along y. Only a reset that drops the samples and the profile
        // makes the section ask again.
        section.reset(p(0, 0), p(0, 40), 0, 40);
        section.calcHull(3, 2);
        EXPECT_GT(ground.heights, heights) << profile;
        EXPECT_EQ(ground.profiles, profile ? 2 : 0);
        // The new path's ground, not the old one's.
        for (const TFloat2d& v : verticesOf(section.profile()))
            EXPECT_NEAR(v.y, rolling(0, v.x), 1e-9) << profile << " at " << v.x;
    }
}

// Turns section coordinates back into plan positions on a slanting path, so an error in either
// axis shows.
TEST(SonicSection, OutlinesStandAtThePlanPositionsOfTheirT) {
    for (const bool profile : {false, true}) {
        TTestGround ground(flat, profile);
        TSonicSection section(&ground);
        // 50 m from (10, 20) towards (40, 60).
        section.reset(p(10, 20), p(40, 60), 0, 50);
        // The plan offsets 30 and 40 give the length 50, so t = 25 is the midpoint.
        const TFloat2d at25 = section.getPosition(25);
        EXPECT_DOUBLE_EQ(at25.x, 25.0);
        EXPECT_DOUBLE_EQ(at25.y, 40.0);
        // Both top corners end up on the hull: the chord from (25, 6) to the receiver is 5.2 high
        // at t = 30, below 5.8.
        give(section, block(25, 30, 0, 0, 6, 5.8));
        section.calcHull(1, 2);
        const std::unique_ptr<TDBOutline3d> hull = section.createHull();
        const TFloat3d expected[] = {makeFloat3d(10, 20, 1), makeFloat3d(25, 40, 6), makeFloat3d(28, 44, 5.8),
                                     makeFloat3d(40, 60, 2)};
        ASSERT_EQ(hull->maxind(), 4) << profile;
        for (int32_t i = 1; i <= 4; ++i) {
            EXPECT_NEAR(hull->getItemData(i)->vertex.x, expected[i - 1].x, 1e-12) << profile << ' ' << i;
            EXPECT_NEAR(hull->getItemData(i)->vertex.y, expected[i - 1].y, 1e-12) << profile << ' ' << i;
            // Heights are compared exactly, while x and y are interpolated and need a tolerance.
            EXPECT_EQ(hull->getItemData(i)->vertex.z, expected[i - 1].z) << profile << ' ' << i;
        }
        const std::unique_ptr<TDBOutline3d> inner = section.createHullWithoutEmissionAndImmission();
        ASSERT_EQ(inner->maxind(), 2) << profile;
        EXPECT_EQ(inner->getItemData(2)->vertex.z, 5.8);
        EXPECT_NEAR(inner->getItemData(2)->vertex.y, 44.0, 1e-12);

        const std::unique_ptr<TDBOutline3d> terrain = section.createTerrain();
        // Without a profile from the ground the terrain outline is empty, not missing, so it can
        // be asked for its size.
        if (!profile) {
            EXPECT_EQ(terrain->maxind(), 0);
            continue;
        }
        TDBFloat3d line;
        ASSERT_TRUE(ground.TryCreateIntersectionPolyline(line, p(10, 20), p(40, 60)));
        // The terrain must follow the ground's own polyline vertex for vertex, with no thinning.
        ASSERT_EQ(terrain->maxind(), line.maxind());
        for (int32_t i = 1; i <= line.maxind(); ++i) {
            EXPECT_NEAR(terrain->getItemData(i)->vertex.x, line.getItemData(i)->x, 1e-9) << i;
            EXPECT_NEAR(terrain->getItemData(i)->vertex.y, line.getItemData(i)->y, 1e-9) << i;
            EXPECT_EQ(terrain->getItemData(i)->vertex.z, line.getItemData(i)->z) << i;
        }
    }
}

// Seeded paths over rolling ground with blocks, water and decks: what the profile holds is
// the upper envelope of the obstacles that entered it and the ground elsewhere, its hull is
// scipy's upper hull of source, receiver and profile, the lengths along it numpy's, and
// every obstacle left out lies above that hull.
TEST(SonicSection, SeededPathsGiveScipysHullOverEnvelopeAndGround) {
    // Counted over all seeds and both kinds of ground, to show at the end that decks met both
    // outcomes.
    int decksIn = 0;
    int decksOut = 0;
    for (const uint32_t seed : {2u, 17u, 72u, 306u, 4711u, 90210u}) {
        // The generator restarts with the same seed for both kinds of ground, so the two runs
        // share path and obstacles and differ only in how the ground is sampled.
        for (const bool profile : {false, true}) {
            std::mt19937 random(seed);
            const auto uniform = [&](double Alow, double Ahigh) {
                return std::uniform_real_distribution<double>(Alow, Ahigh)(random);
            };
            TTestGround ground(rolling, profile);
            TSonicSection section(&ground);
            const double length = 150;
            const double angle = uniform(0, 6.283);
            const TFloat2d ep = p(uniform(-50, 50), uniform(-50, 50));
            // Placed at exactly the given length from the source, so t equals the plan distance.
            const TFloat2d ip = p(ep.x + length * std::cos(angle), ep.y + length * std::sin(angle));
            section.reset(ep, ip, 0, length);
            // Uses the uncounted height at the plan position of At, the ground the section should
            // find there.
            const auto groundAt = [&](double At) { return ground.height(section.getPosition(At)); };
            const TFloat2d qep = p(0, groundAt(0) + uniform(0.5, 3));
            const TFloat2d qip = p(length, groundAt(length) + uniform(1, 8));
            const auto sight = [&](double At) { return qep.y + At / length * (qip.y - qep.y); };

            std::vector<TTestObstacle> obstacles;
            std::vector<bool> decks;
            // Six blocks founded 0.2 below the ground at both faces. They may overlap, which makes
            // the outline merge them.
            for (int i = 0; i < 6; ++i) {
                const double t0 = uniform(3, 130);
                const double t1 = t0 + uniform(2, 15);
                const double b0 = groundAt(t0) - 0.2;
                const double b1 = groundAt(t1) - 0.2;
                obstacles.push_back(block(t0, t1, b0, b1, b0 + uniform(2, 10), b1 + uniform(2, 10)));
                decks.push_back(false);
            }
            for (int i = 0; i < 2; ++i) {
                const double t0 = uniform(10, 110);
                const double t1 = t0 + uniform(5, 25);
                // Over the sight line and clear of the ground below.
                double z = std::max(sight(t0), sight(t1));
                // Runs one step past t1 and clamps, so the far end is tested although the steps
                // need not hit it.
                for (double t = t0; t <= t1 + 0.05; t += 0.05)
                    z = std::max(z, groundAt(std::min(t, t1)) + 0.5);
                z += uniform(0.5, 10);
                // The bottom drops by at most 0.3 after a rise of at least 0.5, so the deck stays
                // 0.2 or more above the sight line. Whether it enters therefore depends on the
                // hull alone.
                obstacles.push_back(block(t0, t1, z, z + uniform(-0.3, 0.3), z + 0.6, z + 0.5));
                decks.push_back(true);
            }
            const double w0 = uniform(20, 120);
            obstacles.push_back(water(w0, w0 + 10, groundAt(w0) - 0.5));
            decks.push_back(false);
            for (const TTestObstacle& obstacle : obstacles)
                give(section, obstacle);
            section.calcHull(qep.y, qip.y);

            const std::string where = std::to_string(seed) + (profile ? " profile" : " heights");
            // What the section reports as added decides which segments form the expected outline;
            // the test does not predict the choice but checks that it is consistent.
            std::vector<TSegment> entered;
            std::vector<TFloat2d> ranges;
            // The part of ranges that entered before the ground. Ground samples keep 0.001 away
            // from these, but only have to lie outside the ranges that came later.
            std::vector<TFloat2d> early;
            for (size_t i = 0; i < obstacles.size(); ++i) {
                const TSonicAnalyzerIntersectionsData* data =
                    section.intersections().getItemData(int32_t(i) + 1);
                if (decks[i])
                    ++(data->added ? decksIn : decksOut);
                // An obstacle left out must clear both the sight line and the finished hull; a
                // hull raised by others could otherwise have made it relevant.
                if (!data->added) {
                    EXPECT_TRUE(data->intersections->isOver(qep, qip, 1e-4)) << where << " obstacle " << i;
                    EXPECT_TRUE(section.profile().isOverHull(qep, qip, *data->intersections))
                        << where << " obstacle " << i;
                    continue;
                }
                entered.insert(entered.end(), obstacles[i].segments.begin(), obstacles[i].segments.end());
                ranges.push_back(p(obstacles[i].t0, obstacles[i].t1));
                // What reaches down to the sight line went in before the ground.
                if (!data->intersections->isOver(qep, qip, 1e-4))
                    early.push_back(ranges.back());
            }
            const std::vector<TFloat2d> vertices = verticesOf(section.profile());
            int groundSamples = 0;
            for (const TFloat2d& v : vertices) {
                // Where no entered obstacle stands this is -1e300, so the vertex falls through to
                // the ground checks.
                const double top = envelope(entered, v.x);
                if (std::abs(v.y - top) <= 1e-9)
                    continue;
                // Otherwise a ground sample, clear of every obstacle in the profile and
                // 0.001 inside the ends and the obstacles put in before the ground.
                ++groundSamples;
                EXPECT_NEAR(v.y, groundAt(v.x), 1e-9) << where << " at " << v.x;
                EXPECT_GE(v.x, 0.001 - 1e-9) << where;
                EXPECT_LE(v.x, length - 0.001 + 1e-9) << where;
                // Ground below any entered obstacle would be a sample that should have been
                // replaced by its outline. The slack of 1e-9 keeps rounding at the range ends from
                // failing the test.
                for (const TFloat2d& range : ranges)
                    EXPECT_FALSE(v.x > range.x - 1e-9 && v.x < range.y + 1e-9) << where << " at " << v.x;
                for (const TFloat2d& range : early)
                    EXPECT_FALSE(v.x > range.x - 0.001 + 1e-9 && v.x < range.y + 0.001 - 1e-9)
                        << where << " at " << v.x;
            }
            // Guards against a profile made of obstacles alone. A finished polyline offers about
            // 1500 vertices over 150 and single heights about 30, before obstacles take their
            // share.
            EXPECT_GT(groundSamples, profile ? 100 : 5) << where;

            // scipy gets the section's own vertices, so this part tests only the hull; the
            // vertices themselves were checked in the loop above.
            const TScipyHull expected = scipyUpperHull(qep, qip, vertices);
            const std::vector<TFloat2d> hull = hullOf(section.profile());
            ASSERT_EQ(hull.size(), expected.hull.size()) << where;
            for (size_t i = 0; i < hull.size(); ++i) {
                EXPECT_EQ(hull[i].x, expected.hull[i].x) << where << " hull vertex " << i;
                EXPECT_EQ(hull[i].y, expected.hull[i].y) << where << " hull vertex " << i;
            }
            double ds = 0;
            double e = 0;
            double dr = 0;
            section.getE(ds, e, dr);
            EXPECT_NEAR(ds, expected.ds, 1e-9) << where;
            EXPECT_NEAR(e, expected.e, 1e-9) << where;
            EXPECT_NEAR(dr, expected.dr, 1e-9) << where;
            // The strip of 10 counts in full even where a block stands over it.
            EXPECT_NEAR(section.getWaterSectionLength(), 10.0, 1e-9) << where;
        }
    }
    // Of the 24 decks at least one must have entered and one stayed out, or the rule for decks
    // would be tested on one side only.
    EXPECT_GT(decksIn, 0);
    EXPECT_GT(decksOut, 0);
}

} // namespace
} // namespace vx
