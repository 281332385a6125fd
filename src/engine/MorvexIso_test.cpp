// The iso generator as the noise export drives it: a grid of nodes, levels, the areas between
// them and the rings around one level.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/binding/iso.h"
#include "engine/binding/polygons.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

// A unit-spaced grid of Arows × Acolumns nodes at x = column, y = row with Avalue's values.
std::unique_ptr<TIsoGridGenerator> grid(int32_t Arows, int32_t Acolumns,
                                        const std::function<double(int32_t, int32_t)>& Avalue) {
    auto generator = TIsoGridGenerator::Factory::Get(Arows, Acolumns);
    EXPECT_NE(generator, nullptr);
    for (int32_t r = 0; generator && r < Arows; ++r)
        for (int32_t c = 0; c < Acolumns; ++c) {
            generator->SetPositionAt(r, c, {double(c), double(r), 0});
            generator->SetValueAt(r, c, Avalue(r, c));
        }
    return generator;
}

struct TArea {
    int32_t fills = 0;
    int32_t holes = 0;
    double area = 0; // fills minus holes
};

TArea areaOf(TPolyMesh2D& Amesh) {
    TArea a;
    for (int32_t i = 0; i < Amesh.GetNumPolygons(); ++i) {
        auto polygon = Amesh.GetPolygonAt(i);
        a.area += polygon->GetArea();
        (polygon->GetArea() > 0 ? a.fills : a.holes)++;
    }
    return a;
}

std::vector<TArea> bands(TIsoGridGenerator& Agenerator, const std::vector<double>& Alevels) {
    Agenerator.ClearLevels();
    for (const double level : Alevels)
        Agenerator.AddLevel(level);
    auto meshes = Agenerator.CreateXYMeshes();
    EXPECT_EQ(meshes->GetNumLevels(), static_cast<int32_t>(Alevels.size()));
    std::vector<TArea> areas;
    for (int32_t i = 0; i < meshes->GetNumLevels(); ++i) {
        EXPECT_EQ(meshes->GetLevelValue(i), Alevels[i]);
        auto mesh = meshes->GetMeshAt(i);
        areas.push_back(areaOf(*mesh));
    }
    return areas;
}

// One node of value 1 among zeros: the six triangles around it span 3 square units, and
// the area at or above value t is that star shrunk by 1 - t, so (1 - t)² · 3.
TEST(MorvexIso, PeakAreasFollowTheLinearTriangles) {
    auto generator = grid(5, 5, [](int32_t r, int32_t c) { return r == 2 && c == 2 ? 1.0 : 0.0; });
    const std::vector<TArea> areas = bands(*generator, {0.25, 0.5, 0.75});
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_NEAR(areas[0].area, 3 * (0.75 * 0.75 - 0.5 * 0.5), 1e-12);
    EXPECT_NEAR(areas[1].area, 3 * (0.5 * 0.5 - 0.25 * 0.25), 1e-12);
    EXPECT_NEAR(areas[2].area, 3 * 0.25 * 0.25, 1e-12);
    EXPECT_EQ(areas[0].fills, 1);
    EXPECT_EQ(areas[0].holes, 1);
    EXPECT_EQ(areas[2].holes, 0);
    // The ring at 0.5 is one closed hexagon.
    auto lines = generator->CreateLinesAt(1);
    ASSERT_EQ(lines->GetNumPolygons(), 1);
    auto ring = lines->GetPolygonAt(0);
    EXPECT_EQ(ring->GetNumPoints(), 6);
    EXPECT_NEAR(ring->GetArea(TProjectionPlane_XY), 0.75, 1e-12);
}

TEST(MorvexIso, AreasTileTheGridAboveTheLowestLevelAndCloseAtItsEdge) {
    // A tilted plane with a bump: the highest area reaches the grid's edge.
    const auto value = [](int32_t r, int32_t c) {
        return 3.0 * c + r + 8.0 * std::exp(-((r - 6) * (r - 6) + (c - 9) * (c - 9)) / 9.0);
    };
    auto generator = grid(13, 17, value);
    const std::vector<double> levels{5, 12, 20, 33, 41};
    double total = 0;
    for (const TArea& a : bands(*generator, levels))
        total += a.area;
    // At or above the lowest level, as the rings give it.
    generator->ClearLevels();
    generator->AddLevel(levels[0]);
    auto lines = generator->CreateLinesAt(0);
    double above = 0;
    for (int32_t i = 0; i < lines->GetNumPolygons(); ++i)
        above += lines->GetPolygonAt(i)->GetArea(TProjectionPlane_XY);
    EXPECT_NEAR(total, above, 1e-9);
    EXPECT_GT(above, 0);
    EXPECT_LT(above, 16.0 * 12.0);
    // Everything lies above 0: the one ring is the grid's outline.
    generator->ClearLevels();
    generator->AddLevel(-1);
    lines = generator->CreateLinesAt(0);
    ASSERT_EQ(lines->GetNumPolygons(), 1);
    EXPECT_NEAR(lines->GetPolygonAt(0)->GetArea(TProjectionPlane_XY), 16.0 * 12.0, 1e-9);
}

