/*
 * Runs the render engine against a recording engine, view, context and camera that write their
 * calls into one shared string log and keep the drawn shapes in lists, so a test can compare both
 * the order of a frame and its geometry. The first fixture creates the material registries around
 * each test; the second also opens a frame and begins the scene, so that single drawing calls can
 * be made without a full draw. Constructed geometry is written out as JSON and compared with numpy
 * or shapely in a Python process, the rest with numbers worked out by hand. Engines and views have
 * to be gone before the registries are freed.
 */
#include "render/UoglEngineAbstract.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingRenderEngine.h"
#include "SceneTestObjects.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UoglColor.h"
#include "core/UoglPlane.h"
#include "engine/binding/polygons.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx {
namespace {

using test::TRecordingContext;
using test::TRecordingRenderEngine;
using test::TRecordingView;
using TLog = std::vector<std::string>;

// The engine's draw is overloaded for a client and for a target, and the recording view converts
// to both, so passing its address directly would be ambiguous. This conversion picks the viewport
// sequence.
ToglEngineClientInterface* asClient(TRecordingView& Aview) {
    return &Aview;
}

// The counterpart for the off-screen sequence, so one view can be sent through both draw
// overloads.
ToglEngineTargetInterface* asTarget(TRecordingView& Aview) {
    return &Aview;
}

// Tests make their engine as a local of the test body, so it is destroyed before TearDown frees
// the registries its materials live in.
class RenderEngine : public ::testing::Test {
protected:
    void SetUp() override { createOglRegistries(); }
    void TearDown() override { freeOglRegistries(); }

