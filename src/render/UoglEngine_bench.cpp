/*
 * Builds a synthetic scene and times how fast it is drawn in two ways, through the engine and
 * through plain OpenGL calls. The scene object plays the part of a viewport: the engine asks it
 * for context, camera, setup and sizes, and gets the meshes through its culling callback. Both
 * benchmarks draw one frame before timing starts, which fills the engine's buffer caches. The
 * plain version takes its vertex and index buffers from those caches, so it can't run without that
 * first engine frame.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>

#include "BenchSequence.h"
#include "render/UoglContext.h"
#include "render/UoglContextProviderEGL.h"
#include "render/UoglEngine.h"
#include "render/UoglEngineClientInterface.h"
#include "render/UoglPlanCameras.h"
#include "render/UoglProbe.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"
#include "scene/objects/types/UoglPerspective.h"
#include "scene/objects/types/UoglSetup.h"

// Frames per second of a million triangles drawn off screen at 1280 x 720 by the engine,
// beside a bare program that draws the same buffers with one glDrawElements per mesh.

namespace vx {
namespace {

constexpr int32_t WIDTH = 1280, HEIGHT = 720;
constexpr int32_t TRIANGLES = 1000000;

// Meshes of small random triangles over the plan window, Amaterials materials in turn.
struct TBenchScene : public ToglEngineTargetInterface {
    // The mesh count splits a fixed number of triangles, so more meshes means more draw calls and
    // not more geometry.
    TBenchScene(int32_t Ameshes, int32_t Amaterials) {
        // A provider that an earlier scene installed is kept, since the destructor leaves it in
        // place.
        if (!getContextProvider())
            setContextProvider(ToglContextProviderEGL::create());
        createOglRegistries();
        engine = std::make_unique<ToglEngine>();
        setOglEngine(engine.get());
        context = std::make_unique<ToglOffscreenContext>(WIDTH, HEIGHT);
        engine->initContext(context.get());
        camera.setData(makeFloat3d(0, 0, 0), makeFloat3d(WIDTH, HEIGHT, 0));
        camera.update();
        for (int32_t m = 0; m < Amaterials; ++m) {
            // The shade rises in equal steps up to 1: with 50 materials the first gets 0.02 and
            // the last 1, so red grows while blue falls.
            const float shade = float(m + 1) / Amaterials;
            materials.push_back(
                std::make_unique<ToglMaterial>(nullptr, ToglColor{shade, 0.5f, 1 - shade, 1}, 384, 1, 1.0f));
            materials.back()->setMid(m + 1);
        }
        test::TSequence random;
        for (int32_t n = 0; n < Ameshes; ++n) {
            auto mesh = std::make_unique<ToglObject>();
            const int32_t item = mesh->addAndUse(OGL_FACE_TRIANGLES, materials[n % Amaterials].get());
            // Integer division drops a remainder: 1000 meshes get 1000 triangles each, while 3
            // meshes would get 333333 each, 999999 in all.
            for (int32_t t = 0; t < TRIANGLES / Ameshes; ++t) {
                const double x = WIDTH * random.next(), y = HEIGHT * random.next(), z = 100 * random.next();
                int32_t corners[3];
                // With random values from 0 to 1, each corner lies within 3 units of the
                // triangle's centre in x and y, and all three share one z.
                for (int c = 0; c < 3; ++c)
                    corners[c] =
                        mesh->vertices().add(x + 6 * random.next() - 3, y + 6 * random.next() - 3, z, 0, 0);
                mesh->getItemIndices(item).addTriangle(true, corners[0], corners[1], corners[2]);
            }
            // Runs after the last vertex is added, so that the bounds cover the whole mesh.
            mesh->calcBounding();
            meshes.push_back(std::move(mesh));
        }
    }
    // The engine lets go of the context while it still exists. Meshes go before the materials they
    // were given as raw pointers. The engine itself, being a member, is destroyed only after this
    // body, when the global pointer to it is already cleared.
    ~TBenchScene() override {
        engine->doneContext(context.get());
        context.reset();
        meshes.clear();
        materials.clear();
        freeOglRegistries();
        setOglEngine(nullptr);
    }
    ToglSetup* getSetup() override { return &setup; }
    ToglContextInterface* getContext() override { return context.get(); }
    ToglPerspectiveProject* getPerspective() override { return &perspective; }
    ToglCameraInterface* getCamera() override { return &camera; }
    // Hands over raw pointers; the scene keeps ownership of the meshes.
    void addScene3dToCullScene(ToglEngineCullingInterface& Aculling) override {
        for (const auto& mesh : meshes)
            Aculling.add(mesh.get());
    }
    void addSceneHPToCullScene(ToglEngineCullingInterface&) override {}
    int32_t getGlobalWidth() override { return WIDTH; }
    int32_t getGlobalHeight() override { return HEIGHT; }
    int32_t getRenderWidth() override { return WIDTH; }
    int32_t getRenderHeight() override { return HEIGHT; }

    std::unique_ptr<ToglEngine> engine;
    std::unique_ptr<ToglOffscreenContext> context;
    ToglSetup setup;
    ToglPerspectiveProject perspective;
    ToglLPCamera camera;
    std::vector<std::unique_ptr<ToglMaterial>> materials;
    std::vector<std::unique_ptr<ToglObject>> meshes;
};

void engineFrames(benchmark::State& Astate) {
    TBenchScene scene(static_cast<int32_t>(Astate.range(0)), static_cast<int32_t>(Astate.range(1)));
    // The buffers are uploaded by the first frame, as for the bare program.
    scene.engine->setFullRender(true);
    scene.engine->draw(&scene);
    for (auto _ : Astate) {
        scene.engine->setFullRender(true);
        scene.engine->draw(&scene);
    }
    // The rate divides the iterations by the measured time: 200 frames in 2 seconds give 100.
    Astate.counters["fps"] =
        benchmark::Counter(static_cast<double>(Astate.iterations()), benchmark::Counter::kIsRate);
}

// The same buffers (the engine's caches, filled by one frame) drawn by hand.
void bareFrames(benchmark::State& Astate) {
    TBenchScene scene(static_cast<int32_t>(Astate.range(0)), static_cast<int32_t>(Astate.range(1)));
    scene.engine->setFullRender(true);
    scene.engine->draw(&scene);
    const ToglEntryPoints& gl = oglEntryPoints();
    scene.context->beginDraw();
    scene.context->setTarget();
    // Positions only: the other arrays would still point into the engine's last buffer.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    for (auto _ : Astate) {
        glViewport(0, 0, WIDTH, HEIGHT);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit is one pixel with y counted from the bottom, and the depth range easily holds
        // the meshes' z of about 0 to 100.
        glOrtho(0, WIDTH, 0, HEIGHT, -10000, 10000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        for (const auto& mesh : scene.meshes) {
            // Index 1 is the mesh's only item, the one added by the scene's constructor.
            const ToglObjectData& item = *mesh->getItemData(1);
            const ToglColor& color = item.material->color();
            glColor4f(color.r, color.g, color.b, color.a);
            gl.glBindBuffer(GL_ARRAY_BUFFER, scene.engine->vbos()->getVBO(&mesh->vertices()));
            // The pointer refers to the buffer bound at this moment, so the bind must come first.
            // Vertices are 32 bytes apart with the position at byte 12, which has to match the
            // layout the engine uploads.
            glVertexPointer(3, GL_FLOAT, 32, reinterpret_cast<const void*>(12));
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, scene.engine->ibos()->getIBO(item.indices));
            // With an index buffer bound, the null pointer means offset 0 in that buffer.
            glDrawElements(GL_TRIANGLES, item.indices->maxind(), GL_UNSIGNED_INT, nullptr);
        }
        // Waits until the drawing is done, so that an iteration measures more than the queuing of
        // commands.
        glFinish();
    }
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    scene.context->unsetTarget();
    scene.context->endDraw();
    Astate.counters["fps"] =
        benchmark::Counter(static_cast<double>(Astate.iterations()), benchmark::Counter::kIsRate);
}

// The arguments are meshes and materials: one huge mesh, then 1000 meshes sharing 50 materials, 20
// each. Both benchmarks need the same pairs to stay comparable.
BENCHMARK(engineFrames)->Args({1, 1})->Args({1000, 50})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bareFrames)->Args({1, 1})->Args({1000, 50})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vx
