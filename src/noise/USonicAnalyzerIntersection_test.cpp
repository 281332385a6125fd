/*
 * Tests the cut segments that make up one obstacle, and the list that gathers such obstacles with
 * their intervals. A point's x is the plan distance t and its y the height. Most cases build the
 * same four-segment obstacle and ask for its order, its extent, which t it covers and how it lies
 * to a line. Items count from 1.
 */
#include "noise/USonicAnalyzerIntersection.h"

#include <gtest/gtest.h>

#include <memory>

#include "geodesy/stationing/UIntervals2d.h"

namespace vx {
namespace {

TFloat2d p(double At, double Az) {
    return makeFloat2d(At, Az);
}

// A roof-like obstacle: a wall at t = 2 from 0 to 5, a roof 2..6 rising to 8 and falling
// to 5, and a low shed 7..9 at height 1.
std::unique_ptr<TSonicAnalyzerIntersection> makeObstacle() {
    auto obstacle = std::make_unique<TSonicAnalyzerIntersection>();
    // Sorted by left end these become 1 the wall, 2 the rising roof 2..4, 3 the falling roof 4..6
    // and 4 the shed; the exclude numbers further down refer to that order.
    obstacle->add(p(4, 8), p(6, 5));
    obstacle->add(p(2, 0), p(2, 5));
    obstacle->add(p(4, 8), p(2, 5)); // given the other way round
    obstacle->add(p(7, 1), p(9, 1));
    return obstacle;
}

TEST(SonicAnalyzerIntersection, SegmentsStaySortedByTheirLeftEnd) {
    auto obstacle = makeObstacle();
    ASSERT_EQ(obstacle->maxind(), 4);
    const double lefts[] = {2, 2, 4, 7};
    for (int32_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(obstacle->getItemData(i)->left.x, lefts[i - 1]) << i;
        EXPECT_LE(obstacle->getItemData(i)->left.x, obstacle->getItemData(i)->right.x) << i;
    }
    // Equal left ends keep the order they came in.
    EXPECT_EQ(obstacle->getItemData(1)->right.y, 5.0);
    EXPECT_EQ(obstacle->getItemData(2)->right.x, 4.0);
    EXPECT_EQ(obstacle->intersectionType(), SONIC_INTERSECTION_OBSTACLE);
    TBBox2d bound;
    ASSERT_TRUE(obstacle->getBound(bound));
    EXPECT_EQ(bound.min.x, 2.0);
    EXPECT_EQ(bound.min.y, 0.0);
    EXPECT_EQ(bound.max.x, 9.0);
    EXPECT_EQ(bound.max.y, 8.0);
    EXPECT_FALSE(TSonicAnalyzerIntersection().getBound(bound));
}

// Heights are interpolated and carried on past the ends: at t = 2.5 between (0, 10) and (10, 20)
// the value is 10 + 2.5 / 10 * 10 = 12.5. A vertical segment has two heights at its t, so the flag
// picks the lower end (true) or the upper one.
TEST(SonicAnalyzerIntersection, LocalValues) {
    struct TCase {
        const char* name;
        TFloat2d left, right;
        double t;
        bool min;
        double value;
    } cases[] = {
        {"linear", p(0, 10), p(10, 20), 2.5, false, 12.5},
        {"linear, beyond the ends", p(0, 10), p(10, 20), 12, true, 22},
        {"vertical: the upper end", p(3, 1), p(3, 7), 3, false, 7},
        {"vertical: the lower end", p(3, 1), p(3, 7), 3, true, 1},
        {"closer than 1e-4 counts as vertical", p(3, 1), p(3 + 5e-5, 7), 3, true, 1},
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(TSonicAnalyzerIntersection::getLocalValue(c.left, c.right, c.t, c.min), c.value)
            << c.name;
}

TEST(SonicAnalyzerIntersection, ContainsAndSides) {
    auto obstacle = makeObstacle();
    // Excluding 0 leaves nothing out. t = 3 lies on the rising roof alone, so without item 2 it is
    // uncovered, while t = 2 is shared by wall and roof. The last two cases pin the tolerance at
    // the ends: 5e-9 outside still counts, 2e-8 does not.
    struct TCase {
        double t;
        int32_t exclude;
        bool contains;
    } cases[] = {
        {3, 0, true}, {3, 2, false}, {2, 1, true},         {6.5, 0, false},
        {9, 0, true}, {9, 4, false}, {9 + 2e-8, 0, false}, {1.999999995, 0, true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(obstacle->contains(c.t, c.exclude), c.contains) << c.t << " without " << c.exclude;

    // Bit 1 says that part of the obstacle lies above the line, bit 2 that part lies below it.
    struct TSides {
        const char* name;
        TFloat2d ep, ip;
        int32_t sides;
    } sides[] = {
        {"under everything", p(0, -1), p(10, -1), 1},
        {"over everything", p(0, 9), p(10, 9), 2},
        {"through it", p(0, 3), p(10, 3), 3},
        {"on the wall's foot: an end on the line is neither", p(0, 0), p(10, 0), 1},
    };
    for (const TSides& c : sides)
        EXPECT_EQ(obstacle->getSides(c.ep, c.ip), c.sides) << c.name;
}

TEST(SonicAnalyzerIntersection, OverALineAndOverTheOverlap) {
    auto obstacle = makeObstacle();
    EXPECT_TRUE(obstacle->isOver(p(0, -2), p(10, -2), 1e-4));
    EXPECT_FALSE(obstacle->isOver(p(0, -2), p(10, -2), 2.5)) << "the wall's foot is only 2 above";
    EXPECT_FALSE(obstacle->isOver(p(0, 0), p(10, 0), 1e-4)) << "the wall stands on the line";
    EXPECT_TRUE(TSonicAnalyzerIntersection().isOver(p(0, 0), p(10, 0), 1e-4));

    // The heights matter just where the two t ranges overlap. In the last case the roof is at 8 -
    // 1.5 / 2 * 3 = 5.75 at t = 5.5, above 5.4, but sinks below the line before t = 6.
    struct TCase {
        const char* name;
        TFloat2d left, right;
        bool over;
    } cases[] = {
        {"a piece left of everything", p(0, 100), p(1.5, 100), true},
        {"under the shed only", p(6.5, 0), p(10, 0), true},
        {"through the shed", p(6.5, 1), p(10, 1), false},
        {"under the roof only", p(3, 4), p(6, 4), true},
        {"the wall's lower end counts", p(0, 0.5), p(2.5, 0.5), false},
        {"the roof sinks to 5 at t = 6", p(5.5, 5.4), p(6.5, 5.4), false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(obstacle->isOverOverlap(c.left, c.right, 1e-4), c.over) << c.name;
}

TEST(SonicAnalyzerIntersections, OwnEntriesAndTellWhetherAllAreAdded) {
    TSonicAnalyzerIntersections list;
    EXPECT_TRUE(list.isAddComplete()) << "an empty list is complete";
    list.add(makeObstacle(), std::make_unique<TIntervals2d>());
    list.add(std::make_unique<TSonicAnalyzerIntersection>(SONIC_INTERSECTION_WATER),
             std::make_unique<TIntervals2d>());
    EXPECT_FALSE(list.isAddComplete());
    list.getItemData(1)->added = true;
    EXPECT_FALSE(list.isAddComplete());
    list.getItemData(2)->added = true;
    EXPECT_TRUE(list.isAddComplete());
    list.resetAdded();
    EXPECT_FALSE(list.getItemData(1)->added);
    EXPECT_FALSE(list.getItemData(2)->added);
    EXPECT_EQ(list.getItemData(2)->intersections->intersectionType(), SONIC_INTERSECTION_WATER);
    list.clear();
    EXPECT_TRUE(list.isAddComplete()) << "an emptied list is complete";
}

} // namespace
} // namespace vx
