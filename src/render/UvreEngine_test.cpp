// The engine-library render engine: its caches, contexts, builders and frames, read from the
// library's call record and pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ImageJudge.h"
#include "RecordingOglEngine.h"
#include "SceneTestObjects.h"
#include "TestSupport.h"
#include "core/UBitmapMemory.h"
#include "engine/binding/renderer.h"
#include "morvex/HandleTable.h"
#include "morvex/renderer/RenderObjects.h"
#include "morvex/renderer/RenderRecord.h"
#include "platform/URegistry.h"
#include "platform/USettingsStore.h"
#include "render/UoglEngineChoice.h"
#include "render/UoglEngineClientInterface.h"
#include "render/UvreEngine.h"
#include "render/UvreEngineContexts.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/drawing/UoglEnginePrimitiveInterface.h"
#include "scene/objects/textures/UoglTexturesInternal.h"
#include "scene/objects/textures/UoglTexturesStored.h"
#include "scene/objects/types/UoglPerspective.h"
#include "scene/objects/types/UoglSetup.h"

namespace vx {
namespace {

using morvex::THandleTable;

// The tests compare flag words after translation, and for textured materials both bits are
// expected to reach the library unchanged.
constexpr uint16_t UNLIT_DEPTH = 128 | 256;

// What the library holds for a material, an instance list or a texture.
morvex::TRenderMaterial materialState(const TVRE_Material* Amaterial) {
    // The handle in m_classID is looked up together with its class, and the state comes back by
    // value, so a test can keep it and compare it after the cache has moved on.
    return THandleTable::instance()
        .get<morvex::TMvxRenderMaterial>(Amaterial->m_classID, MVX_CLASS_TVRE_Material)
        ->state();
}

std::vector<MvxMatrix4f> instanceMatrices(const TVRE_Instances* Ainstances) {
    // The list is copied while its lock is held: the return value is built before the guard is
    // destroyed, and the guard goes before the reference that keeps the instances alive.
    auto instances = THandleTable::instance().get<morvex::TMvxRenderInstances>(Ainstances->m_classID,
                                                                               MVX_CLASS_TVRE_Instances);
    std::lock_guard guard(instances->m_lock);
    return instances->m_items;
}

// Each display has its own record. When a context makes a new display, the lines of the old one
// are no longer found through it.
std::vector<std::string> recordOf(MvxRef Adisplay) {
    return morvex::renderCallRecord(Adisplay);
}

bool hasLine(const std::vector<std::string>& Arecord, const std::string& Aline) {
    return std::find(Arecord.begin(), Arecord.end(), Aline) != Arecord.end();
}

// The lines of the record that begin with Aprefix, in order.
std::vector<std::string> linesOf(const std::vector<std::string>& Arecord, const std::string& Aprefix) {
    std::vector<std::string> lines;
    // rfind with position 0 can match only at the start of the line, so this is a plain "begins
    // with" test and does not search the rest of the line.
    for (const std::string& line : Arecord)
        if (line.rfind(Aprefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

using test::makeRectangle;

// A view of a scene of meshes through a plan camera over (0, 0) to (width, height), one
// unit a pixel: off screen, or as a viewport that counts its events.
class TVreView : public ToglEngineClientInterface, public ToglEngineTargetInterface {
public:
    ToglSetup* getSetup() override { return &setup; }
    ToglContextInterface* getContext() override { return context; }
    ToglPerspectiveProject* getPerspective() override { return &perspective; }
    ToglCameraInterface* getCamera() override { return &camera; }
    // The layer is set before each add, so every mesh is gathered under the layer it was shown
    // with. Once an instance set is present it goes with every mesh of the view, not with a chosen
    // one.
    void addScene3dToCullScene(ToglEngineCullingInterface& Aculling) override {
        for (const auto& [layer, mesh] : meshes) {
            Aculling.setLayer(layer);
            if (instances)
                Aculling.add(mesh, instances, mesh->getBoundBox());
            else
                Aculling.add(mesh);
        }
    }
    void addSceneHPToCullScene(ToglEngineCullingInterface&) override {}
    int32_t getWidth() override { return width; }
    int32_t getHeight() override { return height; }
    bool isFocused() override { return false; }
    void updateInteractives() override {}
    // The "window" of this view is its present target: the library is handed the address of that
    // struct and delivers finished frames through the callback in it.
    void* getWindowHandle() override { return &present; }
    void fireOnDraw() override { ++draws; }
    void fireOnNeedRedraw() override { ++redraws; }
    int32_t getGlobalWidth() override { return width; }
    int32_t getGlobalHeight() override { return height; }
    int32_t getRenderWidth() override { return width; }
    int32_t getRenderHeight() override { return height; }

    // Shows the plan rectangle (Ax0, Ay0) to (Ax1, Ay1).
    void look(double Ax0, double Ay0, double Ax1, double Ay1) {
        // The rectangle is written twice, as eye and target and as planMin and planMax, and the
        // two must agree. The model view is reset to identity, so scene units stay plan units.
        camera.typ = CAMERA_PLAN;
        camera.eye = {Ax0, Ay0, 0};
        camera.target = {Ax1, Ay1, 0};
        camera.planMin = {Ax0, Ay0};
        camera.planMax = {Ax1, Ay1};
        TMatrixHelper::ident(*perspective.setModelView());
    }

    // Borrowed from the fixture or the test that made the context; it must be set before a draw
    // and is not freed here.
    ToglContextInterface* context = nullptr;
    ToglSetup setup;
    ToglPerspectiveProject perspective;
    test::TRecordingCamera camera;
    // Pairs of layer and mesh. The meshes belong to the fixture, so an entry must not be drawn
    // after its mesh was destroyed.
    std::vector<std::pair<int32_t, ToglObject*>> meshes;
    ToglInstanzStatic* instances = nullptr;
    int32_t width = 16, height = 16;
    int draws = 0, redraws = 0;
    std::vector<uint8_t> presented;
    // The struct holds this view's own address, so the view must stay where it is while a context
    // presents to it. The callback casts back to exactly the type that was stored, which matters
    // because the class has several bases.
    MvxPresentTarget present{this, [](void* Aview, const uint8_t* Apixels, int32_t Aw, int32_t Ah) {
                                 // The pixels are copied at four bytes each, so an 8 by 6 frame
                                 // gives 192 bytes and the test need not rely on the library's
                                 // buffer after the call.
                                 static_cast<TVreView*>(Aview)->presented.assign(
                                     Apixels, Apixels + size_t(Aw) * Ah * 4);
                             }};
};

// The frame steps, open for tests that draw between them.
class TTestVreEngine : public TvreEngine {
public:
    using TvreEngine::doneDraw;
    using TvreEngine::initDraw;
};

// A test writes its settings, calls start(), shows meshes and renders. The fixture owns whatever
// the helpers make, and TearDown checks that the library holds as many objects as before the test.
class VreEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings go to a store in a temporary directory for the length of the test; the previous
        // store is kept so that TearDown can put it back.
        m_previousStore = setSettingsStore(&m_store);
        createOglRegistries();
        // Counted after the registries exist, so that the comparison in TearDown is made in the
        // same state: stop() also ends with fresh registries.
        m_references = mvx_LiveReferences();
    }
    void TearDown() override {
        // Everything must be stopped before the count below, because contexts and caches hold
        // library objects while they live.
        stop();
        setSettingsStore(m_previousStore);
        EXPECT_EQ(mvx_LiveReferences(), m_references) << "library objects left alive";
    }
    void setting(const std::string& Aname, std::string Avalue) {
        // A failed ASSERT leaves only this helper, not the calling test. Settings meant for the
        // display must be written before start(), which creates it.
        ASSERT_TRUE(accessApplicationRegistry("", Aname, Avalue, REG_MODE_WRITE));
    }
    // The engine with an off-screen main context of the view's size.
    void start(int32_t Awidth = 16, int32_t Aheight = 16) {
        // The engine is made the current one before any context or scene object exists, so it can
        // hear of every deletion that follows.
        m_engine = std::make_unique<TTestVreEngine>();
        setOglEngine(m_engine.get());
        view.width = Awidth;
        view.height = Aheight;
        // The camera covers as many units as the picture has pixels, so a rectangle's coordinates
        // can be read as pixel positions.
        view.look(0, 0, Awidth, Aheight);
        m_context = m_engine->createOffscreenContext(Awidth, Aheight);
        m_engine->initContext(m_context.get());
        view.context = m_context.get();
    }
    // Contexts first, then the registries while the engine still hears of their
    // deletions, the engine last.
    void stop() {
        // Tests that never called start() have nothing to free here, and a second call returns at
        // once because the engine pointer is already empty.
        if (!m_engine)
            return;
        m_engine->doneContext(m_context.get());
        m_context.reset();
        view.context = nullptr;
        // Users go before what they use: meshes refer to materials and materials to textures, so
        // each is destroyed while the things it points to still exist.
        m_meshes.clear();
        m_instances.clear();
        m_materials.clear();
        m_textures.clear();
        freeOglRegistries();
        // The engine is withdrawn only after the registries are gone; earlier, their deletions
        // would no longer reach its caches.
        setOglEngine(nullptr);
        m_engine.reset();
        // The next check and the next test expect registries to be there, as SetUp left them.
        createOglRegistries();
    }
    ToglMaterial* material(const ToglColor& Acolor, uint16_t Aflags, uint16_t Ablendmode = 1,
                           ToglTexture* Atexture = nullptr) {
        // The fixture keeps the material until stop(). The returned pointer stays good when the
        // vector grows, since only the owning pointers move.
        m_materials.push_back(std::make_unique<ToglMaterial>(Atexture, Acolor, Aflags, Ablendmode, 1.0f));
        return m_materials.back().get();
    }
    ToglTexture* texture(int32_t Awidth, int32_t Aheight) {
        TBitmapBuffer pixels = allocBitmapBuffer(size_t(Awidth) * Aheight * 4);
        // Byte i holds i * 7 modulo 256, so neighbours differ and a swapped or shifted channel
        // shows: byte 5 is 35, byte 37 is 259 - 256 = 3.
        for (int32_t i = 0; i < Awidth * Aheight * 4; ++i)
            pixels.get()[i] = static_cast<uint8_t>(i * 7);
        m_textures.push_back(
            std::make_unique<ToglTextureBMPInternalInterface>(Awidth, Aheight, std::move(pixels), false));
        // Numbers run from 901 upwards, so each texture made by this helper has an id of its own.
        m_textures.back()->tid = 900 + int32_t(m_textures.size());
        return m_textures.back().get();
    }
    ToglObject* show(int32_t Alayer, std::unique_ptr<ToglObject> Amesh) {
        // The view gets the bare pointer and the fixture the ownership; the pointer is taken first
        // because the move below empties Amesh.
        view.meshes.emplace_back(Alayer, Amesh.get());
        m_meshes.push_back(std::move(Amesh));
        return m_meshes.back().get();
    }
    // The cast is to a reference, so a context of another kind throws std::bad_cast instead of
    // giving a null pointer.
    TvreOffscreenContext& offscreen() { return dynamic_cast<TvreOffscreenContext&>(*m_context); }
    std::vector<std::string> record() { return recordOf(offscreen().display()->m_classID); }
    TBitmapMemory render() {
        // The view is both a client and a target, so the cast is needed to choose the overload;
        // this one draws off screen.
        m_engine->draw(static_cast<ToglEngineTargetInterface*>(&view));
        TBitmapMemory bitmap;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(m_context->getBitmap(bitmap));
        return bitmap;
    }

    // Must stay declared before m_store, whose initializer already asks for the directory's path;
    // members are built in the order of their declaration.
    test::TTempDir m_dir;
    TSettingsStore m_store{m_dir.path() + "/config"};
    TSettingsStore* m_previousStore = nullptr;
    int64_t m_references = 0;
    TVreView view;
    std::unique_ptr<TTestVreEngine> m_engine;
    std::unique_ptr<ToglContextInterface> m_context;
    std::vector<std::unique_ptr<ToglTexture>> m_textures;
    std::vector<std::unique_ptr<ToglMaterial>> m_materials;
    std::vector<std::unique_ptr<ToglObject>> m_meshes;
    std::vector<std::unique_ptr<ToglInstanzStatic>> m_instances;
};

// --- caches ---------------------------------------------------------------------------------

TEST_F(VreEngineTest, MaterialsAreKeptUntilTheirChangeMark) {
    start();
    TvreEngineMaterials& cache = *m_engine->materials();
    ToglMaterial* red = material({1, 0, 0, 1}, UNLIT_DEPTH);
    TVRE_Material* first = cache.getMaterial(red);
    ASSERT_NE(first, nullptr);
    // The number is noted now because the library object behind the first pointer may be gone once
    // the cache has replaced it. Comparing addresses would not do either, as a freed address can
    // be used again.
    const int64_t firstRef = first->m_classID;
    // The lookup itself clears the change mark; without that, each later lookup would build the
    // material anew.
    EXPECT_FALSE(red->changed());
    EXPECT_EQ(cache.getMaterial(red)->m_classID, firstRef);
    red->setColor({0, 1, 0, 1});
    ASSERT_TRUE(red->changed());
    TVRE_Material* second = cache.getMaterial(red);
    EXPECT_NE(second->m_classID, firstRef);
    EXPECT_FALSE(red->changed());
    EXPECT_EQ(materialState(second).color.g, 1);
    // Still one entry: the new translation took the place of the old one instead of being added
    // beside it.
    EXPECT_EQ(cache.maxind(), 1);
    // Deleting what was never looked up changes nothing; deleting the material drops it.
    ToglMaterial* other = material({0, 0, 1, 1}, UNLIT_DEPTH);
    cache.event_deleteMaterial(other);
    EXPECT_EQ(cache.maxind(), 1);
    // This time through the engine rather than the cache, which shows that the engine passes the
    // deletion on.
    m_engine->event_deleteMaterial(red);
    EXPECT_EQ(cache.maxind(), 0);
}

TEST_F(VreEngineTest, TexturedMaterialsAreWhiteTintedOrBlended) {
    start();
    ToglTexture* pixels = texture(4, 2);
    struct TCase {
        const char* what;
        ToglColor color;
        uint16_t flags;
        uint16_t blendmode;
        bool ownColor;
        int32_t blendFlag;
    };
    // The limit for white lies between the cases: 0.9995 and 1.0008 are off by at most 0.0008 and
    // count as white, 0.998 is off by 0.002 and counts as a tint. MATERIAL_BLEND makes even pure
    // white keep its own colour, alpha included.
    const TCase cases[] = {
        {"white", {1, 1, 1, 0.5f}, UNLIT_DEPTH, 1, false, TVRE_BlendFlag_Alpha},
        {"white within 0.001",
         {0.9995f, 1, 1.0008f, 0.5f},
         UNLIT_DEPTH,
         0,
         false,
         TVRE_BlendFlag_Transparent},
        {"tinted 0.998", {1, 1, 0.998f, 0.5f}, UNLIT_DEPTH, 1, true, TVRE_BlendFlag_Alpha},
        {"tinted red 0.5", {0.5f, 1, 1, 0.5f}, UNLIT_DEPTH, 1, true, TVRE_BlendFlag_Alpha},
        {"blended white", {1, 1, 1, 0.5f}, UNLIT_DEPTH | MATERIAL_BLEND, 1, true, TVRE_BlendFlag_Alpha},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ToglMaterial* source = material(c.color, c.flags, c.blendmode, pixels);
        const morvex::TRenderMaterial state = materialState(m_engine->materials()->getMaterial(source));
        EXPECT_NE(state.texture, nullptr);
        EXPECT_EQ(state.flags, c.flags);
        EXPECT_EQ(state.blend, c.blendFlag);
        // A plain texture material is white and opaque; a tinted one has the colour.
        EXPECT_FLOAT_EQ(state.color.a, c.ownColor ? 0.5f : 1.0f);
        // Blue alone would not tell every case apart: the material tinted red has blue 1 like a
        // plain one, and there only the alpha of 0.5 shows that the colour was taken over.
        EXPECT_FLOAT_EQ(state.color.b, c.ownColor ? c.color.b : 1.0f);
    }
    // The texture was translated once, its pixels as they are.
    EXPECT_EQ(m_engine->textures()->maxind(), 1);
    // Asking again gives the cached translation, so this reads the same texture that the materials
    // above use.
    const TVRE_Texture* translated = m_engine->textures()->getTexture(pixels);
    auto levels = THandleTable::instance()
                      .get<morvex::TMvxRenderTexture>(translated->m_classID, MVX_CLASS_TVRE_Texture)
                      ->m_levels;
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ((*levels)[0].width, 4);
    ASSERT_EQ((*levels)[0].height, 2);
    // Byte 5 is the second channel of the second pixel, and 5 * 7 = 35 proves that neither
    // channels nor pixels were rearranged.
    EXPECT_EQ((*levels)[0].pixels[5], uint8_t(5 * 7));
    // A texture without data gives nil and is not tried again.
    m_textures.push_back(std::make_unique<ToglTextureBMPInternalInterface>());
    EXPECT_EQ(m_engine->textures()->getTexture(m_textures.back().get()), nullptr);
    // The failed texture takes up an entry too. That entry is how the cache remembers the failure,
    // and it has to be dropped on deletion like any other.
    EXPECT_EQ(m_engine->textures()->maxind(), 2);
    m_engine->textures()->event_deleteTexture(m_textures.back().get());
    EXPECT_EQ(m_engine->textures()->maxind(), 1);
}

// Resource levels made in memory, each filled with its own value; it counts the releases.
class TLevelTexture : public ToglTextureResmip {
public:
    // Three levels come out of this: 8 by 4, 4 by 2 and 2 by 1, filled with the bytes 10, 20 and
    // 30.
    TLevelTexture() : ToglTextureResmip(makeParams("T_LEVELS", 2, 8, 4)) {}
    const void* get(bool& Aloaded, int32_t Alevel) override {
        Aloaded = true;
        m_width = level0pxx() >> Alevel;
        m_height = level0pxy() >> Alevel;
        // All levels share one buffer, so the pointer returned for a level must be read before the
        // next level is asked for.
        data.assign(size_t(m_width) * m_height * 4, uint8_t(10 * (Alevel + 1)));
        return data.data();
    }
    void unload(int32_t, bool) override { ++unloads; }
    std::vector<uint8_t> data;
    int unloads = 0;
};

TEST_F(VreEngineTest, TexturesOfEveryKindBecomeLibraryTextures) {
    start();
    auto levelsOf = [](const TVRE_Texture* Atexture) {
        return THandleTable::instance()
            .get<morvex::TMvxRenderTexture>(Atexture->m_classID, MVX_CLASS_TVRE_Texture)
            ->m_levels;
    };
    // Resource levels, one by one, each released after it was read.
    TLevelTexture levels;
    const TVRE_Texture* leveled = m_engine->textures()->getTexture(&levels);
    ASSERT_NE(leveled, nullptr);
    const auto picture = levelsOf(leveled);
    ASSERT_EQ(picture->size(), 3u);
    for (int32_t level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ((*picture)[level].width, 8 >> level);
        EXPECT_EQ((*picture)[level].height, 4 >> level);
        EXPECT_EQ((*picture)[level].pixels.front(), 10 * (level + 1));
    }
    // One release for each of the three levels; fewer would mean that a level stays loaded after
    // its pixels were copied.
    EXPECT_EQ(levels.unloads, 3);
    // The texture is a local of this test, so its entry is dropped by hand before the object goes
    // out of scope and leaves the cache with a dead key.
    m_engine->textures()->event_deleteTexture(&levels);

    // A DDS image as ImageMagick decodes it.
    const std::string file = m_dir.file("plasma.dds");
    test::runCommand(
        "/usr/bin/convert -size 16x8 plasma:fractal -seed 3 -alpha set -define dds:compression=dxt5 " + file);
    const std::string bytes = test::readFile(file);
    // Both sides read the same file, so the test does not depend on what the generated picture
    // looks like, only on the two decoders agreeing.
    const std::string decoded = test::magickPixels(file);
    m_textures.push_back(
        std::make_unique<ToglTextureDDSInternalInterface>(bytes.data(), int32_t(bytes.size())));
    const TVRE_Texture* dds = m_engine->textures()->getTexture(m_textures.back().get());
    ASSERT_NE(dds, nullptr);
    // A reference into the levels that the cached texture holds, good as long as that texture is
    // not replaced or deleted.
    const morvex::TRgbaPicture& top = levelsOf(dds)->front();
    ASSERT_EQ(top.width, 16);
    ASSERT_EQ(top.height, 8);
    // ImageMagick gives blue, green, red, alpha; the library holds red first.
    std::string rgba = decoded;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    // One step per channel is allowed, since decoders may round the interpolated DXT5 colours
    // differently.
    EXPECT_LE(test::largestStep(std::string(top.pixels.begin(), top.pixels.end()), rgba), 1);
}

TEST_F(VreEngineTest, InstanceListsHoldTheVisibleMatricesInOrder) {
    start();
    struct TCase {
        const char* what;
        std::vector<bool> visible;
    };
    const TCase cases[] = {{"two of five hidden", {true, false, true, false, true}},
                           {"all hidden", {false, false, false}},
                           {"empty", {}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_instances.push_back(std::make_unique<ToglInstanzStatic>());
        ToglInstanzStatic& set = *m_instances.back();
        for (size_t i = 0; i < c.visible.size(); ++i) {
            TMatrix m;
            TMatrixHelper::ident(m);
            // The x shift marks each matrix with its place, counted from 1. With the second and
            // fourth of five hidden, the list must read 1, 3, 5.
            m[12] = float(i + 1);
            set.add(m, c.visible[i] ? OGL_INSTANCE_VISIBLE : 0);
        }
        set.setChanged(true);
        const TVRE_Instances* list = m_engine->instances()->getInstance(&set);
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(set.changed());
        std::vector<float> shifts;
        for (const MvxMatrix4f& m : instanceMatrices(list))
            shifts.push_back(m.m[12]);
        std::vector<float> expected;
        for (size_t i = 0; i < c.visible.size(); ++i)
            if (c.visible[i])
                expected.push_back(float(i + 1));
        EXPECT_EQ(shifts, expected);
        // Kept until the set is marked changed again.
        EXPECT_EQ(m_engine->instances()->getInstance(&set), list);
        // The empty set has no second item to switch on.
        if (!c.visible.empty()) {
            // Items count from 1, so this is the second one, hidden in both filled cases. Showing
            // it takes the list from three matrices to four, or from none to one.
            set.getItemData(2)->setVisible(true);
            set.setChanged(true);
            EXPECT_EQ(instanceMatrices(m_engine->instances()->getInstance(&set)).size(), expected.size() + 1);
        }
    }
}

TEST_F(VreEngineTest, MeshesFollowVertexAndIndexChanges) {
    start();
    ToglMaterial* grey = material({0.5f, 0.5f, 0.5f, 1}, UNLIT_DEPTH);
    TvreEngineMeshs& cache = *m_engine->meshs();
    // Lines only: nil, and nil again without a new try.
    auto lines = std::make_unique<ToglObject>();
    lines->vertices().add(0, 0, 0, 0, 0);
    lines->vertices().add(1, 1, 0, 0, 0);
    // Vertices are addressed from 1, so this line joins the only two that the object has.
    lines->getItemIndices(lines->addAndUse(OGL_FACE_LINES, grey)).addLine(1, 2);
    ToglObject* lineMesh = show(0, std::move(lines));
    EXPECT_EQ(cache.getMesh(lineMesh), nullptr);
    EXPECT_EQ(cache.getMesh(lineMesh), nullptr);
    // The nil result has an entry of its own, which is what spares the second lookup a new try.
    EXPECT_EQ(cache.maxind(), 1);

    // Two triangles, one of them turned clockwise in plan.
    auto object = std::make_unique<ToglObject>();
    object->vertices().add(0, 0, 0, 0, 0);
    object->vertices().add(4, 0, 0, 0, 0);
    object->vertices().add(4, 4, 0, 0, 0);
    const int32_t item = object->addAndUse(OGL_FACE_TRIANGLES, grey);
    // Corners 1, 2, 3 are (0, 0), (4, 0), (4, 4) and run counterclockwise. The next triangle swaps
    // the last two and runs clockwise, which makes it the one that deleteNegativeTriangles
    // removes.
    object->getItemIndices(item).addTriangle(true, 1, 2, 3);
    object->getItemIndices(item).addTriangle(true, 1, 3, 2);
    ToglObject* mesh = show(0, std::move(object));
    const TVRE_Mesh* first = cache.getMesh(mesh);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNumIndices(), 6);
    // The lookup clears both marks, on the vertices and on the index list, so that either can
    // report a later change by itself.
    EXPECT_FALSE(mesh->vertices().changed());
    EXPECT_FALSE(mesh->getItemIndices(item).changed());
    const int64_t firstRef = first->m_classID;
    EXPECT_EQ(cache.getMesh(mesh)->m_classID, firstRef);
    // Only the index list changes: the mesh must follow, or the new ranges address a
    // stale one.
    ASSERT_TRUE(mesh->deleteNegativeTriangles());
    // Makes sure that the vertices are not what triggers the rebuild below.
    ASSERT_FALSE(mesh->vertices().changed());
    const TVRE_Mesh* second = cache.getMesh(mesh);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->m_classID, firstRef);
    EXPECT_EQ(second->GetNumIndices(), 3);
    EXPECT_FALSE(mesh->getItemIndices(item).changed());
    // Entries that change without any mark are caught by their count.
    mesh->getItemIndices(item).addTriangle(true, 1, 2, 3);
    // With the mark cleared, only the difference between the three entries translated and the six
    // now present can reveal the change.
    mesh->getItemIndices(item).setUnChanged();
    EXPECT_EQ(cache.getMesh(mesh)->GetNumIndices(), 6);
    // A change of the vertices alone.
    const int64_t thirdRef = cache.getMesh(mesh)->m_classID;
    // No triangle uses this vertex, so the index count stays at 6 and only the mark on the
    // vertices can cause the rebuild.
    mesh->vertices().add(9, 9, 0, 0, 0);
    EXPECT_NE(cache.getMesh(mesh)->m_classID, thirdRef);
    // The object's destruction drops its mesh through the engine.
    m_meshes.clear();
    view.meshes.clear();
    EXPECT_EQ(cache.maxind(), 0);
}

TEST_F(VreEngineTest, ReleasingResourcesTranslatesEverythingAnew) {
    start();
    ToglTexture* pixels = texture(2, 2);
    ToglObject* mesh =
        show(0, makeRectangle(2, 2, 14, 14, 0, material({1, 1, 1, 1}, UNLIT_DEPTH, 1, pixels)));
    m_instances.push_back(std::make_unique<ToglInstanzStatic>());
    TMatrix identity;
    TMatrixHelper::ident(identity);
    m_instances.back()->add(identity, OGL_INSTANCE_VISIBLE);
    view.instances = m_instances.back().get();
    // The first frame fills the caches and clears the change marks of the sources, so what is
    // rebuilt after reset() is rebuilt because the caches are empty.
    render();
    const int64_t meshRef = m_engine->meshs()->getMesh(mesh)->m_classID;
    const int64_t textureRef = m_engine->textures()->getTexture(pixels)->m_classID;
    EXPECT_EQ(m_engine->meshs()->maxind(), 1);
    EXPECT_EQ(m_engine->materials()->maxind(), 1);
    EXPECT_EQ(m_engine->instances()->maxind(), 1);
    // Layer 0, a range from index 0 with the six indices of the rectangle's two triangles, drawn
    // for one instance.
    EXPECT_TRUE(hasLine(record(), "Add 0 0 6 instances 1"));
    m_engine->reset();
    EXPECT_EQ(m_engine->meshs()->maxind(), 0);
    EXPECT_EQ(m_engine->materials()->maxind(), 0);
    EXPECT_EQ(m_engine->textures()->maxind(), 0);
    EXPECT_EQ(m_engine->instances()->maxind(), 0);
    render();
    EXPECT_EQ(m_engine->instances()->maxind(), 1);
    EXPECT_EQ(m_engine->materials()->maxind(), 1);
    // Library references are compared because the source objects are the same before and after;
    // only their translations may differ.
    EXPECT_NE(m_engine->meshs()->getMesh(mesh)->m_classID, meshRef);
    EXPECT_NE(m_engine->textures()->getTexture(pixels)->m_classID, textureRef);
}

// --- contexts and builders ------------------------------------------------------------------

TEST_F(VreEngineTest, BuildersLiveForOneFrame) {
    start();
    TvreOffscreenContext& context = offscreen();
    EXPECT_EQ(context.getPrimitive2D(), nullptr) << "no builder outside a frame";
    // Builders exist only between beginDraw and endDraw, so pointers obtained in this frame must
    // not be used after it ends.
    ASSERT_TRUE(context.beginDraw());
    context.setTarget();
    ToglEnginePrimitiveInterface2D* first = context.getPrimitive2D();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(context.getPrimitive2D(), first);
    EXPECT_NE(context.getPrimitiveClient(), first) << "the client builder is one of its own";
    // Primitive codes per builder: 6 is points where the handler has them, 7 nothing.
    struct TCase {
        const char* builder;
        int32_t code;
        bool starts;
    };
    // The client builder stops one code earlier than the other two: it takes 5 but refuses 6,
    // which 2D and 3D accept.
    const TCase cases[] = {{"2D", 6, true},     {"2D", 7, false},     {"3D", 6, true},     {"3D", 7, false},
                           {"client", 5, true}, {"client", 6, false}, {"client", 7, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.builder) + " " + std::to_string(c.code));
        // An accepted start adds exactly one line to the record and a refused one adds none, so
        // the length before the call is enough to tell them apart.
        const size_t before = record().size();
        if (std::string(c.builder) == "2D")
            context.getPrimitive2D()->start(c.code);
        else if (std::string(c.builder) == "3D")
            context.getPrimitive3D()->start(c.code);
        else
            context.getPrimitiveClient()->start(c.code);
        const std::vector<std::string> after = record();
        if (c.starts) {
            ASSERT_EQ(after.size(), before + 1);
            EXPECT_EQ(after.back(), "BeginStart " + std::to_string(c.code));
        } else {
            EXPECT_EQ(after.size(), before);
        }
    }
    // Texts: "#" breaks lines, each character 0.4 wide.
    ToglEnginePrimitiveTextInterface3D* text = context.getPrimitiveText();
    // The "#" counts as a character in the width, 3 * 0.4 = 1.2, and the height stays 1 in spite
    // of the break.
    EXPECT_DOUBLE_EQ(text->getTextWidth("A#B"), 1.2);
    EXPECT_DOUBLE_EQ(text->getTextWidth(""), 0);
    EXPECT_DOUBLE_EQ(text->getTextHeight("A#B"), 1);
    text->setMaterial(material({0.2f, 0.4f, 0.6f, 0.1f}, 128));
    text->setText("A#B");
    text->dText(3, false, true);
    text->setBackgroundColor(ToglColor{0, 0, 0, 1}, 0);
    text->dText(3, true, false);
    context.unsetTarget();
    context.endDraw();
    EXPECT_EQ(context.getPrimitive2D(), nullptr);
    // The record keeps the order of the calls, so the plain text comes first and the one with a
    // background second.
    const std::vector<std::string> texts = linesOf(record(), "DrawText");
    EXPECT_EQ(texts, (std::vector<std::string>{"DrawText 3 0.4 2 132", "DrawText 3 0.4 2 132 background"}));
    ASSERT_TRUE(context.beginDraw());
    // Only presence is checked: a new builder may well lie at the address of the old one, so
    // comparing pointers would prove nothing.
    EXPECT_NE(context.getPrimitive2D(), nullptr);
    context.endDraw();
}

TEST_F(VreEngineTest, OffscreenContextsKeepOrRemakeTheirDisplay) {
    start(8, 4);
    TvreOffscreenContext& context = offscreen();
    const int64_t display = context.display()->m_classID;
    // Setting the size it already has must keep the display, and with it the call record that the
    // tests read.
    context.setSize(8, 4);
    EXPECT_EQ(context.display()->m_classID, display);
    context.setSize(6, 5);
    EXPECT_NE(context.display()->m_classID, display);
    EXPECT_EQ(context.display()->GetFramebufferWidth(), 6);
    EXPECT_EQ(context.display()->GetFramebufferHeight(), 5);
    TBitmapMemory bitmap;
    EXPECT_TRUE(context.getBitmap(bitmap));
    EXPECT_EQ(bitmap.getWidth(), 6);
    EXPECT_EQ(bitmap.getHeight(), 5);
    // A size the library refuses leaves no display: no picture, and no frame.
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{-3, 4}, std::pair{70000, 2}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        TvreOffscreenContext refused(w, h);
        TBitmapMemory none;
        EXPECT_FALSE(refused.getBitmap(none));
        EXPECT_FALSE(refused.beginDraw());
        refused.setTarget();
        EXPECT_EQ(refused.getPrimitive3D(), nullptr);
        refused.unsetTarget();
        refused.endDraw();
    }
}

