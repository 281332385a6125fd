#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/UoglColor.h"
#include "geometry/UDBParameters.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

constexpr int32_t NODES = 10;
constexpr int32_t SINGLES_PER_NODE = 5000;
constexpr int32_t MULTIS_PER_NODE = 50;
constexpr int32_t INSTANCES_PER_MULTI = 100;
constexpr int32_t PLACED = NODES * (SINGLES_PER_NODE + MULTIS_PER_NODE * INSTANCES_PER_MULTI);
constexpr int32_t SHARED_OBJECTS = 500;

TMatrix gridPlace(int32_t Ai) {
    TMatrix matrix;
    TMatrixHelper::translate((Ai % 316) * 3.0, (Ai / 316) * 3.0, 0, matrix);
    return matrix;
}

// 100,000 placements of 500 shared triangles below a root of ten nodes: in each node 5,000
// singles and 50 multi contents of 100 instances.
struct TExportScene {
    TExportScene() {
        createOglRegistries();
        objects = std::make_unique<ToglObjects>();
        ToglColor color;
        color.initi(0x808080, 1.0f, false);
        ToglMaterial* material = oglMaterials->addC(color, 0, 0, 1);
        for (int32_t i = 0; i < SHARED_OBJECTS; ++i) {
            auto object = std::make_unique<ToglObject>(8);
            const int32_t item = object->addTypedAndUse(OGL_FACE_TRIANGLES, material);
            object->vertices().add(0, 0, 0, 0, 0);
            object->vertices().add(1, 0, 0, 0, 0);
            object->vertices().add(0, 1, 1, 0, 0);
            object->getItemIndices(item).addTriangle(true, 1, 2, 3);
            object->setMetadata(
                std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, "OBJ_" + std::to_string(i)));
            object->calcBounding();
            shared.push_back(objects->add(std::move(object)));
        }
        root = std::make_unique<ToglSceneNode>(objects.get(), "root");
        int32_t placed = 0;
        for (int32_t n = 0; n < NODES; ++n) {
            auto node = std::make_unique<ToglSceneNode>(objects.get(), "node " + std::to_string(n));
            for (int32_t i = 0; i < SINGLES_PER_NODE; ++i, ++placed)
                node->getNode()->addStaticSingle(shared[static_cast<size_t>(placed % SHARED_OBJECTS)],
                                                 gridPlace(placed));
            for (int32_t m = 0; m < MULTIS_PER_NODE; ++m) {
                ToglContentMulti* multi =
                    node->getNode()->addSearchStaticMulti(shared[static_cast<size_t>(m)]);
                for (int32_t i = 0; i < INSTANCES_PER_MULTI; ++i, ++placed)
                    multi->addInstance(gridPlace(placed));
            }
            root->addChild(std::move(node));
        }
        root->validateBound();
    }
    ~TExportScene() {
        root.reset();
        objects.reset();
        freeOglRegistries();
    }

    std::unique_ptr<ToglObjects> objects;
    std::vector<ToglObject*> shared;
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
            multi.addInstance(gridPlace(i));
        benchmark::DoNotOptimize(multi.data()->m_instances.get());
    }
    state.SetItemsProcessed(state.iterations() * PLACED);
}
BENCHMARK(BM_AddInstancesToOneMulti)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
