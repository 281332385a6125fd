#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneBenchObjects.h"
#include "geometry/UDBParameters.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {
namespace {

constexpr int32_t NODES = 10;
constexpr int32_t SINGLES_PER_NODE = 5000;
constexpr int32_t MULTIS_PER_NODE = 50;
constexpr int32_t INSTANCES_PER_MULTI = 100;
constexpr int32_t PLACED = NODES * (SINGLES_PER_NODE + MULTIS_PER_NODE * INSTANCES_PER_MULTI);
constexpr int32_t SHARED_OBJECTS = 500;

// 100,000 placements of 500 shared triangles below a root of ten nodes: in each node 5,000
// singles and 50 multi contents of 100 instances.
struct TExportScene {
    TExportScene() : registry(SHARED_OBJECTS) {
        root = std::make_unique<ToglSceneNode>(registry.objects.get(), "root");
        int32_t placed = 0;
        for (int32_t n = 0; n < NODES; ++n) {
            auto node = std::make_unique<ToglSceneNode>(registry.objects.get(), "node " + std::to_string(n));
            for (int32_t i = 0; i < SINGLES_PER_NODE; ++i, ++placed)
                node->getNode()->addStaticSingle(registry.at(placed), test::benchGridPlacement(placed));
            for (int32_t m = 0; m < MULTIS_PER_NODE; ++m) {
                ToglContentMulti* multi = node->getNode()->addSearchStaticMulti(registry.at(m));
                for (int32_t i = 0; i < INSTANCES_PER_MULTI; ++i, ++placed)
                    multi->addInstance(test::benchGridPlacement(placed));
            }
            root->addChild(std::move(node));
        }
        root->validateBound();
    }

    test::TBenchSharedObjects registry;
    std::unique_ptr<ToglSceneNode> root;
};

// Writing the scene into a new export structure and numbering its prototypes, with and
// without a bound check (one that passes everything, so both runs write the same records).
void BM_WriteSceneToExportStructure(benchmark::State& state) {
    TExportScene scene;
    const bool checked = state.range(0) != 0;
    const ToglContentInterfaceCheckBoundingFunc keepAll = [](TBBox3d& Abox, bool, bool) {
        return Abox.max.x >= Abox.min.x;
    };
    int64_t records = 0;
    for (auto _ : state) {
        ToglExportStructure structure;
        scene.root->writeToFile(structure, 0, true, checked ? keepAll : nullptr, false);
        auto prototypes = structure.makePrototypes(2);
        records = 0;
        for (int32_t i = 1; i <= structure.maxind(); ++i)
            records += structure.getItemData(i)->m_content->maxind();
        benchmark::DoNotOptimize(prototypes->maxind());
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetItemsProcessed(state.iterations() * PLACED);
}
BENCHMARK(BM_WriteSceneToExportStructure)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Placing one object 100,000 times in a single multi content.
void BM_AddInstancesToOneMulti(benchmark::State& state) {
    for (auto _ : state) {
        ToglContentMulti multi;
        for (int32_t i = 0; i < PLACED; ++i)
            multi.addInstance(test::benchGridPlacement(i));
        benchmark::DoNotOptimize(multi.data()->m_instances.get());
    }
    state.SetItemsProcessed(state.iterations() * PLACED);
}
BENCHMARK(BM_AddInstancesToOneMulti)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
