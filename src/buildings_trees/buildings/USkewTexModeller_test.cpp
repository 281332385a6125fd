/*
 * Checks the building modeller by comparing its results with values worked out independently:
 * texture ranges with numpy, meshes with bounds and edge counts, textures with sizes and load
 * counts. The first tests use the material table and the image size rule alone; the later ones
 * build engine buildings in memory or import one from generated CityGML and run them through the
 * modeller. The modellers borrow an image manager that counts requests, so a test can tell a
 * reused texture from one made again. Expected materials are compared by pointer through the
 * global material registry, where finished textures also stay available to later buildings.
 */
#include "buildings_trees/buildings/USkewTexModeller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "OglRegistriesTest.h"
#include "RecordingProcessLog.h"
#include "SkewTexBuildingsList.h"
#include "TestSupport.h"
#include "core/UBitmapBMP.h"
#include "core/UDBArrays.h"
#include "core/UStrUtils.h"
#include "engine/binding/buildings.h"
#include "engine/binding/dgmtex.h"
#include "engine/binding/meshes.h"
#include "engine/binding/polygons.h"
#include "engine/binding/styles.h"
#include "engine/binding/values.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"
#include "morvex/morvex.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx {
namespace {

// --- the material table ---

std::vector<double> numbersOf(const std::string& Atext) {
    std::istringstream in(Atext);
    std::vector<double> values;
    // Extraction stops at the end of the text or at the first token that is not a number, so
    // unexpected script output gives a shorter list, not one padded with zeros.
    for (double v = 0; in >> v;)
        values.push_back(v);
    return values;
}

// Ranges of combined images side by side, normalised as numpy computes them.
std::vector<double> numpyNormalized(const std::vector<int>& Awidths) {
    // The script places the images by a running sum. Widths 256 and 128 end at 256 and 384, so the
    // ranges are 0.5/384 to 255.5/384 and 256.5/384 to 383.5/384. Start and end are printed in
    // pairs, which puts image i at positions 2i and 2i + 1 of the result.
    std::string widths;
    for (int w : Awidths)
        widths += std::to_string(w) + " ";
    return numbersOf(test::runPython(R"(
import sys, numpy as np
w = np.array([int(x) for x in sys.argv[1].split()], dtype=float)
end = np.cumsum(w); start = end - w; m = end.max()
print(" ".join("%.12f %.12f" % (s, e) for s, e in zip((start + 0.5) / m, (end - 0.5) / m)))
)",
                                     {widths}));
}

TEST(SkewTexModellerMaterials, CombinedRangesNormaliseAsNumpyDoes) {
    // An image one pixel wide shrinks to a single point, as start + 0.5 equals end - 0.5: the
    // third of the second case lies at 576.5/577. The width of 5000 is above COMBINED_WIDTH_MAX
    // and shows that the table itself sets no limit.
    const std::vector<std::vector<int>> cases = {{256, 128}, {64, 512, 1}, {5000}};
    for (const auto& widths : cases) {
        TSkewTexModellerMaterials table;
        int x = 0;
        for (int i = 0; i < static_cast<int>(widths.size()); ++i) {
            table.add(2 * i); // a combined area between areas that are not
            table.add(2 * i + 1);
            table.setCombined(2 * i, true);
            table.setPixels(2 * i, x, x + widths[size_t(i)]);
            x += widths[size_t(i)];
        }
        // The pixel ranges have to be read before normalizeU, which overwrites them with
        // fractions. Two values come back for each combined record and none for the others, and
        // the last of them is the total width, since the ranges adjoin.
        const std::unique_ptr<TDBInt> pixels = table.getPixels();
        ASSERT_EQ(pixels->maxind(), 2 * static_cast<int>(widths.size()));
        EXPECT_EQ(pixels->getItemData(pixels->maxind()), x);
        table.normalizeU();
        const std::vector<double> expected = numpyNormalized(widths);
        for (int i = 0; i < static_cast<int>(widths.size()); ++i) {
            EXPECT_NEAR(table.record(2 * i).start, expected[size_t(2 * i)], 1e-12);
            EXPECT_NEAR(table.record(2 * i).end, expected[size_t(2 * i + 1)], 1e-12);
            // The middle of an image's own texture lands in the middle of its range: with widths
            // 256 and 128, U 0.5 of the first becomes 128/384.
            EXPECT_NEAR(table.getReMappedU(2 * i, 0.5),
                        (expected[size_t(2 * i)] + expected[size_t(2 * i + 1)]) / 2, 1e-12);
            EXPECT_EQ(table.getReMappedU(2 * i + 1, 0.25), 0.25) << "not combined: unchanged";
        }
    }
}

