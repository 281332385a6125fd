#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "SceneBenchObjects.h"
#include "render/UoglEngineCulling.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace vx {
namespace {

constexpr int32_t BOXES = 100000;

// 100,000 placed boxes of 1,000 shared objects on a grid of 3-unit steps, in 1,000 nodes of
// 100 neighbours each under one root, or all in the root's own list.
struct TCullScene {
    // Anarrow: a view into one corner of the grid that sees about a tenth of it; otherwise
    // one across the whole grid from its edge.
    TCullScene(int32_t AperNode, bool Anarrow) : registry(1000) {
        root = std::make_unique<ToglSceneNode>(registry.objects.get(), "root");
        ToglSceneNode* node = root.get();
        for (int32_t i = 0; i < BOXES; ++i) {
            if (AperNode < BOXES && i % AperNode == 0) {
                auto child = std::make_unique<ToglSceneNode>(registry.objects.get(), "node");
                node = child.get();
                root->addChild(std::move(child));
            }
            auto content = std::make_unique<ToglContentSingle>(registry.at(i), test::benchGridPlacement(i));
            content->calcBound();
            spheres.push_back(*content->getBoundSphere());
            node->getNode()->contents()->addContent(std::move(content));
        }
        root->validateBound();
        frustum.setAspect(1000, 1000);
        frustum.setZ(1, Anarrow ? 400 : 5000);
        if (Anarrow)
            frustum.set3d(60, makeFloat3d(-20, -20, 30), makeFloat3d(200, 200, 0));
        else
            frustum.set3d(60, makeFloat3d(474, -200, 50), makeFloat3d(474, 474, 0));
    }

    test::TBenchSharedObjects registry;
    std::unique_ptr<ToglSceneNode> root;
    std::vector<TBoundingSphere> spheres;
    ToglEngineFrustum frustum;
};

void cullPass(benchmark::State& state, int32_t AperNode) {
    TCullScene scene(AperNode, state.range(0) != 0);
    ToglEngineCulling list;
    for (auto _ : state) {
        list.init(&scene.frustum);
        scene.root->cullLayered(list);
        benchmark::DoNotOptimize(list.maxind());
    }
    state.counters["listed"] = list.maxind();
    state.SetItemsProcessed(state.iterations() * BOXES);
}

// A culling pass of the tree of 1,000 nodes of 100 boxes; argument 1 for the narrow view.
void BM_CullTree(benchmark::State& state) {
    cullPass(state, 100);
}
BENCHMARK(BM_CullTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A culling pass of one node holding all 100,000 boxes.
void BM_CullFlat(benchmark::State& state) {
    cullPass(state, BOXES);
}
BENCHMARK(BM_CullFlat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Beside them: the sphere test of every box, one after the other.
void BM_BruteForceIsVisible(benchmark::State& state) {
    TCullScene scene(100, state.range(0) != 0);
    int32_t visible = 0;
    for (auto _ : state) {
        visible = 0;
        for (const TBoundingSphere& sphere : scene.spheres)
            visible += scene.frustum.isVisible(sphere) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * BOXES);
}
BENCHMARK(BM_BruteForceIsVisible)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
