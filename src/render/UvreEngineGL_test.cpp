// The engine-library render engine beside the OpenGL engine: the same scene drawn off screen
// by both, judged by numpy's rasterisation under the library's rules; and the choice of the
// process's engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "OglProviderTest.h"
#include "RecordingOglEngine.h"
#include "SceneTestObjects.h"
#include "TestSupport.h"
#include "core/UBitmapMemory.h"
#include "platform/URegistry.h"
#include "platform/USettingsStore.h"
#include "render/UoglEngine.h"
#include "render/UoglEngineChoice.h"
#include "render/UoglEngineClientInterface.h"
#include "render/UvreEngine.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglTexturesInternal.h"
#include "scene/objects/types/UoglPerspective.h"
#include "scene/objects/types/UoglSetup.h"

namespace vx {
namespace {

constexpr uint16_t UNLIT_DEPTH = 128 | 256;
constexpr int32_t W = 256, H = 192;

// One rectangle of the scene: plan corners, height (larger nearer the viewer), colour,
// material flags and blend mode, and whether it carries the half-transparent texture.
struct TRect {
    int32_t layer;
    double x0, y0, x1, y1, z;
    ToglColor color;
    uint16_t flags;
    uint16_t blendmode;
    bool textured;
};

// The OpenGL issue's known scene: layers below the depth clear, blends of both modes and an
// alpha-tested texture; a few corners off the pixel grid, on sixteenths.
const std::vector<TRect> kKnownScene = {
    {-1000, 0, 0, 256, 192, 100, {1, 0, 0, 1}, UNLIT_DEPTH, 1, false},
    {-5, 0, 0, 128, 192, 150, {0, 1, 0, 1}, UNLIT_DEPTH, 1, false},
    {-999, 200, 0, 220, 20, 120, {1, 0, 1, 1}, UNLIT_DEPTH, 1, false},
    {-999, 230, 0, 250, 20, 50, {0, 1, 1, 1}, UNLIT_DEPTH, 1, false},
    {0, 100, 40, 156, 80, -100, {0, 0, 1, 1}, UNLIT_DEPTH, 1, false},
    {0, 12.0625, 20.5, 60.3125, 33.9375, -100, {1, 1, 0, 1}, UNLIT_DEPTH, 1, false},
    {10000, 200, 150, 250, 190, -200, {1, 1, 1, 1}, UNLIT_DEPTH, 1, false},
    {0, 150, 100, 190, 140, 0, {0, 0, 1, 0.5f}, UNLIT_DEPTH | 4, 1, false},
    {0, 200, 100, 240, 140, 0, {0, 0, 1, 0.5f}, UNLIT_DEPTH | 4, 0, false},
    {0, 20, 100, 100, 180, 0, {1, 1, 1, 1}, UNLIT_DEPTH | 8, 1, true},
};

// A plan view of (0, 0) to (W, H), one unit a pixel, for either engine.
class TPlanTarget : public ToglEngineTargetInterface {
public:
    TPlanTarget() {
        planCamera.typ = CAMERA_PLAN;
        planCamera.eye = {0, 0, 0};
        planCamera.target = {W, H, 0};
        setup.setBackgroundColor(ToglColor{0.25f, 0.25f, 0.25f, 1});
    }
    ToglSetup* getSetup() override { return &setup; }
    ToglContextInterface* getContext() override { return context; }
    ToglPerspectiveProject* getPerspective() override { return &perspective; }
    ToglCameraInterface* getCamera() override { return &planCamera; }
    void addScene3dToCullScene(ToglEngineCullingInterface& Aculling) override {
        for (const auto& [layer, mesh] : meshes) {
            Aculling.setLayer(layer);
            Aculling.add(mesh);
        }
    }
    void addSceneHPToCullScene(ToglEngineCullingInterface&) override {}
    int32_t getGlobalWidth() override { return W; }
    int32_t getGlobalHeight() override { return H; }
    int32_t getRenderWidth() override { return W; }
    int32_t getRenderHeight() override { return H; }

    // The OpenGL engine takes the camera's matrices; the library takes the data rectangle.
    class TPlanCamera : public test::TRecordingCamera {
    public:
        void apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) override {
            TMatrixHelper::frustumOrtho(0, W, 0, H, -100000, 100000, *Aperspective.setProjection());
            TMatrixHelper::ident(*Aperspective.setModelView());
            Afrustum.setZ(-100000, 100000);
            Afrustum.setOrtho(makeFloat2d(0, 0), makeFloat2d(W, H));
        }
    };

