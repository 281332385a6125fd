/*
 * Measures loading and culling of one large generated scene. TScene builds the scene once, writing
 * its objects and its tree to resource files and the same tree to XML, and registers the resource
 * files with the resource manager. The benchmarks then read those files back, so they depend on
 * scene() having run first. Each calls it before its timed loop, which keeps the building out of
 * the results.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UUtilsMatrix.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "platform/USettingsStore.h"
#include "resources/UResource.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace {

// A generated terrain as the previews open it: 100,000 nodes in 100 groups, each with one
// placed copy of one of 1,000 shared objects that live in the resource file as entries of
// their own. Loading the tree from its entry and from its XML is measured, xmllint reading
// the same XML beside it, and one culling pass over the loaded tree.
constexpr int32_t NODES = 100000;
constexpr int32_t OBJECTS = 1000;
// Must divide NODES, or fewer nodes are built than the item counts below report. With these values
// a group has 1,000 nodes and so places each of the 1,000 objects exactly once.
constexpr int32_t GROUPS = 100;

// Counts what a frame would draw.
class TCountingCulling : public vx::ToglEngineCullingInterface {
public:
    // The constructor body runs after the members are built, so frustum already exists when its
    // address is passed on.
    TCountingCulling() { setFrustum(&frustum); }
    void setLayer(int32_t) override {}
    void add(vx::ToglContentBaseInterface*, const vx::TBBox3d&) override { ++count; }
    void add(vx::ToglObject*) override { ++count; }
    void add(vx::ToglObject*, const vx::TMatrix&) override { ++count; }
    void add(vx::ToglObject*, vx::ToglInstanzStatic*, const vx::TBBox3d&) override { ++count; }

    vx::ToglEngineFrustum frustum;
    int64_t count = 0;
};

// The edge length runs from 1 to 7 with the index: object 9 gets 1 + 9 % 7 = 3. The fourth vertex
// is raised by the same length, which gives the bounding box a height. calcBounding has to follow
// the vertices it measures.
std::unique_ptr<vx::ToglObject> makeBox(int32_t Ai) {
    auto object = std::make_unique<vx::ToglObject>(8);
    const float s = 1.0f + static_cast<float>(Ai % 7);
    auto& vertices = object->vertices();
    vertices.add(0, 0, 0, 0, 0);
    vertices.add(s, 0, 0, 1, 0);
    vertices.add(s, s, 0, 1, 1);
    vertices.add(0, s, s, 0, 1);
    const int32_t item = object->addAndUse(1, vx::oglMaterials->getDefaultMat());
    object->getItemIndices(item).addQuad(true, 1, 2, 3, 4);
    object->calcBounding();
    return object;
}

struct TScene {
    // The process id in the name keeps runs at the same time from sharing, or deleting, each
    // other's files.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vx_scene_bench_" + std::to_string(::getpid()));
    std::unique_ptr<vx::TSettingsStore> store;
    std::string xmlFile;

    TScene() {
        std::filesystem::create_directories(folder);
        store = std::make_unique<vx::TSettingsStore>((folder / "settings").string());
        vx::setSettingsStore(store.get());
        // The store and the config folder are set before initApplication, so what startup reads
        // from them comes from the temporary folder.
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        vx::initApplication(false, "", "vireo");
        vx::createOglRegistries();

        const std::string path = (folder / "scene.res").string();
        vx::TResourceWrite writer;
        writer.newFile(path, 0, 0);
        vx::ToglObjects objects;
        for (int32_t i = 0; i < OBJECTS; ++i) {
            const std::string id = "ODGM_" + std::to_string(i);
            vx::TDataStreamHeap out(vx::STREAM_FLAG_HEADER);
            makeBox(i)->writeToStream(out);
            writer.write(id, out.stream(), static_cast<int32_t>(out.getSize()), vx::RES_TYPE_OBJECT, 0,
                         false);
        }
        // The objects come from their entries, found by their import records.
        writer.close();
        int32_t error = 0;
        // The file has to be closed and registered before the tree is built, because
        // loadItemFromResource below looks the objects up by entry name.
        vx::getResourceManager()->addWithError(path, 0, error, true, true, 0, -1);

        // Declared after objects, which it points to, so it is destroyed before them.
        vx::ToglSceneNode root(&objects, "ONDGM_", 0);
        for (int32_t g = 0; g < GROUPS; ++g) {
            auto group = std::make_unique<vx::ToglSceneNode>(&objects, "group " + std::to_string(g), g);
            for (int32_t n = 0; n < NODES / GROUPS; ++n) {
                const int32_t i = g * (NODES / GROUPS) + n;
                // Nodes share objects by remainder: node 2500 uses ODGM_500, as do nodes 500 and
                // 1500.
                vx::ToglObject* object = objects.loadItemFromResource("ODGM_" + std::to_string(i % OBJECTS));
                vx::TMatrix matrix;
                vx::TMatrixHelper::ident(matrix);
                // Lays the nodes out on a grid 317 wide with a spacing of 10. Node 1000 lands in
                // column 49 and row 3, at x 490 and y 30. The largest box is 7 wide, so neighbours
                // do not overlap.
                matrix[12] = static_cast<float>(i % 317) * 10;
                matrix[13] = static_cast<float>(i / 317) * 10;
                auto node = std::make_unique<vx::ToglSceneNode>(&objects, "tile " + std::to_string(i), 0);
                std::unique_ptr<vx::ToglContentInterface> content =
                    std::make_unique<vx::ToglContentSingle>(object, matrix);
                node->getNode()->contents()->addContentCheck(content);
                group->addChild(std::move(node));
            }
            root.addChild(std::move(group));
        }
        vx::TDataStreamHeap tree(vx::STREAM_FLAG_HEADER);
        root.writeToStream(tree, nullptr);
        const std::string treePath = (folder / "tree.res").string();
        vx::TResourceWrite treeWriter;
        treeWriter.newFile(treePath, 0, 0);
        treeWriter.write("SCENE_DGM", tree.stream(), static_cast<int32_t>(tree.getSize()),
                         vx::RES_TYPE_SCENENODE, 0, false);
        treeWriter.close();
        // Registered as well, so that loadFromResource can find SCENE_DGM by name.
        vx::getResourceManager()->addWithError(treePath, 0, error, true, true, 0, -1);

        vx::TXMLFile document;
        document.setRoot(std::make_unique<vx::TXMLTag>("scene"));
        // Written from the same root as the resource entry, so both load benchmarks read the same
        // tree.
        root.writeToXML(*document.getRoot());
        xmlFile = (folder / "scene.xml").string();
        document.write(xmlFile, vx::DECODING_UTF8, vx::ENCODING_WESTERN);
    }
    ~TScene() {
        // The overload with an error code does not throw on a file system error, which would end
        // the program from inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Built on the first call and destroyed at program exit, when the folder is removed.
TScene& scene() {
    static TScene instance;
    return instance;
}

void BM_LoadTreeFromEntry(benchmark::State& state) {
    scene();
    for (auto _ : state) {
        vx::ToglObjects objects;
        vx::ToglSceneNode root(&objects);
        // Exactly OBJECTS entries means that the 100,000 nodes share their objects; a copy per
        // node would give a far larger count.
        if (!root.loadFromResource("SCENE_DGM", nullptr) || objects.maxind() != OBJECTS)
            state.SkipWithError("the tree did not load whole");
        // Emptying the tree happens with the clock stopped, so the result is the load and not the
        // teardown of the nodes.
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * NODES);
}
BENCHMARK(BM_LoadTreeFromEntry)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadTreeFromXml(benchmark::State& state) {
    scene();
    for (auto _ : state) {
        vx::TXMLFile document;
        vx::ToglObjects objects;
        vx::ToglSceneNode root(&objects);
        // SkipWithError does not leave the loop body, so the else is needed to keep a failed load
        // from going on with the document.
        if (!document.load(scene().xmlFile, vx::DECODING_UTF8, vx::ENCODING_WESTERN))
            state.SkipWithError("the XML did not load");
        else
            root.loadFromXML(*document.getRoot());
        if (objects.maxind() != OBJECTS)
            state.SkipWithError("the objects did not load once each");
    }
    state.SetItemsProcessed(state.iterations() * NODES);
}
BENCHMARK(BM_LoadTreeFromXml)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XmllintOnTheSameFile(benchmark::State& state) {
    scene();
    // With --noout xmllint parses without printing the document. The measured time also includes
    // starting the shell and the process.
    const std::string command = "xmllint --noout " + scene().xmlFile;
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("xmllint refused the file");
}
BENCHMARK(BM_XmllintOnTheSameFile)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CullLoadedTree(benchmark::State& state) {
    scene();
    vx::ToglObjects objects;
    vx::ToglSceneNode root(&objects);
    root.loadFromResource("SCENE_DGM", nullptr);
    // Bounds are brought up to date before the loop, so the timed passes do not include that work.
    root.validateBound();
    TCountingCulling culling;
    culling.frustum.setAspect(1000, 1000);
    culling.frustum.setZ(1, 100000);
    culling.frustum.set3d(60, {1500, -500, 300}, {1500, 500, 0});
    for (auto _ : state) {
        // Reset for each pass, so the drawn counter reports one pass and not the sum of all five.
        culling.count = 0;
        root.cull(culling);
        benchmark::DoNotOptimize(culling.count);
    }
    state.counters["drawn"] = static_cast<double>(culling.count);
    state.SetItemsProcessed(state.iterations() * NODES);
}
BENCHMARK(BM_CullLoadedTree)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
