// An ADV file written by scripts/bench-adv-gml.py (path in VX_ADV_BENCH_FILE) imported into a
// group whose tree of 30 rules splits it by function code, beside the reader alone, xmllint
// and ogrinfo on the same file (vx_morvex_bench's BM_ADVReader, BM_XmllintStream and
// BM_OgrinfoSummary). The file is in the project's own system, so the transformation changes
// no point. Run it alone (--benchmark_filter=ADV), so that the peak memory is its own.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "BenchUsage.h"
#include "EnvironmentBench.h"
#include "environments/import/UvxPMEnvironmentGroupImportADV.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"

namespace vx {
namespace {

constexpr int32_t RULES = 30;

// The script gives function codes 1000 to 1899 in turn; the rules take 1000 to 1749 in bands
// of 25, and the rest go to the children of their types.
void BM_ADVFileIntoGroupWith30Rules(benchmark::State& Astate) {
    const char* path = std::getenv("VX_ADV_BENCH_FILE");
    if (!path) {
        Astate.SkipWithError("VX_ADV_BENCH_FILE names no file");
        return;
    }
    const std::string file = path;
    const test::TRulesBenchProject project(RULES, [](int32_t Ar) {
        return "FUNKTION >= " + std::to_string(1000 + 25 * Ar) + " AND FUNKTION < " +
               std::to_string(1025 + 25 * Ar);
    });
    double objects = 0, children = 0, polygons = 0;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : Astate) {
        TvxPMEnvironmentGroupImportADV group;
        test::TRulesBenchProject::inProjectSystem(group.getTransform());
        group.load(file);
        objects = children = polygons = 0;
        for (int32_t i = 1; i <= group.getEnvironmentCount(); ++i) {
            const auto* child = static_cast<const TvxPMEnvironmentAbstract*>(group.getEnvironment(i));
            objects += child->getSource().fields().getRecordsCount();
            polygons += child->getSource().polygons().maxind();
            ++children;
        }
        if (objects == 0)
            Astate.SkipWithError("nothing imported");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    test::reportFileRun(Astate, file, objects, test::peakMegabytes(usage),
                        test::cpuSeconds(usage) - test::cpuSeconds(before));
    Astate.counters["children"] = children;
    Astate.counters["polygons"] = polygons;
}
BENCHMARK(BM_ADVFileIntoGroupWith30Rules)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace vx
