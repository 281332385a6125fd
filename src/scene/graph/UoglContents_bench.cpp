/*
 * Times how a node with 100,000 contents is culled, loaded from a record and has its bounds
 * recomputed. The first three benchmarks fill the node with plain unit boxes; the last two repeat
 * culling and loading with placements of 1,000 shared objects. Scene and written record are built
 * before the timed loop, so only the repeated step is measured. Culling ends in a sink that counts
 * calls, which leaves the cost of the traversal and its tests. Throughput is reported per content
 * held by the node, not per content that passes the culling.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneBenchObjects.h"
#include "core/UDataStream.h"
#include "core/UoglColor.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace vx {
namespace {

constexpr int32_t CONTENTS = 100000;

// A content that is just a unit box: what a list does costs the same for every kind.
class TBoxContent : public ToglContentInterface {
    VX_CLASS(TBoxContent)
public:
    TBBox3d* getBoundBox() override { return &m_box; }
    TBoundingSphere* getBoundSphere() override { return &m_sphere; }
    void render(int32_t) override {}
    void render(int32_t, ToglMaterial*) override {}
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override {
        auto copy = std::make_unique<TBoxContent>();
        copy->assign(Aobjects, this, AcopyId, Amode);
        // The sphere is not copied: it is derived from the box, so the copy needs calcBound()
        // before its own sphere fits the box.
        copy->m_box = m_box;
        return copy;
    }
    void calcBound() override { m_sphere.init(m_box); }
    bool hasData() override { return true; }
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override {
        // The base part comes first, then min, then max, exactly as writeToStream() lays them
        // down. Values are found by position alone, so a change to one method must be made in the
        // other too.
        ToglContentInterface::loadFromStream(Aobjects, Astream, Acontainer);
        Astream.readFloat(m_box.min);
        Astream.readFloat(m_box.max);
        // The state is not part of the record, so it has to be set here for the box that was just
        // read.
        m_box.m_state = BBOX_DEFINED;
    }
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override {
        ToglContentInterface::writeToStream(Aobjects, Astream, Acontainer);
        Astream.writeFloat(m_box.min);
        Astream.writeFloat(m_box.max);
    }

    TBBox3d m_box;
    TBoundingSphere m_sphere;
};
// BM_LoadNodeData creates the boxes anew from a record, which needs the class registered as a
// content kind and not just defined.
VX_REGISTER_CLASS(TBoxContent, ToglContentInterface)
const detail::TContentClassRegistrar boxKind{"TBoxContent", TBoxContent::classInfo()};

// Counts what it is handed.
class TCountingCulling : public ToglEngineCullingInterface {
public:
    // Hands over the address of the member, so each benchmark can set up the view through the
    // public frustum field afterwards.
    TCountingCulling() { setFrustum(&frustum); }
    void setLayer(int32_t) override {}
    void add(ToglContentBaseInterface*, const TBBox3d&) override { ++m_count; }
    void add(ToglObject*) override { ++m_count; }
    void add(ToglObject*, const TMatrix&) override { ++m_count; }
    void add(ToglObject*, ToglInstanzStatic*, const TBBox3d&) override { ++m_count; }

    ToglEngineFrustum frustum;
    int64_t m_count = 0;
};

// 100,000 unit boxes on a 1 km grid.
void fill(ToglNode& Anode) {
    for (int32_t i = 0; i < CONTENTS; ++i) {
        auto content = std::make_unique<TBoxContent>();
        // 316 boxes make a row, each 1 wide with a gap of 2 to the next. For i = 317 both x and y
        // are 3, giving the box (3, 3, 0) to (4, 4, 1). The last box, i = 99,999, lies in row 316,
        // so the grid ends at about 946 by 949.
        const double x = (i % 316) * 3.0;
        const double y = (i / 316) * 3.0;
        content->m_box.init(x, y, 0, x + 1, y + 1, 1);
        Anode.contents()->addContent(std::move(content));
    }
}

// One culling pass of 100,000 contents, looking across the grid from its edge.
void BM_CullContents(benchmark::State& state) {
    ToglNode node(nullptr);
    fill(node);
    TCountingCulling culling;
    culling.frustum.setAspect(1000, 1000);
    culling.frustum.setZ(1, 5000);
    // The eye stands 200 before the first row at height 50 and looks at (474, 474, 0), roughly the
    // middle of the grid.
    culling.frustum.set3d(60, makeFloat3d(474, -200, 50), makeFloat3d(474, 474, 0));
    for (auto _ : state) {
        // Reset in each pass, so the counter reported after the loop is that of a single pass and
        // not a sum that grows with the iterations.
        culling.m_count = 0;
        node.cull(culling);
        benchmark::DoNotOptimize(culling.m_count);
    }
    state.counters["handed over"] = static_cast<double>(culling.m_count);
    state.SetItemsProcessed(state.iterations() * CONTENTS);
}
BENCHMARK(BM_CullContents)->Unit(benchmark::kMillisecond);

// Reading node data of 100,000 contents from its record.
void BM_LoadNodeData(benchmark::State& state) {
    ToglNode node(nullptr);
    fill(node);
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    node.writeToStream(out, nullptr);
    for (auto _ : state) {
        // A fresh stream per pass starts at the beginning of the record again. Building and
        // destroying the node lies inside the loop too and is part of the measured time.
        TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
        ToglNode back(nullptr);
        back.loadFromStream(in, nullptr);
        benchmark::DoNotOptimize(back.contents()->getContentCount());
    }
    state.counters["bytes"] = static_cast<double>(out.getSize());
    state.SetItemsProcessed(state.iterations() * CONTENTS);
}
BENCHMARK(BM_LoadNodeData)->Unit(benchmark::kMillisecond);

// Recomputing the bounds of 100,000 contents after a change.
void BM_ValidateBounds(benchmark::State& state) {
    ToglNode node(nullptr);
    fill(node);
    for (auto _ : state) {
        // Without this only the first pass would do any work, since validateBound() returns at
        // once when the bounds are not stale.
        node.contents()->setInvalidBound();
        benchmark::DoNotOptimize(node.contents()->validateBound());
    }
    state.SetItemsProcessed(state.iterations() * CONTENTS);
}
BENCHMARK(BM_ValidateBounds)->Unit(benchmark::kMillisecond);

constexpr int32_t SHARED_OBJECTS = 1000;

// 1,000 shared objects found again by their import records, and a node placing them
// 100,000 times on the same grid.
struct TSharedScene {
    TSharedScene() : registry(SHARED_OBJECTS) {
        node = std::make_unique<ToglNode>(registry.objects.get());
        for (int32_t i = 0; i < CONTENTS; ++i)
            node->addStaticSingle(registry.at(i), test::benchGridPlacement(i));
    }

    // Declared before the node, which refers to its objects: members are destroyed in reverse
    // order, so the node goes first.
    test::TBenchSharedObjects registry;
    std::unique_ptr<ToglNode> node;
};

// One culling pass over 100,000 single contents of 1,000 shared objects.
void BM_CullSingles(benchmark::State& state) {
    TSharedScene scene;
    TCountingCulling culling;
    culling.frustum.setAspect(1000, 1000);
    culling.frustum.setZ(1, 5000);
    // Same view as in BM_CullContents, so the two results can be set side by side.
    culling.frustum.set3d(60, makeFloat3d(474, -200, 50), makeFloat3d(474, 474, 0));
    for (auto _ : state) {
        culling.m_count = 0;
        scene.node->cull(culling);
        benchmark::DoNotOptimize(culling.m_count);
    }
    state.counters["handed over"] = static_cast<double>(culling.m_count);
    state.SetItemsProcessed(state.iterations() * CONTENTS);
}
BENCHMARK(BM_CullSingles)->Unit(benchmark::kMillisecond);

// Reading node data of 100,000 singles whose objects are found in the registry by their
// import records.
void BM_LoadSingles(benchmark::State& state) {
    TSharedScene scene;
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    scene.node->writeToStream(out, nullptr);
    for (auto _ : state) {
        TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
        // The node gets the same registry the scene was built with, as the records name shared
        // objects that have to be found there.
        ToglNode back(scene.registry.objects.get());
        back.loadFromStream(in, nullptr);
        benchmark::DoNotOptimize(back.contents()->getContentCount());
    }
    state.counters["bytes"] = static_cast<double>(out.getSize());
    state.SetItemsProcessed(state.iterations() * CONTENTS);
}
BENCHMARK(BM_LoadSingles)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
