#include "exchange/cut/UModellerCut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/UDBSort.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"

namespace vx {
namespace {

// A small mesh: the unit square (0,0)-(10,10) in two triangles, heights z = x + 2y, so
// that every point of the mesh has a known height.
struct TSquare {
    ToglVertices vertices;
    ToglObjectIndices tries;

    TSquare() {
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
            vertices.add(x, y, x + 2 * y, x / 10, y / 10);
        tries.addTriangle(true, 1, 2, 3);
        tries.addTriangle(true, 1, 3, 4);
    }
    int32_t triangles() const { return tries.maxind() / 3; }
    // Sum of the signed plan areas: splits never change it.
    double area() const {
        double sum = 0;
        for (int32_t p = 1; p + 2 <= tries.maxind(); p += 3) {
            TFloat3d a, b, c;
            vertices.getVertex(tries.getIndex(p), a);
            vertices.getVertex(tries.getIndex(p + 1), b);
            vertices.getVertex(tries.getIndex(p + 2), c);
            sum += ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        }
        return sum;
    }
};

TEST(ModellerCut, TinyTriangleSettings) {
    const std::vector<std::pair<int32_t, double>> cases = {
        {1, 0.02}, {2, 0.005}, {0, 0.0}, {3, 0.0}, {-1, 0.0}};
    for (const auto& [setting, area] : cases)
        EXPECT_EQ(TModellerCut::getTinyTriangles(setting), area) << setting;
}

TEST(ModellerCut, PointInsertionSplitsByWhereThePointFalls) {
    struct TCase {
        const char* name;
        double x, y;
        int32_t priority;
        bool complete;
        int32_t triangles;   // after the insertion
        int32_t newVertices; // appended to the list
    };
    const std::vector<TCase> cases = {
        {"strictly inside", 7, 2, 0, true, 4, 1},
        {"on the shared edge, mesh wins", 5, 5, 0, false, 4, 2},
        {"on the shared edge, line wins", 5, 5, 1, false, 4, 1},
        {"on a corner", 10, 10, 0, false, 2, 2},
        {"outside", 20, 5, 0, false, 2, 0},
    };
    for (const TCase& c : cases) {
        TSquare mesh;
        TModellerCut cut(&mesh.vertices, &mesh.tries, nullptr);
        cut.setPriority(c.priority);
        EXPECT_EQ(cut.insert(c.x, c.y, 99.0), c.complete) << c.name;
        EXPECT_EQ(mesh.triangles(), c.triangles) << c.name;
        EXPECT_EQ(mesh.vertices.maxind() - 4, c.newVertices) << c.name;
        EXPECT_NEAR(mesh.area(), 100.0, 1e-9) << c.name;
        for (int32_t v = 5; v <= mesh.vertices.maxind(); ++v) {
            TFloat3d p;
            mesh.vertices.getVertex(v, p);
            EXPECT_NEAR(p.z, c.priority == 0 ? p.x + 2 * p.y : 99.0, 1e-4) << c.name;
        }
    }
}

TEST(ModellerCut, SegmentInsertionCases) {
    struct TCase {
        const char* name;
        TFloat3d from, to;
        bool cut;
        int32_t triangles;
    };
    const std::vector<TCase> cases = {
        // Crosses the lower triangle through two edges (x = 10 and the diagonal), then the
        // upper one through the diagonal and x = 0: three triangles from each.
        {"across both", {-1, 3, 0}, {11, 6, 0}, true, 6},
        // The end point splits the lower triangle in three first; the segment then enters
        // one of those through its outer edge and ends at that point: two from it.
        {"ending inside", {11, 2, 0}, {8, 2, 0}, true, 5},
        // Runs along the diagonal through two corners: no edge is cut inside.
        {"through corners", {-1, -1, 0}, {11, 11, 0}, false, 2},
        // No plan length: the first point splits the lower triangle in three, the second
        // only lands on their corners and the segment adds nothing.
        {"vertical", {5, 2, 0}, {5, 2, 10}, true, 4},
    };
    for (const TCase& c : cases) {
        TSquare mesh;
        TModellerCut cut(&mesh.vertices, &mesh.tries, nullptr);
        TDBOutline3d line;
        line.add(c.from, 0);
        line.add(c.to, 0);
        EXPECT_EQ(cut.addLines(line), c.cut) << c.name;
        EXPECT_EQ(mesh.triangles(), c.triangles) << c.name;
        EXPECT_NEAR(mesh.area(), 100.0, 1e-9) << c.name;
    }
}

TEST(ModellerCut, WorkerListGrowsWithSplitsAndLimitsTheWork) {
    TSquare mesh;
    TDBSortInt worker;
    worker.add(1); // the lower triangle only
    TModellerCut cut(&mesh.vertices, &mesh.tries, &worker);
    EXPECT_FALSE(cut.insert(2, 7, 0)); // lies in the upper triangle, which is not worked on
    EXPECT_EQ(mesh.triangles(), 2);
    EXPECT_TRUE(cut.insert(7, 2, 0));
    EXPECT_EQ(mesh.triangles(), 4);
    ASSERT_EQ(worker.maxind(), 3);
    EXPECT_EQ(worker.getItemData(2), 7);
    EXPECT_EQ(worker.getItemData(3), 10);
}

TEST(ModellerCut, LinePriorityPutsTwoDimensionalOutlinesAtHeightZero) {
    TSquare mesh;
    TModellerCut cut(&mesh.vertices, &mesh.tries, nullptr);
    cut.setPriority(1);
    TDBOutline2d line;
    line.add(2.0, 3.0, 0);
    line.add(12.0, 3.0, 0);
    EXPECT_TRUE(cut.addLines(line));
    ASSERT_GT(mesh.vertices.maxind(), 4);
    for (int32_t v = 5; v <= mesh.vertices.maxind(); ++v) {
        TFloat3d p;
        mesh.vertices.getVertex(v, p);
        EXPECT_EQ(p.z, 0.0);
    }
}

TEST(ModellerCut, IndexLinesUseTheirOwnVertices) {
    TSquare mesh;
    const int32_t a = mesh.vertices.add(3.0, 1.0, 50.0, 0, 0);
    const int32_t b = mesh.vertices.add(3.0, 8.0, 60.0, 0, 0);
    ToglObjectIndices lines;
    lines.addLine(a, b);
    TModellerCut cut(&mesh.vertices, &mesh.tries, nullptr);
    cut.setPriority(1);
    cut.addLines(lines);
    // Both ends are used by the triangles now, and no copy of them was made.
    EXPECT_TRUE(mesh.tries.contains(a - 1));
    EXPECT_TRUE(mesh.tries.contains(b - 1));
    EXPECT_NEAR(mesh.area(), 100.0, 1e-9);
}

// Outline helpers: a closed rectangle, optionally a hole.
std::unique_ptr<TDBOutline2d> rectangle(double Ax0, double Ay0, double Ax1, double Ay1, bool Ahole) {
    auto outline = std::make_unique<TDBOutline2d>();
    outline->add(Ax0, Ay0, 0);
    outline->add(Ax1, Ay0, 0);
    outline->add(Ax1, Ay1, 0);
    outline->add(Ax0, Ay1, 0);
    outline->add(Ax0, Ay0, 0);
    outline->setSwaped(Ahole);
    return outline;
}

double keptArea(int32_t Amode, const TObject* Aoutlines) {
    TSquare mesh;
    TModellerCut cut(&mesh.vertices, &mesh.tries, nullptr);
    cut.setDeletemode(Amode);
    if (const auto* list = dynamic_cast<const TDBOutlines*>(Aoutlines))
        cut.addLines(*list);
    else if (const auto* outline = dynamic_cast<const TDBOutlineAbstract*>(Aoutlines))
        cut.addLines(*outline);
    cut.deleteTriangles(Aoutlines);
    return mesh.area();
}

TEST(ModellerCut, DeletionByModeAndHoles) {
    TDBOutlines withHole;
    withHole.add(rectangle(2, 2, 8, 8, false).release());
    withHole.add(rectangle(4, 4, 6, 6, true).release());
    const auto single = rectangle(2, 2, 8, 8, false);
    const auto hole = rectangle(2, 2, 8, 8, true);
    TDBOutline2d notAnOutlineList;
    struct TCase {
        const char* name;
        int32_t mode;
        const TObject* outlines;
        double area;
    };
    const std::vector<TCase> cases = {
        {"stamp punches a hole", 0, single.get(), 100 - 36},
        {"crop keeps the inside", 2, single.get(), 36},
        {"crop of a hole outline keeps the outside", 2, hole.get(), 100 - 36},
        {"stamp keeps what lies in the hole", 0, &withHole, 100 - 36 + 4},
        {"crop leaves the hole open", 2, &withHole, 36 - 4},
        {"nothing is inside of no outline: crop removes all", 2, nullptr, 0},
    };
    for (const TCase& c : cases)
        EXPECT_NEAR(keptArea(c.mode, c.outlines), c.area, 1e-4) << c.name;
}

TEST(ModellerCut, TinyTrianglesGoOnlyWhereTheCutWorked) {
    // A level mesh: the crop keeps a thin strip of the square, whose slivers are tiny and
    // go, while a tiny level face elsewhere (a sill) that the cut never touched stays.
    ToglVertices vertices;
    ToglObjectIndices tries;
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
        vertices.add(x, y, 0.0, 0, 0);
    tries.addTriangle(true, 1, 2, 3);
    tries.addTriangle(true, 1, 3, 4);
    const int32_t sill = vertices.add(20.0, 20.0, 0, 0, 0);
    vertices.add(20.05, 20.0, 0, 0, 0);
    vertices.add(20.0, 20.05, 0, 0, 0);
    tries.addTriangle(true, sill, sill + 1, sill + 2);
    TDBOutlines crop;
    crop.add(rectangle(-1, -1, 11, 0.0005, false).release());
    crop.add(rectangle(19, 19, 21, 21, false).release());
    for (const double tiny : {0.005, 0.0}) {
        ToglVertices v;
        v.assign(vertices);
        ToglObjectIndices t;
        t.assign(tries);
        TModellerCut cut(&v, &t, nullptr);
        cut.setDeletemode(2);
        cut.setTinyTriangles(tiny);
        cut.addLines(crop);
        cut.deleteTriangles(&crop);
        int32_t sillKept = 0, strip = 0;
        for (int32_t p = 1; p + 2 <= t.maxind(); p += 3)
            (t.getIndex(p) >= sill && t.getIndex(p) <= sill + 2 ? sillKept : strip) += 1;
        EXPECT_EQ(sillKept, 1) << tiny;
        if (tiny > 0)
            EXPECT_EQ(strip, 0);
        else
            EXPECT_GE(strip, 2);
    }
}

TEST(ModellerCut, HeightErrorsOnlyForThreeDimensionalPointsOnTheMesh) {
    TSquare mesh;
    TModellerCut cut(&mesh.vertices, &mesh.tries, nullptr);
    TDBOutline3d line;
    line.add(2.0, 2.0, 6.0, 0);  // the mesh has 6 there: no error
    line.add(4.0, 1.0, 7.0, 0);  // the mesh has 6: an error
    line.add(30.0, 1.0, 0.0, 0); // off the mesh: not checked
    TDBFloat3d errors;
    cut.addHeightErrors(line, errors, 0.01);
    ASSERT_EQ(errors.maxind(), 1);
    EXPECT_EQ(errors.getItemData(1)->x, 4.0);
    TDBOutline2d flat;
    flat.add(4.0, 1.0, 0);
    cut.addHeightErrors(flat, errors, 0.01);
    EXPECT_EQ(errors.maxind(), 1);
}

} // namespace
} // namespace vx