TEST_F(VreEngineTest, ViewportDisplaysPresentAndAskForRedraws) {
    start();
    // A view of its own, declared before its context, so that the context is destroyed first and
    // the present target outlives it.
    TVreView viewport;
    viewport.width = 8;
    viewport.height = 6;
    viewport.look(0, 0, 8, 6);
    viewport.setup.setBackgroundColor(ToglColor{0, 0, 1, 1});
    std::unique_ptr<ToglContextInterface> context = m_engine->createVPControlContext(&viewport);
    m_engine->initContext(context.get());
    viewport.context = context.get();
    // The client overload this time, which treats the view as a viewport with events and a window
    // to present to.
    m_engine->draw(static_cast<ToglEngineClientInterface*>(&viewport));
    // The frame's size came with it: one redraw asked for, the frame shown, the viewport's
    // own drawing called once.
    EXPECT_EQ(viewport.redraws, 1);
    EXPECT_EQ(viewport.draws, 1);
    ASSERT_EQ(viewport.presented.size(), size_t(8 * 6 * 4));
    // A viewport context hands out no picture; its pixels arrive only through the present
    // callback.
    TBitmapMemory none;
    EXPECT_FALSE(context->getBitmap(none));
    // The same size again asks for nothing; a new one does.
    m_engine->draw(static_cast<ToglEngineClientInterface*>(&viewport));
    EXPECT_EQ(viewport.redraws, 1);
    // Changing the width alone is enough to count as a new size; the presented frame then has 10 *
    // 6 * 4 = 240 bytes.
    viewport.width = 10;
    m_engine->draw(static_cast<ToglEngineClientInterface*>(&viewport));
    EXPECT_EQ(viewport.redraws, 2);
    EXPECT_EQ(viewport.presented.size(), size_t(10 * 6 * 4));
    // The context was made here and not by start(), so stop() does not know of it and the test has
    // to take it down.
    m_engine->doneContext(context.get());
}