    ToglContextInterface* context = nullptr;
    ToglSetup setup;
    ToglPerspectiveProject perspective;
    TPlanCamera planCamera;
    std::vector<std::pair<int32_t, ToglObject*>> meshes;
};

// RGBA, rows top first, whatever the bitmap's own order.
std::vector<uint8_t> rgbaTopFirst(TBitmapMemory& Abitmap) {
    std::vector<uint8_t> out(size_t(W) * H * 4);
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* row = Abitmap.getDataLine(Abitmap.getFlip() ? H - 1 - y : y);
        for (int32_t x = 0; x < W; ++x) {
            const uint8_t* p = row + 4 * x;
            uint8_t* q = out.data() + (size_t(y) * W + x) * 4;
            const bool bgra = Abitmap.getByteOrder() == 1;
            q[0] = bgra ? p[2] : p[0];
            q[1] = p[1];
            q[2] = bgra ? p[0] : p[2];
            q[3] = p[3];
        }
    }
    return out;
}

class VreBesideOglTest : public test::OglProviderTest {
protected:
    void SetUp() override {
        OglProviderTest::SetUp();
        m_previousStore = setSettingsStore(&m_store);
        createOglRegistries();
        TBitmapBuffer pixels = allocBitmapBuffer(4 * 4 * 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                uint8_t* p = pixels.get() + 4 * (y * 4 + x);
                p[0] = 255, p[1] = 255, p[2] = 0, p[3] = x < 2 ? 0 : 255;
            }
        m_texture = std::make_unique<ToglTextureBMPInternalInterface>(4, 4, std::move(pixels), false);
        m_texture->tid = 901;
    }
    void TearDown() override {
        m_materials.clear();
        m_texture.reset();
        freeOglRegistries();
        setSettingsStore(m_previousStore);
    }
    // The scene drawn off screen by a new engine of the kind.
    template <class Engine>
    std::vector<uint8_t> render(const std::vector<TRect>& Ascene) {
        auto engine = std::make_unique<Engine>();
        setOglEngine(engine.get());
        std::unique_ptr<ToglContextInterface> context = engine->createOffscreenContext(W, H);
        engine->initContext(context.get());
        TPlanTarget target;
        target.context = context.get();
        std::vector<std::unique_ptr<ToglObject>> meshes;
        for (const TRect& r : Ascene) {
            m_materials.push_back(std::make_unique<ToglMaterial>(r.textured ? m_texture.get() : nullptr,
                                                                 r.color, r.flags, r.blendmode, 1.0f));
            meshes.push_back(test::makeRectangle(r.x0, r.y0, r.x1, r.y1, r.z, m_materials.back().get()));
            target.meshes.emplace_back(r.layer, meshes.back().get());
        }
        // Whole, as the OpenGL engine's time limit would drop meshes on a loaded machine.
        engine->setFullRender(true);
        engine->draw(&target);
        TBitmapMemory bitmap;
        EXPECT_TRUE(context->getBitmap(bitmap));
        engine->doneContext(context.get());
        context.reset();
        meshes.clear();
        m_materials.clear();
        setOglEngine(nullptr);
        return bitmap.hasData() ? rgbaTopFirst(bitmap) : std::vector<uint8_t>(size_t(W) * H * 4);
    }

    test::TTempDir m_dir;
    TSettingsStore m_store{m_dir.path() + "/config"};
    TSettingsStore* m_previousStore = nullptr;
    std::unique_ptr<ToglTexture> m_texture;
    std::vector<std::unique_ptr<ToglMaterial>> m_materials;
};

// The scene's triangles in the library's drawing order for raster_rules.py: the scene
// layers by range, ascending program layers, the depth cleared before layer 0.
std::string numpyScene(const std::vector<TRect>& Ascene) {
    std::vector<TRect> ordered = Ascene;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TRect& Aa, const TRect& Ab) { return Aa.layer < Ab.layer; });
    std::ostringstream out;
    out << W << " " << H << "\n";
    bool cleared = false;
    for (const TRect& r : ordered) {
        if (r.layer >= 0 && !cleared) {
            out << "clear\n";
            cleared = true;
        }
        const int blend = (r.flags & 4) == 0 ? 0 : r.blendmode == 1 ? 1 : 2;
        // Screen rows run down from the top; nearer is larger z.
        const double corners[2][6] = {{r.x0, H - r.y0, r.x1, H - r.y0, r.x1, H - r.y1},
                                      {r.x0, H - r.y0, r.x1, H - r.y1, r.x0, H - r.y1}};
        for (const auto& c : corners) {
            for (double v : c)
                out << v << " ";
            out << -r.z << " " << r.color.r << " " << r.color.g << " " << r.color.b << " " << r.color.a << " "
                << blend << "\n";
        }
    }
    return out.str();
}