TEST(SkewTexModellerMaterials, RecordsAreFoundByIdAndStoredListsServeCombinedAreasInOrder) {
    TSkewTexModellerMaterials table;
    for (int i = 0; i < 4; ++i)
        table.add(i);
    EXPECT_EQ(table.getIndex(table.getId(2)), 2);
    EXPECT_TRUE(table.hasIndex(table.getId(3)));
    // placeholder
    EXPECT_EQ(table.getIndex(GUID_NULL), -1);
    // Ids must differ between records, because wall faces are traced back to their area by id
    // alone.
    EXPECT_NE(guidToStr(table.getId(0)), guidToStr(table.getId(1)));

    table.setCombined(0, true);
    table.setCombined(1, true);
    table.setCombined(3, true);
    TDBInt stored;
    // Two ranges, 0 to 100 and 100 to 300. Area 0 takes the first and area 1 the second; area 2 is
    // not combined and uses up nothing, so area 3 is the one that finds the list empty.
    for (int v : {0, 100, 100, 300})
        stored.add(v);
    TDBInt uncovered;
    table.setPixels(stored, &uncovered);
    EXPECT_EQ(table.record(0).end, 100);
    EXPECT_EQ(table.record(1).start, 100);
    EXPECT_EQ(table.record(1).end, 300);
    ASSERT_EQ(uncovered.maxind(), 1) << "a list for two areas cannot serve a third";
    EXPECT_EQ(uncovered.getItemData(1), 3);
    // A record that got no range keeps an end of 0, so it cannot be mistaken for one that was
    // served.
    EXPECT_EQ(table.record(3).end, 0);
}

TEST(SkewTexImageManager, ImageSizesByMode) {
    struct TCase {
        int w, h, mode, size, ew, eh;
    };
    // Mode 1 halves 300x200 to bring the smaller side to 100. Mode 2 caps each side before raising
    // it: 200 stays below the cap of 256 and becomes 256, while 300 under a cap of 1000 becomes
    // 512. Mode 4 first scales to 150x100 and then raises the width alone to 256. Mode 7 is not
    // defined and leaves the size as it was.
    const std::vector<TCase> cases = {
        {300, 200, 1, 100, 150, 100}, {300, 200, 2, 256, 256, 256}, {300, 100, 2, 1000, 512, 128},
        {300, 200, 3, 100, 150, 100}, {300, 200, 4, 100, 256, 100}, {300, 200, 7, 100, 300, 200},
        {3, 2, 1, 3, 4, 3}, // 4.5 to the even neighbour
    };
    for (const TCase& c : cases) {
        int32_t w = c.w, h = c.h;
        TSkewTexImageManager::calcImageSize(w, h, c.mode, c.size);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h << " mode " << c.mode;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h << " mode " << c.mode;
    }
}

// --- the modeller over engine buildings ---

// Counts the pictures it is asked for.
class TCountingImageManager : public TSkewTexImageManager {
public:
    std::unique_ptr<TBitmapMemory> getImage(const TTexture& Aimage, int32_t Aheight) override {
        ++loads;
        heights.push_back(Aheight);
        return TSkewTexImageManager::getImage(Aimage, Aheight);
    }
    std::unique_ptr<TBitmapMemory> getImage(TSkewImage& Aimage, int32_t Aheight) override {
        ++skewLoads;
        heights.push_back(Aheight);
        return TSkewTexImageManager::getImage(Aimage, Aheight);
    }
    // Texture files and facade photographs are counted apart, while heights collects the requested
    // height of both in call order; 0 asks for the picture's own size.
    int loads = 0;
    int skewLoads = 0;
    std::vector<int32_t> heights;
};