    // Engine, view and contexts all receive this address, which interleaves their entries in true
    // call order. As a fixture member it outlives everything that writes to it.
    TLog log;
};

// --- flags ---------------------------------------------------------------------------------

TEST_F(RenderEngine, FlagSettersSetAndClearTheirBitOnly) {
    TRecordingRenderEngine engine(&log);
    // One row per flag: its bit in the engine state, and the setter and query that must agree on
    // it. The functions capture the engine by reference, so the table must not outlive it.
    struct TFlag {
        int32_t bit;
        std::function<void(bool)> set;
        std::function<bool()> query;
    };
    const std::vector<TFlag> flags = {
        {2, [&](bool v) { engine.setFullRender(v); }, [&] { return engine.isFullRender(); }},
        {4, [&](bool v) { engine.setAllowCulling(v); }, [&] { return engine.isAllowCulling(); }},
        {8, [&](bool v) { engine.setAllowZManage(v); }, [&] { return engine.isAllowZManaged(); }},
        {16, [&](bool v) { engine.setAllowMaterialChange(v); },
         [&] { return engine.isAllowMaterialChange(); }},
        {32, [&](bool v) { engine.setAllowLineWidthChange(v); },
         [&] { return engine.isAllowLineWidthChange(); }},
    };
    // Starting from 0 lets the loop compare the whole state with a single bit. A setter that
    // touched a neighbouring bit would fail the equality, which a mere check of its own query
    // would miss.
    EXPECT_EQ(engine.getState(), 0);
    for (const TFlag& flag : flags) {
        SCOPED_TRACE(flag.bit);
        flag.set(true);
        EXPECT_EQ(engine.getState(), flag.bit);
        EXPECT_TRUE(flag.query());
        flag.set(false);
        EXPECT_EQ(engine.getState(), 0);
        EXPECT_FALSE(flag.query());
    }
    // Beginning a scene switches on the four permissions, 4 + 8 + 16 + 32 = 60. Full render (2)
    // stays off, as does the rendering flag (1), which comes from opening a frame and not from
    // beginning a scene.
    engine.beginScene();
    EXPECT_EQ(engine.getState(), 4 | 8 | 16 | 32);
}

// A frame sets flag 1; its end clears it and the one-frame full render.
TEST_F(RenderEngine, DoneDrawEndsRenderingAndFullRender) {
    TRecordingRenderEngine engine(&log);
    TRecordingView view(&log);
    // An assertion that stops the test, because the checks below describe an open frame and mean
    // nothing if the context refused it.
    ASSERT_TRUE(engine.initDraw(&view.setup, view.context, &view.perspective, 200, 100, 200, 100));
    engine.setFullRender(true);
    EXPECT_TRUE(engine.isRendering());
    EXPECT_TRUE(engine.isFullRender());
    EXPECT_TRUE(engine.hasContext());
    engine.doneDraw();
    EXPECT_FALSE(engine.isRendering());
    EXPECT_FALSE(engine.isFullRender());
    EXPECT_FALSE(engine.hasContext());
    // The 3-D primitive belongs to the frame's context, so after the end the engine has none to
    // hand out and drawing helpers have no place to put shapes.
    EXPECT_EQ(engine.getPrimitive3D(), nullptr);
}

// A forced width holds for everything drawn until released: the device gets it once and
// materials may not change it meanwhile.
TEST_F(RenderEngine, ForcedLineWidthHoldsUntilReleased) {
    TRecordingRenderEngine engine(&log);
    // Beginning the scene grants the line width permission, so the false expected below can only
    // come from the forced width.
    engine.beginScene();
    engine.setLineWidthMultiplyer(2.5);
    engine.setLineWidth(true, 2);
    EXPECT_FALSE(engine.isAllowLineWidthChange());
    engine.setLineWidth(false, 1);
    EXPECT_TRUE(engine.isAllowLineWidthChange());
    // The multiplier is applied on the way to the device: 2 * 2.5 = 5 when forced, then 1 * 2.5 =
    // 2.5 on release. Exactly two entries also show that setting the multiplier alone sends
    // nothing.
    EXPECT_EQ(engine.lineWidths, (std::vector<double>{5, 2.5}));
}

// --- contexts ------------------------------------------------------------------------------

TEST_F(RenderEngine, ContextsShareTheMainOneAndResetInOrder) {
    TRecordingRenderEngine engine(&log);
    TRecordingContext a("A", &log), b("B", &log);
    engine.initContext(&a);
    engine.initContext(&b);
    // The dash stands for no context to share with. The first context becomes the main one, and
    // the resources are created before the second is initialised with the first as its partner.
    EXPECT_EQ(log, (TLog{"A.init -", "createResources", "B.init A"}));
    EXPECT_EQ(engine.getMainContext(), &a);
    // Positions count from 1, so 2 is the second context, and a position past the end answers
    // null.
    EXPECT_EQ(engine.getContextAt(2), &b);
    EXPECT_EQ(engine.getContextAt(3), nullptr);

    log.clear();
    engine.reset();
    // The resources go first, while the main context still exists, then the contexts in reverse
    // order. Building up again repeats the original order, so the second context once more finds a
    // live main one to share with.
    EXPECT_EQ(
        log, (TLog{"releaseResources", "B.release", "A.release", "A.init -", "createResources", "B.init A"}));

    log.clear();
    // The main context is given up last. Dropping the other one leaves the resources alone;
    // dropping the main one releases them before the context itself.
    engine.doneContext(&b);
    engine.doneContext(&a);
    EXPECT_EQ(log, (TLog{"B.release", "releaseResources", "A.release"}));
    EXPECT_EQ(engine.getMainContext(), nullptr);
}

// The overlay materials are used while the main context lives.
TEST_F(RenderEngine, MainContextHoldsTheOverlayMaterials) {
    TRecordingRenderEngine engine(&log);
    TRecordingContext a("A", &log);
    engine.initContext(&a);
    // Asking for the same name, flags, width and so on finds the entry the engine registered
    // rather than making another. Asking does not count as a use, which is why the count can fall
    // to 0 below while the pointer remains readable in the registry.
    ToglMaterial* logo = oglMaterials->addR("T_OVERLAY_QTN3D", 36, 1, 1.0f);
    EXPECT_EQ(logo->usecount(), 2); // the north arrow is the same untextured white here
    engine.doneContext(&a);
    EXPECT_EQ(logo->usecount(), 0);
}

// --- frame sequences -----------------------------------------------------------------------

TEST_F(RenderEngine, ViewportFrameRunsThePassOfItsCamera) {
    // The expected pass is the part of the log that depends on the camera; the frame around it is
    // put together in the loop. Type 7 matches no known camera and so has an empty pass.
    struct TCase {
        int32_t typ;
        bool axes;
        TLog pass;
    };
    // Both passes have the same shape: cull, build the drawing structures from the cull list,
    // begin the scene, set the lights, draw. Lights come after the scene start, and building needs
    // the finished cull list.
    const TLog pass3d{"view.cull3d", "buildDraw3d 1", "beginScene", "setupLights", "drawScene3d"};
    const TLog passHP{"view.cullHP", "buildDrawHP 2", "beginScene", "setupLights", "drawSceneHP"};
    const std::vector<TCase> cases = {{CAMERA_ORBIT, false, pass3d},
                                      {CAMERA_ORBIT, true, pass3d},
                                      {CAMERA_PLAN, true, pass3d},
                                      {CAMERA_HEIGHTPLAN, true, passHP},
                                      {7, true, {}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typ);
        // The log is the fixture's and survives the loop, whereas engine and view are new in each
        // round, so without clearing it a case would be compared with the entries of those before
        // it.
        log.clear();
        TRecordingRenderEngine engine(&log);
        TRecordingView view(&log);
        view.recordingCamera.typ = c.typ;
        view.setup.m_ks = c.axes;
        // The client callbacks log their argument, and a bool converts to 0 or 1. The single entry
        // with 0 expected below means the second overlay call does not happen in these frames.
        engine.m_drawClient3d = [&](bool Aoverlay) { log.push_back("client3d " + std::to_string(Aoverlay)); };
        engine.m_drawClientHP = [&](bool Aoverlay) { log.push_back("clientHP " + std::to_string(Aoverlay)); };
        engine.draw(asClient(view));

        // The interactive objects are updated before culling, because they follow the camera and
        // must stand in place when the view collects what is visible.
        TLog expected{"view.beginDraw", "view.setTarget", "view.interactives"};
        expected.insert(expected.end(), c.pass.begin(), c.pass.end());
        expected.push_back("beginOverlay");
        // Orbit and plan cameras share the 3-D client callback and the height plan has its own.
        // The unknown type gets neither, yet its frame still begins the overlay and is closed
        // properly.
        if (c.typ == CAMERA_ORBIT || c.typ == CAMERA_PLAN)
            expected.push_back("client3d 0");
        else if (c.typ == CAMERA_HEIGHTPLAN)
            expected.push_back("clientHP 0");
        expected.insert(expected.end(), {"view.unsetTarget", "view.endDraw"});
        EXPECT_EQ(log, expected);
        // One application per frame: the camera sets the matrices and the frustum that culling and
        // drawing then share.
        EXPECT_EQ(view.recordingCamera.applied, 1);
        EXPECT_EQ(view.perspective.getWidth(), 200);
        EXPECT_EQ(engine.m_frustum.getWidth(), 200);
        // Camera and client are borrowed from the view for one frame. The engine must drop both at
        // the end, since the view may be destroyed before the engine draws again.
        EXPECT_FALSE(engine.hasCamera());
        EXPECT_EQ(engine.getClient(), nullptr);
        // Axes only where the set-up asks for them and the view is a perspective one.
        const bool drewAxes = !view.recordingContext.primitive3D.shapes.empty();
        EXPECT_EQ(drewAxes, c.axes && c.typ == CAMERA_ORBIT);
    }
}

// A plan camera's axes: the set-up asks, but an orthographic view has none.
TEST_F(RenderEngine, AxesOnlyInPerspective) {
    for (const int32_t typ : {CAMERA_ORBIT, CAMERA_PLAN}) {
        TRecordingRenderEngine engine(&log);
        TRecordingView view(&log);
        view.recordingCamera.typ = typ;
        // The axes take their length from the distance between eye and target, an eighth of it as
        // AxesStandAtTheTarget works out. Here that is sqrt(40 * 40 + 20 * 20) = 44.7, giving
        // about 5.6.
        view.recordingCamera.eye = {3, -40, 20};
        view.recordingCamera.target = {3, 0, 0};
        view.setup.m_ks = true;
        engine.draw(asClient(view));
        // Each axis leaves two traces: its line among the context's shapes and its arrow head
        // among the engine's object draws. Hence three of each for the orbit camera and none for
        // the plan.
        EXPECT_EQ(view.recordingContext.primitive3D.shapes.size(), typ == CAMERA_ORBIT ? 3u : 0u);
        EXPECT_EQ(engine.draws.size(), typ == CAMERA_ORBIT ? 3u : 0u);
    }
}

// Focus, axes and a client callback are all switched on here, so their absence from the result is
// due to the off-screen path and not to the set-up. The path also skips the interactive objects,
// though it still begins the overlay.
TEST_F(RenderEngine, OffscreenFrameUsesTheTileSizeWithoutOverlay) {
    TRecordingRenderEngine engine(&log);
    TRecordingView view(&log);
    view.setup.m_ks = true;
    view.focused = true;
    engine.m_drawClient3d = [&](bool) { log.push_back("client3d"); };
    engine.draw(asTarget(view));
    EXPECT_EQ(log, (TLog{"view.beginDraw", "view.setTarget", "view.cull3d", "buildDraw3d 1", "beginScene",
                         "setupLights", "drawScene3d", "beginOverlay", "view.unsetTarget", "view.endDraw"}));
    // An off-screen target has two sizes. The perspective takes the tile, 50 by 25, while the
    // frustum keeps 200 by 100; in a viewport frame both are 200 wide, so mixing them up would
    // show only here.
    EXPECT_EQ(view.perspective.getWidth(), 50);
    EXPECT_EQ(view.perspective.getHeight(), 25);
    EXPECT_EQ(engine.m_frustum.getWidth(), 200);
    EXPECT_EQ(engine.m_frustum.getHeight(), 100);
    EXPECT_TRUE(view.recordingContext.primitive3D.shapes.empty());
    EXPECT_TRUE(view.recordingContext.primitiveClient.shapes.empty());
}

// A context that cannot be drawn into gets nothing of the frame, and nothing to end.
TEST_F(RenderEngine, FailedContextDrawsNothing) {
    TRecordingRenderEngine engine(&log);
    TRecordingView view(&log);
    // The refusal comes from the context, after the view has already been told to begin. The log
    // therefore holds that one entry and no matching end, and neither target nor camera is
    // touched.
    view.recordingContext.canDraw = false;
    view.focused = true;
    view.setup.m_ks = true;
    engine.m_drawClient3d = [&](bool) { log.push_back("client3d"); };
    engine.draw(asClient(view));
    EXPECT_EQ(log, TLog{"view.beginDraw"});
    EXPECT_EQ(view.recordingCamera.applied, 0);
    EXPECT_FALSE(engine.isRendering());
    EXPECT_FALSE(engine.hasContext());
    EXPECT_TRUE(view.recordingContext.primitiveClient.shapes.empty());

    // The same engine and view go through the other overload, so state left behind by the first
    // refused frame would show up here.
    log.clear();
    engine.draw(asTarget(view));
    EXPECT_EQ(log, TLog{"view.beginDraw"});
}

// The focused viewport gets a frame half a pixel inside its edge, one pixel wide.
TEST_F(RenderEngine, FocusedViewportGetsAFrame) {
    for (const bool focused : {false, true}) {
        TRecordingRenderEngine engine(&log);
        TRecordingView view(&log);
        view.focused = focused;
        engine.draw(asClient(view));
        // The focus frame goes to the client primitive in pixel coordinates, apart from the 3-D
        // primitive that receives the axes.
        const auto& shapes = view.recordingContext.primitiveClient.shapes;
        ASSERT_EQ(shapes.size(), focused ? 1u : 0u);
        if (!focused)
            continue;
        EXPECT_EQ(shapes[0].kind, PRIMITIVE_LINE_STRIP);
        // For a viewport of 200 by 100 the far edges lie at 200 - 0.5 = 199.5 and 100 - 0.5 =
        // 99.5, so a line one pixel wide stays wholly inside. A line strip does not close itself,
        // so the first corner is repeated as the fifth point.
        const std::vector<TFloat3d> expected{
            {0.5, 0.5, 0}, {0.5, 99.5, 0}, {199.5, 99.5, 0}, {199.5, 0.5, 0}, {0.5, 0.5, 0}};
        ASSERT_EQ(shapes[0].vertices.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(shapes[0].vertices[i].x, expected[i].x);
            EXPECT_EQ(shapes[0].vertices[i].y, expected[i].y);
        }
        EXPECT_EQ(shapes[0].material, engine.getColorMaterial(0xCC7A00, true, 384, 1.0f));
        // The first entry forces the width and the second releases it. Without the release the
        // materials drawn next could not set their own widths.
        EXPECT_EQ(engine.lineWidths, (std::vector<double>{1, 1}));
    }
}

// --- text sizes ----------------------------------------------------------------------------

TEST_F(RenderEngine, TextSizesFollowCameraScaleAndFixedSize) {
    TRecordingRenderEngine engine(&log, 1.5);
    // Without a camera the size is plainly 1; the engine's own scale of 1.5 is not applied.
    EXPECT_EQ(engine.getTextSize(), 1);
    EXPECT_EQ(engine.getTextSize(TFloat3d{5, 5, 5}), 1);
    test::TRecordingCamera camera;
    camera.textSize = 4;
    camera.setTextScale(0.9);
    engine.m_camera = &camera;
    // The camera's size times the engine's scale, 4 * 1.5 = 6. The camera's text scale of 0.9 does
    // not enter and is merely reported by getTextScale.
    EXPECT_DOUBLE_EQ(engine.getTextSize(), 6);
    EXPECT_DOUBLE_EQ(engine.getTextSize(TFloat3d{5, 5, 5}), 6);
    EXPECT_DOUBLE_EQ(engine.getTextScale(), 0.9);
    test::TRecordingCamera tile;
    tile.textSize = 10;
    // A fixed size overrides the current camera and is taken as it is, 10 and not 10 * 1.5 = 15.
    // Resetting it brings back the 6 of the camera that is still set.
    engine.setFixTextSize(tile);
    EXPECT_EQ(engine.getTextSize(), 10);
    EXPECT_EQ(engine.getTextSize(TFloat3d{5, 5, 5}), 10);
    engine.resetFixTextSize();
    EXPECT_DOUBLE_EQ(engine.getTextSize(), 6);
}

// --- materials -----------------------------------------------------------------------------

// Each getter answers the one registered material of its look, the same again when asked again.
TEST_F(RenderEngine, MaterialGettersAnswerOneRegisteredMaterialEach) {
    TRecordingRenderEngine engine(&log);
    struct TCase {
        const char* name;
        std::function<ToglMaterial*()> get;
        ToglColor color;
        uint16_t flags;
        float linewidth;
    };
    // The accent colour is 0xCC7A00 read with red in the lowest byte: red 0x00, green 0x7A, blue
    // 0xCC, each divided by 255.
    const float accentR = 0, accentG = 0x7A / 255.0f, accentB = 0xCC / 255.0f;
    // The integer colours come in both byte orders. 0x102030 without reversal gives red 0x10 and
    // blue 0x30, and with reversal red 0x30 and blue 0x10. The cases share one registry, so a
    // later case also meets the materials of the earlier ones.
    const std::vector<TCase> cases = {
        {"picked", [&] { return engine.getPickedMaterial(); }, {accentR, accentG, accentB, 0.5f}, 135, 2},
        {"comment", [&] { return engine.getCommentMaterial(); }, {0, 1, 0, 0.5f}, 135, 5},
        {"subject", [&] { return engine.getSubjectMaterial(); }, {1, 0, 0, 0.5f}, 135, 1},
        {"target", [&] { return engine.getTargetMaterial(); }, {0, 1, 1, 0.5f}, 135, 1},
        {"buildPart", [&] { return engine.getBuildPartMaterial(); }, {0, 1, 0, 0.1f}, 135, 1},
        {"hotBuildPart",
         [&] { return engine.getHotBuildPartMaterial(); },
         {1, 0xAA / 255.0f, 0, 0.35f},
         135,
         1},
        {"doubleBuildPart",
         [&] { return engine.getDoubleBuildPartMaterial(); },
         {1, 0x33 / 255.0f, 0x22 / 255.0f, 0.5f},
         135,
         1},
        {"lateBuildPart",
         [&] { return engine.getLateBuildPartMaterial(); },
         {1, 0x55 / 255.0f, 0x33 / 255.0f, 0.4f},
         135,
         1},
        {"builtBuildPart",
         [&] { return engine.getBuiltBuildPartMaterial(); },
         {0x55 / 255.0f, 1, 0x55 / 255.0f, 0.3f},
         135,
         1},
        {"futureBuildPart",
         [&] { return engine.getFutureBuildPartMaterial(); },
         {1, 1, 0x33 / 255.0f, 0.3f},
         135,
         1},
        {"lineOverlay",
         [&] { return engine.getLineOverlayMaterial(); },
         {0.5f, 0.5f, 0.5f, 0.5f},
         645,
         1.25f},
        {"boundingbox", [&] { return engine.getBoundingboxMaterial(0x0000FF); }, {1, 0, 0, 0.5f}, 4, 1},
        {"color int",
         [&] { return engine.getColorMaterial(0x102030, false, 7, 3); },
         {0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 0},
         7,
         3},
        {"color int reversed",
         [&] { return engine.getColorMaterial(0x102030, true, 7, 3); },
         {0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 0},
         7,
         3},
        {"color rgb",
         [&] { return engine.getColorMaterial(0.25f, 0.5f, 0.75f, 9); },
         {0.25f, 0.5f, 0.75f, 0},
         9,
         1},
        {"color alpha int",
         [&] { return engine.getColorMaterialAlpha(0x0000FF, 0.3f, true, 9); },
         {1, 0, 0, 0.3f},
         9,
         1},
        {"color alpha rgb",
         [&] { return engine.getColorMaterialAlpha(0.1f, 0.2f, 0.3f, 0.4f, 9); },
         {0.1f, 0.2f, 0.3f, 0.4f},
         9,
         1},
        {"color",
         [&] {
             // A full colour brings its own alpha, 0.6 here, while the getters taking an integer
             // or three components without one leave it at 0. The width falls back to 1.
             return engine.getColorMaterial(ToglColor{0.1f, 0.2f, 0.3f, 0.6f}, 11);
         },
         {0.1f, 0.2f, 0.3f, 0.6f},
         11,
         1},
        {"color width",
         [&] {
             // Differs from the case before in width alone. Had the registry ignored the width
             // when looking for a match, the earlier material of width 1 would come back and the
             // check for 4 would fail.
             return engine.getColorMaterial(ToglColor{0.1f, 0.2f, 0.3f, 0.6f}, 11, 4);
         },
         {0.1f, 0.2f, 0.3f, 0.6f},
         11,
         4},
        {"text int", [&] { return engine.getTextMaterial(0x0000FF, true, 5); }, {1, 0, 0, 0}, 5, 1},
        {"text rgb", [&] { return engine.getTextMaterial(0.5f, 0.25f, 1.0f, 5); }, {0.5f, 0.25f, 1, 0}, 5, 1},
        {"text",
         [&] {
             return engine.getTextMaterial(ToglColor{0.5f, 0.25f, 1.0f, 0.5f}, 5);
         },
         {0.5f, 0.25f, 1, 0.5f},
         5,
         1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the first request and compared after the second, so both requests together
        // may add at most one entry. The bound is not an equality, because a look may already be
        // registered.
        const int32_t before = oglMaterials->maxind();
        ToglMaterial* material = c.get();
        ASSERT_NE(material, nullptr);
        EXPECT_TRUE(material->color().isColorRGBA(c.color, 1e-6));
        EXPECT_EQ(material->flags(), c.flags);
        EXPECT_FLOAT_EQ(material->linewidth(), c.linewidth);
        EXPECT_EQ(material->blendmode(), MATERIAL_BLEND_ALPHA);
        EXPECT_EQ(material->texture(), nullptr);
        EXPECT_EQ(c.get(), material);
        EXPECT_LE(oglMaterials->maxind(), before + 1);
    }
    // Recolouring answers another material with the flags of the source, 135, and the new colour.
    // A null source gives null, so callers may pass on a missing material.
    ToglMaterial* subject = engine.getSubjectMaterial();
    ToglMaterial* recoloured = engine.getReColoredMaterial(subject, ToglColor{0, 0, 1, 0.5f});
    EXPECT_EQ(recoloured->flags(), 135);
    EXPECT_TRUE(recoloured->color().isColorRGBA(ToglColor{0, 0, 1, 0.5f}, 1e-6));
    EXPECT_EQ(engine.getReColoredMaterial(nullptr, ToglColor{}), nullptr);
}

// The overlay pictures and point symbols come from the program's own resources, one
// texture per symbol held until the resources go; types outside 1 to 5 take the first symbol.
TEST(RenderEngineSymbols, OverlaysAndPointSymbolsAreTheProgramsPictures) {
    test::TTempDir dir;
    test::TStartedProgram program(dir);
    createOglRegistries();
    // Frees the registries when the test is left, including the early return of a failed
    // assertion. It is declared after the program and before the engine, so the engine is
    // destroyed first, then the registries, then the program.
    struct TRegistries {
        ~TRegistries() { freeOglRegistries(); }
    } registries;
    int32_t error = 0;
    // The pictures have to be loaded before the first material asks for one. Without them the
    // overlay materials have no texture and fall together into one entry, as
    // MainContextHoldsTheOverlayMaterials shows.
    ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;

    TLog log;
    TRecordingRenderEngine engine(&log);
    const ToglColor color{0.2f, 0.4f, 0.6f, 0.8f};
    std::vector<ToglTexture*> textures;
    for (int32_t type = 1; type <= 5; ++type) {
        ToglMaterial* material = engine.getPointMaterial(color, type);
        ASSERT_NE(material->texture(), nullptr) << type;
        EXPECT_EQ(material->flags(), 44);
        EXPECT_TRUE(material->color().isColorRGBA(color, 1e-6));
        textures.push_back(material->texture());
    }
    // Compared with the first symbol because that is the fallback for unknown types: a type that
    // fell back by mistake would carry its texture.
    for (size_t i = 1; i < textures.size(); ++i)
        EXPECT_NE(textures[i], textures[0]);
    TRecordingContext main("main", &log);
    engine.initContext(&main);
    ToglMaterial* logo = oglMaterials->addR("T_OVERLAY_QTN3D", 36, 1, 1.0f);
    ToglMaterial* arrow = oglMaterials->addR("T_NORDPFEIL", 36, 1, 1.0f);
    ASSERT_NE(logo->texture(), nullptr);
    ASSERT_NE(arrow->texture(), nullptr);
    EXPECT_NE(logo->texture(), arrow->texture());
    // With real pictures the two overlays are different materials, so each has one use instead of
    // one shared material having two.
    EXPECT_EQ(logo->usecount(), 1);
    EXPECT_EQ(arrow->usecount(), 1);
    // A snapshot to compare with later, since a texture is used both by the engine and by the
    // materials that show it, and the sum is of no interest here.
    std::vector<int32_t> uses;
    for (ToglTexture* texture : textures)
        uses.push_back(texture->usecount());
    // Types 0, 6 and -3 ask for the same colour and symbol as type 1, so they find the existing
    // material and the use count of the first texture must not move.
    for (const int32_t outside : {0, 6, -3})
        EXPECT_EQ(engine.getPointMaterial(color, outside)->texture(), textures[0]) << outside;
    EXPECT_EQ(textures[0]->usecount(), uses[0]);
    // The engine's own use of each symbol goes with the resources; the materials keep theirs.
    engine.reset();
    // Resetting makes the context's resources anew but does not take the symbols up again; those
    // are fetched when a point material is asked for. Each count thus stays one below the
    // snapshot.
    for (size_t i = 0; i < textures.size(); ++i)
        EXPECT_EQ(textures[i]->usecount(), uses[i] - 1) << i;
    engine.doneContext(&main);
    EXPECT_EQ(logo->usecount(), 0);
    EXPECT_EQ(arrow->usecount(), 0);
}

// --- immediate drawing ---------------------------------------------------------------------

std::string number(double Avalue) {
    // Seventeen significant digits bring a double through text unchanged. The stream's default of
    // six would add errors far above the 1e-9 the comparisons allow.
    std::ostringstream out;
    out << std::setprecision(17) << Avalue;
    return out.str();
}

std::string point(const TFloat3d& Ap) {
    return "[" + number(Ap.x) + "," + number(Ap.y) + "," + number(Ap.z) + "]";
}

// The comma goes before each point but the first, and an empty list becomes [], so the text is
// valid JSON at any length.
std::string points(const std::vector<TFloat3d>& Apoints) {
    std::string text = "[";
    for (size_t i = 0; i < Apoints.size(); ++i)
        text += (i ? "," : "") + point(Apoints[i]);
    return text + "]";
}

// A frame of the engine into its view's recording context, for immediate drawing.
class ImmediateDrawing : public RenderEngine {
protected:
    // The registries come first because the engine works with their materials. The frame is opened
    // by hand, without a camera or a cull pass, so a test that needs a camera has to set and apply
    // its own.
    void SetUp() override {
        RenderEngine::SetUp();
        engine = std::make_unique<TRecordingRenderEngine>(&log);
        view = std::make_unique<TRecordingView>(&log);
        ASSERT_TRUE(engine->initDraw(&view->setup, view->context, &view->perspective, 200, 100, 200, 100));
        engine->beginScene();
    }
    // The frame is ended while the view still exists, because the engine holds the view's set-up,
    // context and perspective until then. The registries go last.
    void TearDown() override {
        engine->doneDraw();
        view.reset();
        // This is the pointer's reset, which destroys the engine, not the engine's own reset that
        // rebuilds the contexts.
        engine.reset();
        RenderEngine::TearDown();
    }
    // The list is handed out for writing so that tests can clear it between cases. References to
    // its elements hold only until the next drawing call, which may move the vector.
    std::vector<test::TRecordingPrimitive3D::TShape>& shapes() {
        return view->recordingContext.primitive3D.shapes;
    }

    // Braces evaluate their elements from left to right, so x, y and z are drawn in a fixed order
    // and a seed gives the same points in each run. As plain function arguments their order would
    // be unspecified.
    TFloat3d randomPoint(std::mt19937& Arandom) {
        std::uniform_real_distribution<double> u(-100, 100);
        return {u(Arandom), u(Arandom), u(Arandom)};
    }

    std::unique_ptr<TRecordingRenderEngine> engine;
    std::unique_ptr<TRecordingView> view;
};

// Arcs and sectors of seeded ends, with the equal-direction and more-than-half-turn cases:
// numpy evaluates the construction and the points agree to 1e-9.
TEST_F(ImmediateDrawing, ArcsAndSectorsAgreeWithNumpy) {
    std::mt19937 random(52);
    struct TArc {
        TFloat3d ka, kb, m;
        double radius;
    };
    std::vector<TArc> arcs;
    for (int32_t i = 0; i < 40; ++i)
        arcs.push_back({randomPoint(random), randomPoint(random), randomPoint(random),
                        std::uniform_real_distribution<double>(-20, 20)(random)});
    arcs.push_back({{10, 0, 1}, {20, 0, 5}, {0, 0, 0}, 3});    // one direction: a full circle
    arcs.push_back({{-10, 1, 0}, {-10, -1, 0}, {0, 0, 0}, 2}); // across the negative x axis
    ToglMaterial* material = engine->getColorMaterial(ToglColor{1, 0, 0, 0}, 384);
    std::string cases = "[";
    for (size_t i = 0; i < arcs.size(); ++i) {
        const TArc& a = arcs[i];
        // Both calls get the same input, including radii down to -20; the expected points use the
        // absolute value, so the sign must not turn an arc round.
        engine->dArc(3, a.ka, a.kb, a.m, a.radius, material);
        engine->dSector(4, a.ka, a.kb, a.m, a.radius, material);
        // The references are taken after both drawings, as the second could move the first shape.
        // The arc is last but one and the sector last.
        const auto& arc = shapes()[shapes().size() - 2];
        const auto& sector = shapes().back();
        EXPECT_EQ(arc.kind, PRIMITIVE_LINE_STRIP);
        EXPECT_EQ(arc.layer, 3);
        EXPECT_EQ(sector.kind, PRIMITIVE_TRIANGLE_FAN);
        EXPECT_EQ(sector.layer, 4);
        EXPECT_EQ(sector.material, material);
        cases += std::string(i ? "," : "") + "[" + point(a.ka) + "," + point(a.kb) + "," + point(a.m) + "," +
                 number(a.radius) + "," + points(arc.vertices) + "," + points(sector.vertices) + "]";
    }
    cases += "]";
    test::TTempDir dir;
    // Eleven evenly spaced angles run from the direction of ka to that of kb, while the height
    // goes linearly from one z to the other; a sector has the centre in front. If the directions
    // differ by more than pi, one is raised by a full turn to go the short way. Equal directions
    // become a full circle for the arc alone. For the added case across -x the angles are 3.042
    // and -3.042, and the second becomes 3.241.
    const std::string worst = test::runPython(R"(
import json, sys
import numpy as np
worst = 0.0
for ka, kb, m, r, arc, sector in json.load(open(sys.argv[1])):
    ka, kb, m = np.array(ka), np.array(kb), np.array(m)
    for full, got in ((True, arc), (False, sector)):
        a1 = np.arctan2(ka[1] - m[1], ka[0] - m[0])
        a2 = np.arctan2(kb[1] - m[1], kb[0] - m[0])
        if full and abs(a1 - a2) < 1e-8:
            a2 = a1 + 2 * np.pi
        elif abs(a1 - a2) > np.pi:
            if a1 < 0:
                a1 += 2 * np.pi
            else:
                a2 += 2 * np.pi
        t = np.linspace(0, 1, 11)
        a = a1 + (a2 - a1) * t
        want = np.column_stack([m[0] + abs(r) * np.cos(a), m[1] + abs(r) * np.sin(a), ka[2] + (kb[2] - ka[2]) * t])
        if not full:
            want = np.vstack([m, want])
        got = np.array(got)
        if got.shape != want.shape:
            print("shape", got.shape, want.shape)
            sys.exit(0)
        worst = max(worst, float(np.abs(got - want).max()))
print(worst)
)",
                                              {dir.write("arcs.json", cases)});
    // A differing number of points makes the script print the word shape and both sizes. That is
    // no number, so the conversion throws and the test fails as well.
    EXPECT_LT(std::stod(worst), 1e-9) << worst;
    // The full circle closes on its start; the half turn across -x takes the short way.
    const auto& circle = shapes()[shapes().size() - 4].vertices;
    EXPECT_NEAR(circle.front().x, circle.back().x, 1e-12);
    // Index 5 of the 11 points is the middle. The circle starts at angle 0, so its middle lies at
    // pi, which with radius 3 about the origin is x = -3.
    EXPECT_NEAR(circle[5].x, -3, 1e-12);
    // The last two inputs drew four shapes: circle, its sector, half turn, its sector. The half
    // turn is therefore last but one; going the long way would put its middle at x = 2.
    const auto& across = shapes()[shapes().size() - 2].vertices;
    EXPECT_NEAR(across[5].x, -2, 1e-12);
}

// Radius marks, planes, cut planes and box corners of seeded inputs against numpy's
// evaluation of the constructions, compared as sets of points or segments.
TEST_F(ImmediateDrawing, MarksPlanesAndBoxesAgreeWithNumpy) {
    std::mt19937 random(1452);
    std::uniform_real_distribution<double> size(0.5, 30);
    ToglMaterial* material = engine->getColorMaterial(ToglColor{0, 1, 0, 0}, 384);
    std::string cases = "[";
    for (int32_t i = 0; i < 25; ++i) {
        // Remembers where this round begins, so that its seven shapes can be addressed by offset:
        // two from the radius mark, two from the plane, two from the cut plane and one from the
        // box.
        const size_t first = shapes().size();
        const TFloat3d ka = randomPoint(random), kb = randomPoint(random), m = randomPoint(random);
        const double radius = std::uniform_real_distribution<double>(-60, 60)(random);
        engine->dRadius(1, ka, kb, m, radius, material);
        const TFloat3d zero = randomPoint(random), right = randomPoint(random), up = randomPoint(random);
        const double w = size(random), h = size(random);
        const ToglColor color{0.3f, 0.6f, 0.9f, 1};
        engine->dPlane(2, zero, right, up, color, w, h);
        engine->dCutPlane(2, zero, right, up, color, w, h);
        TBBox3d box;
        // Starting the box from one point and adding the other puts min below max on each axis,
        // whichever order the random points come in.
        box.init(randomPoint(random));
        box.add(randomPoint(random));
        engine->dBoundingBox(box, material);
        ASSERT_EQ(shapes().size(), first + 7);
        std::string got;
        for (size_t s = first; s < shapes().size(); ++s)
            got += std::string(s > first ? "," : "") + points(shapes()[s].vertices);
        cases += std::string(i ? "," : "") + "{\"ka\":" + point(ka) + ",\"kb\":" + point(kb) +
                 ",\"m\":" + point(m) + ",\"r\":" + number(radius) + ",\"zero\":" + point(zero) +
                 ",\"right\":" + point(right) + ",\"up\":" + point(up) + ",\"w\":" + number(w) +
                 ",\"h\":" + number(h) + ",\"min\":" + point(box.min) + ",\"max\":" + point(box.max) +
                 ",\"got\":[" + got + "]}";
        // Kinds and layers: line and head of the mark; quad and centre lines; quad and
        // brackets; corner legs on the bounding layer.
        const int32_t kinds[7] = {PRIMITIVE_LINES, PRIMITIVE_TRIANGLES, PRIMITIVE_QUADS, PRIMITIVE_LINES,
                                  PRIMITIVE_QUADS, PRIMITIVE_LINES,     PRIMITIVE_LINES};
        for (size_t s = 0; s < 7; ++s)
            EXPECT_EQ(shapes()[first + s].kind, kinds[s]) << s;
        EXPECT_EQ(shapes()[first + 6].layer, ToglEngineInterface::LAYER_BOUNDING);
        // The quad takes the plane's colour with its alpha replaced by 0.2, while the centre lines
        // keep the colour as given.
        EXPECT_EQ(shapes()[first + 2].material,
                  engine->getColorMaterial(ToglColor{0.3f, 0.6f, 0.9f, 0.2f}, 132));
        EXPECT_EQ(shapes()[first + 3].material, engine->getColorMaterial(color, 384));
        // The cut plane's quad is white at alpha 0.2 and does not take the colour passed in.
        EXPECT_EQ(shapes()[first + 4].material, engine->getColorMaterial(ToglColor{1, 1, 1, 0.2f}, 132));
    }
    cases += "]";
    // Plane lines at width 1, the cut plane's brackets at 2, each released to 1 after.
    EXPECT_EQ(engine->lineWidths.size(), 100u);
    // A round adds four widths: 1 and 1 for the plane, 2 and 1 for the cut plane. Twenty-five
    // rounds make the 100 above, and index 2 is the first cut plane's forced width.
    EXPECT_EQ(engine->lineWidths[2], 2);
    EXPECT_TRUE(engine->isAllowLineWidthChange());
    test::TTempDir dir;
    // The mark runs from the centre to 20 short of its tip, and its head is 8 wide. Width and
    // height are half extents, so corners lie at zero plus or minus w * right and h * up; brackets
    // are a quarter of that, box legs a fifth of the edge. Corners and segments are sorted before
    // comparing, so their drawing order is free. Rounding serves the sorting alone; differences
    // are taken from the full values.
    const std::string worst = test::runPython(R"(
import json, sys
import numpy as np

def rows(a):
    a = np.array(a, dtype=float)
    a = a.reshape(len(a), -1)
    return a[np.lexsort(np.round(a, 6).T[::-1])]

def segments(points):
    p = np.array(points, dtype=float).reshape(-1, 2, 3)
    # Each segment with its ends in a fixed order, so that sets compare.
    ordered = [np.concatenate(sorted([s[0], s[1]], key=lambda q: tuple(np.round(q, 6)))) for s in p]
    return rows(ordered)

worst = 0.0
def same(got, want):
    global worst
    got, want = np.array(got, dtype=float), np.array(want, dtype=float)
    if got.shape != want.shape:
        print("shape", got.shape, want.shape)
        sys.exit(0)
    worst = max(worst, float(np.abs(got - want).max()))

for c in json.load(open(sys.argv[1])):
    g = c["got"]
    ka, kb, m = (np.array(c[k]) for k in ("ka", "kb", "m"))
    d = (ka + kb) / 2 - m
    d /= np.linalg.norm(d)
    tip = m + d * abs(c["r"])
    base = tip - 20 * d
    n = np.array([-d[1], d[0], d[2]])
    same(g[0], [m, base])
    same(g[1], [base + 4 * n, base - 4 * n, tip])
    zero, right, up = (np.array(c[k]) for k in ("zero", "right", "up"))
    w, h = c["w"], c["h"]
    signs = [(sx, sy) for sx in (-1, 1) for sy in (-1, 1)]
    corners = [zero + sx * w * right + sy * h * up for sx, sy in signs]
    same(rows(g[2]), rows(corners))
    same(segments(g[3]), segments([zero - w * right, zero + w * right, zero - h * up, zero + h * up]))
    same(rows(g[4]), rows(corners))
    brackets = []
    for (sx, sy), corner in zip(signs, corners):
        brackets += [corner, corner - sx * w / 4 * right, corner, corner - sy * h / 4 * up]
    same(segments(g[5]), segments(brackets))
    lo, hi = np.array(c["min"]), np.array(c["max"])
    leg = (hi - lo) / 5
    legs = []
    for corner in np.array(np.meshgrid(*zip(lo, hi), indexing="ij")).reshape(3, -1).T:
        inward = np.where(corner == lo, 1.0, -1.0)
        for axis in range(3):
            end = corner.copy()
            end[axis] += inward[axis] * leg[axis]
            legs += [corner, end]
    same(segments(g[6]), segments(legs))
print(worst)
)",
                                              {dir.write("marks.json", cases)});
    EXPECT_LT(std::stod(worst), 1e-9) << worst;
}