// --- frames -----------------------------------------------------------------------------------

TEST_F(VreEngineTest, MeshItemsBecomeRangesAroundLineItems) {
    start();
    ToglMaterial* red = material({1, 0, 0, 1}, UNLIT_DEPTH);
    ToglMaterial* blue = material({0, 0, 1, 1}, UNLIT_DEPTH);
    auto object = std::make_unique<ToglObject>();
    for (int i = 0; i < 6; ++i)
        object->vertices().add(i, i % 2, 0, 0, 0);
    // The quad becomes two triangles with six indices, so the red range is 0 to 5. The line item
    // adds nothing to the library mesh, and the blue triangle therefore starts at 6 with three
    // indices.
    object->getItemIndices(object->addAndUse(OGL_FACE_TRIANGLES, red)).addQuad(true, 1, 2, 4, 3);
    object->getItemIndices(object->addAndUse(OGL_FACE_LINES, red)).addLine(1, 2);
    object->getItemIndices(object->addAndUse(OGL_FACE_TRIANGLES, blue)).addTriangle(true, 3, 4, 5);
    object->newItem(OGL_FACE_TRIANGLES, blue); // no entries: no range
    object->calcBounding();
    show(2, std::move(object));
    render();
    EXPECT_EQ(linesOf(record(), "Add"), (std::vector<std::string>{"Add 2 0 6", "Add 2 6 3"}));
    // One material for all: one range of all triangle entries, placed when a matrix comes.
    ASSERT_TRUE(m_engine->initDraw(&view.setup, m_context.get(), &view.perspective, 16, 16, 16, 16));
    TMatrix shift;
    TMatrixHelper::ident(shift);
    m_engine->dObject(5, m_meshes[0].get(), blue);
    // An identity matrix still counts as a matrix, so the range is recorded as placed. The
    // overriding material joins the ranges of 6 and 3 indices into one of 9.
    m_engine->dObject(6, m_meshes[0].get(), shift, blue);
    m_engine->dObject(7, m_meshes[0].get(), shift);
    m_engine->doneDraw();
    // The record goes on from the rendered frame, so its two lines stand in front of the new ones.
    EXPECT_EQ(linesOf(record(), "Add"),
              (std::vector<std::string>{"Add 2 0 6", "Add 2 6 3", "Add 5 0 9", "Add 6 0 9 placed",
                                        "Add 7 0 6 placed", "Add 7 6 3 placed"}));
}