// The points keep their order, which decides the side the face looks to.
std::unique_ptr<TPolygon3D> polygon(const std::vector<TFloat3d>& Apoints) {
    auto p = TPolygon3D::Factory::Get();
    for (const TFloat3d& point : Apoints)
        p->Add(point);
    return p;
}

// A box building over the rectangle, walls from Abase to Atop, a flat roof, one area per
// wall and one for the roof.
std::unique_ptr<TBuilding> boxBuilding(double Ax0, double Ay0, double Ax1, double Ay1, double Abase,
                                       double Atop) {
    auto building = TBuilding::Factory::Get(newGuid());
    const std::vector<TFloat2d> corners = {makeFloat2d(Ax0, Ay0), makeFloat2d(Ax1, Ay0),
                                           makeFloat2d(Ax1, Ay1), makeFloat2d(Ax0, Ay1)};
    // The ground runs clockwise seen from above and so faces down; the roof below runs the other
    // way and faces up.
    building->AppendGroundFace(polygon({makeFloat3d(Ax0, Ay0, Abase), makeFloat3d(Ax0, Ay1, Abase),
                                        makeFloat3d(Ax1, Ay1, Abase), makeFloat3d(Ax1, Ay0, Abase)})
                                   .get());
    // The corners go counter-clockwise, so each wall, drawn from a to b along its foot and then
    // up, faces outward. The modulo closes the ring: the last wall runs from corner 3 back to
    // corner 0. The texture tests rely on the walls being areas 0 to 3.
    for (size_t i = 0; i < corners.size(); ++i) {
        const TFloat2d a = corners[i], b = corners[(i + 1) % corners.size()];
        building->AppendWallFace(polygon({makeFloat3d(a.x, a.y, Abase), makeFloat3d(b.x, b.y, Abase),
                                          makeFloat3d(b.x, b.y, Atop), makeFloat3d(a.x, a.y, Atop)})
                                     .get());
    }
    building->AppendRoofFace(polygon({makeFloat3d(Ax0, Ay0, Atop), makeFloat3d(Ax1, Ay0, Atop),
                                      makeFloat3d(Ax1, Ay1, Atop), makeFloat3d(Ax0, Ay1, Atop)})
                                 .get());
    building->FinalizeBuilding();
    return building;
}

// The image manager and the texture generator live in the fixture because a modeller holds plain
// pointers to them; they outlast the modellers the tests create.
class SkewTexModeller : public test::OglRegistriesTest {
protected:
    // A picture file of Awidth × Aheight pixels.
    std::string picture(const std::string& Aname, int32_t Awidth, int32_t Aheight) {
        TBitmapBMP bitmap;
        bitmap.setSize(Awidth, Aheight);
        bitmap.clear(0xFF336699u);
        const std::string path = dir.file(Aname);
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_EQ(bitmap.save(path, 1, true), 0);
        return path;
    }
    // Gives every wall area of the building a texture of the picture.
    static void textureWalls(TBuilding& Abuilding, const std::vector<std::string>& Apictures) {
        // Pictures are dealt out to the wall areas in order until they run out. Three pictures on
        // a box leave its fourth wall without a texture, which the tests use to check the default
        // material.
        size_t next = 0;
        for (int32_t i = 0; i < Abuilding.GetNumAreas() && next < Apictures.size(); ++i) {
            const std::unique_ptr<TBuildingArea> area = Abuilding.GetAreaAt(i);
            // Searching backwards from position 0 can match at the start alone, so this is a
            // prefix test that passes over roof and other areas.
            if (area->GetGenericName().rfind("Wall", 0) != 0)
                continue;
            TLocation location(Apictures[next++]);
            TTexture texture(&location);
            area->SetTexture(&texture, true);
        }
    }
    TSkewTexModeller modeller(TSkewTexModellerProjectEvent Aprojector = {}) {
        // The result has to be built directly in the caller's variable: the unique_ptr members
        // rule out a copy and the declared destructor suppresses the implicit move. The modeller
        // gets no object list and therefore owns none.
        return TSkewTexModeller(&images, nullptr, false, &generator, std::move(Aprojector));
    }

