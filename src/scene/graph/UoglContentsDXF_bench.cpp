/*
 * Times the export of a large placed scene to a 3-D DXF drawing, then times an outside reader
 * loading that drawing. The two benchmarks share one file in the bench folder: the first leaves it
 * on disk, the second reads it and then deletes the whole folder. They must therefore run in the
 * order they are registered.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "SceneBenchObjects.h"
#include "engine/UApplicationStartup.h"
#include "formats/dxf/UDXFFile.h"
#include "platform/USettingsStore.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {
namespace {

constexpr int32_t PLACED = 100000;
// Must divide PLACED without remainder, since each node takes PLACED / NODES placements: node 3
// gets 3000 to 3999, and a remainder would never be placed.
constexpr int32_t NODES = 100;

// The program started with its own resources (the drawing's section texts come from there),
// its settings kept in the bench folder.
struct TStartedBench {
    TStartedBench() : store(benchFolder("vx_scene_dxf_bench") + "/settings") {
        setSettingsStore(&store);
        setenv("XDG_CONFIG_HOME", (benchFolder("vx_scene_dxf_bench") + "/config").c_str(), 1);
        initApplication(false, "", "vireo");
        int32_t error = 0;
        getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1);
    }
    ~TStartedBench() {
        finalizeApplication();
        // The store is a member, so it is destroyed only after this body has unregistered it.
        setSettingsStore(nullptr);
    }
    TSettingsStore store;
};

// 100,000 placements of 1,000 shared objects, 1,000 placements per node under one root.
struct TPlacedScene {
    TPlacedScene() : shared(1000) {
        root = std::make_unique<ToglSceneNode>(shared.objects.get(), "scene");
        for (int32_t n = 0; n < NODES; ++n) {
            auto node = std::make_unique<ToglSceneNode>(shared.objects.get(), "part " + std::to_string(n));
            for (int32_t i = n * (PLACED / NODES); i < (n + 1) * (PLACED / NODES); ++i)
                node->getNode()->addStaticSingle(shared.at(i), test::benchGridPlacement(i));
            root->addChild(std::move(node));
        }
    }

    // Declared before root so that it is destroyed after the nodes built on its objects.
    test::TBenchSharedObjects shared;
    std::unique_ptr<ToglSceneNode> root;
};

std::string scenePath() {
    return benchFolder("vx_scene_dxf_bench") + "/scene3d.dxf";
}

// The whole tree into a 3-D drawing: one polyface mesh per placement.
void BM_WriteSceneToDXF3d(benchmark::State& state) {
    TStartedBench program;
    // Built after the program and so destroyed before it, while the application is still up.
    TPlacedScene scene;
    for (auto _ : state) {
        TDXFFile dxf(scenePath(), true, *getResourceManager());
        dxf.makeDefault();
        dxf.setDXF(TFloat3d{}, makeFloat3d(1, 1, 1));
        dxf.setLayer("scene");
        scene.root->writeToDXF(dxf, true);
        // Closing inside the loop counts the work of finishing the file in the measured time.
        benchmark::DoNotOptimize(dxf.close());
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(scenePath())) / 1e6;
    state.SetItemsProcessed(state.iterations() * PLACED);
}
BENCHMARK(BM_WriteSceneToDXF3d)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// An independent reader of the same drawing, for comparison: ezdxf loading it whole.
void BM_EzdxfReadsScene(benchmark::State& state) {
    const std::string command =
        "/usr/bin/python3 -c \"import sys, ezdxf; ezdxf.readfile(sys.argv[1])\" '" + scenePath() + "'";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        // The measured span covers the whole child process, including Python's start and the ezdxf
        // import.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (status != 0)
            state.SkipWithError("ezdxf could not read the drawing");
    }
    std::filesystem::remove_all(benchFolder("vx_scene_dxf_bench"));
}
BENCHMARK(BM_EzdxfReadsScene)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
} // namespace vx
