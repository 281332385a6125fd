#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/UUtilsMatrix.h"
#include "core/UoglColor.h"
#include "engine/UApplicationStartup.h"
#include "formats/dxf/UDXFFile.h"
#include "platform/USettingsStore.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

constexpr int32_t PLACED = 100000;
constexpr int32_t NODES = 100;
constexpr int32_t SHARED_OBJECTS = 100;

const std::string& benchFolder() {
    static const std::string folder = [] {
        const std::string path =
            std::filesystem::temp_directory_path() / ("vx_scene_dxf_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// The program started with its own resources (the drawing's section texts come from there),
// its settings kept in the bench folder.
struct TStartedBench {
    TStartedBench() : store(benchFolder() + "/settings") {
        setSettingsStore(&store);
        setenv("XDG_CONFIG_HOME", (benchFolder() + "/config").c_str(), 1);
        initApplication(false, "", "vireo");
        int32_t error = 0;
        getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1);
        createOglRegistries();
    }
    ~TStartedBench() {
        freeOglRegistries();
        finalizeApplication();
        setSettingsStore(nullptr);
    }
    TSettingsStore store;
};

// 100 shared boxes of 12 triangles placed 100,000 times, 1,000 per node under one root.
struct TPlacedScene {
    TPlacedScene() {
        ToglColor color;
        color.initi(0x808080, 1.0f, false);
        ToglMaterial* material = oglMaterials->addC(color, 0, 0, 1);
        std::vector<ToglObject*> shared;
        for (int32_t i = 0; i < SHARED_OBJECTS; ++i) {
            auto object = std::make_unique<ToglObject>(8);
            const int32_t item = object->addTypedAndUse(OGL_FACE_TRIANGLES, material);
            const float h = 1.0f + 0.01f * static_cast<float>(i);
            for (int32_t k = 0; k < 8; ++k)
                object->vertices().add(k & 1, (k >> 1) & 1, (k >> 2) ? h : 0.0f, 0, 0);
            const int32_t faces[6][4] = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5},
                                         {2, 4, 8, 6}, {4, 3, 7, 8}, {3, 1, 5, 7}};
            for (const auto& f : faces)
                object->getItemIndices(item).addQuad(true, f[0], f[1], f[2], f[3]);
            object->calcBounding();
            shared.push_back(objects.add(std::move(object)));
        }
        root = std::make_unique<ToglSceneNode>(&objects, "scene");
        for (int32_t n = 0; n < NODES; ++n) {
            auto node = std::make_unique<ToglSceneNode>(&objects, "part " + std::to_string(n));
            for (int32_t i = n * (PLACED / NODES); i < (n + 1) * (PLACED / NODES); ++i) {
                TMatrix matrix;
                TMatrixHelper::translate(4500000.0 + (i % 316) * 3.0, 5600000.0 + (i / 316) * 3.0, 100,
                                         matrix);
                node->getNode()->addStaticSingle(shared[static_cast<size_t>(i % SHARED_OBJECTS)], matrix);
            }
            root->addChild(std::move(node));
        }
    }
    ~TPlacedScene() {
        root.reset();
        objects.reset();
    }

    ToglObjects objects;
    std::unique_ptr<ToglSceneNode> root;
};

std::string scenePath() {
    return benchFolder() + "/scene3d.dxf";
}

// The whole tree into a 3-D drawing: one polyface mesh per placement.
void BM_WriteSceneToDXF3d(benchmark::State& state) {
    TStartedBench program;
    TPlacedScene scene;
    for (auto _ : state) {
        TDXFFile dxf(scenePath(), true);
        dxf.makeDefault();
        dxf.setDXF(TFloat3d{}, makeFloat3d(1, 1, 1));
        dxf.setLayer("scene");
        scene.root->writeToDXF(dxf, true);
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
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (status != 0)
            state.SkipWithError("ezdxf could not read the drawing");
    }
    std::filesystem::remove_all(benchFolder());
}
BENCHMARK(BM_EzdxfReadsScene)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
} // namespace vx