    TCountingImageManager images;
    ToglImportTextureGenerator generator{false};
};

TEST_F(SkewTexModeller, WallTextureHeightsFollowTheTallestFace) {
    struct TCase {
        double height;
        int32_t lines;
    };
    // At 20 lines a unit, 2.5 gives 50 and is raised to 64, and 30 gives 600, so 1024, held at
    // 512. The height 6.4 gives exactly 128, where a rounding error upwards would double the
    // result to 256. The walls start at 5, so using the top's z in place of the face height would
    // show.
    for (const TCase& c : {TCase{2.5, 64}, TCase{30, 512}, TCase{6.4, 128}, TCase{0, 0}}) {
        std::unique_ptr<TBuilding> building = boxBuilding(0, 0, 10, 8, 5, 5 + c.height);
        const std::unique_ptr<TMorvexBuildingModeller> engine =
            TMorvexBuildingModeller::Factory::Get(building.get());
        // The faces exist once the engine has generated them; the wall geometry is then passed in
        // directly, without going through initBuilding.
        engine->Generate();
        EXPECT_EQ(modeller().getWallTextureHeight(*engine->GetWall()), c.lines) << c.height;
    }
}

TEST_F(SkewTexModeller, TiledTexturesGetATexturePerAreaMadeOnceByKey) {
    const std::string a = picture("a.bmp", 32, 16), b = picture("b.bmp", 48, 16);
    std::unique_ptr<TBuilding> first = boxBuilding(0, 0, 10, 8, 0, 2.5);
    textureWalls(*first, {a, b, a});
    // This answer of the engine decides between a material per area and one combined texture, so
    // the rest of the test depends on it.
    ASSERT_FALSE(first->ShouldBakeTextures()) << "texture files repeat over their walls";
    TSkewTexModeller m = modeller();
    m.calcBuilding(*first, false);
    EXPECT_FALSE(m.materials().getCombined(0));
    ToglTexture* own = m.materials().getMaterial(0)->texture();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->width(), 32) << "a texture file keeps its own size";
    EXPECT_EQ(own->height(), 16);
    // Areas 0 and 2 name the same file and so have the same key, which leads to the very same
    // material object.
    EXPECT_EQ(m.materials().getMaterial(2), m.materials().getMaterial(0));
    ASSERT_NE(m.materials().getMaterial(1)->texture(), nullptr);
    EXPECT_EQ(m.materials().getMaterial(1)->texture()->width(), 48);
    // Two entries for three textured walls show the reuse, and the zeros show that the wall's line
    // count, 64 for a height of 2.5, is not applied to texture files.
    EXPECT_EQ(images.heights, (std::vector<int32_t>{0, 0})) << "each picture loaded once, unresampled";
    // Adding a colour with the same values yields the material already registered, so comparing
    // pointers identifies the default wall material.
    ToglMaterial* wall =
        oglMaterials->addC(TSkewTexModeller::WALL_COLOR, TSkewTexModeller::COLORED_FLAGS, 1, 1.0f);
    EXPECT_EQ(m.materials().getMaterial(3), wall) << "a wall without texture";

    std::unique_ptr<TBuilding> second = boxBuilding(20, 0, 30, 8, 0, 2.5);
    // The pictures come in another order and on other areas, so a match can come from the key but
    // not from the area index.
    textureWalls(*second, {b, a, dir.file("missing.bmp")});
    m.calcBuilding(*second, false);
    // Two loads from the first building plus one attempt for the missing file. The failed load
    // leaves that wall with the default colour material.
    EXPECT_EQ(images.loads, 3) << "only the missing picture is asked for";
    EXPECT_EQ(m.materials().getMaterial(1)->texture(), own);
    EXPECT_EQ(m.materials().getMaterial(2), wall);
}

