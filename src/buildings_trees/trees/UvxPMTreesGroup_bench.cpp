/*
 * Measures how long calcTreesActive needs for a million single trees below a source of 1,000
 * polygons. The group is built once, outside the timed loop, and only its second source is
 * calculated. The number of trees switched off is reported as a counter, so that a faster run can
 * be checked for the same result.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchSequence.h"
#include "TreesTestSources.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"

// A million single trees after a source of 1,000 forest polygons (every third a clearing),
// made by the generator that scripts/bench-trees-active-shapely.py repeats for
// shapely.contains_xy: each polygon a rotated square of 20 to 60 m on a 2 km square.

namespace vx {
namespace {

constexpr int32_t POLYGONS = 1000;
constexpr int32_t TREES = 1000000;

struct TActiveData {
    TActiveData() {
        test::TSequence random;
        group = std::make_unique<TvxPMTreesGroup>("bench");
        auto polys = std::make_unique<test::TTestTrees>();
        for (int32_t p = 0; p < POLYGONS; ++p) {
            const double cx = 2000 * random.next();
            const double cy = 2000 * random.next();
            // Half the side, 10 to 30 m; the corners lie at half times the root of 2 from the
            // centre, 14.14 m for a half of 10.
            const double half = 10 + 20 * random.next();
            const double angle = 3.14159265358979 * random.next();
            std::vector<TFloat2d> corners;
            for (int c = 0; c < 4; ++c) {
                const double a = angle + c * 3.14159265358979 / 2;
                corners.push_back(makeFloat2d(cx + half * std::sqrt(2.0) * std::cos(a),
                                              cy + half * std::sqrt(2.0) * std::sin(a)));
            }
            // Ids start at 1, since 0 means no polygon; p = 2, 5, up to 998 gives 333 clearings.
            polys->addPoly(p + 1, p % 3 == 2 ? 1 : 0, corners);
        }
        auto singles = std::make_unique<test::TTestTrees>();
        trees = singles.get();
        for (int32_t t = 0; t < TREES; ++t) {
            // Drawn in a statement of its own, because C++ does not fix the order of evaluating
            // arguments and two draws in one call could swap x and y.
            const double x = 2000 * random.next();
            singles->addTree(x, 2000 * random.next(), "t");
        }
        group->addTrees(std::move(polys));
        group->addTrees(std::move(singles));
    }
    std::unique_ptr<TvxPMTreesGroup> group;
    // Points into the group, which owns the source.
    test::TTestTrees* trees;
};

void BM_CalcTreesActiveMillionTrees(benchmark::State& Astate) {
    static TActiveData data;
    for (auto _ : Astate)
        data.group->calcTreesActive(2);
    int64_t off = 0;
    for (int32_t i = 1; i <= TREES; ++i)
        off += data.trees->treeActive(i) ? 0 : 1;
    Astate.SetItemsProcessed(Astate.iterations() * TREES);
    Astate.counters["switched off"] = static_cast<double>(off);
}
BENCHMARK(BM_CalcTreesActiveMillionTrees)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vx
