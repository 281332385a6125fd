/*
 * Checks how a model's roofs get their textures, using a scene loader that builds the model in
 * memory and a writer that records what it is handed. A test assigns `model`, then constructs the
 * generator, which calls the loader, and then runs the texturing and reads back materials, texture
 * coordinates, texture names and log lines. Both callbacks are registered before each test and
 * removed after it, because they are held outside the fixture but refer to its fields. The last
 * test goes without a model: it renders one rectangle from a GeoTIFF and compares the pixels with
 * averages computed through GDAL.
 */
#include "buildings_trees/buildings/UvxPMRoofTexturureGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OglRegistriesTest.h"
#include "RecordingProcessLog.h"
#include "SceneTestObjects.h"
#include "TestSupport.h"
#include "buildings_trees/buildings/USkewTexModeller.h"
#include "core/UFileUtils.h"
#include "core/UStrUtils.h"
#include "core/Udgmtex.h"
#include "engine/binding/dgmtex.h"
#include "engine/binding/values.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneFileLoader.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"
#include "scene/objects/textures/UoglTexture.h"
#include "scene/objects/textures/UoglTexturesInternal.h"

namespace vx {
namespace {

// The stand-in import makes the model of MODEL in memory; every other file fails to import.
constexpr const char* MODEL = "houses.obj";

class RoofTexturureGenerator : public test::OglRegistriesImageTest {
protected:
    // The base class is set up first and the picture manager is started before any generator runs,
    // since texture rendering fails without it. TearDown undoes these steps in the opposite order.
    void SetUp() override {
        OglRegistriesImageTest::SetUp();
        TDGMTexManager::Init();
        // With a zero origin, picture coordinates and plan coordinates are the same numbers, which
        // the last test relies on when it places its picture at (1000, 2000).
        TDGMTexManager::SetZero(0, 0, 0);
        registerSceneFileLoader([this](const std::string& Afilename, ToglObjects* Aobjects, const TFloat3d&,
                                       const TFloat3d&, const TFloat3d&, const TFloat3d&, double, int32_t,
                                       bool) -> std::unique_ptr<ToglSceneNode> {
            // Just the file name is compared, so the full path in the test's temporary folder
            // matches. A null scene is how the loader reports a failed import.
            if (getFileName(Afilename) != MODEL)
                return nullptr;
            // The scene is built over the registry handed in, so the tests can find its objects
            // through the generator's `objects()`.
            auto scene = std::make_unique<ToglSceneNode>(Aobjects, "model", 0);
            // The order of the vector decides the ids: the first object is found under id 1, the
            // next under id 2. Ownership moves into the scene, so `model` has to build new objects
            // on each call.
            for (std::unique_ptr<ToglObject>& object : model())
                scene->getNode()->addObjectStaticIdent(std::move(object));
            return scene;
        });
        // Records the target name before anything else, so even a write that reports an error
        // counts as an attempt. The result is read from the fixture at call time, which lets a
        // test change it between two writes.
        setRoofTextureObjWriter([this](ToglExportStructure& Astructure, const std::string& Afilename) {
            written.push_back(Afilename);
            // Items are counted from 1 up to and including `maxind()`. An item may have no
            // content, in which case the inner loop ends before its first step.
            for (int32_t i = 1; i <= Astructure.maxind(); ++i) {
                const ToglExportStructureContent* content = Astructure.getItemData(i)->m_content;
                for (int32_t k = 1; content && k <= content->maxind(); ++k)
                    writtenTextures.push_back(textureName(*content->getItemData(k)->m_refobj));
            }
            return writerResult;
        });
    }
    // Both callbacks captured `this`, so empty functions replace them before the fixture is
    // destroyed; a later import or write would otherwise reach a dead object.
    void TearDown() override {
        registerSceneFileLoader({});
        setRoofTextureObjWriter({});
        TDGMTexManager::Done();
        OglRegistriesImageTest::TearDown();
    }

    // A material of its own colour, to tell items apart.
    static ToglMaterial* colour(uint32_t Acolor) { return oglMaterials->addC(Acolor, 897, 1, 1.0f); }
    // Needs an object with at least one item. A material without a texture gives an empty string,
    // which the writing test uses to spot objects that went out untextured.
    static std::string textureName(const ToglObject& Aobject) {
        const ToglTexture* texture = Aobject.getItemData(1)->material->texture();
        return texture ? texture->getTextureFilename(0) : std::string();
    }