TEST_F(VreEngineTest, FramesSetLayersCameraSunFogAndDrawModes) {
    start(20, 10);
    // A rectangle off the origin and not quite one unit a pixel, 20 by 10.5 on 20 by 10 pixels,
    // shows that the corners are passed on without being fitted to the picture.
    view.look(-5, 2, 15, 12.5);
    // The setup takes radians and the library degrees: pi / 2 and pi / 4 arrive as 90 and 45.
    view.setup.setSunW({std::numbers::pi / 2, std::numbers::pi / 4});
    struct TCase {
        int32_t drawmode;
        int32_t fog;
        int32_t libraryMode;
        const char* fogEnabled;
    };
    // Fog is on only for a positive distance, so both 0 and -1 leave it off, though the distance
    // itself is recorded in every case. The unknown draw mode 7 falls back to library mode 1, the
    // same as filled.
    const TCase cases[] = {{ToglSetup::DRAW_LINES, 0, 0, "SetAtmosphericSightEnabled 0"},
                           {ToglSetup::DRAW_FILLED, -1, 1, "SetAtmosphericSightEnabled 0"},
                           {ToglSetup::DRAW_FILLED_EDGES, 500, 2, "SetAtmosphericSightEnabled 1"},
                           {7, 0, 1, "SetAtmosphericSightEnabled 0"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.drawmode);
        view.setup.m_drawmode = c.drawmode;
        // These settings are shared by all contexts and do not belong to the view, so they outlast
        // a case; the last one leaves the distance at 0.
        ToglContextInterface::settings().fogdistance = c.fog;
        // The record grows from frame to frame. Cutting it at its former length keeps lines of an
        // earlier case from satisfying a later one.
        const size_t before = record().size();
        render();
        const std::vector<std::string> all = record();
        const std::vector<std::string> frame(all.begin() + long(before), all.end());
        EXPECT_TRUE(hasLine(frame, c.fogEnabled));
        EXPECT_TRUE(hasLine(frame, "SetAtmosphericSightDistance " + std::to_string(c.fog)));
        EXPECT_TRUE(hasLine(frame, "SetDrawMode " + std::to_string(c.libraryMode)));
        EXPECT_TRUE(hasLine(frame, "SetCameraProjectionOrtho -5 2 15 12.5"));
        EXPECT_TRUE(hasLine(frame, "SetSunLightDirectionByCompass 90 45"));
        EXPECT_TRUE(hasLine(frame, "SetShadowsEnabled 1"));
        // The ranges join without a gap, -1000 to -999 and -1 to 0, so every layer from -32768 to
        // 32768 falls into exactly one group. Group number 2 is not set.
        EXPECT_EQ(linesOf(frame, "LayerSettings.SetRange"),
                  (std::vector<std::string>{"LayerSettings.SetRange 0 -32768 -1000 0",
                                            "LayerSettings.SetRange 1 -999 -1 1",
                                            "LayerSettings.SetRange 3 0 32768 1"}));
        EXPECT_EQ(linesOf(frame, "BeginSceneDraw").size(), 1u);
        EXPECT_EQ(frame.back(), "EndSceneDraw");
    }
    // Off screen there is no viewport whose drawing could be called.
    EXPECT_EQ(view.draws, 0);
    // An orbit camera hands its projection over as it is.
    view.camera.typ = CAMERA_ORBIT;
    view.camera.eye = {0, -10, 5};
    render();
    // The whole record may be searched here, as the frames before used the plan camera and
    // recorded an orthographic projection.
    EXPECT_TRUE(hasLine(record(), "SetCameraProjectionPerspective"));
}