// The number of interior pixels (the 3 × 3 around them one colour in Areference) and how
// many of them differ from Apicture by more than one step in a channel.
std::pair<int32_t, int32_t> interiorDifferences(const std::vector<uint8_t>& Areference,
                                                const std::vector<uint8_t>& Apicture) {
    auto at = [](const std::vector<uint8_t>& Ap, int32_t Ax, int32_t Ay) {
        return &Ap[(size_t(Ay) * W + Ax) * 4];
    };
    int32_t interior = 0, differing = 0;
    for (int32_t y = 1; y + 1 < H; ++y)
        for (int32_t x = 1; x + 1 < W; ++x) {
            bool uniform = true;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    uniform = uniform && std::equal(at(Areference, x, y), at(Areference, x, y) + 3,
                                                    at(Areference, x + dx, y + dy));
            if (!uniform)
                continue;
            ++interior;
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(at(Areference, x, y)[k]) - int(at(Apicture, x, y)[k])) > 1) {
                    ++differing;
                    break;
                }
        }
    return {interior, differing};
}

TEST_F(VreBesideOglTest, TheKnownSceneEqualsNumpyAndTheOpenGLPicture) {
    std::vector<TRect> untextured;
    std::copy_if(kKnownScene.begin(), kKnownScene.end(), std::back_inserter(untextured),
                 [](const TRect& Ar) { return !Ar.textured; });
    const std::vector<uint8_t> library = render<TvreEngine>(untextured);
    test::TTempDir dir;
    const std::string scenePath = dir.write("scene.txt", numpyScene(untextured));
    const std::string pixelPath = dir.write("pixels.rgba", std::string(library.begin(), library.end()));
    EXPECT_EQ(test::runPython("import sys\nsys.path.insert(0, sys.argv[3])\nfrom raster_rules import check\n"
                              "check(sys.argv[1], sys.argv[2])\n",
                              {scenePath, pixelPath, VX_SOURCE_DIR "/tests/support/python"}),
              "0 \n");
    // Not a picture that agrees trivially: layer 0 behind in depth, drawn after the clear.
    EXPECT_EQ(library[(size_t(H - 60) * W + 128) * 4 + 2], 255);

    // With the alpha-tested texture too, both engines agree inside every area.
    for (const bool textured : {false, true}) {
        SCOPED_TRACE(textured ? "with the texture" : "without the texture");
        const std::vector<TRect>& scene = textured ? kKnownScene : untextured;
        const std::vector<uint8_t> opengl = render<ToglEngine>(scene);
        const std::vector<uint8_t> vre = render<TvreEngine>(scene);
        const auto [interior, differing] = interiorDifferences(opengl, vre);
        EXPECT_GT(interior, W * H * 3 / 4);
        EXPECT_EQ(differing, 0);
        // The alpha test keeps the texture's right half and drops its left.
        if (textured) {
            EXPECT_EQ(vre[(size_t(H - 140) * W + 80) * 4 + 2], 0);
            EXPECT_EQ(vre[(size_t(H - 140) * W + 40) * 4 + 1], 255);
        }
    }
}

TEST_F(VreBesideOglTest, TheProcessEngineFollowsTheSetting) {
    struct TCase {
        const char* setting; // null: none stored
        bool opengl;
    };
    for (const TCase& c : {TCase{nullptr, true}, TCase{"ogl", true}, TCase{"vre", false}}) {
        SCOPED_TRACE(c.setting ? c.setting : "absent");
        if (c.setting) {
            std::string value = c.setting;
            ASSERT_TRUE(accessApplicationRegistry("", "enginevr", value, REG_MODE_WRITE));
        }
        ToglEngineInterface* engine = createOglEngine();
        EXPECT_EQ(dynamic_cast<ToglEngine*>(engine) != nullptr, c.opengl);
        EXPECT_EQ(dynamic_cast<TvreEngine*>(engine) != nullptr, !c.opengl);
        EXPECT_EQ(getOglEngine(), engine);
        freeOglEngine();
        EXPECT_EQ(getOglEngine(), nullptr);
        createOglRegistries();
    }
}

} // namespace
} // namespace vx
