/*
 * Renders a scene of coloured squares through a real engine and compares tiled files with one
 * whole render of the same scene. TSquaresClient supplies the scene, TWatchedTarget notes each
 * tile and can fail or press Escape at a chosen one, and the fixture sets up engine, registries
 * and settings store around them. The files are read back with ImageMagick and, for the format
 * comparison, GDAL, so rows, channels and margins are judged by outside readers. Other tests cover
 * cancelled, failed and refused runs and what they leave on disk.
 */
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ImageJudge.h"
#include "OglProviderTest.h"
#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UBitmapMemory.h"
#include "core/UTiledBitmap.h"
#include "platform/UKeyState.h"
#include "platform/URegistry.h"
#include "platform/USettingsStore.h"
#include "platform/UTickClock.h"
#include "render/UoglCameraTiling.h"
#include "render/UoglContext.h"
#include "render/UoglEngine.h"
#include "render/UoglEngineClientInterface.h"
#include "render/UoglOffscreenTarget.h"
#include "render/UoglPlanCameras.h"
#include "resources/UResourceHooks.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"
#include "scene/objects/types/UoglSetup.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// A multiple of the 8-pixel squares, so each tile holds 4 × 4 whole squares and a misplaced tile
// shows up as wrong colours.
constexpr int32_t TILE = 32;

// The viewport whose scene the target renders: 8-pixel squares of distinct colours over a
// plan window of one unit a pixel.
class TSquaresClient : public ToglEngineClientInterface {
public:
    // The window is as large as the picture, so one world unit is one pixel. For 96 × 64 this
    // makes 12 × 8 = 96 squares.
    TSquaresClient(int32_t Awidth, int32_t Aheight) {
        camera.setData(makeFloat3d(0, 0, 0), makeFloat3d(Awidth, Aheight, 0));
        camera.update();
        for (int32_t y = 0; y < Aheight; y += 8)
            for (int32_t x = 0; x < Awidth; x += 8) {
                // Red grows with x and green with y, so no two squares share a colour. The square
                // at 88, 56 gets red 88/96 = 0.92, green 56/64 = 0.88 and blue (144 % 24) / 24 =
                // 0.
                const float r = float(x) / Awidth, g = float(y) / Aheight, b = float((x + y) % 24) / 24;
                materials.push_back(
                    std::make_unique<ToglMaterial>(nullptr, ToglColor{r, g, b, 1}, 384, 1, 1.0f));
                // Taken after the push, so the ids run from 1 without gaps.
                materials.back()->setMid(static_cast<int32_t>(materials.size()));
                auto mesh = std::make_unique<ToglObject>();
                mesh->vertices().add(x, y, 0, 0, 0);
                mesh->vertices().add(x + 8, y, 0, 0, 0);
                mesh->vertices().add(x + 8, y + 8, 0, 0, 0);
                mesh->vertices().add(x, y + 8, 0, 0, 0);
                const int32_t item = mesh->addAndUse(OGL_FACE_TRIANGLES, materials.back().get());
                // The quad names the four vertices by their order of adding, counted from 1.
                mesh->getItemIndices(item).addQuad(true, 1, 2, 3, 4);
                mesh->calcBounding();
                meshes.push_back(std::move(mesh));
            }
    }
    ToglSetup* getSetup() override { return &setup; }
    // The target brings its own context, perspective and sizes; from this client it takes only the
    // setup, the camera and the meshes.
    ToglContextInterface* getContext() override { return nullptr; }
    ToglPerspectiveProject* getPerspective() override { return nullptr; }
    ToglCameraInterface* getCamera() override { return &camera; }
    void addScene3dToCullScene(ToglEngineCullingInterface& Aculling) override {
        for (const auto& mesh : meshes)
            Aculling.add(mesh.get());
    }
    void addSceneHPToCullScene(ToglEngineCullingInterface&) override {}
    int32_t getWidth() override { return 0; }
    int32_t getHeight() override { return 0; }
    bool isFocused() override { return false; }
    void updateInteractives() override {}