TEST_F(VreEngineTest, SettingsOfTheLibraryRendererAreRead) {
    setting("antialiasvrv", "4");
    setting("shadowsvrv", "false");
    setting("fogdistancevrv", "250");
    start(4, 4);
    // Creating the display is the first call recorded, which is why the settings had to be stored
    // before start().
    EXPECT_EQ(record().front(), "OffscreenDisplay 4 4 4");
    render();
    EXPECT_TRUE(hasLine(record(), "SetShadowsEnabled 0"));
    EXPECT_TRUE(hasLine(record(), "SetAtmosphericSightEnabled 1"));
    EXPECT_TRUE(hasLine(record(), "SetAtmosphericSightDistance 250"));
    // Texts are blended and alpha-tested whatever the caller's flags.
    EXPECT_EQ(m_engine->getTextMaterial(ToglColor{1, 0, 0, 1}, 128)->flags(), 128 | 4 | 8);
    EXPECT_EQ(m_engine->getTextMaterial(1.0f, 0.0f, 0.0f, 1)->flags(), 1 | 4 | 8);
}

TEST_F(VreEngineTest, ClipPlanesCutNothing) {
    start(16, 16);
    show(0, makeRectangle(0, 0, 16, 16, 0, material({0, 1, 0, 1}, UNLIT_DEPTH)));
    const TBitmapMemory whole = render();
    EXPECT_EQ(m_engine->getMaxClipPlanes(), 0);
    // The plane x = 8 runs through the middle of the rectangle, so a cut on either side would
    // change half of the picture.
    m_engine->setClipPlane(0, {1, 0, 0, -8});
    const TBitmapMemory clipped = render();
    m_engine->unsetClipPlane(0);
    ASSERT_EQ(whole.getDataSize(), clipped.getDataSize());
    EXPECT_EQ(std::memcmp(whole.getData(), clipped.getData(), whole.getDataSize()), 0);
    // Green everywhere: the model drawn whole.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(clipped.getData()[(y * 16 + x) * 4 + 1], 255) << x << ", " << y;
}

