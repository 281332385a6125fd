// A building group of a million buildings turned into its quadtree of cells: one object
// placed a million times over 10 km by 10 km, each a 10 m by 12 m box at a random place.
// scripts/bench-quadtree-shapely.py builds shapely's STRtree over the same boxes.

#include <benchmark/benchmark.h>

#include <memory>

#include "../../../tests/support/BenchSequence.h"
#include "../../../tests/support/SceneTestObjects.h"
#include "buildings_trees/buildings/UQTCells.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"

namespace {

using namespace vx;

constexpr int32_t kBuildings = 1000000;
constexpr double kExtent = 10000.0;

void BM_QuadtreeConvertScene(benchmark::State& Astate) {
    createOglRegistries();
    {
        ToglObjects objects;
        ToglObject* box = objects.add(test::makeRectangle(0, 0, 10, 12, 0, nullptr));
        ToglSceneNode group(&objects, "Buildings", 0);
        test::TSequence random;
        ToglContents& contents = *group.getNode()->contents();
        for (int32_t i = 0; i < kBuildings; ++i) {
            TMatrix m;
            TMatrixHelper::ident(m);
            m[12] = static_cast<float>(random.next() * kExtent);
            m[13] = static_cast<float>(random.next() * kExtent);
            contents.defineAndAddSingleContent(box, m, GUID_NULL, 0, 0);
        }
        int32_t nodes = 0;
        for (auto _ : Astate) {
            const std::unique_ptr<ToglSceneNode> tree = TQTContents::convertScene(group);
            nodes = tree->getCount(0, true, false);
            benchmark::DoNotOptimize(nodes);
        }
        Astate.counters["buildings"] = kBuildings;
    }
    freeOglRegistries();
}

BENCHMARK(BM_QuadtreeConvertScene)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
