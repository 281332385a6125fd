// A scene of 100,000 nodes (1,000 folders of 100 leaves) shown in a scene tree: the first
// build, a rebuild over the unchanged scene, which finds every entry again, and the update
// of every entry from its node.

#include "scene/graph/UoglSceneNode.h"
#include "ui/trees/UTreeViewOwn.h"
#include "ui/trees/UTreeViewScene.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace vx;

// Both counts are needed to read the timings: the leaves come to 1,000 * 100 = 100,000, to which
// the folders and the root are added.
constexpr int folderCount = 1000;
constexpr int leavesPerFolder = 100;

void application() {
    // Qt allows one QApplication per process, so whichever benchmark runs first makes it and later
    // ones return here.
    if (QApplication::instance())
        return;
    // Qt picks its platform while the application is constructed, so this has to come first; the 1
    // replaces a value already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication refers to argc and argv for as long as it lives, so they are static like the
    // application.
    static int argc = 1;
    static char name[] = "vx_ui_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

// Makes 1 + 1,000 + 100,000 = 101,001 nodes. The caller owns the root and must keep it longer than
// the tree that points to it.
std::unique_ptr<ToglSceneNode> makeScene() {
    auto root = std::make_unique<ToglSceneNode>(nullptr, "Scene");
    for (int i = 0; i < folderCount; ++i) {
        auto folder = std::make_unique<ToglSceneNode>(nullptr, "Folder " + std::to_string(i));
        for (int j = 0; j < leavesPerFolder; ++j)
            folder->addChild(std::make_unique<ToglSceneNode>(nullptr, "Node " + std::to_string(j)));
        root->addChild(std::move(folder));
    }
    return root;
}

void BM_SceneTreeBuild(benchmark::State& Astate) {
    application();
    const std::unique_ptr<ToglSceneNode> scene = makeScene();
    TTreeViewOwn tv(nullptr);
    TTreeViewSceneScene tree(&tv, scene.get());
    for (auto _ : Astate) {
        tree.createTree();
        benchmark::DoNotOptimize(tv.root()->child(0));
    }
    Astate.counters["nodes"] = tv.root()->getAllChildCount();
}
// A second iteration would call createTree with the first one's entries still in the control,
// which is not a first build.
BENCHMARK(BM_SceneTreeBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SceneTreeRebuildOverTheSameScene(benchmark::State& Astate) {
    application();
    const std::unique_ptr<ToglSceneNode> scene = makeScene();
    TTreeViewOwn tv(nullptr);
    TTreeViewSceneScene tree(&tv, scene.get());
    // Built ahead of the loop, so the first build stays out of the measured time.
    tree.createTree();
    for (auto _ : Astate)
        tree.addById(scene.get());
    Astate.counters["nodes"] = tv.root()->getAllChildCount();
}
BENCHMARK(BM_SceneTreeRebuildOverTheSameScene)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SceneTreeUpdateTree(benchmark::State& Astate) {
    application();
    const std::unique_ptr<ToglSceneNode> scene = makeScene();
    TTreeViewOwn tv(nullptr);
    TTreeViewSceneScene tree(&tv, scene.get());
    tree.createTree();
    for (auto _ : Astate)
        tree.updateTree();
}
BENCHMARK(BM_SceneTreeUpdateTree)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