TEST_F(VreEngineTest, TiledRendersEqualOneRenderOfTheWhole) {
    start(32, 16);
    show(-5, makeRectangle(0, 0, 32, 16, 0, material({0.25f, 0.5f, 0.75f, 1}, UNLIT_DEPTH)));
    // The edges lie on sixteenths of a unit, which binary fractions hold exactly, so shifting the
    // camera to a tile brings in no rounding of the coordinates themselves.
    show(0, makeRectangle(3.0625, 2.5, 29.5, 13.75, 1, material({1, 0, 0, 1}, UNLIT_DEPTH)));
    // Half transparent and across the middle of the picture, so all four tiles must repeat the
    // blending as well as the edges.
    show(1, makeRectangle(10.125, 0.5, 21.875, 15.4375, 2, material({0, 1, 0, 0.5f}, UNLIT_DEPTH | 4)));
    const TBitmapMemory whole = render();
    // Four tiles of 16 x 8, each the matching quarter of the plan.
    for (int32_t ty = 0; ty < 2; ++ty)
        for (int32_t tx = 0; tx < 2; ++tx) {
            SCOPED_TRACE(std::to_string(tx) + ", " + std::to_string(ty));
            // Only the view is told the new size; the width checked below shows that the draw
            // brought the context's display along.
            view.width = 16;
            view.height = 8;
            view.look(tx * 16, ty * 8, tx * 16 + 16, ty * 8 + 8);
            const TBitmapMemory tile = render();
            ASSERT_EQ(tile.getWidth(), 16);
            // Rows top first: tile row 0 is the plan's top row of the tile.
            for (int32_t y = 0; y < 8; ++y) {
                // Plan y grows upwards while rows count downwards: ty 0 is the lower half and maps
                // to rows 8 to 15 of the whole, ty 1 to rows 0 to 7. For tx 1, ty 0, y 0 the
                // comparison starts at byte (8 * 32 + 16) * 4 = 1088.
                const int32_t wholeRow = (1 - ty) * 8 + y;
                EXPECT_EQ(std::memcmp(tile.getData() + size_t(y) * 16 * 4,
                                      whole.getData() + (size_t(wholeRow) * 32 + tx * 16) * 4, 16 * 4),
                          0)
                    << "row " << y;
            }
        }
}

