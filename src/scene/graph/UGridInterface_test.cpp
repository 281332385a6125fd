// The height with the neighbour fallback over a grid that is defined only at chosen points.

#include "scene/graph/UGridInterface.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace vx {
namespace {

// Defined at the given integer points only; the height there is 10 x + y.
class TPointGrid : public TGridInterface {
public:
    explicit TPointGrid(std::set<std::pair<int, int>> Adefined) : m_defined(std::move(Adefined)) {}
    bool isDefined(double Ax, double Ay) const override {
        return m_defined.count({static_cast<int>(Ax), static_cast<int>(Ay)}) > 0;
    }
    bool isDefined(const TFloat2d& Ap) const override { return isDefined(Ap.x, Ap.y); }
    double getHeight(double Ax, double Ay) const override { return isDefined(Ax, Ay) ? 10 * Ax + Ay : -1e10; }
    double getHeight(const TFloat2d& Ap) const override { return getHeight(Ap.x, Ap.y); }
    bool getMinMax(TBBox2d&) const override { return false; }
    bool getMinMaxZ(TFloat2d&) const override { return false; }
    bool getRegionId(TResourceId&, const TFloat2d&, int32_t) const override { return false; }

private:
    std::set<std::pair<int, int>> m_defined;
};

TEST(GridInterface, ExtendedHeightAsksTheNeighboursInTheirOrder) {
    struct Case {
        std::set<std::pair<int, int>> defined;
        double expected; // at (5, 5)
    };
    const Case cases[] = {
        {{{5, 5}, {6, 5}}, 55}, // the point itself first
        {{{6, 5}, {4, 5}}, 65}, // right before left
        {{{4, 5}, {5, 6}}, 45}, // left before up
        {{{5, 6}, {5, 4}}, 56}, // up before down
        {{{5, 4}, {6, 6}}, 54}, // down before the diagonals
        {{{6, 6}, {6, 4}}, 66}, // then (+1, +1), (+1, -1), (-1, -1), (-1, +1)
        {{{6, 4}, {4, 4}}, 64},
        {{{4, 4}, {4, 6}}, 44},
        {{{4, 6}}, 46},
        {{{7, 5}, {3, 3}, {5, 7}}, 0}, // nothing one unit away: 0
        {{}, 0},
    };
    for (const Case& c : cases) {
        const TPointGrid grid(c.defined);
        EXPECT_EQ(grid.getHeightExtended(makeFloat2d(5, 5)), c.expected) << c.defined.size();
    }
}

} // namespace
} // namespace vx
