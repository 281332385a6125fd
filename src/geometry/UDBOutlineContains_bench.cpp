// Many point tests on one large outline: the outline's own test (edge index after the first
// queries), the plain walk, and GEOS's prepared geometry on the same points. The outline and
// the points follow closed formulas so that scripts/bench-outlines-shapely.py makes the
// very same data.

#include <benchmark/benchmark.h>

#include <geos_c.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"

namespace vx {
namespace {

// A smooth closed outline of Acount corners, radius about 1000 around the origin.
void makeSmooth(int32_t Acount, TDBOutline2d& Aout) {
    Aout.checkIncDimension(Acount + 1);
    for (int32_t i = 0; i < Acount; ++i) {
        const double a = 2.0 * std::numbers::pi * i / Acount;
        const double r = 1000.0 * (1.0 + 0.1 * std::sin(7.0 * a) + 0.05 * std::sin(31.0 * a));
        Aout.add(makeFloat2d(r * std::cos(a), r * std::sin(a)), 0);
    }
    Aout.close();
}

// Low-discrepancy points over the outline's box and a margin.
std::vector<TFloat2d> queryPoints(int32_t Acount) {
    std::vector<TFloat2d> points(static_cast<size_t>(Acount));
    for (int32_t i = 0; i < Acount; ++i) {
        const double u = std::fmod((i + 1) * 0.7548776662466927, 1.0);
        const double v = std::fmod((i + 1) * 0.5698402909980532, 1.0);
        points[static_cast<size_t>(i)].init(u * 2400.0 - 1200.0, v * 2400.0 - 1200.0);
    }
    return points;
}

constexpr int32_t QUERIES = 1 << 20;

void BM_CheckPointIndexed(benchmark::State& Astate) {
    TDBOutline2d outline;
    makeSmooth(static_cast<int32_t>(Astate.range(0)), outline);
    const std::vector<TFloat2d> points = queryPoints(QUERIES);
    int64_t inside = 0;
    for (auto _ : Astate)
        for (const TFloat2d& p : points)
            inside += outline.checkPoint(p);
    benchmark::DoNotOptimize(inside);
    Astate.SetItemsProcessed(Astate.iterations() * QUERIES);
}
BENCHMARK(BM_CheckPointIndexed)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CheckPointWalk(benchmark::State& Astate) {
    TDBOutline2d outline;
    makeSmooth(static_cast<int32_t>(Astate.range(0)), outline);
    const std::vector<TFloat2d> points = queryPoints(1024);
    size_t i = 0;
    int64_t inside = 0;
    for (auto _ : Astate)
        inside += outline.checkPointByWalk(points[i++ & 1023]);
    benchmark::DoNotOptimize(inside);
    Astate.SetItemsProcessed(Astate.iterations());
}
BENCHMARK(BM_CheckPointWalk)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_GeosPreparedContains(benchmark::State& Astate) {
    GEOSContextHandle_t geos = GEOS_init_r();
    TDBOutline2d outline;
    makeSmooth(static_cast<int32_t>(Astate.range(0)), outline);
    GEOSCoordSequence* ring = GEOSCoordSeq_create_r(geos, static_cast<unsigned>(outline.count()), 2);
    for (int32_t i = 1; i <= outline.count(); ++i)
        GEOSCoordSeq_setXY_r(geos, ring, static_cast<unsigned>(i - 1), outline.item2d(i).x,
                             outline.item2d(i).y);
    GEOSGeometry* polygon =
        GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, ring), nullptr, 0);
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos, polygon);
    std::vector<GEOSGeometry*> points;
    for (const TFloat2d& p : queryPoints(QUERIES))
        points.push_back(GEOSGeom_createPointFromXY_r(geos, p.x, p.y));
    int64_t inside = 0;
    for (auto _ : Astate)
        for (GEOSGeometry* p : points)
            inside += GEOSPreparedContains_r(geos, prepared, p) == 1;
    benchmark::DoNotOptimize(inside);
    Astate.SetItemsProcessed(Astate.iterations() * QUERIES);
    for (GEOSGeometry* p : points)
        GEOSGeom_destroy_r(geos, p);
    GEOSPreparedGeom_destroy_r(geos, prepared);
    GEOSGeom_destroy_r(geos, polygon);
    GEOS_finish_r(geos);
}
BENCHMARK(BM_GeosPreparedContains)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A 100,000-corner outline into about 1,000 square cells, by the list's own cut and by the
// engine's exact intersection.
void BM_SplitOwnCut100k(benchmark::State& Astate) {
    for (auto _ : Astate) {
        TDBOutlines list;
        auto outline = std::make_unique<TDBOutline2d>();
        makeSmooth(100000, *outline);
        list.add(outline.release());
        list.split(2300.0 / 32.0, TDBOutline2d::classInfo());
        benchmark::DoNotOptimize(list.maxind());
    }
}
BENCHMARK(BM_SplitOwnCut100k)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SplitExact100k(benchmark::State& Astate) {
    TDBOutline2d outline;
    makeSmooth(100000, outline);
    for (auto _ : Astate) {
        TDBOutlines pieces;
        outline.split(2300.0 / 31.0, pieces, TDBOutline2d::classInfo());
        benchmark::DoNotOptimize(pieces.maxind());
    }
}
BENCHMARK(BM_SplitExact100k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vx