    ToglSetup setup;
    ToglLPCamera camera;
    // Meshes point to the materials, so the materials are declared first and destroyed last.
    // Holding them by unique_ptr keeps those pointers valid while the vector grows.
    std::vector<std::unique_ptr<ToglMaterial>> materials;
    std::vector<std::unique_ptr<ToglObject>> meshes;
};

// Records the tiles in the order drawn and can fail or press Escape at a chosen tile.
class TWatchedTarget : public ToglOffscreenTarget {
public:
    using ToglOffscreenTarget::ToglOffscreenTarget;
    // During a tiled run getCamera() returns the tile camera, which is how the override learns
    // which tile is due.
    bool drawToBitmap(TBitmapMemory& Abitmap) override {
        const auto* tiling = dynamic_cast<const ToglCameraTiling*>(getCamera());
        // getTileY counts rows from the bottom, the record from the top: with 2 slices, tile row 1
        // becomes 2 - 1 - 1 = 0.
        if (tiling)
            tiles.emplace_back(tiling->getTileX(), tiling->getSlicesY() - 1 - tiling->getTileY());
        multipliers.push_back(getOglEngine()->getLineWidthMultiplyer());
        // The current tile is already recorded, so escapeAt and failAt count from 1 and their
        // default 0 never matches in a tiled run. The wait gives the cancel thread time to notice
        // the key before this tile is finished.
        if (static_cast<int32_t>(tiles.size()) == escapeAt && keys) {
            keys->setEscapeDown(true);
            // The cancel thread looks every 10 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (static_cast<int32_t>(tiles.size()) == failAt)
            return false;
        return ToglOffscreenTarget::drawToBitmap(Abitmap);
    }
    std::vector<std::pair<int32_t, int32_t>> tiles;
    std::vector<double> multipliers;
    int32_t escapeAt = 0, failAt = 0;
    TKeyStateFlags* keys = nullptr;
};

class OglOffscreenTarget : public test::OglProviderTest {
protected:
    // The store is in place before the engine is made, and the engine is made before it becomes
    // the current one, which targets look up in their constructor.
    void SetUp() override {
        OglProviderTest::SetUp();
        m_previousStore = setSettingsStore(&m_store);
        createOglRegistries();
        m_engine = std::make_unique<ToglEngine>();
        setOglEngine(m_engine.get());
    }
    // The client goes first, as its meshes and materials were used with the registries and the
    // engine. The engine stops being the current one before it is destroyed, so getOglEngine()
    // never returns a dangling pointer.
    void TearDown() override {
        m_client.reset();
        freeOglRegistries();
        setOglEngine(nullptr);
        m_engine.reset();
        setSettingsStore(m_previousStore);
    }
    // A target of 3 × 2 tiles over the client's scene, with a main context of its own.
    std::unique_ptr<TWatchedTarget> tiledTarget() {
        m_main = std::make_unique<ToglOffscreenTarget>(8, 8);
        // The picture is 96 × 64 and each tile 32 × 32, which the 3 × 2 slices below cover
        // exactly.
        auto target = std::make_unique<TWatchedTarget>(3 * TILE, 2 * TILE, TILE, TILE);
        target->setClientSetup(m_client.get());
        target->setCamera(m_client.get());
        target->setSlices(3, 2);
        return target;
    }
    // The whole picture in one render, blue-green-red-alpha, top row first.
    std::string wholeRender() {
        // Render size equals picture size here, so no slices and no tile camera are involved. That
        // makes the result an independent reference for the tiled files.
        ToglOffscreenTarget whole(3 * TILE, 2 * TILE);
        whole.setClientSetup(m_client.get());
        whole.setCamera(m_client.get());
        TBitmapMemory bitmap;
        EXPECT_TRUE(whole.render(bitmap));
        bitmap.setTargetFormat(1, false);
        return std::string(reinterpret_cast<const char*>(bitmap.getData()), bitmap.getDataSize());
    }

