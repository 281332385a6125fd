/*
 * Times two workloads through the handle-based polygon services: fusing many overlapping
 * rectangles, and triangulating one large polygon with holes. Each benchmark builds its input
 * once, ahead of the timed loop, and releases it at the end; tasks and triangulators are made and
 * released inside the loop. Areas go out as counters, so that the results can be held against
 * those of another library as well as the times.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "BenchSequence.h"
#include "morvex/Arrays.h"
#include "morvex/catalogue/polygons_services.h"
#include "morvex/catalogue/polygons_tags.h"

// The data are made by a 64-bit linear congruential generator, so that
// scripts/bench-polygons-shapely.py builds exactly the same polygons for GEOS.

namespace {

namespace mv = vx::morvex;

using vx::test::TSequence;

// The caller owns the returned handle and must release it. The ring is not closed by repeating its
// first corner.
int64_t ringOf(const std::vector<MvxPoint2>& Apoints) {
    const int64_t polygon = mv::polygon2DGet(static_cast<int32_t>(Apoints.size()));
    for (const MvxPoint2& p : Apoints) {
        const int64_t point = mvx_Point2_Create(p.x, p.y);
        mv::chain2Add(polygon, point);
        // The loop holds a point handle only until the chain has taken the point; otherwise a
        // 90,000-corner ring would leave as many handles behind.
        mvx_Release(point);
    }
    return polygon;
}

// 10,000 building-size rectangles (8 to 25 m a side) scattered over a square kilometre,
// fused into one polygon set.
void BM_FuseBuildingRectangles(benchmark::State& Astate) {
    TSequence random;
    const int64_t sets = mvx_ArrayObject_Create(MVX_CLASS_TMICMesh);
    for (int i = 0; i < 10000; ++i) {
        // Declarators are evaluated left to right, so a rectangle draws cx, cy, w and h in this
        // order. The script must draw in the same order to get the same polygons.
        const double cx = random.next() * 1000, cy = random.next() * 1000;
        const double w = 8 + random.next() * 17, h = 8 + random.next() * 17;
        const int64_t mesh = mv::polyMesh2DCreate();
        // Counter-clockwise, hence a fill: at (10, 20) with w 8 and h 9 the corners run (10, 20),
        // (18, 20), (18, 29), (10, 29).
        const int64_t ring = ringOf({{cx, cy}, {cx + w, cy}, {cx + w, cy + h}, {cx, cy + h}});
        mv::ringSetAdd(mesh, ring);
        const int64_t set = mv::micMeshFromPolyMesh(mesh);
        mvx_ArrayObject_Add(sets, set);
        for (int64_t ref : {ring, mesh, set})
            mvx_Release(ref);
    }
    double area = 0;
    for (auto _ : Astate) {
        // New tasks in each pass, so that no pass starts from a task that is already calculated.
        const int64_t leaf = mv::micTaskContainer(sets);
        const int64_t fusion = mv::micTaskFusion(leaf);
        mv::micTaskCalculate(fusion);
        area = mv::micTaskResultArea(fusion);
        mvx_Release(fusion);
        mvx_Release(leaf);
    }
    Astate.counters["area"] = area;
    mvx_Release(sets);
}
BENCHMARK(BM_FuseBuildingRectangles)->Unit(benchmark::kMillisecond);

// A smooth wavy polygon of 90,000 corners with 100 star-shaped holes of 100 corners each.
void BM_TriangulatePolygonWithHoles(benchmark::State& Astate) {
    TSequence random;
    const int64_t mesh = mv::polyMesh2DCreate();
    std::vector<MvxPoint2> outer;
    for (int i = 0; i < 90000; ++i) {
        const double angle = 2 * M_PI * i / 90000;
        // Seven waves of 50 m around a radius of 1000 m, so the outline stays at least 950 m from
        // the centre.
        const double r = 1000 + 50 * std::sin(7 * angle) + 0.01 * random.next();
        outer.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    int64_t ring = ringOf(outer);
    mv::ringSetAdd(mesh, ring);
    mvx_Release(ring);
    for (int h = 0; h < 100; ++h) {
        // Centres lie on a 10 by 10 grid: h = 37 gives (250, -150). With radii of 20 to 30 m,
        // neighbouring holes stay at least 40 m apart and well inside the outline.
        const double cx = -450 + 100 * (h % 10), cy = -450 + 100 * (h / 10);
        std::vector<MvxPoint2> hole;
        for (int i = 0; i < 100; ++i) {
            const double angle = -2 * M_PI * i / 100; // clockwise
            const double r = 20 + 10 * random.next();
            hole.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
        }
        ring = ringOf(hole);
        mv::ringSetAdd(mesh, ring);
        mvx_Release(ring);
    }
    int32_t triangles = 0;
    double area = 0;
    for (auto _ : Astate) {
        const int64_t tesselator = mv::tesselator2DGet();
        mv::tesselator2DTriangulateMesh(tesselator, mesh);
        triangles = mv::tesselatorNumTriangles(tesselator);
        // The area check below is kept out of the measured time; releasing the triangulator is
        // measured again.
        Astate.PauseTiming();
        // The triangles' area, to hold against the polygon's area that GEOS gives.
        area = 0;
        for (int32_t t = 0; t < triangles; ++t) {
            int32_t a = 0, b = 0, c = 0;
            mv::tesselatorTriangleAt(tesselator, &a, &b, &c, t);
            MvxPoint2 p[3];
            for (int k = 0; k < 3; ++k) {
                const int64_t point = mv::tesselator2DPointAt(tesselator, k == 0 ? a : k == 1 ? b : c);
                p[k] = *mvx_Point2_Read(point);
                mvx_Release(point);
            }
            // Half the cross product is signed: (0, 0), (4, 0), (0, 3) gives 6, the reverse order
            // -6. A triangle turned the wrong way would therefore lower the sum.
            area += ((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x)) / 2;
        }
        Astate.ResumeTiming();
        mvx_Release(tesselator);
    }
    Astate.counters["triangles"] = triangles;
    Astate.counters["area"] = area;
    mvx_Release(mesh);
}
BENCHMARK(BM_TriangulatePolygonWithHoles)->Unit(benchmark::kMillisecond);

} // namespace