// --- the engine of the process --------------------------------------------------------------

TEST_F(VreEngineTest, TheProcessEngineIsTheLibraryRendererWhenAskedFor) {
    // Has to be stored before createOglEngine(), which chooses the engine by it. The fixture's
    // start() is not used here, so its stop() has nothing to free and the test takes down what it
    // makes.
    setting("enginevr", "vre");
    ToglEngineInterface* engine = createOglEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(dynamic_cast<TvreEngine*>(engine), nullptr);
    EXPECT_EQ(getOglEngine(), engine);
    EXPECT_EQ(createOglEngine(), engine) << "one engine per process";
    // A frame translates registry objects; shutting down frees the contexts first, then
    // the registries, whose deletions the engine still hears, then the engine.
    auto context = engine->createOffscreenContext(8, 8);
    engine->initContext(context.get());
    // The registry owns this material, so it is deleted during freeOglEngine() while its
    // translation is still in the engine's cache.
    ToglMaterial* red = oglMaterials->addC(ToglColor{1, 0, 0, 1}, UNLIT_DEPTH, 1, 1.0f);
    auto* vre = dynamic_cast<TvreEngine*>(engine);
    ASSERT_NE(vre->materials()->getMaterial(red), nullptr);
    engine->doneContext(context.get());
    context.reset();
    // From here on engine, vre and red point to freed objects and must not be used.
    freeOglEngine();
    EXPECT_EQ(getOglEngine(), nullptr);
    // Put back for TearDown, whose reference count was first taken with registries in place.
    createOglRegistries();
}

} // namespace
} // namespace vx