    test::TTempDir m_dir;
    // Uses the path of m_dir, which must therefore be declared before it.
    TSettingsStore m_store{m_dir.path() + "/config"};
    TSettingsStore* m_previousStore = nullptr;
    std::unique_ptr<ToglEngine> m_engine;
    std::unique_ptr<TSquaresClient> m_client = std::make_unique<TSquaresClient>(3 * TILE, 2 * TILE);
    std::unique_ptr<ToglOffscreenTarget> m_main;
};

// Blue, green and red of every pixel, top row first, from four-byte rows.
std::string bgr(const std::string& Abgra) {
    // Drops the fourth byte of each pixel, so 8 bytes give 6; an incomplete pixel at the end is
    // left out.
    std::string result;
    for (size_t i = 0; i + 3 < Abgra.size(); i += 4)
        result.append(Abgra, i, 3);
    return result;
}

TEST_F(OglOffscreenTarget, TilesInEveryFormatEqualOneWholeRender) {
    const std::string expected = bgr(wholeRender());
    // 96 × 64 pixels of 3 bytes are 18432 bytes. The check stops the test before it compares
    // against an empty or short reference.
    ASSERT_EQ(expected.size(), size_t(3 * TILE * 2 * TILE * 3));
    for (const auto& [format, name] :
         {std::pair{0, "tiles.bmp"}, std::pair{ToglOffscreenTarget::FORMAT_TIF, "tiles.tif"},
          std::pair{ToglOffscreenTarget::FORMAT_TGA, "tiles.tga"}}) {
        SCOPED_TRACE(name);
        auto target = tiledTarget();
        const std::string file = m_dir.file(name);
        auto bitmap = target->createTiledBitmap(file, format);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_TRUE(target->render(*bitmap, 0, 0, 3 * TILE - 1, 2 * TILE - 1, 96));
        // The file has to be closed before other programs read it, and the close must report no
        // error.
        EXPECT_EQ(bitmap->close(), 0);
        bitmap.reset();
        EXPECT_EQ(target->tiles,
                  (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}))
            << "column by column";
        EXPECT_LE(test::largestStep(bgr(test::magickPixels(file)), expected), 1) << "ImageMagick's reading";
        // GDAL reads the same file into bands; printed as blue, green, red per pixel, top first.
        const std::string gdal =
            test::runPython("import sys\n"
                            "from osgeo import gdal\n"
                            "d = gdal.Open(sys.argv[1])\n"
                            "r, g, b = (d.GetRasterBand(i).ReadAsArray() for i in (1, 2, 3))\n"
                            "out = bytearray()\n"
                            "for y in range(d.RasterYSize):\n"
                            "    for x in range(d.RasterXSize):\n"
                            "        out += bytes((int(b[y][x]), int(g[y][x]), int(r[y][x])))\n"
                            "print(out.hex())\n",
                            {file});
        // Python's print ends the hex text with a newline, so only the part before it is decoded.
        EXPECT_LE(test::largestStep(test::fromHex(gdal.substr(0, gdal.find('\n'))), expected), 1)
            << "GDAL's reading";
    }
    EXPECT_EQ(m_engine->getLineWidthMultiplyer(), 1);
}

TEST_F(OglOffscreenTarget, PicturesIgnoreTheRenderTimeLimit) {
    std::string limit = "0";
    ASSERT_TRUE(accessApplicationRegistry("", "maxrendertime", limit, REG_MODE_WRITE));
    uint32_t ticks = 0;
    // Each reading of the clock moves it on by 10, so any time measured between two readings
    // exceeds the limit of 0.
    setTickClock([&ticks] { return ticks += 10; });
    ToglOffscreenTarget target(3 * TILE, 2 * TILE);
    target.setClientSetup(m_client.get());
    target.setCamera(m_client.get());
    TBitmapMemory bitmap;
    ASSERT_TRUE(target.render(bitmap));
    // The clock refers to the local ticks, so it must be removed before the test returns. Checking
    // the limit afterwards proves that it really was 0 during the render.
    setTickClock(nullptr);
    ASSERT_EQ(getMaxRenderTime(), 0);
    // The last square drawn is the top right one: bright red and green.
    const uint8_t* p = bitmap.getDataLine(2 * TILE - 4) + 4 * (3 * TILE - 4);
    EXPECT_GT(p[2], 200) << "every mesh is in the picture";
    EXPECT_GT(p[1], 150);
}

