/*
 * Times the expansion of three nested groups into a node's contents and, for comparison, numpy
 * multiplying the same placements. The groups live in memory and a small connector finds them by
 * id, so no XML parsing is measured. The first benchmark uses the library's clock; the second
 * starts Python for each iteration, reads the seconds and the matrix count from its output and
 * reports those seconds as the time.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjectGroup.h"
#include "scene/graph/UoglObjects.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

// Three levels: the main group places the middle group 10 times, the middle group places
// the component group 10 times, the component group places 100 components of 4 objects:
// 10,000 placements in all.
constexpr int REFERENCES = 10;
// The Python script repeats these counts, and the angles, positions, scales and zero points below,
// as literals; a change here has to be made there too.
constexpr int COMPONENTS = 100;

struct TThreeLevels {
    ToglObjectGroupEntities top{"top"};
    ToglObjectGroupEntities middle{"middle"};
    ToglObjectGroupEntities components{"components"};

    TThreeLevels() {
        middle.setZero({{{0.5, 0, 0}}});
        components.setZero({{{0, 0.25, 0}}});
        for (int i = 0; i < REFERENCES; ++i) {
            addReference(top, middle, i);
            addReference(middle, components, i);
        }
        for (int i = 0; i < COMPONENTS; ++i) {
            auto entity = std::make_unique<ToglObjectGroupEntityResource>(&components);
            // Cycles through C0 to C3, so component 5 is C1 and each name is placed 25 times per
            // group. The names must match those registered in the benchmark.
            entity->setRid("C" + std::to_string(i % 4));
            // Angle, position and scale vary with i, so placements differ: component 10 has angle
            // 0.1, position (1, 2, 0.3) and x scale 1.01.
            entity->setAlpha(0.01 * i);
            entity->setPos({{{0.1 * i, 0.2 * i, 0.3}}});
            entity->setScale({{{1 + 0.001 * i, 1, 1}}});
            components.addEntity(std::move(entity));
        }
    }
    static void addReference(ToglObjectGroupEntities& Afrom, const ToglObjectGroupEntities& Ato, int Ai) {
        auto reference = std::make_unique<ToglObjectGroupEntityReference>(&Afrom);
        // The target is named by id alone, so the expansion depends on the connector's search to
        // find the group.
        reference->setRef(Ato.getId());
        reference->setAlpha(0.3 * Ai);
        reference->setPos({{{10.0 * Ai, 0, 1}}});
        Afrom.addEntity(std::move(reference));
    }
};

// The connector of groups held in memory.
class TMemoryGroups : public ToglObjectGroupConnectorInterface {
public:
    explicit TMemoryGroups(TThreeLevels& Agroups) : m_groups(Agroups) {}
    ToglObjectGroupEntitiesInterface* getModel() override { return &m_groups.top; }
    // Compares ids one by one and returns null for an id that none of the three groups has.
    ToglObjectGroupEntitiesInterface* search(const TGUID& Aid) override {
        for (ToglObjectGroupEntities* group : {&m_groups.top, &m_groups.middle, &m_groups.components})
            if (group->getId() == Aid)
                return group;
        return nullptr;
    }

private:
    // Not owned: the groups must outlive the connector, which is why the benchmark declares them
    // first.
    TThreeLevels& m_groups;
};

void BM_ExpandThreeLevelsIntoNode(benchmark::State& state) {
    TThreeLevels groups;
    TMemoryGroups connector(groups);
    ToglObjects objects;
    // The components are registered already, as after their first load from the resources.
    for (int i = 0; i < 4; ++i) {
        auto object = std::make_unique<ToglObject>(8);
        object->setMetadata(
            std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, "C" + std::to_string(i)));
        objects.add(std::move(object));
    }
    TMatrix ident;
    TMatrixHelper::ident(ident);
    for (auto _ : state) {
        // A new node per iteration keeps contents from piling up; building and destroying it is
        // part of the measured time.
        ToglNode node(&objects);
        node.contents()->loadFromGroup(&objects, groups.top, ident, &connector, false);
        benchmark::DoNotOptimize(node.contents()->getContentCount());
    }
    // Counts the 10 * 10 * 100 placed components only, not the 10 + 100 references passed on the
    // way.
    state.SetItemsProcessed(state.iterations() * REFERENCES * REFERENCES * COMPONENTS);
}
BENCHMARK(BM_ExpandThreeLevelsIntoNode)->Unit(benchmark::kMillisecond);

// numpy placing the same 10,000 components in single precision, walking the levels as
// the expansion does; the seconds it reports are the benchmark's time.
constexpr const char* NUMPY_WALK = R"(/usr/bin/python3 -c '
import time, numpy as np
def L(a, p, s):
    m = np.zeros((4, 4), np.float32)
    m[0,0] = np.cos(a)*s[0]; m[1,0] = np.sin(a)*s[0]; m[0,1] = -np.sin(a)*s[1]; m[1,1] = np.cos(a)*s[1]
    m[2,2] = s[2]; m[:3,3] = p; m[3,3] = 1
    return m
def Z(m, z):
    m = m.copy(); m[:3,3] += (m[:3,:3].astype(np.float64) @ np.array(z)).astype(np.float32); return m
refs = [L(0.3*i, (10.0*i, 0, 1), (1, 1, 1)) for i in range(10)]
comps = [L(0.01*i, (0.1*i, 0.2*i, 0.3), (1+0.001*i, 1, 1)) for i in range(100)]
t = time.perf_counter()
out = []
top = np.identity(4, np.float32)
for a in refs:
    m1 = Z(top @ a, (0.5, 0, 0))
    for b in refs:
        m2 = Z(m1 @ b, (0, 0.25, 0))
        for c in comps:
            out.append(m2 @ c)
print(time.perf_counter() - t, len(out))
')";

void BM_NumpySameMatrices(benchmark::State& state) {
    for (auto _ : state) {
        FILE* pipe = popen(NUMPY_WALK, "r");
        double seconds = 0;
        int count = 0;
        // A pipe that did not open is not read, and output without both numbers counts as a
        // failure.
        if (!pipe || std::fscanf(pipe, "%lf %d", &seconds, &count) != 2) {
            state.SkipWithError("numpy did not run");
            if (pipe)
                pclose(pipe);
            return;
        }
        pclose(pipe);
        // The script starts its clock after importing numpy and building the local matrices, so
        // only the multiplications and zero point shifts are timed.
        state.SetIterationTime(seconds);
        state.counters["matrices"] = count;
    }
}
// The count is fixed because each iteration also pays for an interpreter start that the manual
// time does not show.
BENCHMARK(BM_NumpySameMatrices)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