TEST_F(SkewTexModeller, FacadePhotographsGoIntoOneCombinedTextureReusedByLaterBuildings) {
    // The script writes city.gml into the test's temporary directory, so it must run before the
    // importer opens the file.
    test::runCommand("/usr/bin/python3 " +
                     test::shellQuote(std::string(VX_FIXTURES_DIR) + "/buildings/make_citygml.py") + " " +
                     dir.path());
    TLocation city(dir.file("city.gml"));
    const std::unique_ptr<TBuildingImporter> importer =
        TBuildingImporter::Factory::TryImportCityGML(&city, false, true, false);
    ASSERT_NE(importer, nullptr);
    std::unique_ptr<TBuilding> house = importer->GetBuildingAt(1);
    ASSERT_TRUE(house->ShouldBakeTextures());
    // A facade photograph takes the rectifying overload of getImage, which is counted in
    // skewLoads.
    ASSERT_NE(house->GetAreaAt(0)->TryGetSkewImage(), nullptr);
    TSkewTexModeller m = modeller();
    std::unique_ptr<ToglObject> mesh = m.calcBuilding(*house, false);
    ASSERT_TRUE(m.materials().getCombined(0));
    EXPECT_EQ(images.skewLoads, 1);
    ASSERT_EQ(images.heights.size(), 1u);
    const int32_t lines = images.heights[0];
    EXPECT_GE(lines, 64);
    EXPECT_LE(lines, 512);
    ToglTexture* texture = m.materials().getMaterial(0)->texture();
    ASSERT_NE(texture, nullptr);
    const int32_t width = texture->width();
    // A power of two has a single bit set, so clearing its lowest bit leaves 0: 256 & 255 is 0,
    // while 384 & 383 is 256.
    EXPECT_EQ(width & (width - 1), 0) << "rectified to a power-of-two width";
    EXPECT_EQ(texture->height(), lines);
    // With one photograph the range covers the whole texture, from 0 to width, drawn in by half a
    // pixel at each side.
    EXPECT_NEAR(m.materials().record(0).start, 0.5 / width, 1e-12);
    EXPECT_NEAR(m.materials().record(0).end, (width - 0.5) / width, 1e-12);
    bool walled = false;
    for (int32_t item = 1; item <= mesh->maxind(); ++item)
        walled |= mesh->getItemData(item)->material == m.materials().getMaterial(0);
    EXPECT_TRUE(walled) << "the photograph's wall is drawn with the combined texture";

    // The same house again: its combined texture and ranges are found, no photograph rectified.
    std::unique_ptr<TBuilding> again = importer->GetBuildingAt(1);
    // The material table describes just the building being modelled, so the range has to be
    // restored along with the texture; without it the wall's U could not be remapped.
    m.calcBuilding(*again, false);
    EXPECT_EQ(images.skewLoads, 1);
    EXPECT_EQ(m.materials().getMaterial(0)->texture(), texture);
    EXPECT_NEAR(m.materials().record(0).end, (width - 0.5) / width, 1e-12);
}

// Mesh facts the tests below check: every vertex, and the edges used by one triangle only.
struct TMeshFacts {
    // Edges name vertices by numbers that start at 1, while this list starts at 0, hence the
    // subtraction wherever an edge's ends are looked up.
    std::vector<TFloat3d> vertices;
    std::map<std::pair<int, int>, int> edges;
    // In a closed surface two triangles meet at each edge, so a count of 1 marks a border. Edges
    // shared by three or more triangles are not reported.
    std::vector<std::pair<int, int>> openEdges() const {
        std::vector<std::pair<int, int>> open;
        for (const auto& [edge, count] : edges)
            if (count == 1)
                open.push_back(edge);
        return open;
    }
};