    // Called by the loader at import, so a test must assign it before it constructs a generator.
    // The default is a scene without objects.
    std::function<std::vector<std::unique_ptr<ToglObject>>()> model = [] {
        return std::vector<std::unique_ptr<ToglObject>>{};
    };
    // What the writer returns: 0 stands for success, another value for an error code.
    int32_t writerResult = 0;
    std::vector<std::string> written;
    // The first item's texture of every object written.
    std::vector<std::string> writtenTextures;
    test::TApplicationLogScope logScope;
};

// Sizes are worked out for each axis by itself: four pixels a unit, raised to a power of two and
// held between 4 and 512. In the third case 13 - 5 = 8 units give exactly 32 pixels, which stays
// as it is.
TEST_F(RoofTexturureGenerator, EachObjectGetsATextureOfFourPixelsAUnitOverItsPlanRectangle) {
    struct TCase {
        double x0, y0, x1, y1;
        int32_t w, h;
    };
    // 10 × 6 gives 40 × 24 pixels, raised to 64 × 32; 0.3 gives 1, held at 4; 200 gives 800,
    // held at 512; an object without depth still gets 4 lines.
    const std::vector<TCase> cases = {
        {100, 50, 110, 56, 64, 32}, {0, 0, 0.3, 200, 4, 512}, {5, 5, 13, 5, 32, 4}};
    model = [&] {
        std::vector<std::unique_ptr<ToglObject>> objects;
        for (const TCase& c : cases)
            objects.push_back(test::makeRectangle(c.x0, c.y0, c.x1, c.y1, 3, colour(0x102030)));
        return objects;
    };
    TvxPMRoofTexturureGenerator generator(dir.file(MODEL));
    ASSERT_NE(generator.scene(), nullptr);
    generator.generate();
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        // Ids start at 1 while the case index starts at 0, hence the offset.
        const ToglObject& object = *generator.objects().getObjectFromId(static_cast<int32_t>(i + 1));
        const ToglMaterial& material = *object.getItemData(1)->material;
        ASSERT_NE(material.texture(), nullptr) << i;
        EXPECT_EQ(material.texture()->width(), c.w) << i;
        EXPECT_EQ(material.texture()->height(), c.h) << i;
        EXPECT_EQ(material.flags(), TSkewTexModeller::TEXTURED_FLAGS);
        EXPECT_NE(dynamic_cast<const ToglTextureBMPDDSInternalInterface*>(material.texture()), nullptr)
            << "roof textures are compressed";
        for (int32_t v = 1; v <= object.vertices().maxind(); ++v) {
            const ToglVertexData& p = *object.vertices().getItemData(v);
            // The horizontal coordinate grows with x, but the vertical one is turned over because
            // texture rows run down from the top while y runs up. In the first case the corner
            // (110, 50) gets (1, 1). A side of no length would divide by zero, so it maps to the
            // middle: in the third case every vertex has 0.5 vertically.
            const double u = c.x1 > c.x0 ? (p.x - c.x0) / (c.x1 - c.x0) : 0.5;
            const double t = c.y1 > c.y0 ? 1 - (p.y - c.y0) / (c.y1 - c.y0) : 0.5;
            EXPECT_NEAR(p.tx, u, 1e-6) << i << " " << v;
            EXPECT_NEAR(p.ty, t, 1e-6) << i << " " << v;
        }
    }
}

// Two objects with the same place, size and colour must not share a texture, so the name cannot be
// derived from the rectangle. It carries 32 upper-case hexadecimal digits instead, as many as a
// GUID has.
TEST_F(RoofTexturureGenerator, EqualRectanglesStillGetTexturesOfTheirOwn) {
    model = [&] {
        std::vector<std::unique_ptr<ToglObject>> objects;
        objects.push_back(test::makeRectangle(0, 0, 8, 8, 0, colour(0x102030)));
        objects.push_back(test::makeRectangle(0, 0, 8, 8, 0, colour(0x102030)));
        return objects;
    };
    TvxPMRoofTexturureGenerator generator(dir.file(MODEL));
    generator.generate();
    const std::string first = textureName(*generator.objects().getObjectFromId(1));
    const std::string second = textureName(*generator.objects().getObjectFromId(2));
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second})
        EXPECT_TRUE(std::regex_match(name, std::regex("roof\\.[0-9A-F]{32}\\.dds"))) << name;
}

