/*
 * Draws small scenes through the OpenGL engine into an off-screen context and checks what comes
 * back: pixels, GL state, buffer and texture sizes, cache contents and draw call counts. Settings
 * are written first, then start() builds engine, context and target; show() hands meshes to the
 * target, render() draws a frame and reads the picture, and stop() takes it all down in a fixed
 * order. The target lends the engine its set-up, camera and list of meshes, while the fixture owns
 * the meshes, materials and textures behind the raw pointers. Expected values come from hand
 * calculation, from numpy, or from ImageMagick run as a separate program. Direct GL queries need
 * the context to be current, so they stand between beginDraw() and endDraw().
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include "ImageJudge.h"
#include "OglProviderTest.h"
#include "RecordingOglEngine.h"
#include "RecordingProcessLog.h"
#include "SceneTestObjects.h"
#include "TestSupport.h"
#include "core/UBitmapMemory.h"
#include "platform/CodePage.h"
#include "platform/UGlyphOutlines.h"
#include "platform/URegistry.h"
#include "platform/USettingsStore.h"
#include "platform/UTickClock.h"
#include "render/UUtilsMatrixGL.h"
#include "render/UoglContext.h"
#include "render/UoglEngine.h"
#include "render/UoglEngineClientInterface.h"
#include "render/UoglEnginePrimitives.h"
#include "render/UoglProbe.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"
#include "scene/objects/textures/UoglTexturesInternal.h"
#include "scene/objects/textures/UoglTexturesStored.h"
#include "scene/objects/types/UoglSetup.h"

namespace vx {
namespace {

// Bit 128 switches the depth test on and 256 depth writing, 384 together. The other bits used here
// are 1 for lighting, 2 for two-sided lighting, 4 for blending, 8 for the alpha test and 512 for
// culling, so 385 is the lit form of this value.
constexpr uint16_t UNLIT_DEPTH = 128 | 256;

// A plan view of the window (0, 0) to (width, height): one world unit a pixel, larger z
// nearer the viewer.
class TPlanTestCamera : public test::TRecordingCamera {
public:
    TPlanTestCamera(int32_t Awidth, int32_t Aheight) : m_width(Awidth), m_height(Aheight) {
        typ = CAMERA_PLAN;
    }
    void apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) override {
        // With the identity as model view, a vertex keeps its world position in front of the
        // projection, so x and y are window pixels and the z of the test scenes, -200 to 150, lies
        // well inside the depth range.
        TMatrixHelper::frustumOrtho(0, m_width, 0, m_height, -10000, 10000, *Aperspective.setProjection());
        TMatrixHelper::ident(*Aperspective.setModelView());
        // The frustum has to describe the same box as the projection; a change to the window or
        // the depth range belongs in both places.
        Afrustum.setZ(-10000, 10000);
        Afrustum.setOrtho(makeFloat2d(0, 0), makeFloat2d(m_width, m_height));
    }
    // Only the light follows this angle: apply() ignores it, so a mesh keeps its place in the
    // window whatever the angle.
    double getLPAlpha() const override { return alpha; }
    double alpha = 0;

private:
    int32_t m_width, m_height;
};

// An off-screen target showing meshes on their layers.
class TSceneTarget : public ToglEngineTargetInterface {
public:
    TSceneTarget(ToglContextInterface* Acontext, int32_t Awidth, int32_t Aheight)
        : context(Acontext), camera(Awidth, Aheight), width(Awidth), height(Aheight) {}
    ToglSetup* getSetup() override { return &setup; }
    ToglContextInterface* getContext() override { return context; }
    ToglPerspectiveProject* getPerspective() override { return &perspective; }
    ToglCameraInterface* getCamera() override { return &camera; }
    // The layer is set before each add because add() takes the mesh alone. Meshes arrive in the
    // order they were shown, not sorted by layer.
    void addScene3dToCullScene(ToglEngineCullingInterface& Aculling) override {
        for (const auto& [layer, mesh] : meshes) {
            Aculling.setLayer(layer);
            Aculling.add(mesh);
        }
    }
    void addSceneHPToCullScene(ToglEngineCullingInterface&) override {}
    int32_t getGlobalWidth() override { return width; }
    int32_t getGlobalHeight() override { return height; }
    int32_t getRenderWidth() override { return width; }
    int32_t getRenderHeight() override { return height; }

    // Borrowed from the fixture, which makes a new target with every start() and so never draws
    // through a target of an earlier context.
    ToglContextInterface* context;
    ToglSetup setup;
    ToglPerspectiveProject perspective;
    TPlanTestCamera camera;
    // Layer and mesh. The pointers are borrowed; whoever clears the owning list must clear this
    // one before the next frame.
    std::vector<std::pair<int32_t, ToglObject*>> meshes;
    int32_t width, height;
};

// The shared plan rectangle, under the name these tests use.
constexpr auto rectangle = test::makeRectangle;

// Red, green, blue and alpha of a pixel of a read-back picture (blue first, bottom row first).
std::array<int, 4> pixel(const TBitmapMemory& Abitmap, int32_t Ax, int32_t Ay) {
    // The cast is there because getDataLine() is not callable on a const bitmap; the line is only
    // read. A pixel takes four bytes, so pixel 3 starts at byte 12.
    const uint8_t* p = const_cast<TBitmapMemory&>(Abitmap).getDataLine(Ay) + 4 * Ax;
    return {p[2], p[1], p[0], p[3]};
}

// Compares red, green and blue, each within Atolerance; alpha is left out, so a wrong alpha in the
// picture goes unnoticed here.
void expectRGB(const TBitmapMemory& Abitmap, int32_t Ax, int32_t Ay, std::array<int, 3> Aexpected,
               int Atolerance, const char* Awhat) {
    const std::array<int, 4> p = pixel(Abitmap, Ax, Ay);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], Aexpected[c], Atolerance)
            << Awhat << " at " << Ax << ", " << Ay << " channel " << c;
}

// The known scene: rectangles at several depths on layers -1000 to 10000, two blend modes
// and an alpha-tested texture whose left half is transparent.
struct TKnownRect {
    // The sign matters: layers below 0 are drawn before the depth buffer is cleared, layers from 0
    // after it.
    int32_t layer;
    double x0, y0, x1, y1, z;
    ToglColor color;
    uint16_t flags;
    // Has an effect only together with flag 4; the rows without that flag carry a 1 that changes
    // nothing.
    uint16_t blend;
    // Last and with a default, so that plain rows can leave it out.
    bool textured = false;
};
// Two tests share this table: one checks hand-picked pixels, the other sends it to numpy. Moving a
// rectangle means checking the pixel positions in the first of them.
const TKnownRect KNOWN_SCENE[] = {
    // Red first; green over its left half (the negative layers share one depth buffer, so
    // green lies nearer); the layer 0 and 10000 rectangles lie deeper than both yet must
    // show, since the negative layers never hide them.
    {-1000, 0, 0, 256, 192, 100, {1, 0, 0, 1}, UNLIT_DEPTH, 1},
    {-5, 0, 0, 128, 192, 150, {0, 1, 0, 1}, UNLIT_DEPTH, 1},
    // Layer -999 before the clear too: nearer than red it shows, farther it stays hidden.
    {-999, 200, 0, 220, 20, 120, {1, 0, 1, 1}, UNLIT_DEPTH, 1},
    {-999, 230, 0, 250, 20, 50, {0, 1, 1, 1}, UNLIT_DEPTH, 1},
    {0, 100, 40, 156, 80, -100, {0, 0, 1, 1}, UNLIT_DEPTH, 1},
    {10000, 200, 150, 250, 190, -200, {1, 1, 1, 1}, UNLIT_DEPTH, 1},
    // Half-transparent blue over red: blend mode 1 mixes, blend mode 0 adds the faded source.
    {0, 150, 100, 190, 140, 0, {0, 0, 1, 0.5f}, UNLIT_DEPTH | 4, 1},
    {0, 200, 100, 240, 140, 0, {0, 0, 1, 0.5f}, UNLIT_DEPTH | 4, 0},
    {0, 20, 100, 100, 180, 0, {1, 1, 1, 1}, UNLIT_DEPTH | 8, 1, true},
};
// Side of the square test texture in texels. It should stay even, so that half of the columns are
// transparent: 0 and 1 of the four.
constexpr int32_t KNOWN_TEXTURE = 4;

// Between tests and between start() calls the registries exist and no engine does. A test may
// therefore run start() and stop() several times, each round with a fresh engine.
class OglEngineTest : public test::OglProviderTest {
protected:
    void SetUp() override {
        OglProviderTest::SetUp();
        // The earlier store is kept so TearDown can put it back; until then settings are written
        // to a store in this test's own temporary directory.
        m_previousStore = setSettingsStore(&m_store);
        createOglRegistries();
    }
    void TearDown() override {
        // Does nothing if the test has stopped already. Either way a set of registries is left,
        // made by SetUp or by stop(), and the next line frees it.
        stop();
        freeOglRegistries();
        setSettingsStore(m_previousStore);
        // A test may have installed a clock that captures one of its local variables, so the clock
        // must not reach the next test.
        setTickClock(nullptr);
    }
    void setting(const std::string& Aname, std::string Avalue) {
        // A failed ASSERT leaves only this helper, and the test goes on. Tests call it before
        // start(), as the settings are checked on an engine that starts after the write.
        ASSERT_TRUE(accessApplicationRegistry("", Aname, Avalue, REG_MODE_WRITE));
    }
    // The engine with an off-screen main context of that size.
    void start(int32_t Awidth, int32_t Aheight) {
        m_engine = std::make_unique<ToglEngine>();
        // The engine is made known globally before any context exists, so that everything created
        // from here on finds it.
        setOglEngine(m_engine.get());
        m_context = std::make_unique<ToglOffscreenContext>(Awidth, Aheight);
        m_engine->initContext(m_context.get());
        // Comes after initContext(), which is handed the context first. On failure the function
        // returns before a target is made, and the calling test still continues.
        ASSERT_TRUE(m_context->isValid());
        // A new target has an empty list of meshes and a default set-up, so nothing set in an
        // earlier round carries over.
        m_target = std::make_unique<TSceneTarget>(m_context.get(), Awidth, Aheight);
    }
    // Contexts go first, the registries while the engine still hears of their deletions,
    // the engine last.
    void stop() {
        // Makes a second call harmless, for instance TearDown after a test that stopped by itself.
        if (!m_engine)
            return;
        // The engine gives up the context while the context still exists; the reset on the next
        // line would leave it with a dead pointer otherwise.
        m_engine->doneContext(m_context.get());
        m_context.reset();
        // Users go before what they use: meshes point to materials, and materials to textures.
        m_meshes.clear();
        m_materials.clear();
        m_textures.clear();
        freeOglRegistries();
        setOglEngine(nullptr);
        m_engine.reset();
        // Puts back the state SetUp left, so that another start() or the free in TearDown finds
        // registries.
        createOglRegistries();
    }
    ToglMaterial* material(const ToglColor& Acolor, uint16_t Aflags, uint16_t Ablendmode, int32_t Amid,
                           ToglTexture* Atexture = nullptr) {
        // The fixture keeps the material until stop(). The returned pointer stays valid while the
        // list grows, since the list moves the owning pointers and not the materials.
        m_materials.push_back(std::make_unique<ToglMaterial>(Atexture, Acolor, Aflags, Ablendmode, 1.0f));
        m_materials.back()->setMid(Amid);
        return m_materials.back().get();
    }
    void show(int32_t Alayer, std::unique_ptr<ToglObject> Amesh) {
        // The raw pointer is taken before ownership moves on the next line; in the other order
        // Amesh would already be null.
        m_target->meshes.emplace_back(Alayer, Amesh.get());
        m_meshes.push_back(std::move(Amesh));
    }
    // Shows the known scene and answers its description for numpy's rasteriser.
    std::string showKnownScene() {
        const int32_t tw = KNOWN_TEXTURE, th = KNOWN_TEXTURE;
        // Four bytes a texel, 4 * 4 * 4 = 64 in all.
        TBitmapBuffer pixels = allocBitmapBuffer(tw * th * 4);
        std::string texels;
        for (int32_t y = 0; y < th; ++y)
            for (int32_t x = 0; x < tw; ++x) {
                uint8_t* p = pixels.get() + 4 * (y * tw + x);
                // Red comes first in a texture, unlike in a read-back picture: 255, 255, 0 is
                // yellow. Alpha is 0 in columns 0 and 1 and 255 in columns 2 and 3. The same texel
                // goes into the description, so the script and the engine sample equal data.
                p[0] = 255, p[1] = 255, p[2] = 0, p[3] = x < tw / 2 ? 0 : 255;
                texels += std::string(texels.empty() ? "" : ",") + "[255,255,0," + std::to_string(p[3]) + "]";
            }
        m_textures.push_back(
            std::make_unique<ToglTextureBMPInternalInterface>(tw, th, std::move(pixels), false));
        m_textures.back()->tid = 901;
        std::string draws;
        // Counts up before each use, so the nine rows get the material numbers 1 to 9 in table
        // order.
        int32_t mid = 0;
        for (const TKnownRect& r : KNOWN_SCENE) {
            show(r.layer, rectangle(r.x0, r.y0, r.x1, r.y1, r.z,
                                    material(r.color, r.flags, r.blend, ++mid,
                                             r.textured ? m_textures.back().get() : nullptr)));
            // One vertex as x, y, z, u, v. The depth comes from the rectangle of the current turn,
            // so the lambda has to be made inside the loop.
            const auto corner = [&](double Ax, double Ay, int Au, int Av) {
                return "[" + std::to_string(Ax) + "," + std::to_string(Ay) + "," + std::to_string(r.z) + "," +
                       std::to_string(Au) + "," + std::to_string(Av) + "]";
            };
            // Blend and texture are written as -1 where they do not apply, and texture 0 is the
            // one entry of the textures list. The two triangles share the diagonal from (x0, y0)
            // to (x1, y1), and u and v run from 0 to 1 across the rectangle. std::to_string writes
            // six decimals, enough to hold the table's numbers exactly.
            draws += std::string(draws.empty() ? "" : ",") + "{\"layer\":" + std::to_string(r.layer) +
                     ",\"color\":[" + std::to_string(r.color.r) + "," + std::to_string(r.color.g) + "," +
                     std::to_string(r.color.b) + "," + std::to_string(r.color.a) +
                     "],\"blend\":" + std::to_string((r.flags & 4) ? r.blend : -1) +
                     ",\"alphatest\":" + std::to_string((r.flags & 8) != 0) +
                     ",\"depthtest\":" + std::to_string((r.flags & 128) != 0) +
                     ",\"depthwrite\":" + std::to_string((r.flags & 256) != 0) +
                     ",\"texture\":" + (r.textured ? "0" : "-1") + ",\"triangles\":[[" +
                     corner(r.x0, r.y0, 0, 0) + "," + corner(r.x1, r.y0, 1, 0) + "," +
                     corner(r.x1, r.y1, 1, 1) + "],[" + corner(r.x0, r.y0, 0, 0) + "," +
                     corner(r.x1, r.y1, 1, 1) + "," + corner(r.x0, r.y1, 0, 1) + "]]}";
        }
        // Background and brightness are read from the set-up and not repeated as constants, so the
        // script follows when the defaults change.
        const ToglColor background = m_target->setup.getColorbgrnd();
        return "{\"width\":" + std::to_string(m_target->width) +
               ",\"height\":" + std::to_string(m_target->height) + ",\"background\":[" +
               std::to_string(background.r) + "," + std::to_string(background.g) + "," +
               std::to_string(background.b) +
               "],\"brightness\":" + std::to_string(m_target->setup.getBrightness()) +
               ",\"textures\":[{\"width\":" + std::to_string(tw) + ",\"height\":" + std::to_string(th) +
               ",\"rows\":[" + texels + "]}],\"draws\":[" + draws + "]}";
    }
    // White text in window pixels on black, its baseline starting at (Ax, Ay), Asize pixels
    // an em; the context's text primitive, which keeps the text's measures.
    ToglEnginePrimitiveTextInterface3D& drawText(const std::string& Atext, double Ax, double Ay, double Asize,
                                                 TBitmapMemory& bitmap) {
        m_engine->draw(m_target.get()); // the frame's state (set-up, flags) stays with the engine
        // EXPECT and not ASSERT, because gtest allows ASSERT only in functions that return
        // nothing.
        EXPECT_TRUE(m_context->beginDraw());
        m_context->setTarget();
        test::beginPixelFrame(m_target->width, m_target->height, {0, 0, 0, 0});
        // Only the shape of the letters is judged, so no stored depth may reject a part of them.
        glDisable(GL_DEPTH_TEST);
        auto& primitive = static_cast<ToglEnginePrimitiveText3D&>(*m_context->getPrimitiveText());
        primitive.setMaterial(material({1, 1, 1, 1}, 0, 1, 1));
        // Text, position and size are set before dText(). Width, height and line count are read
        // from the returned primitive afterwards; it belongs to the context and is gone after
        // stop().
        primitive.setText(Atext);
        primitive.setTextPosition(Ax, Ay, Asize);
        primitive.dText(0, false, false);
        m_context->unsetTarget();
        m_context->endDraw();
        // The picture goes out through a parameter because the return value is taken by the
        // primitive. It is read after endDraw(), as render() reads it after the frame.
        EXPECT_TRUE(m_context->getBitmap(bitmap));
        return primitive;
    }
    // A whole frame: on a loaded machine the render-time limit would leave meshes out of a
    // picture that judges the drawing.
    TBitmapMemory render() {
        // Set anew for each frame, since the engine drops the setting after one.
        m_engine->setFullRender(true);
        m_engine->draw(m_target.get());
        TBitmapMemory bitmap;
        EXPECT_TRUE(m_context->getBitmap(bitmap));
        return bitmap;
    }

    // Declared before the store, whose path is built from it.
    test::TTempDir m_dir;
    TSettingsStore m_store{m_dir.path() + "/config"};
    // Not owned; it is only held for TearDown.
    TSettingsStore* m_previousStore = nullptr;
    std::unique_ptr<ToglEngine> m_engine;
    std::unique_ptr<ToglOffscreenContext> m_context;
    std::unique_ptr<TSceneTarget> m_target;
    // Textures, materials, meshes: members are destroyed in reverse order, so even without stop()
    // the users would go first.
    std::vector<std::unique_ptr<ToglTexture>> m_textures;
    std::vector<std::unique_ptr<ToglMaterial>> m_materials;
    std::vector<std::unique_ptr<ToglObject>> m_meshes;
};

TEST_F(OglEngineTest, LayersBlendingAndAlphaTestOnAKnownScene) {
    start(256, 192);
    showKnownScene();
    const TBitmapMemory bitmap = render();
    expectRGB(bitmap, 200, 40, {255, 0, 0}, 1, "layer -1000 alone");
    expectRGB(bitmap, 210, 10, {255, 0, 255}, 1, "layer -999 nearer than layer -1000");
    expectRGB(bitmap, 240, 10, {255, 0, 0}, 1, "layer -999 farther than layer -1000");
    expectRGB(bitmap, 60, 20, {0, 255, 0}, 1, "layer -5 over -1000");
    // Pixel 128 is the first one right of green, so blue is seen here over red. Its depth of -100
    // would lose to red's 100 if the depth values of the negative layers were still there.
    expectRGB(bitmap, 128, 60, {0, 0, 255}, 1, "layer 0 behind in depth, drawn after the depth clear");
    expectRGB(bitmap, 225, 170, {255, 255, 255}, 1, "layer 10000");
    // Half of blue plus half of the red below: 0.5 * 255 is 127.5 in both channels. The tolerance
    // is 2 because the device may round either way at each step.
    expectRGB(bitmap, 170, 120, {128, 0, 128}, 2, "blend mode 1");
    // The source is weighted with 1 - 0.5 and the red below is kept whole, which gives 255, 0,
    // 128.
    expectRGB(bitmap, 220, 120, {255, 0, 128}, 2, "blend mode 0");
    // The rectangle is 80 pixels wide, 20 a texel, so x 40 falls in the transparent column 1.
    // Green from layer -5 shows, as a rejected fragment leaves the colour alone.
    expectRGB(bitmap, 40, 140, {0, 255, 0}, 1, "alpha-tested away");
    expectRGB(bitmap, 80, 140, {255, 255, 0}, 1, "alpha-tested texel");
    // Edges: a pixel centre just inside and just outside the blue rectangle.
    expectRGB(bitmap, 100, 60, {0, 0, 255}, 1, "inside the left edge");
    // The centre of pixel 99 is at 99.5, left of the edge at 100, while that of pixel 100 is at
    // 100.5 and inside.
    expectRGB(bitmap, 99, 60, {0, 255, 0}, 1, "outside the left edge");
}

// The same scene as numpy rasterises it: every pixel more than a pixel from an outline
// within 1 per channel.
TEST_F(OglEngineTest, KnownSceneEqualsNumpysRasterisation) {
    start(256, 192);
    const std::string scene = m_dir.write("scene.json", showKnownScene());
    const TBitmapMemory bitmap = render();
    // Only a name so far; the script writes the file.
    const std::string picture = m_dir.file("picture.raw");
    test::runCommand("/usr/bin/python3 " VX_SOURCE_DIR "/tests/support/python/rasterise.py " +
                     test::shellQuote(scene) + " " + test::shellQuote(picture));
    const std::string expected = test::readFile(picture);
    const int32_t w = 256, h = 192;
    // The script answers 3 colour bytes a pixel for the whole picture, then 1 mask byte a pixel:
    // 147456 + 49152 = 196608 bytes. The check has to stop the test here, as the loops below index
    // the string without testing its length.
    ASSERT_EQ(expected.size(), size_t(w * h * 4));
    int32_t compared = 0, worst = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // A zero in the mask marks a pixel too close to an outline, where two rasterisers may
            // rightly differ.
            if (expected[3 * w * h + y * w + x] == 0)
                continue;
            ++compared;
            const std::array<int, 4> p = pixel(bitmap, x, y);
            for (int c = 0; c < 3; ++c) {
                // The cast matters: char may be signed, and a full 255 would then count as -1.
                const int step = std::abs(p[c] - static_cast<uint8_t>(expected[3 * (y * w + x) + c]));
                worst = std::max(worst, step);
                EXPECT_LE(step, 1) << x << ", " << y << " channel " << c;
            }
        }
    // Guards against an empty comparison: a mask full of zeros would pass the loops without
    // looking at one pixel. At least 24577 of the 49152 must have been compared.
    EXPECT_GT(compared, w * h / 2) << "most pixels lie inside";
    EXPECT_LE(worst, 1);
}

TEST_F(OglEngineTest, LitQuadFollowsTheFixedFunctionLighting) {
    start(64, 64);
    struct Case {
        double alpha, brightness;
        TFloat2d sunW;
    };
    // The first case has no turn and brightness 1, so it shows the plain lighting; the others turn
    // the plan both ways and move the brightness below and above 1.
    const Case cases[] = {{0.0, 1.0, {0.6, 0.8}}, {0.7, 0.8, {2.0, 0.4}}, {-1.2, 1.3, {4.0, 1.2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "plan angle " << c.alpha);
        // Both lists are cleared together, since the target points into the fixture's. Otherwise
        // the quad of the previous case would be drawn as well.
        m_meshes.clear();
        m_target->meshes.clear();
        auto quad = std::make_unique<ToglObject>();
        for (const auto& [x, y] :
             {std::pair{8.0, 8.0}, std::pair{56.0, 8.0}, std::pair{56.0, 56.0}, std::pair{8.0, 56.0}})
            quad->vertices().add(x, y, 0, 0, 0, 1, 0, 0);
        const int32_t item =
            quad->addAndUse(OGL_FACE_TRIANGLES, material({0.8f, 0.6f, 0.4f, 1}, 1 | UNLIT_DEPTH, 1, 1));
        // Vertex numbers count from 1 here, so the four vertices just added are 1 to 4.
        quad->getItemIndices(item).addQuad(true, 1, 2, 3, 4);
        // Comes after the last vertex, because bounds taken earlier could not include it.
        quad->calcBounding();
        show(0, std::move(quad));
        m_target->camera.alpha = c.alpha;
        m_target->setup.setLight(0, c.brightness);
        m_target->setup.setSunW(c.sunW);
        // The direction is read back from the set-up, so the script checks the lighting alone and
        // not how setSunW() arrives at the sun.
        const TFloat3d sun = m_target->setup.getSun();
        const TBitmapMemory bitmap = render();
        // Scene and light ambient plus the diffuse term of the sun turned by the plan angle,
        // no specular at shininess 0, clamped and rounded as the device stores colours.
        const std::string expected = test::runPython(
            "import sys\n"
            "import numpy as np\n"
            "a, b, sx, sy, sz = map(float, sys.argv[1:])\n"
            "sun = np.array([np.cos(a) * sx + np.sin(a) * sy, -np.sin(a) * sx + np.cos(a) * sy, sz])\n"
            "l = sun / np.linalg.norm(sun)\n"
            "mat = np.array([0.8, 0.6, 0.4])\n"
            "tint = np.array([1.0, 1.0, 0.95])\n"
            "ambient = (0.38 + 0.25) * b * tint\n"
            "diffuse = max(0.0, float(np.dot([0.0, 0.0, 1.0], l))) * b * tint\n"
            "c = np.clip(mat * (ambient + diffuse), 0, 1)\n"
            "print(' '.join(str(int(round(v * 255))) for v in c))\n",
            {std::to_string(c.alpha), std::to_string(c.brightness), std::to_string(sun.x),
             std::to_string(sun.y), std::to_string(sun.z)});
        // With brightness 1 and a diffuse factor of 0.5, red would be 0.8 * (0.63 + 0.5) = 0.904,
        // stored as 231; blue, with its tint of 0.95, would be 0.4 * 0.95 * 1.13 = 0.429, stored
        // as 109. The colour stays black if the script prints no numbers.
        std::array<int, 3> rgb{};
        std::sscanf(expected.c_str(), "%d %d %d", &rgb[0], &rgb[1], &rgb[2]);
        expectRGB(bitmap, 32, 32, rgb, 2, "lit quad");
    }
}

TEST_F(OglEngineTest, DDSFilesOfImageMagickDrawAsItDecodesThem) {
    struct Case {
        const char* compression;
        int32_t width, height, mipmaps;
    };
    // One format with 8-byte blocks and a single level, and one with 16-byte blocks and three
    // further levels.
    for (const Case& c : {Case{"dxt1", 64, 32, 0}, Case{"dxt5", 256, 256, 3}}) {
        SCOPED_TRACE(c.compression);
        const std::string file = m_dir.file(std::string(c.compression) + ".dds");
        test::runCommand("/usr/bin/convert -size " + std::to_string(c.width) + "x" +
                         std::to_string(c.height) +
                         " plasma:fractal -seed 5 -alpha set -define dds:compression=" + c.compression +
                         " -define dds:mipmaps=" + std::to_string(c.mipmaps) + " " + file);
        // Held until the end of the turn, past stop(), so the texture made from these bytes is
        // gone before they are.
        const std::string bytes = test::readFile(file);
        const std::string decoded = test::magickPixels(file);
        // The window has the size of the image, so each texel covers exactly one pixel and
        // filtering has nothing to mix.
        start(c.width, c.height);
        m_textures.push_back(
            std::make_unique<ToglTextureDDSInternalInterface>(bytes.data(), int32_t(bytes.size())));
        ToglTexture* texture = m_textures.back().get();
        ASSERT_TRUE(texture->valid());
        texture->tid = 950;
        // Texel for pixel: the file's first row lands on the picture's bottom row, which the
        // read-back stores first, as ImageMagick gives the file's first row first.
        show(0, rectangle(0, 0, c.width, c.height, 0, material({1, 1, 1, 1}, UNLIT_DEPTH, 1, 1, texture)));
        TBitmapMemory bitmap = render();
        // Byte k of one picture is compared with byte k of the other, so magickPixels() has to
        // give the channels in the order of the read-back. Only the worst difference is kept,
        // which gives one message instead of thousands.
        int32_t worst = 0;
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                for (int k = 0; k < 3; ++k)
                    worst =
                        std::max(worst, std::abs(int(bitmap.getDataLine(y)[4 * x + k]) -
                                                 int(uint8_t(decoded[4 * (size_t(y) * c.width + x) + k]))));
        EXPECT_LE(worst, 1);
        // Every level of the file went to the device at its block size.
        ASSERT_TRUE(m_context->beginDraw());
        // The level range 0 to -1 asks for every level; -1 stands for the last one.
        glBindTexture(GL_TEXTURE_2D, m_engine->textures()->getTexture(texture, 0, -1));
        int32_t w = c.width, h = c.height;
        for (int32_t level = 0; level <= c.mipmaps; ++level) {
            GLint size = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
            // A block covers 4 by 4 texels, and sides are rounded up to whole blocks. For dxt5
            // level 0 takes 16 * 64 * 64 = 65536 bytes and level 3, 32 by 32, takes 16 * 8 * 8 =
            // 1024; the dxt1 file takes 8 * 16 * 8 = 1024.
            EXPECT_EQ(size, (c.compression[3] == '1' ? 8 : 16) * ((w + 3) / 4) * ((h + 3) / 4))
                << "level " << level;
            // A level is never less than one texel wide or high, even after the other side has
            // shrunk further.
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
        }
        m_context->endDraw();
        // The next case needs a window of another size, hence a new context.
        stop();
    }
}

TEST_F(OglEngineTest, DrawModesLinesAndFilledEdges) {
    start(64, 64);
    // The corners lie on pixel centres, so the left edge runs through the middle of column 8 and a
    // line there cannot fall into the neighbouring column.
    show(0, rectangle(8.5, 8.5, 55.5, 55.5, 0, material({0, 0, 1, 1}, UNLIT_DEPTH, 1, 1)));
    m_target->setup.m_drawmode = ToglSetup::DRAW_LINES;
    TBitmapMemory bitmap = render();
    // The point lies 8 pixels above the centre, off both diagonals; a triangle's diagonal drawn as
    // a line would miss it.
    expectRGB(bitmap, 32, 40, {0, 0, 0}, 1, "lines leave the inside empty");
    expectRGB(bitmap, 8, 32, {0, 0, 255}, 1, "lines draw the left edge");
    m_target->setup.m_drawmode = ToglSetup::DRAW_FILLED_EDGES;
    bitmap = render();
    expectRGB(bitmap, 32, 40, {0, 0, 255}, 1, "filled");
    // The lit grey overlay lines, half transparent, over the blue edge: grey mixed in.
    const std::array<int, 4> edge = pixel(bitmap, 8, 32);
    // Blue has no red or green of its own, so both channels come from the grey line alone and must
    // be equal. Blue must drop below its full 255, which shows that the line was mixed in.
    EXPECT_GT(edge[0], 20);
    EXPECT_LT(edge[0], 140);
    EXPECT_EQ(edge[0], edge[1]);
    EXPECT_LT(edge[2], 250);
    // A value that is neither of the two modes above. The frame is still cleared, so the earlier
    // picture does not remain.
    m_target->setup.m_drawmode = 7;
    bitmap = render();
    expectRGB(bitmap, 32, 40, {0, 0, 0}, 1, "another mode draws nothing");
}

TEST_F(OglEngineTest, SetMaterialAgainstStateReadBack) {
    start(16, 16);
    struct Case {
        // Read as bits: 385 is 256 + 128 + 1, so lit, depth tested and depth written. In the
        // second row bit 2 alone is enough to switch lighting on.
        uint16_t flags;
        uint16_t blendmode;
        bool cullAllowed, depthAllowed;
        bool lighting, twoSided, alphaTest, blend;
        // Compared only where blend is true; the zeros in the other rows are fillers.
        GLint src, dst;
        bool cull, depthTest, depthWrite;
    };
    // Culling and depth start enabled with writing on; "allowed" off leaves them so.
    const Case cases[] = {
        {385, 1, true, true, true, false, false, false, 0, 0, false, true, true},
        {2 | 4 | 512, 0, true, true, true, true, false, true, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, true, false,
         false},
        {4 | 8, 1, true, true, false, false, true, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, false,
         false},
        {512, 1, false, true, false, false, false, false, 0, 0, true, false, false},
        {0, 1, false, false, false, false, false, false, 0, 0, true, true, true},
    };
    ToglSetup setup;
    ASSERT_TRUE(m_context->beginDraw());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        // Each case starts from the same state, or the result of one would leak into the next. In
        // the last row flags 0 would switch all three off, yet they stay on because neither
        // culling nor depth may be managed.
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        m_engine->setAllowCulling(c.cullAllowed);
        m_engine->setAllowZManage(c.depthAllowed);
        m_engine->setMaterial(material({0.5f, 0.5f, 0.5f, 1}, c.flags, c.blendmode, 1), 0, -1);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), c.lighting);
        // The two-sided setting has no meaning without lighting, so it is not checked for unlit
        // materials.
        if (c.lighting) {
            GLint twoSided = 0;
            glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
            EXPECT_EQ(twoSided != 0, c.twoSided);
        }
        EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST), c.alphaTest);
        EXPECT_EQ(glIsEnabled(GL_BLEND), c.blend);
        if (c.blend) {
            GLint src = 0, dst = 0;
            glGetIntegerv(GL_BLEND_SRC, &src);
            glGetIntegerv(GL_BLEND_DST, &dst);
            EXPECT_EQ(src, c.src);
            EXPECT_EQ(dst, c.dst);
        }
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), c.cull);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), c.depthTest);
        GLboolean write = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
        EXPECT_EQ(write == GL_TRUE, c.depthWrite);
        // None of these materials has a texture, so texturing must be off after each of them.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    }
    // The same material again changes nothing, even after hand-made state and new flags.
    ToglMaterial* same = material({1, 1, 1, 1}, 385, 1, 9);
    // The last case left depth management switched off; it has to be on for the first use of this
    // material to be complete.
    m_engine->setAllowZManage(true);
    m_engine->setMaterial(same, 0, -1);
    // State changed behind the engine's back. Flags 385 would switch lighting on again if the
    // material were applied a second time, so lighting staying off shows that the engine skips a
    // material it holds as current. Code that changes GL state by hand cannot count on the same
    // material to restore it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    m_engine->setAllowZManage(false);
    m_engine->setMaterial(same, 0, -1);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    m_context->endDraw();
}

// An engine whose frame a test opens and closes itself, for drawing at once.
class TImmediateEngine : public ToglEngine {
public:
    using ToglEngine::doneDraw;
    using ToglEngine::initDraw;
};

// A mesh drawn with a material of its own takes that material even while material change is
// off, as the axes draw their lit arrow heads over unlit lines; drawn without one, its
// items' materials stay out then.
TEST_F(OglEngineTest, AGivenMaterialIsTakenWhileMaterialChangeIsOff) {
    start(16, 16);
    // A second engine on the fixture's context; the one registered globally is still m_engine.
    TImmediateEngine engine;
    engine.initContext(m_context.get());
    auto mesh = std::make_unique<ToglObject>();
    for (const auto& [x, y] : {std::pair{2.0, 2.0}, std::pair{14.0, 2.0}, std::pair{14.0, 14.0}})
        mesh->vertices().add(x, y, 0, 0, 0, 1, 0, 0);
    ToglMaterial* itemMaterial = material({0, 1, 0, 1}, 385, 1, 2);
    // The item's material is lit, while the current one below is not. Lighting therefore tells
    // which of the two was used.
    mesh->getItemIndices(mesh->addAndUse(OGL_FACE_TRIANGLES, itemMaterial)).addTriangle(true, 1, 2, 3);
    ToglMaterial* unlit = material({1, 0, 0, 1}, 384, 1, 3);
    ToglMaterial* lit = material({1, 0, 0, 1}, 385, 1, 4);
    ToglSetup setup;
    ToglPerspectiveProject perspective;
    ASSERT_TRUE(engine.initDraw(&setup, m_context.get(), &perspective, 16, 16, 16, 16));
    // The order matters: the unlit material is set while change is allowed, and only then is
    // change forbidden. That leaves a known material current for the two draws.
    engine.setAllowMaterialChange(true);
    engine.setMaterial(unlit, 0, -1);
    engine.setAllowMaterialChange(false);
    engine.dObject(0, mesh.get());
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << "the item's lit material stays out";
    // The same mesh again with change still forbidden; only the third argument differs from the
    // draw before.
    engine.dObject(0, mesh.get(), lit);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << "the given lit material is current";
    // Allowed again before the frame is closed, so the engine does not end it in the restricted
    // state.
    engine.setAllowMaterialChange(true);
    engine.doneDraw();
}

// The matrix helpers against Mesa's own matrices: what Mesa builds from a translation, a
// rotation and a scale reads back as the program's matrices; a loaded matrix reads back
// unchanged in either matrix mode, and multiplying the current matrix gives the program's
// product.
TEST_F(OglEngineTest, MatrixHelpersAgreeWithMesasMatrices) {
    start(8, 8);
    ASSERT_TRUE(m_context->beginDraw());
    auto expectNear = [](const TMatrix& Agot, const TMatrix& Aexpected, const char* Awhat) {
        // The tolerance grows with the element, as single precision errors do: an expected 5 may
        // be off by 6e-5, an expected 0 by 1e-5.
        for (size_t i = 0; i < 16; ++i)
            EXPECT_NEAR(Agot[i], Aexpected[i], 1e-5 * (1 + std::abs(Aexpected[i])))
                << Awhat << " element " << i;
    };
    TMatrix t{}, r{}, sc{}, frustum{}, got{};
    TMatrixHelper::translate(3, -2, 5, t);
    // The helper takes radians and glRotatef degrees, so 0.7 becomes about 40.1 below. The axis
    // (0.6, 0, 0.8) has length 1, which keeps normalising out of the comparison.
    TMatrixHelper::rotate(0.7, 0.6, 0, 0.8, r);
    TMatrixHelper::scale(2, 0.5, 4, sc);
    TMatrixHelper::frustum(-1, 1.5, -0.5, 0.75, 1, 100, frustum);
    // Translation times rotation times scale, the order in which the GL calls below multiply onto
    // the current matrix.
    const TMatrix placed = TMatrixHelper::multiply(TMatrixHelper::multiply(t, r), sc);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, -2, 5);
    glRotatef(static_cast<float>(0.7 * 180 / M_PI), 0.6f, 0, 0.8f);
    glScalef(2, 0.5f, 4);
    glGetMatrix(GL_MODELVIEW_MATRIX, got);
    expectNear(got, placed, "translate, rotate, scale");
    // A loaded matrix is stored and not computed, so the read-back must be equal to the last bit;
    // only products get a tolerance.
    glLoadMatrix(placed);
    glGetMatrix(GL_MODELVIEW_MATRIX, got);
    EXPECT_EQ(got, placed);
    glMultMatrix(&t);
    glGetMatrix(GL_MODELVIEW_MATRIX, got);
    expectNear(got, TMatrixHelper::multiply(placed, t), "multiplied");
    glMatrixMode(GL_PROJECTION);
    glLoadMatrix(&frustum);
    glGetMatrix(GL_PROJECTION_MATRIX, got);
    EXPECT_EQ(got, frustum);
    // Both matrices go back to the identity and the mode to model view, so nothing drawn later in
    // this context inherits the test's matrices.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    m_context->endDraw();
}

TEST_F(OglEngineTest, RenderTimeLimitOfZeroDrawsOneCallPerWalk) {
    // Written before start(), as the engine's limit is checked right after it.
    setting("maxrendertime", "0");
    uint32_t ticks = 1000;
    // Every reading is one tick later than the last, so any two readings are apart and a limit of
    // 0 is used up at once, whatever the speed of the machine.
    setTickClock([&ticks] { return ticks++; });
    start(32, 32);
    EXPECT_EQ(getMaxRenderTime(), 0);
    // Each rectangle has a material of its own, 10 to 12 here and 20 and 21 below; a whole frame
    // makes one call for each of the five.
    for (int32_t i = 0; i < 3; ++i)
        show(0, rectangle(i, 0, i + 1, 1, 0, material({1, 1, 1, 1}, UNLIT_DEPTH, 1, 10 + i)));
    show(-5, rectangle(0, 0, 1, 1, 0, material({1, 1, 1, 1}, UNLIT_DEPTH, 1, 20)));
    show(-5, rectangle(0, 0, 1, 1, 0, material({1, 1, 1, 1}, UNLIT_DEPTH, 1, 21)));
    // The counter runs on from frame to frame, so each check takes the difference to the value
    // before its frame.
    int64_t before = m_engine->getDrawCalls();
    m_engine->draw(m_target.get());
    EXPECT_EQ(m_engine->getDrawCalls() - before, 2) << "one in the negative walk, one in the layers from 0";
    before = m_engine->getDrawCalls();
    // Lifts the limit for the next frame: 2 calls on layer -5 and 3 on layer 0.
    m_engine->setFullRender(true);
    m_engine->draw(m_target.get());
    EXPECT_EQ(m_engine->getDrawCalls() - before, 5);
    before = m_engine->getDrawCalls();
    m_engine->draw(m_target.get());
    EXPECT_EQ(m_engine->getDrawCalls() - before, 2) << "full render holds for one frame";
}

TEST_F(OglEngineTest, DamagedSettingsGiveDefaults) {
    struct Case {
        const char* value;
        double budget;
    };
    // The same text goes into all three settings, and budget is what the texture size must come
    // out as. A decimal comma is accepted, and so is 2 to the power of 40, which fits a double.
    // Words, empty text and negative numbers give 2048.
    const Case cases[] = {
        {"abc", 2048}, {"1,5", 1.5}, {"", 2048}, {"1099511627776", 1099511627776.0}, {"-3", 2048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setting("maxrendertime", c.value);
        setting("maxtexturesize", c.value);
        setting("managedtextures", c.value);
        start(8, 8);
        // The default for every row, also for 1,5 and for the number too large for 32 bits, which
        // the texture size accepts.
        EXPECT_EQ(getMaxRenderTime(), 2500);
        EXPECT_DOUBLE_EQ(m_engine->textures()->getMaxTextureSize(), c.budget);
        // None of the values means yes; the cache test below switches this on with "ja".
        EXPECT_FALSE(m_engine->textures()->isManaged());
        EXPECT_GE(m_engine->getMaxAniso(), 1.0f);
        EXPECT_LE(m_engine->getMaxAniso(), 16.0f);
        EXPECT_GT(m_engine->getMaxClipPlanes(), 0);
        stop();
    }
}

// A level texture whose levels are made in memory; it records the levels read.
class TTestLevelTexture : public ToglTextureResmip {
public:
    // Level 0 is 64 by 32 texels and the last level is 4, at 4 by 2.
    TTestLevelTexture() : ToglTextureResmip(makeParams("T_TEST", 4, 64, 32)) { tid = 777; }
    const void* get(bool& Aloaded, int32_t Alevel) override {
        reads.push_back(Alevel);
        Aloaded = true;
        // The sides halve with each level: level 2 is 16 by 8, 512 bytes. The buffer is reused, so
        // a returned pointer holds only until the next get().
        data.assign(static_cast<size_t>(level0pxx() >> Alevel) * (level0pxy() >> Alevel) * 4, 200);
        return data.data();
    }
    // Nothing to release, as the data stays in the member until the next read.
    void unload(int32_t, bool) override {}
    std::vector<int32_t> reads;
    std::vector<uint8_t> data;
};

std::unique_ptr<ToglTextureBMPInternalInterface> plainTexture(int32_t Atid, int32_t Asize) {
    // The content of the pixels is not set, because the cache tests look at sizes and names only.
    TBitmapBuffer pixels = allocBitmapBuffer(static_cast<size_t>(Asize) * Asize * 4);
    auto texture = std::make_unique<ToglTextureBMPInternalInterface>(Asize, Asize, std::move(pixels), false);
    texture->tid = Atid;
    return texture;
}

TEST_F(OglEngineTest, TextureCacheBudgetDeletionAndLevels) {
    setting("managedtextures", "ja");
    // One megabyte, the unit in which the cache reports its size.
    setting("maxtexturesize", "1");
    start(8, 8);
    ToglEngineTextures& cache = *m_engine->textures();
    EXPECT_TRUE(cache.isManaged());
    EXPECT_DOUBLE_EQ(cache.getMaxTextureSize(), 1);
    // Without compression the size in memory follows from width and height, so it can be worked
    // out below.
    cache.setCompressed(false);
    auto small = plainTexture(11, 128), large = plainTexture(12, 1024);
    ASSERT_TRUE(m_context->beginDraw());
    const uint32_t smallName = cache.getTexture(small.get(), 0, -1);
    EXPECT_TRUE(glIsTexture(smallName));
    // 128 * 128 * 4 bytes, doubled, and half as much again gives 196608 bytes, or 0.1875
    // megabytes.
    EXPECT_NEAR(cache.getTextureSize(), 128.0 * 2 * 128 * 4 * 1.5 / 1048576, 1e-9);
    // This one counts 12 megabytes. It does not fit beside the small texture, which is dropped,
    // nor into the budget alone, yet it is loaded, since a texture in use must be available.
    const uint32_t largeName = cache.getTexture(large.get(), 0, -1);
    EXPECT_FALSE(glIsTexture(smallName)) << "the older texture made room";
    EXPECT_TRUE(glIsTexture(largeName));
    ASSERT_EQ(cache.maxind(), 1);
    EXPECT_NEAR(cache.getTextureSize(), 1024.0 * 2 * 1024 * 4 * 1.5 / 1048576, 1e-9)
        << "loaded over the budget";
    m_context->endDraw();

    // A deleted texture goes at the start of the next frame.
    m_engine->event_deleteTexture(large.get());
    ASSERT_TRUE(m_context->beginDraw());
    EXPECT_TRUE(glIsTexture(largeName));
    m_context->endDraw();
    m_engine->draw(m_target.get());
    ASSERT_TRUE(m_context->beginDraw());
    EXPECT_FALSE(glIsTexture(largeName));
    EXPECT_EQ(cache.maxind(), 0);
    EXPECT_NEAR(cache.getTextureSize(), 0, 1e-9);

    // Levels 2 to 4, then 0 to 4: only 0 and 1 are read the second time.
    TTestLevelTexture levels;
    const uint32_t name = cache.getTexture(&levels, 2, 4);
    EXPECT_EQ(levels.reads, (std::vector<int32_t>{2, 3, 4}));
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 16);
    levels.reads.clear();
    // The same name shows that the cached texture was extended and not replaced, so bindings made
    // earlier stay good.
    EXPECT_EQ(cache.getTexture(&levels, 0, -1), name);
    EXPECT_EQ(levels.reads, (std::vector<int32_t>{0, 1}));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 64);
    ASSERT_EQ(cache.maxind(), 1);
    // Entries count from 1, so with maxind() at 1 this is the only one.
    EXPECT_EQ(cache.getItemData(1).levelmin, 0);
    EXPECT_EQ(cache.getItemData(1).levelmax, 4);
    m_context->endDraw();
}

TEST_F(OglEngineTest, CompressedTexturesAccountTheDeviceSize) {
    start(8, 8);
    ToglEngineTextures& cache = *m_engine->textures();
    ASSERT_TRUE(cache.isCompressed()) << "llvmpipe offers ARB_texture_compression";
    auto texture = plainTexture(21, 256);
    ASSERT_TRUE(m_context->beginDraw());
    const uint32_t name = cache.getTexture(texture.get(), 0, -1);
    glBindTexture(GL_TEXTURE_2D, name);
    // Starts as the plain size, 262144 bytes, and is replaced only if the driver did compress. The
    // cache must then report 0.75 megabytes, or less by the compression ratio.
    GLint compressed = 0, size = 256 * 256 * 4;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    if (compressed)
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
    EXPECT_NEAR(cache.getTextureSize(), 2.0 * size * 1.5 / 1048576, 1e-9);
    EXPECT_FALSE(cache.isManaged()) << "without the setting the budget is never enforced";
    m_context->endDraw();
}

TEST_F(OglEngineTest, BufferCachesUploadOnceAndAgainOnChange) {
    start(8, 8);
    test::TApplicationLogScope logScope;
    ToglVertices vertices;
    // Three vertices of 32 bytes each, 96 in all, which the buffer size below must show.
    for (int i = 0; i < 3; ++i)
        vertices.add(i, 0, 0, 0, 0);
    ASSERT_TRUE(m_context->beginDraw());
    ToglEngineVBO& vbos = *m_engine->vbos();
    const ToglEntryPoints& gl = oglEntryPoints();
    const uint32_t name = vbos.getVBO(&vertices);
    EXPECT_TRUE(gl.glIsBuffer(name));
    EXPECT_FALSE(vertices.changed());
    // Nothing has changed since the upload, so the same buffer is returned.
    EXPECT_EQ(vbos.getVBO(&vertices), name);
    GLint size = 0;
    gl.glBindBuffer(GL_ARRAY_BUFFER, name);
    gl.glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 3 * 32);
    // Grown without the changed mark: logged once, uploaded again.
    vertices.add(3, 0, 0, 0, 0);
    // Takes back the mark, so that only the number of vertices can tell the cache that its buffer
    // is out of date.
    vertices.setUnChanged();
    const uint32_t again = vbos.getVBO(&vertices);
    gl.glBindBuffer(GL_ARRAY_BUFFER, again);
    gl.glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(size, 4 * 32);
    ASSERT_EQ(logScope.log.lines.size(), 1u);
    EXPECT_EQ(logScope.log.lines[0].second, "Vertices size invalid. Rebuild Vertices.");
    // After the rebuild the sizes agree again, so the log must not grow.
    vbos.getVBO(&vertices);
    EXPECT_EQ(logScope.log.lines.size(), 1u);
    // Marked on deletion, deleted at the next frame.
    m_engine->event_deleteVertices(&vertices);
    EXPECT_TRUE(gl.glIsBuffer(again));
    m_context->endDraw();
    m_engine->draw(m_target.get());
    ASSERT_TRUE(m_context->beginDraw());
    EXPECT_FALSE(gl.glIsBuffer(again));
    EXPECT_EQ(vbos.maxind(), 0);
    m_context->endDraw();
}

TEST_F(OglEngineTest, PrimitiveBatchesKeepStripsWhole) {
    start(256, 64);
    ASSERT_TRUE(m_context->beginDraw());
    m_context->setTarget();
    test::beginPixelFrame(256, 64, {0, 0, 0, 0});
    glColor4f(1, 1, 1, 1);
    auto& primitive = static_cast<ToglEnginePrimitive2D&>(*m_context->getPrimitive2D());
    // 2048 points at x 10, the rest at x 250: the only long segment crosses the batch limit.
    primitive.start(PRIMITIVE_LINE_STRIP);
    // Points 0 to 2047 share one place and the rest another, so the strip is visible only through
    // the segment between point 2047 and point 2048.
    for (int i = 0; i < 3000; ++i)
        primitive.add(i < 2048 ? 10.5 : 250.5, 32.5);
    EXPECT_EQ(primitive.batch().getCount(), 3000 - 2048 + 1) << "the new batch begins with point 2048 again";
    // The second call finds nothing left to draw and must do no harm.
    primitive.finish();
    primitive.finish();
    // Triangles end their batch only after whole triangles; start(9) draws points.
    primitive.start(PRIMITIVE_TRIANGLES);
    // 2046 is 682 whole triangles, the most that fit into 2048 points. The batch is drawn at that
    // point and starts empty, as triangles share no vertex with the next batch.
    for (int i = 0; i < 2046; ++i)
        primitive.add(0, 0);
    EXPECT_EQ(primitive.batch().getCount(), 0);
    primitive.finish();
    // A number that is no known primitive falls back to points.
    primitive.start(9);
    EXPECT_EQ(primitive.batch().getPrimitive(), static_cast<uint32_t>(GL_POINTS));
    primitive.finish();
    m_context->unsetTarget();
    m_context->endDraw();
    TBitmapMemory bitmap;
    ASSERT_TRUE(m_context->getBitmap(bitmap));
    // Every seventh pixel from 11 to 249. If the repeated point were missing, the whole row would
    // be black.
    for (int x = 11; x < 250; x += 7)
        expectRGB(bitmap, x, 32, {255, 255, 255}, 1, "no gap in the strip");
}

// The box of the lit pixels of a read-back picture: left, bottom, right and top pixel.
std::array<int32_t, 4> inkBox(const TBitmapMemory& Abitmap, int32_t Awidth, int32_t Aheight, int32_t Ay0 = 0,
                              int32_t Ay1 = -1) {
    // Starts inside out, so a picture without lit pixels gives a right edge of -1, left of the
    // left edge; callers can test for that.
    std::array<int32_t, 4> box{Awidth, Aheight, -1, -1};
    // The rows run from Ay0 up to but without Ay1; a negative Ay1 means up to the top of the
    // picture.
    for (int32_t y = Ay0; y < (Ay1 < 0 ? Aheight : Ay1); ++y)
        for (int32_t x = 0; x < Awidth; ++x)
            if (pixel(Abitmap, x, y)[0] > 127) {
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
            }
    return box;
}

TEST_F(OglEngineTest, TextsDrawTheGlyphOutlinesAsTheirMetricsAndImageMagickMeasureThem) {
    constexpr int32_t W = 320, H = 160;
    constexpr double SIZE = 60, X0 = 20.25, Y0 = 40.25;
    const std::string font = TGlyphOutlines::defaultFontFile();
    // Latin, letters between 255 and 1023 (Polish) and Cyrillic from 1024.
    for (const char* text : {"Wg1",
                             "\xC5\x81\xC3\xB3"
                             "d\xC5\xBA",
                             "\xD0\x96\xD0\xB4"}) {
        // Each text gets a new engine, so no letter prepared for an earlier one is at hand.
        start(W, H);
        TBitmapMemory bitmap;
        ToglEnginePrimitiveTextInterface3D& primitive = drawText(text, X0, Y0, SIZE, bitmap);
        const std::array<int32_t, 4> ink = inkBox(bitmap, W, H);
        // An empty box would make the comparisons below meaningless, so the test ends here.
        ASSERT_GE(ink[2], ink[0]) << text << " drew nothing";

        // Where the metrics place the ink: the first letter's left bearing, the pen moved on
        // by every earlier letter, the last letter's box.
        const std::u16string codes = utf8ToUtf16(text);
        // All in ems, with the pen starting at 0. The infinities make the first letter set every
        // bound.
        double left = HUGE_VAL, right = -HUGE_VAL, top = -HUGE_VAL, bottom = HUGE_VAL, pen = 0;
        for (char16_t c : codes) {
            const ToglEngineLetter& letter = m_engine->getLetter(c);
            // Every letter counts towards each side, since an accent or a descender in the middle
            // of the text can reach furthest. The box of a letter hangs down from originY, so its
            // lower edge is originY - blackBoxY.
            left = std::min(left, pen + letter.originX),
            right = std::max(right, pen + letter.originX + letter.blackBoxX);
            top = std::max(top, double(letter.originY)),
            bottom = std::min(bottom, double(letter.originY - letter.blackBoxY));
            pen += letter.cellIncX;
        }
        // The width is the distance the pen travels, including the space after the last letter,
        // and not the width of the ink.
        EXPECT_NEAR(primitive.width(), pen, 1e-6) << text;
        // Lit pixels are those whose centre lies inside: the box's pixels are within one.
        EXPECT_NEAR(ink[0] + 0.5, X0 + SIZE * left, 1.0) << text;
        // If the ink ended at 1.2 ems, the edge would be at 20.25 + 72 = 92.25. The last pixel
        // with its centre inside is 91, at 91.5, which is 0.75 away.
        EXPECT_NEAR(ink[2] + 0.5, X0 + SIZE * right, 1.0) << text;
        EXPECT_NEAR(ink[1] + 0.5, Y0 + SIZE * bottom, 1.0) << text;
        EXPECT_NEAR(ink[3] + 0.5, Y0 + SIZE * top, 1.0) << text;

        // ImageMagick sets the same font at 60 pixels an em; its smoothed edges and hinting
        // may widen its trimmed box by a pixel on each side.
        const std::string info = test::runCommand(
            "/usr/bin/convert -font " + test::shellQuote(font) +
            " -density 72 -pointsize 60 label:" + test::shellQuote(text) + " -trim -format '%w %h' info:");
        int32_t width = 0, height = 0;
        ASSERT_EQ(std::sscanf(info.c_str(), "%d %d", &width, &height), 2) << info;
        // The box holds its last pixel too, hence the + 1. The tolerance of 2 is one pixel on
        // either side.
        EXPECT_NEAR(ink[2] - ink[0] + 1, width, 2) << text;
        EXPECT_NEAR(ink[3] - ink[1] + 1, height, 2) << text;
        stop();
    }
}

TEST_F(OglEngineTest, TwoLineTextsStackTheirRowsALineApart) {
    constexpr int32_t W = 256, H = 192;
    constexpr double SIZE = 40, X0 = 20, Y0 = 30;
    start(W, H);
    TBitmapMemory bitmap;
    ToglEnginePrimitiveTextInterface3D& primitive = drawText("HIT#HI", X0, Y0, SIZE, bitmap);

    // The last line sits on the position; the first a text height and 0.35 higher.
    const double step = SIZE * (primitive.height() + 0.35);
    // Two pixels below the upper baseline, in the gap between the rows. If the height were 0.73
    // ems, the step would be 43.2 and the split at 71.
    const int32_t split = int32_t(Y0 + step) - 2;
    const std::array<int32_t, 4> lower = inkBox(bitmap, W, H, 0, split), upper = inkBox(bitmap, W, H, split);
    // Two rows give 1 here, so the value must not be read as the number of rows.
    EXPECT_EQ(primitive.lines(), 1);
    EXPECT_NEAR(lower[1] + 0.5, Y0, 1.0) << "the last line's baseline";
    EXPECT_NEAR(upper[1] + 0.5, Y0 + step, 1.0) << "the first line's baseline";
    EXPECT_EQ(upper[0], lower[0]) << "both rows start at the same x";
    // The T makes HIT the longer row, which proves that the first row is the upper one.
    EXPECT_GT(upper[2], lower[2]) << "the first row is the longer";
}

TEST_F(OglEngineTest, PointSymbolsFaceTheViewerAndSkipPointsBehind) {
    start(64, 64);
    m_engine->draw(m_target.get()); // leaves the plan perspective with the engine
    ASSERT_TRUE(m_context->beginDraw());
    std::array<TFloat3d, 4> corners;
    // setViewport and matrices stay in the target's perspective after the frame.
    EXPECT_TRUE(pointCorners(32, 32, 0, 10, corners));
    // A size of 10 reaches 5 to each side of the point: 32 - 5 = 27 for corner 0, lower left, and
    // 32 + 5 = 37 for corner 2, upper right.
    EXPECT_NEAR(corners[0].x, 27, 1e-3);
    EXPECT_NEAR(corners[0].y, 27, 1e-3);
    EXPECT_NEAR(corners[2].x, 37, 1e-3);
    EXPECT_NEAR(corners[2].y, 37, 1e-3);
    // The camera covers z from -10000 to 10000. Both points are at the same x and y as the first
    // one, so only their depth can be the reason for the refusal.
    EXPECT_FALSE(pointCorners(32, 32, 20000, 10, corners)) << "behind the eye";
    EXPECT_FALSE(pointCorners(32, 32, -20000, 10, corners)) << "beyond the far plane";
    m_context->endDraw();
}

} // namespace
} // namespace vx