// Seeded star-shaped polygons: the triangles cover exactly shapely's polygon (the same area,
// nothing outside); a polyline closes on its first point; fewer than two points draw nothing.
TEST_F(ImmediateDrawing, PolygonTrianglesCoverShapelysArea) {
    std::mt19937 random(8);
    ToglMaterial* material = engine->getColorMaterial(ToglColor{0, 0, 1, 0}, 385);
    std::string cases = "[";
    for (int32_t i = 0; i < 20; ++i) {
        // Three points is the least that encloses an area. Evenly rising angles with random radii
        // keep the outline from crossing itself while still giving concave corners, which a simple
        // fan from the first point could get wrong.
        const int32_t n = std::uniform_int_distribution<int32_t>(3, 14)(random);
        const double z = std::uniform_real_distribution<double>(-50, 50)(random);
        auto polygon = TPolygon3D::Factory::Get();
        std::vector<TFloat3d> outline;
        for (int32_t k = 0; k < n; ++k) {
            const double angle = 2 * M_PI * k / n;
            const double r = std::uniform_real_distribution<double>(2, 40)(random);
            // One z for the whole outline keeps the polygon flat, and the check on the triangles'
            // z below relies on that.
            outline.push_back({100 + r * std::cos(angle), -50 + r * std::sin(angle), z});
            polygon->Add(outline.back());
        }
        const size_t before = shapes().size();
        engine->dPolygon(6, *polygon, material);
        ASSERT_EQ(shapes().size(), before + 1);
        EXPECT_EQ(shapes().back().kind, PRIMITIVE_TRIANGLES);
        EXPECT_EQ(shapes().back().layer, 6);
        EXPECT_EQ(shapes().back().material, material);
        for (const TFloat3d& p : shapes().back().vertices)
            EXPECT_NEAR(p.z, z, 1e-9);
        cases +=
            std::string(i ? "," : "") + "[" + points(outline) + "," + points(shapes().back().vertices) + "]";
    }
    cases += "]";
    test::TTempDir dir;
    // Two measures are needed. The sum of the triangle areas catches overlaps, which a union would
    // hide, and the symmetric difference catches gaps and spill, which could cancel out in the
    // sum. Both are relative to the polygon's area.
    const std::string result = test::runPython(R"(
import json, sys
from shapely.geometry import Polygon
from shapely.ops import unary_union
worst = 0.0
for outline, triangles in json.load(open(sys.argv[1])):
    polygon = Polygon([p[:2] for p in outline])
    tris = [Polygon([p[:2] for p in triangles[i:i + 3]]) for i in range(0, len(triangles), 3)]
    covered = unary_union(tris)
    worst = max(worst, abs(sum(t.area for t in tris) - polygon.area) / polygon.area,
                covered.symmetric_difference(polygon).area / polygon.area)
print(worst)
)",
                                               {dir.write("polygons.json", cases)});
    EXPECT_LT(std::stod(result), 1e-9) << result;

    auto triangle = TPolygon3D::Factory::Get();
    for (const TFloat3d& p : {TFloat3d{0, 0, 1}, TFloat3d{4, 0, 1}, TFloat3d{0, 3, 1}})
        triangle->Add(p);
    engine->dPolyline(2, *triangle, material);
    // Three points give four vertices, because the polyline repeats its first point to close the
    // strip.
    ASSERT_EQ(shapes().back().vertices.size(), 4u);
    EXPECT_EQ(shapes().back().kind, PRIMITIVE_LINE_STRIP);
    EXPECT_EQ(shapes().back().vertices[3].x, 0);
    EXPECT_EQ(shapes().back().vertices[3].y, 0);
    // One point is neither a line nor an area, so both calls must leave the list of shapes as it
    // was, not add an empty shape.
    auto single = TPolygon3D::Factory::Get();
    single->Add(TFloat3d{1, 1, 1});
    const size_t before = shapes().size();
    engine->dPolyline(2, *single, material);
    engine->dPolygon(2, *single, material);
    EXPECT_EQ(shapes().size(), before);
}