TEST(MorvexIso, ValleyGivesAHole) {
    auto generator = grid(9, 9, [](int32_t r, int32_t c) { return std::hypot(r - 4.0, c - 4.0); });
    generator->AddLevel(2);
    auto lines = generator->CreateLinesAt(0);
    ASSERT_EQ(lines->GetNumPolygons(), 2);
    int32_t holes = 0;
    for (int32_t i = 0; i < 2; ++i)
        holes += lines->GetPolygonAt(i)->GetArea(TProjectionPlane_XY) < 0;
    EXPECT_EQ(holes, 1);
}

TEST(MorvexIso, FlatAndEqualLevelsAreCountedOnce) {
    auto flat = grid(4, 4, [](int32_t, int32_t) { return 50.0; });
    // Equal levels: the first takes the area. A flat grid on a level lies in that level's area.
    const std::vector<TArea> areas = bands(*flat, {45, 50, 50, 55});
    EXPECT_EQ(areas[0].area, 0);
    EXPECT_NEAR(areas[1].area, 9, 1e-12);
    EXPECT_EQ(areas[2].area, 0);
    EXPECT_EQ(areas[3].area, 0);
}

TEST(MorvexIso, TouchingAreasStayApart) {
    // A checkerboard saddle through a node that lies exactly on the level.
    auto generator = grid(3, 3, [](int32_t r, int32_t c) {
        if (r == 1 && c == 1)
            return 1.0;
        return (r + c) % 2 == 0 ? (r == 0 ? 2.0 : 1.5) : 0.0;
    });
    generator->AddLevel(1);
    auto lines = generator->CreateLinesAt(0);
    double area = 0;
    for (int32_t i = 0; i < lines->GetNumPolygons(); ++i) {
        auto ring = lines->GetPolygonAt(i);
        area += ring->GetArea(TProjectionPlane_XY);
        // No ring passes the same point twice.
        for (int32_t a = 0; a < ring->GetNumPoints(); ++a)
            for (int32_t b = a + 1; b < ring->GetNumPoints(); ++b) {
                const TFloat3d p = ring->GetPointAt(a), q = ring->GetPointAt(b);
                EXPECT_FALSE(p.x == q.x && p.y == q.y) << i << " " << a << " " << b;
            }
    }
    EXPECT_GT(area, 0);
}

TEST(MorvexIso, OutOfRangeAndDamagedInput) {
    EXPECT_EQ(TIsoGridGenerator::Factory::Get(0, 5), nullptr);
    EXPECT_EQ(TIsoGridGenerator::Factory::Get(-1, 5), nullptr);
    EXPECT_EQ(TIsoGridGenerator::Factory::Get(1 << 13, 1 << 12), nullptr);
    auto generator = grid(3, 3, [](int32_t r, int32_t c) { return r == 1 && c == 1 ? 10.0 : 0.0; });
    generator->SetValueAt(7, 1, 99); // outside: changes nothing
    generator->SetPositionAt(-1, 0, {5, 5, 5});
    EXPECT_EQ(generator->CreateLinesAt(0), nullptr);
    generator->AddLevel(5);
    EXPECT_EQ(generator->CreateLinesAt(1), nullptr);
    EXPECT_EQ(generator->CreateLinesAt(0)->GetPolygonAt(1), nullptr);
    auto meshes = generator->CreateXYMeshes();
    EXPECT_EQ(meshes->GetMeshAt(1), nullptr);
    EXPECT_EQ(meshes->GetLevelValue(-1), 0);
    EXPECT_NEAR(areaOf(*meshes->GetMeshAt(0)).area, 3 * 0.25, 1e-12);
    // A NaN node takes its triangles out; the area shrinks but stays closed.
    generator->SetValueAt(0, 0, std::numeric_limits<double>::quiet_NaN());
    auto lines = generator->CreateLinesAt(0);
    ASSERT_EQ(lines->GetNumPolygons(), 1);
    EXPECT_GT(lines->GetPolygonAt(0)->GetArea(TProjectionPlane_XY), 0);
    EXPECT_LT(lines->GetPolygonAt(0)->GetArea(TProjectionPlane_XY), 0.75);
}

} // namespace
} // namespace vx