TMeshFacts factsOf(const ToglObject& Aobject) {
    TMeshFacts facts;
    const ToglVertices& vertices = Aobject.vertices();
    // Corners shared by faces of different texture coordinates stay apart in the mesh;
    // edges are counted between positions.
    std::map<std::tuple<float, float, float>, int> positions;
    // Maps mesh vertex numbers, which start at 1, to position numbers; slot 0 stays unused.
    std::vector<int> positionOf(size_t(vertices.maxind()) + 1);
    for (int32_t i = 1; i <= vertices.maxind(); ++i) {
        const ToglVertexData& v = *vertices.getItemData(i);
        // The new number takes effect just when the position was not there yet; otherwise the
        // iterator leads to the earlier one. Positions are matched exactly, with no tolerance, so
        // a tiny gap between two faces would show up as open edges.
        auto [it, added] = positions.try_emplace({v.x, v.y, v.z}, int(facts.vertices.size()) + 1);
        if (added)
            facts.vertices.push_back(makeFloat3d(v.x, v.y, v.z));
        positionOf[size_t(i)] = it->second;
    }
    for (int32_t item = 1; item <= Aobject.maxind(); ++item) {
        const ToglObjectIndices& indices = Aobject.getItemIndices(item);
        // Three consecutive indices form one triangle.
        for (int32_t t = 1; t + 2 <= indices.maxind(); t += 3) {
            const int ids[3] = {positionOf[size_t(indices.getIndex(t))],
                                positionOf[size_t(indices.getIndex(t + 1))],
                                positionOf[size_t(indices.getIndex(t + 2))]};
            for (int k = 0; k < 3; ++k) {
                int a = ids[k], b = ids[(k + 1) % 3];
                // Neighbouring triangles run along a shared edge in opposite directions; ordering
                // the ends makes 5 to 2 and 2 to 5 count as the same edge.
                ++facts.edges[{std::min(a, b), std::max(a, b)}];
            }
        }
    }
    return facts;
}

TEST_F(SkewTexModeller, WallsStandOnTheTerrainInTargetCoordinatesAndTheMeshIsClosedButForItsGround) {
    // Terrain plane z = 0.1 x + 0.05 y + 3 in target coordinates; the building lies 1000 east
    // and 2000 north of the target's zero, its own heights 50 below.
    const auto terrain = [](const TFloat2d& p) { return 0.1 * p.x + 0.05 * p.y + 3; };
    TSkewTexModeller m = modeller(terrain);
    const TFloat3d source = makeFloat3d(1000, 2000, 50), target = makeFloat3d(0, 0, 0);
    // The zeros must be set before the building is modelled, because vertices are converted to
    // target coordinates as they are copied into the mesh.
    m.setZeros(source, target);
    std::unique_ptr<TBuilding> building = boxBuilding(0, 0, 10, 8, 0, 6);
    building->SetPlacedOnDTM(true);
    std::unique_ptr<ToglObject> mesh = m.calcBuilding(*building, false);
    EXPECT_FALSE(m.hasModeller()) << "finishing releases the engine modeller";
    const TMeshFacts facts = factsOf(*mesh);
    ASSERT_FALSE(facts.vertices.empty());
    // The ground goes to the terrain height at the ground's centre (1005, 2004).
    const double base = terrain(makeFloat2d(1005, 2004));
    // The stream's default of six significant digits leaves three decimals at heights near 203.7,
    // which suffices for the tolerance of 1e-3.
    std::ostringstream points;
    for (const TFloat3d& v : facts.vertices)
        points << v.x << " " << v.y << " " << v.z << "\n";
    const std::vector<double> judged = numbersOf(test::runPython(R"(
import sys, numpy as np
p = np.loadtxt(sys.argv[1].splitlines())
print(p[:,0].min(), p[:,0].max(), p[:,1].min(), p[:,1].max(), p[:,2].min(), p[:,2].max(), len(np.unique(p, axis=0)), len(p))
)",
                                                                 {points.str()}));
    // The count is checked before indexing, so a script that fails ends the test here.
    ASSERT_EQ(judged.size(), 8u);
    EXPECT_NEAR(judged[0], 1000, 1e-3);
    EXPECT_NEAR(judged[1], 1010, 1e-3);
    EXPECT_NEAR(judged[2], 2000, 1e-3);
    EXPECT_NEAR(judged[3], 2008, 1e-3);
    EXPECT_NEAR(judged[4], base, 1e-3);
    EXPECT_NEAR(judged[5], base + 6, 1e-3);
    EXPECT_EQ(judged[6], 8) << "four feet and four tops";
    // Walls and roof close everything but the ground square: its four edges are open.
    const std::vector<std::pair<int, int>> open = facts.openEdges();
    // Wall diagonals, upright edges and the roof's rim each belong to two triangles, which leaves
    // the feet of the four walls.
    ASSERT_EQ(open.size(), 4u);
    for (const auto& [a, b] : open) {
        EXPECT_NEAR(facts.vertices[size_t(a - 1)].z, base, 1e-3);
        EXPECT_NEAR(facts.vertices[size_t(b - 1)].z, base, 1e-3);
    }
    // The four walls have no texture and share one default material, so they are gathered in a
    // single item; the roof follows as the second.
    ASSERT_EQ(mesh->maxind(), 2) << "one wall item, one roof item";
    ToglMaterial* roof =
        oglMaterials->addC(TSkewTexModeller::ROOF_COLOR, TSkewTexModeller::COLORED_FLAGS, 1, 1.0f);
    EXPECT_EQ(mesh->getItemData(2)->material, roof);
}