TEST_F(OglOffscreenTarget, UncoveredMarginsAreWhiteAndLinesScaledDuringTheRun) {
    auto target = tiledTarget();
    // The picture becomes 106 × 70 while the tiles still cover 96 × 64, leaving a band of 10
    // columns on the right and 6 rows at the bottom.
    target->setGlobalSize(3 * TILE + 10, 2 * TILE + 6);
    const std::string file = m_dir.file("margins.bmp");
    auto bitmap = target->createTiledBitmap(file, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(target->render(*bitmap, 0, 0, 3 * TILE + 9, 2 * TILE + 5, 300));
    // 300 × 5 / 96 = 15.625, recorded at each tile while the run was under way.
    for (double multiplier : target->multipliers)
        EXPECT_DOUBLE_EQ(multiplier, 15.625);
    EXPECT_EQ(m_engine->getLineWidthMultiplyer(), 1) << "back to 1 after the run";
    ASSERT_EQ(bitmap->close(), 0);
    bitmap.reset();
    const std::string pixels = test::magickPixels(file);
    const int32_t width = 3 * TILE + 10;
    const auto at = [&](int32_t Ax, int32_t Ay) { return pixels.substr(4 * (size_t(Ay) * width + Ax), 3); };
    const std::string white("\xff\xff\xff", 3);
    EXPECT_EQ(at(3 * TILE, 0), white) << "right band, top";
    EXPECT_EQ(at(width - 1, 2 * TILE + 5), white) << "right band, bottom";
    EXPECT_EQ(at(0, 2 * TILE), white) << "bottom band, left";
    EXPECT_NE(at(3 * TILE - 1, 2 * TILE - 1), white) << "the last tile's corner";
}

TEST_F(OglOffscreenTarget, NarrowRectangleCutsTheLastColumn) {
    auto target = tiledTarget();
    target->setGlobalSize(3 * TILE, 2 * TILE);
    auto bitmap = target->createTiledBitmap(m_dir.file("narrow.bmp"), 0);
    ASSERT_NE(bitmap, nullptr);
    // A first fill marks what the render must not touch.
    bitmap->fill(0, 0, 3 * TILE - 1, 2 * TILE - 1, 0x123456);
    // Aright is 69, so the third column, which starts at 64, writes only pixels 64 to 69 and pixel
    // 70 keeps the first fill.
    EXPECT_TRUE(target->render(*bitmap, 0, 0, 2 * TILE + 5, 2 * TILE - 1, 96));
    ASSERT_EQ(bitmap->close(), 0);
    const std::string pixels = test::magickPixels(m_dir.file("narrow.bmp"));
    const auto at = [&](int32_t Ax, int32_t Ay) {
        return pixels.substr(4 * (size_t(Ay) * 3 * TILE + Ax), 3);
    };
    // The fill colour 0x123456 reads back as 56, 34, 12, because the pixels come blue first.
    EXPECT_EQ(at(2 * TILE + 6, 3), std::string("\x56\x34\x12", 3)) << "beyond Aright";
    EXPECT_NE(at(2 * TILE + 5, 3), std::string("\x56\x34\x12", 3));
}

TEST_F(OglOffscreenTarget, EscapeEndsAfterTheCurrentTile) {
    TKeyStateFlags keys;
    keys.setProgramWindowActive(true);
    setKeyState(&keys);
    test::TApplicationLogScope logScope;
    auto target = tiledTarget();
    target->keys = &keys;
    // The key goes down during the second tile. That tile is still drawn, but it is not merged,
    // and the third never starts.
    target->escapeAt = 2;
    auto bitmap = target->createTiledBitmap(m_dir.file("cancel.tga"), ToglOffscreenTarget::FORMAT_TGA);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_FALSE(target->render(*bitmap, 0, 0, 3 * TILE - 1, 2 * TILE - 1, 96));
    // keys is a local object, so the global pointer is cleared before an ASSERT below could leave
    // the test early.
    setKeyState(nullptr);
    EXPECT_EQ(target->tiles.size(), 2u) << "no tile after the one in progress";
    ASSERT_EQ(logScope.log.lines.size(), 1u);
    EXPECT_EQ(logScope.log.lines[0].first, PROCESSLOG_WARNING);
    EXPECT_EQ(m_engine->getLineWidthMultiplyer(), 1);
}

// A tile that fails (the third: column 2, row 1) ends the run with an error
// naming it, and the earlier picture of that name stays byte for byte, in every format.
TEST_F(OglOffscreenTarget, AFailedTileFailsTheRunAndKeepsTheEarlierPicture) {
    for (const int32_t format : {0, ToglOffscreenTarget::FORMAT_TGA, ToglOffscreenTarget::FORMAT_TIF}) {
        SCOPED_TRACE(format);
        test::TApplicationLogScope logScope;
        // The explicit length of 17 keeps the zero byte and the 0xff after the 15 letters and the
        // space among them, so a text-only copy would be noticed. The format number makes each
        // file's content different.
        const std::string earlier = std::string("earlier picture\0\xff", 17) + std::to_string(format);
        const std::string file = m_dir.write("failed" + std::to_string(format), earlier);
        auto target = tiledTarget();
        // Tiles run column by column with 2 rows, so the third is column index 1, row index 0; the
        // log counts from 1 and names it 2, 1.
        target->failAt = 3;
        auto bitmap = target->createTiledBitmap(file, format);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_FALSE(target->render(*bitmap, 0, 0, 3 * TILE - 1, 2 * TILE - 1, 96));
        EXPECT_EQ(target->tiles.size(), 3u) << "the run ends at the failed tile";
        // The failed run marked the stream with an error, so close must report it. The file is
        // read only after the bitmap object is gone too, when nothing more can be written.
        EXPECT_NE(bitmap->close(), 0);
        bitmap.reset();
        EXPECT_EQ(test::readFile(file), earlier);
        EXPECT_EQ(test::fileNamesIn(m_dir.path()).size(), 1u) << "nothing left beside it";
        ASSERT_EQ(logScope.log.lines.size(), 1u);
        EXPECT_EQ(logScope.log.lines[0].first, PROCESSLOG_ERROR);
        EXPECT_EQ(logScope.log.lines[0].second, resourceText("IDS_app_offscreen_tile", {"2", "1"}));
        // Clears the directory, so that the count of one file also holds for the next format.
        std::remove(file.c_str());
    }
}

TEST_F(OglOffscreenTarget, ARefusedSizeLeavesAnEarlierFileAlone) {
    auto target = tiledTarget();
    const std::string file = m_dir.write("earlier.bmp", "the user's picture");
    // The limit excludes 20000 itself, and either edge alone is enough to refuse; 19999 below is
    // the largest width that passes.
    for (const auto& [width, height] :
         {std::pair{20000, 100}, std::pair{100, 20000}, std::pair{20000, 20000}}) {
        target->setGlobalSize(width, height);
        EXPECT_EQ(target->createTiledBitmap(file, 0), nullptr) << width << " x " << height;
        EXPECT_EQ(test::readFile(file), "the user's picture");
    }
    target->setGlobalSize(19999, 2);
    EXPECT_NE(target->createTiledBitmap(m_dir.file("wide.bmp"), 0), nullptr);
    // Besides 0, the unknown formats 3 and -1 must also fall back to BMP.
    for (int32_t format : {0, 3, -1}) {
        target->setGlobalSize(4, 4);
        auto bitmap = target->createTiledBitmap(m_dir.file("kind"), format);
        EXPECT_NE(dynamic_cast<TTiledBitmapBMP*>(bitmap.get()), nullptr) << format;
    }
}

TEST_F(OglOffscreenTarget, UnknownCameraKindRendersNothingAndPaintsWhite) {
    auto target = tiledTarget();
    // Without a camera there is no tile camera, so no tile is drawn and the margin fill starts at
    // the rectangle's own corner, covering all of it.
    target->setAndOwnCamera(nullptr);
    auto bitmap = target->createTiledBitmap(m_dir.file("none.bmp"), 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_FALSE(target->render(*bitmap, 0, 0, 3 * TILE - 1, 2 * TILE - 1, 96));
    // The stream is marked with an error only in a run that had a tile camera, so this file closes
    // normally although render returned false.
    ASSERT_EQ(bitmap->close(), 0);
    const std::string pixels = bgr(test::magickPixels(m_dir.file("none.bmp")));
    EXPECT_EQ(pixels, std::string(pixels.size(), '\xff'));
}

} // namespace
} // namespace vx
