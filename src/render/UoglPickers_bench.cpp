/*
 * Measures how long 64 ray picks take in a scene of a million triangles. The scene and its rays
 * are built once, outside the timed loop, from one random sequence, so the order in which numbers
 * are drawn is part of the data. A single scene picker then answers the rays one after another,
 * each starting from empty results.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchSequence.h"
#include "core/UoglColor.h"
#include "render/UoglPickers.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

// The scene and the rays are made by the generator that scripts/bench-picking-numpy.py
// repeats, so that numpy's brute force meets the same million triangles.

namespace vx {
namespace {

// NODES times TRIANGLES gives the million. The grid and the 400 by 250 area of the ray origins are
// fitted to 1,000 nodes, so a change here also affects those and the Python script.
constexpr int NODES = 1000;
constexpr int TRIANGLES = 1000;
constexpr int RAYS = 64;

// 1,000 nodes on a grid of 10-unit cells, 40 wide, each with an object of its own of
// 1,000 small triangles in its cell; rays from height 50, nearly straight down.
struct TPickScene {
    TPickScene() {
        // Comes before anything else, because the material below is taken from a global registry.
        createOglRegistries();
        objects = std::make_unique<ToglObjects>();
        root = std::make_unique<ToglSceneNode>(objects.get(), "root");
        ToglColor color;
        color.initi(0x808080, 1.0f, false);
        ToglMaterial* material = oglMaterials->addC(color, 0, 0, 1);
        test::TSequence random;
        for (int n = 0; n < NODES; ++n) {
            // Node 999 lands at column 39 and row 24, so its cell starts at (390, 240) and the
            // grid covers 400 by 250.
            const double cx = (n % 40) * 10.0;
            const double cy = (n / 40) * 10.0;
            auto object = std::make_unique<ToglObject>(8);
            const int32_t item = object->addTypedAndUse(OGL_FACE_TRIANGLES, material);
            for (int t = 0; t < TRIANGLES; ++t) {
                const double x = cx + 10 * random.next();
                const double y = cy + 10 * random.next();
                const double z = 10 * random.next();
                int32_t corners[3];
                // Each corner lies within one unit of the triangle's centre point on every axis,
                // which keeps the triangles small against their cell.
                for (int c = 0; c < 3; ++c)
                    corners[c] = object->vertices().add(x + 2 * random.next() - 1, y + 2 * random.next() - 1,
                                                        z + 2 * random.next() - 1, 0, 0);
                object->getItemIndices(item).addTriangle(true, corners[0], corners[1], corners[2]);
            }
            // The bounds are worked out once all the vertices are in, and root->calcBound() below
            // builds on them.
            object->calcBounding();
            auto node = std::make_unique<ToglSceneNode>(objects.get(), "n");
            node->getNode()->addObjectStaticSingle(std::move(object), identity());
            root->addChild(std::move(node));
        }
        root->calcBound();
        for (int r = 0; r < RAYS; ++r) {
            ToglRay ray;
            // The sideways part is at most 0.1 per unit of descent, so a ray drifts no more than 5
            // units on its way from height 50 to 0.
            ray.initOD(makeFloat3d(400 * random.next(), 250 * random.next(), 50),
                       makeFloat3d(0.2 * random.next() - 0.1, 0.2 * random.next() - 0.1, -1));
            rays.push_back(ray);
        }
    }
    ~TPickScene() {
        // The nodes go before the object list they were made with, and the registries last, as the
        // objects use their materials.
        root.reset();
        objects.reset();
        freeOglRegistries();
    }

    static TMatrix identity() {
        TMatrix m{};
        m[0] = m[5] = m[10] = m[15] = 1;
        return m;
    }

    std::unique_ptr<ToglObjects> objects;
    std::unique_ptr<ToglSceneNode> root;
    std::vector<ToglRay> rays;
};

// One pick per ray, with the results reset each time.
void BM_PickMillionTriangles(benchmark::State& Astate) {
    TPickScene scene;
    ToglPickers pickers;
    // The picker keeps a plain pointer to the root, so it is removed again before the scene is
    // destroyed.
    pickers.setPickers(true, scene.root.get());
    int64_t hits = 0;
    for (auto _ : Astate)
        for (const ToglRay& ray : scene.rays)
            hits += pickers.pick(ray, true) ? 1 : 0;
    // One iteration is a pass over all the rays, so the reported rate is in rays and not in
    // passes.
    Astate.SetItemsProcessed(Astate.iterations() * RAYS);
    Astate.counters["hits per pass"] = static_cast<double>(hits) / static_cast<double>(Astate.iterations());
    pickers.setPickers(false, nullptr);
}
BENCHMARK(BM_PickMillionTriangles)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