TEST_F(SkewTexModeller, StartingABuildingTwiceReleasesTheFirstEngineModeller) {
    std::unique_ptr<TBuilding> building = boxBuilding(0, 0, 10, 8, 0, 6);
    TSkewTexModeller m = modeller();
    m.initBuilding(*building);
    // The count is compared with its value after the first start and not with zero, because the
    // building itself still holds engine references.
    const int64_t once = mvx_LiveReferences();
    m.initBuilding(*building);
    EXPECT_EQ(mvx_LiveReferences(), once);
    std::unique_ptr<ToglObject> mesh = m.createBuildingObject(*building);
    m.finishBuilding(*mesh);
    EXPECT_FALSE(m.hasModeller());
}

TEST_F(SkewTexModeller, RoofsFromOutlinesSpanTheirExtentAndTellOnceThatRidgesStayUncut) {
    TDBOutlines outlines;
    auto eaves = std::make_unique<TDBOutline3d>();
    for (const TFloat3d& p :
         {makeFloat3d(0, 0, 9), makeFloat3d(4, 0, 9), makeFloat3d(4, 3, 9), makeFloat3d(0, 3, 9)})
        eaves->add(p, 0);
    // The list takes over the outline, so the pointer is released to it.
    outlines.add(eaves.release());
    TDBOutlines ridges;
    auto ridge = std::make_unique<TDBOutline3d>();
    // The ridge runs along the middle of the rectangle, 2 above the eaves. Cutting it in would
    // need more than the two triangles expected below.
    ridge->add(makeFloat3d(0, 1.5, 11), 0);
    ridge->add(makeFloat3d(4, 1.5, 11), 0);
    ridges.add(ridge.release());
    // The log scope must be in place before the modeller runs, or the warning would not be
    // counted.
    test::TApplicationLogScope logScope;
    TSkewTexModeller m = modeller();
    ToglObject mesh(8);
    m.calcRoofModel(outlines, ridges, mesh);
    ASSERT_TRUE(mesh.hasData());
    ASSERT_EQ(mesh.maxind(), 1);
    EXPECT_EQ(mesh.getItemIndices(1).maxind(), 6) << "two triangles over the eaves";
    // A second roof with ridges must add no further warning, which the count at the end confirms.
    m.calcRoofModel(outlines, ridges, mesh);
    const ToglVertexData& corner = *mesh.vertices().getItemData(1);
    // The texture spans the outline's extent of 4 by 3. V runs downwards as image rows do, so
    // corner (0, 0) gets (0, 1) and corner (4, 3) gets (1, 0).
    EXPECT_FLOAT_EQ(corner.tx, corner.x / 4);
    EXPECT_FLOAT_EQ(corner.ty, 1 - corner.y / 3);
    EXPECT_EQ(logScope.log.getCount(PROCESSLOG_WARNING), 1);
}

