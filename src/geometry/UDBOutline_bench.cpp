/*
 * Times the costly outline operations on large inputs: point and rectangle tests on one big
 * polygon, cutting a long polyline, and deleting polygons that share points. The random generators
 * have fixed seeds, so runs work on the same shapes. Inputs are built before the timed loop,
 * except for the deletions, which use up their list and so rebuild it in each iteration with the
 * clock stopped.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/UDBOutline2dmm.h"
#include "geometry/UDBPolygons.h"

namespace vx {
namespace {

// A simple star-shaped polygon of Acount vertices and radius about 1000 around the origin.
void makeStar(int32_t Acount, TDBOutline2d& Aout) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // One more than the vertices, to leave room for a closing point.
    Aout.checkIncDimension(Acount + 1);
    for (int32_t i = 0; i < Acount; ++i) {
        // The jitter stays below half a step, so the angles strictly increase and the edges cannot
        // cross. With 4 vertices, vertex 1 falls between 90 and 135 degrees.
        const double a = (i + 0.5 * unit(rng)) * 2.0 * std::numbers::pi / Acount;
        const double r = 1000.0 * (0.6 + 0.4 * unit(rng));
        Aout.add(makeFloat2d(r * std::cos(a), r * std::sin(a)), 0);
    }
    Aout.close();
}

std::vector<TFloat2d> queryPoints(int32_t Acount) {
    std::mt19937_64 rng(11);
    // The range reaches past the largest radius of 1000, so points outside the polygon are tested
    // too.
    std::uniform_real_distribution<double> unit(-1100.0, 1100.0);
    std::vector<TFloat2d> points(static_cast<size_t>(Acount));
    for (TFloat2d& p : points)
        p.init(unit(rng), unit(rng));
    return points;
}

// The point test walks every segment: one query point per iteration on 100,000 vertices.
void BM_CheckPoint100k(benchmark::State& Astate) {
    TDBOutline2dmm polygon;
    makeStar(100000, polygon);
    const std::vector<TFloat2d> points = queryPoints(1024);
    size_t i = 0;
    int64_t inside = 0;
    for (auto _ : Astate) {
        // The mask wraps the index and works only because 1024 is a power of two. The sum keeps
        // the calls from being optimised away.
        inside += polygon.checkPoint(points[i++ & 1023]);
    }
    benchmark::DoNotOptimize(inside);
    Astate.SetItemsProcessed(Astate.iterations());
}
BENCHMARK(BM_CheckPoint100k);

void BM_CheckRect100k(benchmark::State& Astate) {
    TDBOutline2dmm polygon;
    makeStar(100000, polygon);
    const std::vector<TFloat2d> points = queryPoints(1024);
    size_t i = 0;
    int64_t sum = 0;
    for (auto _ : Astate) {
        const TFloat2d& p = points[i++ & 1023];
        sum += polygon.checkRect(p, makeFloat2d(p.x + 50, p.y + 50));
    }
    benchmark::DoNotOptimize(sum);
    Astate.SetItemsProcessed(Astate.iterations());
}
BENCHMARK(BM_CheckRect100k);

// A sector rectangle cutting a random walk of 1,000,000 points.
void BM_CutPolyline1M(benchmark::State& Astate) {
    TDBOutline2d line;
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> step(-10.0, 10.0);
    TFloat2d p{};
    line.checkIncDimension(1000000);
    for (int32_t i = 0; i < 1000000; ++i) {
        line.add(p, 0);
        p.init(p.x + step(rng), p.y + step(rng));
    }
    TFloat2d mmin, mmax;
    line.getMinMax(mmin, mmax);
    // The corners sit at a quarter and three quarters of the box: for 0 to 100 that is 25 to 75.
    const TFloat2d a = makeFloat2d((3 * mmin.x + mmax.x) / 4, (3 * mmin.y + mmax.y) / 4);
    const TFloat2d b = makeFloat2d((mmin.x + 3 * mmax.x) / 4, (mmin.y + 3 * mmax.y) / 4);
    int64_t kept = 0;
    for (auto _ : Astate) {
        std::unique_ptr<TDBOutlineAbstract> cut = line.cut(a, b, TDBOutline2d::classInfo());
        // A cut that leaves nothing may return null. Freeing the piece is part of the measured
        // time.
        kept += cut ? cut->count() : 0;
    }
    benchmark::DoNotOptimize(kept);
    Astate.SetItemsProcessed(Astate.iterations() * 1000000);
}
BENCHMARK(BM_CutPolyline1M)->Unit(benchmark::kMillisecond);

// Deleting polygons from a list of 100,000 squares that share their edges with neighbours.
void BM_DeleteFromPolygons100k(benchmark::State& Astate) {
    constexpr int32_t DELETED = 100;
    for (auto _ : Astate) {
        Astate.PauseTiming();
        TDBPolygonsAutoId list(std::make_unique<TDBPolygonPoints2d>());
        auto* store = dynamic_cast<TDBPolygonPoints2d*>(list.points());
        int32_t lowLeft = store->add(makeFloat2d(0, 0), 0);
        int32_t upLeft = store->add(makeFloat2d(0, 1), 0);
        for (int32_t k = 0; k < 100000; ++k) {
            const int32_t lowRight = store->add(makeFloat2d(k + 1, 0), 0);
            const int32_t upRight = store->add(makeFloat2d(k + 1, 1), 0);
            auto* square = new TDBPolygon2d(store, false);
            // The first id is repeated to close the ring. The right-hand ids become the next
            // square's left-hand ones, which is how neighbours share points.
            for (const int32_t id : {lowLeft, lowRight, upRight, upLeft, lowLeft})
                square->add(id);
            list.add(square);
            lowLeft = lowRight;
            upLeft = upRight;
        }
        Astate.ResumeTiming();
        // The middle is worked out anew each time, since the list shrinks.
        for (int32_t d = 0; d < DELETED; ++d)
            list.deleteItem(list.maxind() / 2);
        benchmark::DoNotOptimize(list.points()->maxind());
    }
    Astate.SetItemsProcessed(Astate.iterations() * DELETED);
}
BENCHMARK(BM_DeleteFromPolygons100k)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