// The roof material goes to one item, whereas the vertices are shared by the whole object and are
// all mapped anew, including those that just the second item uses.
TEST_F(RoofTexturureGenerator, OnlyTheFirstItemTakesTheRoofMaterialButEveryVertexItsPlanPosition) {
    ToglMaterial* red = colour(0x0000FF);
    ToglMaterial* blue = colour(0xFF0000);
    model = [&] {
        std::vector<std::unique_ptr<ToglObject>> objects;
        std::unique_ptr<ToglObject> house = test::makeRectangle(0, 0, 10, 6, 4, red);
        house->addAndUse(OGL_FACE_TRIANGLES, blue);
        // The rectangle brings 4 vertices, so the triangle's become 5, 6 and 7, and its indices
        // are counted on from here.
        const int32_t first = house->vertices().maxind();
        // The starting value 0.25 is one that no mapped vertex ends up with, so a vertex left out
        // would show. This one, for example, must change to 2 / 10 = 0.2 and 1 - 1 / 6 = 0.833.
        house->vertices().add(2, 1, 0, 0.25, 0.25);
        house->vertices().add(4, 1, 0, 0.25, 0.25);
        house->vertices().add(4, 3, 1, 0.25, 0.25);
        house->getItemIndices(2).addTriangle(true, first + 1, first + 2, first + 3);
        objects.push_back(std::move(house));
        return objects;
    };
    TvxPMRoofTexturureGenerator generator(dir.file(MODEL));
    // Taken after the import and before the texturing, so that the difference counts just what the
    // exchange of materials releases.
    const int32_t redUses = red->usecount();
    generator.generate();
    const ToglObject& house = *generator.objects().getObjectFromId(1);
    ASSERT_EQ(house.maxind(), 2);
    EXPECT_NE(house.getItemData(1)->material, red);
    EXPECT_EQ(house.getItemData(1)->material->texture()->width(), 64);
    EXPECT_EQ(house.getItemData(2)->material, blue);
    EXPECT_EQ(red->usecount(), redUses - 1) << "the replaced material gives back its use";
    // The new material is held by the first item alone; a higher count would mean a use that
    // nobody gives back.
    EXPECT_EQ(house.getItemData(1)->material->usecount(), 1);
    ASSERT_EQ(house.vertices().maxind(), 7);
    for (int32_t v = 1; v <= 7; ++v) {
        const ToglVertexData& p = *house.vertices().getItemData(v);
        EXPECT_NEAR(p.tx, p.x / 10, 1e-6) << v;
        EXPECT_NEAR(p.ty, 1 - p.y / 6, 1e-6) << v;
    }
}

// Rendering comes before any change to the object, so a failure must leave material and
// coordinates as they were imported, not half replaced.
TEST_F(RoofTexturureGenerator, AnObjectWhoseTextureCannotBeRenderedKeepsMaterialAndCoordinates) {
    ToglMaterial* red = colour(0x0000FF);
    model = [&] {
        std::vector<std::unique_ptr<ToglObject>> objects;
        objects.push_back(test::makeRectangle(0, 0, 10, 6, 4, red));
        return objects;
    };
    TvxPMRoofTexturureGenerator generator(dir.file(MODEL));
    // Without its manager the engine refuses every texture.
    TDGMTexManager::Done();
    generator.generate();
    const ToglObject& house = *generator.objects().getObjectFromId(1);
    EXPECT_EQ(house.getItemData(1)->material, red);
    // These are the coordinates the rectangle was imported with.
    EXPECT_FLOAT_EQ(house.vertices().getItemData(3)->tx, 1.0f);
    EXPECT_FLOAT_EQ(house.vertices().getItemData(3)->ty, 1.0f);
    // Starting the manager again shows that a failed run does not spoil the generator: the same
    // scene is textured on the next call. It also gives TearDown a running manager to shut down.
    TDGMTexManager::Init();
    generator.generate();
    EXPECT_NE(house.getItemData(1)->material, red);
}

// Follows the static call from import through texturing to the writer, first with success and then
// with an error code.
TEST_F(RoofTexturureGenerator, TheModelIsWrittenThroughTheRegisteredWriter) {
    model = [&] {
        std::vector<std::unique_ptr<ToglObject>> objects;
        objects.push_back(test::makeRectangle(0, 0, 10, 6, 4, colour(0x0000FF)));
        objects.push_back(test::makeRectangle(20, 0, 30, 6, 4, colour(0x0000FF)));
        return objects;
    };
    const std::string in = dir.file(MODEL);
    const std::string out = TvxPMRoofTexturureGenerator::outputFilename(in);
    EXPECT_EQ(out, dir.file("houses_new.obj"));
    ASSERT_TRUE(TvxPMRoofTexturureGenerator::generate(in, out));
    ASSERT_EQ(written, std::vector<std::string>{out});
    ASSERT_EQ(writtenTextures.size(), 2u);
    const std::set<std::string> names(writtenTextures.begin(), writtenTextures.end());
    // Two different names for two objects show that each went out with its own texture, and not
    // one texture twice.
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(names.count(""), 0u) << "the objects went out with their roof textures";
    EXPECT_EQ(logScope.log.getCount(PROCESSLOG_ERROR), 0);

    // A write that fails is an error, named in the log.
    writerResult = 22;
    // The whole run is repeated, so `model` is called a second time and delivers new objects. Any
    // result other than 0 turns into false.
    EXPECT_FALSE(TvxPMRoofTexturureGenerator::generate(in, out));
    ASSERT_EQ(logScope.log.getCount(PROCESSLOG_ERROR), 1);
    EXPECT_NE(logScope.log.lines.back().second.find(out), std::string::npos);
}