TEST_F(SkewTexModeller, RoofTexturesAreRenderedAtFourPixelsAUnitAndMadeOncePerBuilding) {
    TDGMTexManager::Init();
    struct TCase {
        double dx, dy;
        int32_t w, h;
    };
    // 0.3 gives round(1.2) = 1, raised to 4; 200 gives 800, so 1024, lowered to 512.
    for (const TCase& c : {TCase{0.3, 200, 4, 512}, TCase{10, 3, 64, 16}, TCase{2.6, 2.4, 16, 16}}) {
        // A new id for each case, since a roof is looked up by the generator's id and the previous
        // case's material would be returned otherwise.
        generator.reset(newGuid());
        ToglMaterial* material = TSkewTexModeller::getRoofMaterial(generator, makeFloat2d(100, 200),
                                                                   makeFloat2d(100 + c.dx, 200 + c.dy));
        ASSERT_NE(material, nullptr);
        ASSERT_NE(material->texture(), nullptr);
        EXPECT_EQ(material->texture()->width(), c.w) << c.dx;
        EXPECT_EQ(material->texture()->height(), c.h) << c.dy;
        // The rectangle differs on purpose: it is not part of the key, so the first material comes
        // back and nothing is rendered for the new extent.
        EXPECT_EQ(TSkewTexModeller::getRoofMaterial(generator, makeFloat2d(0, 0), makeFloat2d(1, 1)),
                  material)
            << "the building's roof is found again by its id";
        EXPECT_NE(generator.searchTexture("roof." + guidToPlainStr(generator.id())), nullptr);
    }
    TDGMTexManager::Done();
}

TEST_F(SkewTexModeller, BuildingSetsBecomeOneNodeWithAContentPerBuilding) {
    test::TSkewTexBuildingsList list;
    list.buildings.push_back(boxBuilding(0, 0, 10, 8, 0, 6));
    list.buildings.push_back(boxBuilding(30, 0, 40, 8, 0, 9));
    // The modeller owns this object list and deletes it; the null projector means there is no
    // terrain to place buildings on.
    TSkewTexModeller m(&images, new ToglObjects(true), true, &generator, nullptr);
    const TGUID id = newGuid();
    std::unique_ptr<ToglSceneNodeInterface> scene = m.calcBuildings(list, id, "Houses", false);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getId(), id);
    EXPECT_EQ(scene->getPathName(), "Houses");
    auto* node = dynamic_cast<ToglSceneNode*>(scene.get());
    // The contents are reachable through the concrete node class, not through the interface.
    ASSERT_NE(node, nullptr);
    const ToglContents& contents = *node->getNode()->contents();
    ASSERT_EQ(contents.getContentCount(), 2);
    for (int32_t i = 1; i <= 2; ++i) {
        // Contents are numbered from 1 and keep the order of the building list, which starts at 0;
        // each carries its building's engine id.
        EXPECT_EQ(contents.getContent(i)->getId(), list.buildings[size_t(i - 1)]->GetUniqueID());
        ASSERT_NE(contents.getContentObject(i), nullptr);
        // Both boxes stand at 0 and no zeros are set, so the top of the bounding box equals the
        // wall height and tells the two meshes apart.
        EXPECT_NEAR(contents.getContentObject(i)->getBoundBox().max.z, i == 1 ? 6 : 9, 1e-5);
    }

    test::TSkewTexBuildingsList none;
    EXPECT_EQ(node->getNode()->contents()->getContentCount(), 2);
    // No buildings still yield a scene node, one without data, so a caller gets an object to query
    // and not null.
    std::unique_ptr<ToglSceneNodeInterface> empty = m.calcBuildings(none, id, "Nothing", false);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->hasData());
}

} // namespace
} // namespace vx