// The axes at the camera's target: a line and a lit arrow per axis on their layer, the
// arrow turned onto its axis and a fifth of the line long, the vertical squeezed by the
// view's stretch; material change is off meanwhile and as before after.
TEST_F(ImmediateDrawing, AxesStandAtTheTarget) {
    test::TRecordingCamera camera;
    camera.eye = {0, -80, 60};
    camera.target = {10, 20, 5};
    camera.mulz = 4;
    engine->m_camera = &camera;
    // Applied by hand because the fixture opens its frame without a camera; a full draw would do
    // this itself.
    camera.apply(view->perspective, engine->m_frustum);
    engine->setAllowMaterialChange(true);
    engine->dAxes();
    EXPECT_TRUE(engine->isAllowMaterialChange());
    // An eighth of the distance from eye to target: the offsets are 10, 100 and 55, so sqrt(13125)
    // / 8 is about 14.32. The vertical axis is divided by the stretch of 4 and ends at 5 + 3.58 =
    // 8.58.
    const double a = std::sqrt(10.0 * 10 + 100.0 * 100 + 55.0 * 55) / 8;
    const TFloat3d ends[3] = {{10 + a, 20, 5}, {10, 20 + a, 5}, {10, 20, 5 + a / 4}};
    const TFloat3d directions[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0.25}};
    ASSERT_EQ(shapes().size(), 3u);
    ASSERT_EQ(engine->draws.size(), 3u);
    for (int32_t axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_EQ(shapes()[axis].layer, ToglEngineInterface::LAYER_AXES);
        EXPECT_NEAR(shapes()[axis].vertices[1].x, ends[axis].x, 1e-9);
        EXPECT_NEAR(shapes()[axis].vertices[1].y, ends[axis].y, 1e-9);
        EXPECT_NEAR(shapes()[axis].vertices[1].z, ends[axis].z, 1e-9);
        const auto& draw = engine->draws[axis];
        EXPECT_EQ(draw.layer, ToglEngineInterface::LAYER_AXES);
        // The three axes share one arrow object, built once and then turned by the matrix of each
        // draw, so a later request must answer the same pointer.
        EXPECT_EQ(draw.object, engine->getArrowObject());
        EXPECT_EQ(draw.material->flags(), 385);
        // The state is recorded at the moment of drawing. Were material change allowed there, the
        // arrow's own material could replace the axis colour.
        EXPECT_EQ(draw.state & ToglEngineInterface::STATE_MATERIALCHANGE, 0);
        // The arrow's tip (1, 0, 0) lands a fifth of the line beyond its end.
        const TMatrix& mx = draw.matrix;
        // Transforming (1, 0, 0) adds the matrix's first column to its translation, elements 12 to
        // 14. For the x axis the tip comes to about 10 + 14.32 + 2.86 = 27.18.
        const double tip[3] = {mx[0] + mx[12], mx[1] + mx[13], mx[2] + mx[14]};
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(tip[k], ends[axis].ind[k] + 0.2 * a * directions[axis].ind[k], 1e-3) << k;
    }
    EXPECT_EQ(engine->draws[0].material, engine->getColorMaterial(ToglColor{1, 0, 0, 0}, 385));
    EXPECT_EQ(engine->draws[1].material, engine->getColorMaterial(ToglColor{0, 0, 1, 0}, 385));
    EXPECT_EQ(engine->draws[2].material, engine->getColorMaterial(ToglColor{0, 1, 0, 0}, 385));
}