// The loader refuses both names, whether or not a file exists. What counts is that texturing and
// writing can still be called without a scene and then do nothing.
TEST_F(RoofTexturureGenerator, AFileThatCannotBeImportedWritesNothing) {
    const std::string broken = dir.write("broken.obj", "not a model");
    const std::string missing = dir.file("missing.obj");
    for (const std::string& in : {broken, missing}) {
        TvxPMRoofTexturureGenerator generator(in);
        EXPECT_EQ(generator.scene(), nullptr);
        generator.generate();
        EXPECT_FALSE(generator.write(TvxPMRoofTexturureGenerator::outputFilename(in)));
    }
    EXPECT_TRUE(written.empty());
    // One error line for each failed import and none from the writes that follow, as the count is
    // exact.
    ASSERT_EQ(logScope.log.getCount(PROCESSLOG_ERROR), 2);
    EXPECT_NE(logScope.log.lines[0].second.find(broken), std::string::npos);
    EXPECT_NE(logScope.log.lines[1].second.find(missing), std::string::npos);
}

// Takes away first the writer and then the loader, to show that either one missing is enough to
// stop the output.
TEST_F(RoofTexturureGenerator, WithoutTheImportAndExportRegisteredNothingIsWritten) {
    model = [&] {
        std::vector<std::unique_ptr<ToglObject>> objects;
        objects.push_back(test::makeRectangle(0, 0, 10, 6, 4, colour(0x0000FF)));
        return objects;
    };
    const std::string in = dir.file(MODEL);
    // Without a writer the imported model goes nowhere.
    setRoofTextureObjWriter({});
    EXPECT_FALSE(TvxPMRoofTexturureGenerator::generate(in, dir.file("a_new.obj")));
    // Without the import there is no model.
    registerSceneFileLoader({});
    // A recording writer is put back, so the empty list at the end proves that the failed import
    // stopped the run before the writer was reached.
    setRoofTextureObjWriter([this](ToglExportStructure&, const std::string& Afilename) {
        written.push_back(Afilename);
        return 0;
    });
    EXPECT_FALSE(TvxPMRoofTexturureGenerator::generate(in, dir.file("b_new.obj")));
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(logScope.log.getCount(PROCESSLOG_ERROR), 1);
}

// --- the roof texture itself, against GDAL ---

// Writes a GeoTIFF of random colours whose pixels fall one to one on the 256 × 128 grid over
// the 10 × 6 rectangle from (1000, 2000) (16 pixels of margin), then cuts that rectangle out
// with gdal_translate at 256 × 128 and averages 4 × 4 blocks: 64 × 32 pixels of red, green
// and blue, top row first.
constexpr const char* PYTHON_REFERENCE = R"(
import sys, subprocess, numpy as np
from osgeo import gdal
folder = sys.argv[1]
px, py = 10 / 256, 6 / 128
w, h = 256 + 32, 128 + 32
ulx, uly = 1000 - 16 * px, 2006 + 16 * py
data = np.random.default_rng(62).integers(0, 256, size=(3, h, w), dtype=np.uint8)
ds = gdal.GetDriverByName("GTiff").Create(folder + "/ortho.tif", w, h, 3, gdal.GDT_Byte)
ds.SetGeoTransform((ulx, px, 0, uly, 0, -py))
for b in range(3):
    ds.GetRasterBand(b + 1).WriteArray(data[b])
ds = None
subprocess.run(["gdal_translate", "-q", "-projwin", "1000", "2006", "1010", "2000", "-outsize", "256", "128",
                folder + "/ortho.tif", folder + "/window.tif"], check=True)