// The box a set of corner marks outlines: the extremes of its vertices.
TBBox3d outlined(const test::TRecordingPrimitive3D::TShape& Ashape) {
    // Needs at least one vertex to start from. The marks cover corners only, but each leg begins
    // in a corner, so the extremes still give the full box.
    TBBox3d box;
    box.init(Ashape.vertices.front());
    for (const TFloat3d& p : Ashape.vertices)
        box.add(p);
    return box;
}

bool sameBox(const TBBox3d& Aa, const TBBox3d& Ab) {
    return getDistance3d(Aa.min, Ab.min) < 1e-9 && getDistance3d(Aa.max, Ab.max) < 1e-9;
}

// A root with two cubes of its own and three children: one cube at x 10, a hidden one at
// x 20, and two cubes far beyond the view at x 5000. Outlines go to the visible nodes the
// view sees, selections pick the outline their node calls for, and a scene draws its own
// contents only.
TEST_F(ImmediateDrawing, OutlinesFollowVisibleNodesInView) {
    ToglObjects objects(true);
    ToglSceneNode root(&objects, "root");
    // Adds a cube of edge 2 with its lower corner at Ax to the node's own contents; ownership of
    // the object passes to the node.
    auto cube = [&](ToglSceneNode& Anode, float Ax) {
        auto object = std::make_unique<ToglObject>(8);
        test::addCube(*object, Ax, 0, 0, 2);
        Anode.getNode()->addObjectStaticIdent(std::move(object));
    };
    cube(root, 0);
    cube(root, 4);
    auto shown = std::make_unique<ToglSceneNode>(&objects, "shown");
    cube(*shown, 10);
    auto hidden = std::make_unique<ToglSceneNode>(&objects, "hidden");
    cube(*hidden, 20);
    hidden->setVisible(false, false);
    auto far = std::make_unique<ToglSceneNode>(&objects, "far");
    cube(*far, 5000);
    cube(*far, 5003);
    // Plain pointers are kept before the nodes are moved into the root. They stay valid as long as
    // the root, which owns the nodes from then on.
    ToglSceneNode* shownNode = shown.get();
    ToglSceneNode* farNode = far.get();
    root.addChild(std::move(shown));
    root.addChild(std::move(hidden));
    root.addChild(std::move(far));
    // Done once the tree is complete, because the boxes read below and the view checks of the
    // outlines depend on bounds that include all children.
    root.validateBound();
    engine->m_frustum.setOrtho({-50, -50}, {50, 50});
    ToglMaterial* material = engine->getBoundingboxMaterial(0xFF0000);

    // The root's cubes span x from 0 to 2 and from 4 to 6, so its own contents reach from 0 to 6.
    // The shown child's cube spans 10 to 12.
    TBBox3d ownBox, shownBox;
    ownBox.init(0, 0, 0, 6, 2, 2);
    shownBox.init(10, 0, 0, 12, 2, 2);
    // The whole tree's box reaches the far cubes, and its sphere the view.
    const TBBox3d rootBox = *root.getBoundBox();
    struct TCase {
        const char* name;
        std::function<void()> draw;
        std::vector<TBBox3d> boxes;
    };
    const std::vector<TCase> cases = {
        {"scene nodes", [&] { engine->dBoundingSceneNode(&root, material); }, {rootBox, shownBox}},
        {"own contents", [&] { engine->dBoundingNode(&root, material); }, {ownBox, shownBox}},
        {"no selection", [&] { engine->dSelection(nullptr); }, {}},
        {"selected parent", [&] { engine->dSelection(&root); }, {rootBox, shownBox}},
        {"selected single content", [&] { engine->dSelection(shownNode); }, {shownBox}},
        {"selected contents", [&] { engine->dSelection(farNode); }, {}},
        {"no active scene", [&] { engine->dBoundingActiveScene(); }, {}},
        {"active scene",
         [&] {
             // The active scene stays set on the engine, so this case has to come after the one
             // that expects no active scene.
             engine->setActiveScene(shownNode);
             engine->dBoundingActiveScene();
         },
         {shownBox}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        shapes().clear();
        c.draw();
        ASSERT_EQ(shapes().size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(shapes()[i].layer, ToglEngineInterface::LAYER_BOUNDING);
            // Eight corners with three legs of two ends each make 48 vertices.
            EXPECT_EQ(shapes()[i].vertices.size(), 48u);
            EXPECT_TRUE(sameBox(outlined(shapes()[i]), c.boxes[i])) << i;
        }
    }
    // A selection's outline is the accent colour, half transparent.
    shapes().clear();
    engine->dSelection(shownNode);
    EXPECT_EQ(shapes()[0].material, engine->getColorMaterialAlpha(0xCC7A00, 0.5f, true, 4));

    engine->draws.clear();
    engine->dScene(&root);
    // The root's two cubes are drawn and its visible child's is not, since children get their own
    // turn when a scene tree is culled and drawn.
    ASSERT_EQ(engine->draws.size(), 2u);
    EXPECT_EQ(engine->draws[0].layer, 0);
}

// A station line spans the plan view's height at width 2; a bounding sphere is a wire of
// meridians and circles of latitude on the sphere.
TEST_F(ImmediateDrawing, StationLineAndSphere) {
    // The frustum's vertical range, -20 to 80, supplies the ends of the station line; the call
    // itself passes just the layer and x = 150.
    engine->m_frustum.setOrtho({100, -20}, {300, 80});
    engine->dStation1d(5, 150);
    const auto& lines = view->recordingContext.primitive2D.shapes;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, PRIMITIVE_LINES);
    EXPECT_EQ(lines[0].layer, 5);
    ASSERT_EQ(lines[0].vertices.size(), 2u);
    EXPECT_EQ(lines[0].vertices[0].x, 150);
    EXPECT_EQ(lines[0].vertices[0].y, -20);
    EXPECT_EQ(lines[0].vertices[1].y, 80);
    EXPECT_EQ(engine->lineWidths, (std::vector<double>{2, 1}));

    TBoundingSphere sphere;
    sphere.center = {1, 2, 3};
    sphere.radius = 4;
    engine->dBoundingSphere(sphere, nullptr);
    ASSERT_EQ(shapes().size(), 1u);
    EXPECT_EQ(shapes()[0].layer, ToglEngineInterface::LAYER_BOUNDING);
    // Segments are stored as separate pairs of ends: 6 * 6 + 5 * 6 = 66 segments, thus 132
    // vertices.
    EXPECT_EQ(shapes()[0].vertices.size(), 2u * (6 * 6 + 5 * 6));
    // Both start values lie on the wrong side of the expected range of -1 to 7, so the first
    // vertex replaces them.
    double lowest = 10, highest = -10;
    for (const TFloat3d& p : shapes()[0].vertices) {
        EXPECT_NEAR(getDistance3d(p, sphere.center), 4, 1e-9);
        lowest = std::min(lowest, p.z);
        highest = std::max(highest, p.z);
    }
    // The wire reaches both poles, 3 - 4 = -1 and 3 + 4 = 7. The distance check alone would also
    // accept a wire that covered just part of the sphere.
    EXPECT_NEAR(lowest, -1, 1e-9);
    EXPECT_NEAR(highest, 7, 1e-9);
}

} // namespace
} // namespace vx