window = gdal.Open(folder + "/window.tif").ReadAsArray().astype(float)
means = np.floor(window.reshape(3, 32, 4, 64, 4).mean(axis=(2, 4)) + 0.5).astype(int)
print(ulx, uly, px, py)
print(" ".join(str(v) for v in means.transpose(1, 2, 0).ravel()))
)";

// Keeps the pixels of the last texture it made, before they are compressed.
class TCapturingGenerator : public ToglImportTextureGenerator {
public:
    TCapturingGenerator() : ToglImportTextureGenerator(false) {}
    // The pixels have to be copied before the call to the base class, because the buffer is moved
    // into it. There are four bytes to a pixel, and the copy replaces that of the texture before.
    ToglTexture* generateTexture(const std::string& Adefinition, int32_t Awidth, int32_t Aheight,
                                 TBitmapBuffer Adata) override {
        width = Awidth;
        pixels.assign(Adata.get(), Adata.get() + static_cast<size_t>(Awidth) * Aheight * 4);
        return ToglImportTextureGenerator::generateTexture(Adefinition, Awidth, Aheight, std::move(Adata));
    }
    using ToglImportTextureGenerator::generateTexture;

    // Red, green or blue (Achannel 0 to 2) of the pixel in column Ax of row Ay from the top.
    int at(int32_t Ax, int32_t Ay, int32_t Achannel) const {
        // Bytes lie blue, green, red, so the channel is counted backwards from offset 2. At width
        // 64 the green of column 1 in row 2 is byte (2 * 64 + 1) * 4 + 1 = 517.
        return pixels[static_cast<size_t>((Ay * width + Ax) * 4 + 2 - Achannel)];
    }

    int32_t width = 0;
    std::vector<uint8_t> pixels; // blue first, top row first
};

TEST_F(RoofTexturureGenerator, RoofTexturesAreTheOrthophotoRenderedFourTimesFinerAndAveraged) {
    // The script prints the picture's corner and pixel steps first and then the averaged colours,
    // so the four numbers must be read before the loop takes the rest.
    std::istringstream reference(test::runPython(PYTHON_REFERENCE, {dir.path()}));
    double ulx = 0, uly = 0, px = 0, py = 0;
    reference >> ulx >> uly >> px >> py;
    std::vector<int> expected;
    for (int v = 0; reference >> v;)
        expected.push_back(v);
    // 6144 values are expected. A script that failed or printed too little stops the test here,
    // before the comparison indexes the vector.
    ASSERT_EQ(expected.size(), 64u * 32u * 3u);

    TLocation location(dir.file("ortho.tif"));
    const int32_t id = TDGMTexManager::AddImage(&location);
    ASSERT_GE(id, 0);
    // The world file's frame: steps, then the centre of the top left pixel.
    const TdgmtexTFWdata frame{px, 0, 0, -py, ulx + px / 2, uly - py / 2};
    ASSERT_EQ(TDGMTexManager::SetTFWData(id, reinterpret_cast<int64_t>(&frame)), 0);

    TCapturingGenerator pixels;
    // A fresh GUID is set before each texture is made, so the second rendering below does not
    // share a name with the first.
    pixels.reset(newGuid());
    ToglMaterial* material =
        TSkewTexModeller::getRoofMaterial(pixels, makeFloat2d(1000, 2000), makeFloat2d(1010, 2006));
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->texture()->width(), 64);
    ASSERT_EQ(material->texture()->height(), 32);
    ASSERT_EQ(pixels.pixels.size(), 64u * 32u * 4u);
    // Keeps the largest difference instead of checking each value, so a mismatch gives one message
    // and not thousands. A difference of 1 is allowed for rounding.
    int worst = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(pixels.at(x, y, k) - expected[(y * 64 + x) * 3 + k]));
    EXPECT_LE(worst, 1);

    // Beside the picture every pixel takes the default roof colour.
    pixels.reset(newGuid());
    // A square of 2 units lies far from the picture and gives 2 * 4 = 8 pixels each way.
    ASSERT_NE(TSkewTexModeller::getRoofMaterial(pixels, makeFloat2d(0, 0), makeFloat2d(2, 2)), nullptr);
    ASSERT_EQ(pixels.pixels.size(), 8u * 8u * 4u);
    for (int p = 0; p < 8 * 8; ++p) {
        // The colour is compared exactly, since averaging equal pixels cannot change it.
        EXPECT_EQ(pixels.at(p % 8, p / 8, 0), 0xFF) << p;
        EXPECT_EQ(pixels.at(p % 8, p / 8, 1), 0x99) << p;
        EXPECT_EQ(pixels.at(p % 8, p / 8, 2), 0x99) << p;
    }
}

} // namespace
} // namespace vx
