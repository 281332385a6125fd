// Building generation: outline buildings modelled on the terrain by the heights their
// points give, the preview generator's texture checks, and the resource file judged by the
// independent reader vxres, with failed and cancelled runs that keep the earlier files.

#include "buildings_trees/buildings/UvxPMBuildingsGenerate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "BuildingsTestSupport.h"
#include "FaultInjection.h"
#include "OglRegistriesTest.h"
#include "buildings_trees/buildings/USkewTexModeller.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMImportTextureGenerator.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "core/UBitmapBMP.h"
#include "core/UThreadOwn.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/objects/UvxPMEnvironmentObjectGenerator.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UDBPolygon.h"
#include "project/UvxPMSectors.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNodeInterface.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The project's zero point: outlines are given in project coordinates.
const TFloat3d ZERO = makeFloat3d(1000, 2000, 10);

std::vector<TFloat2d> square(double Ax, double Ay, double Aside, bool Aclosed) {
    std::vector<TFloat2d> corners = {makeFloat2d(Ax, Ay), makeFloat2d(Ax + Aside, Ay),
                                     makeFloat2d(Ax + Aside, Ay + Aside), makeFloat2d(Ax, Ay + Aside)};
    if (Aclosed)
        corners.push_back(corners.front());
    return corners;
}

int32_t addLine(TvxPMBuildingsPoly& Alist, const std::vector<TFloat2d>& Apoints, double Az, int32_t Aflag) {
    auto polygon = std::make_unique<TDBPolygon3d>(Alist.getPolygons().points(), false);
    for (const TFloat2d& p : Apoints)
        polygon->add(p, Az, Aflag);
    return Alist.addPoly(std::move(polygon));
}

TvxPMPolyBuilding& addHouse(TvxPMBuildingsPoly& Alist, const std::vector<TFloat2d>& Aground, double Az,
                            int32_t Aflag) {
    auto& house = static_cast<TvxPMPolyBuilding&>(
        *Alist.addBuilding(std::make_unique<TvxPMPolyBuilding>(&Alist, "house")));
    house.ground().add(addLine(Alist, Aground, Az, Aflag));
    return house;
}

// Corners of the mesh by position, its triangles, and the edges only one triangle uses.
struct TMeshFacts {
    std::map<std::tuple<float, float, float>, int> corners;
    std::vector<std::array<TFloat3d, 3>> triangles;
    // Edges one triangle uses, and those of them above the lowest corner.
    int openEdges = 0;
    int openAbove = 0;
    // Edges more than two triangles use, and triangles without plan area.
    int overusedEdges = 0;
    int planless = 0;
    double volume = 0;
};

TMeshFacts factsOf(const ToglObject& Amesh) {
    TMeshFacts facts;
    const ToglVertices& vertices = Amesh.vertices();
    std::map<std::pair<int, int>, int> edges;
    std::map<int, float> heightOf;
    const auto position = [&](int32_t Aindex) {
        const ToglVertexData& v = *vertices.getItemData(Aindex);
        auto [it, added] = facts.corners.try_emplace({v.x, v.y, v.z}, int(facts.corners.size()));
        heightOf[it->second] = v.z;
        return std::make_pair(it->second, makeFloat3d(v.x, v.y, v.z));
    };
    for (int32_t item = 1; item <= Amesh.maxind(); ++item) {
        const ToglObjectIndices& indices = Amesh.getItemIndices(item);
        for (int32_t t = 1; t + 2 <= indices.maxind(); t += 3) {
            std::array<std::pair<int, TFloat3d>, 3> c = {position(indices.getIndex(t)),
                                                         position(indices.getIndex(t + 1)),
                                                         position(indices.getIndex(t + 2))};
            facts.triangles.push_back({c[0].second, c[1].second, c[2].second});
            for (int e = 0; e < 3; ++e) {
                const int a = c[size_t(e)].first, b = c[size_t((e + 1) % 3)].first;
                ++edges[{std::min(a, b), std::max(a, b)}];
            }
            const TFloat3d &p = c[0].second, &q = c[1].second, &r = c[2].second;
            facts.planless += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) < 1e-6;
            facts.volume += (p.x * (q.y * r.z - q.z * r.y) - p.y * (q.x * r.z - q.z * r.x) +
                             p.z * (q.x * r.y - q.y * r.x)) /
                            6;
        }
    }
    float lowest = 0;
    for (const auto& [corner, id] : facts.corners)
        lowest = std::min(lowest, std::get<2>(corner));
    for (const auto& [edge, count] : edges) {
        facts.openEdges += count == 1;
        facts.overusedEdges += count > 2;
        facts.openAbove += count == 1 && (heightOf[edge.first] > lowest || heightOf[edge.second] > lowest);
    }
    return facts;
}

std::vector<float> heightsOf(const TMeshFacts& Afacts) {
    std::vector<float> heights;
    for (const auto& [corner, id] : Afacts.corners)
        if (std::find(heights.begin(), heights.end(), std::get<2>(corner)) == heights.end())
            heights.push_back(std::get<2>(corner));
    std::sort(heights.begin(), heights.end());
    return heights;
}

class BuildingsGenerate : public test::OglRegistriesTest {
protected:
    void SetUp() override {
        test::OglRegistriesTest::SetUp();
        m_scope = std::make_unique<test::TProjectBuildingsScope>();
        // The zero point as a project file gives it.
        TXMLTag sectors("sectors");
        sectors.newChild("zero")->setParamFloat3d("sectorzero", ZERO);
        m_scope->project().getSectors().load(sectors);
    }
    void TearDown() override {
        m_scope.reset();
        test::OglRegistriesTest::TearDown();
    }
    // The mesh the preview generator makes of the building.
    std::unique_ptr<ToglObject> model(TvxPMBuildingsPoly& Alist, TvxPMPolyBuilding& Ahouse) {
        TvxPMBuildingsGenerate generator(&m_scope->project(), &m_objects);
        generator.setBuildings(&Alist);
        generator.setBuilding(&Ahouse);
        return generator.generatePolyBuilding();
    }

    std::unique_ptr<test::TProjectBuildingsScope> m_scope;
    ToglObjects m_objects{true};
};

// Without terrain the walls start at 0; an absolute top at z less the zero's z, a relative
// one at the base plus z. The mesh is closed but for its ground and holds the box's volume.
TEST_F(BuildingsGenerate, AFlatHouseStandsOnTheTerrainUpToTheHeightsOfItsPoints) {
    struct TCase {
        const char* title;
        double z;
        int32_t flag;
        float top;
    };
    for (const TCase& c : {TCase{"absolute", 25, 0, 15}, TCase{"relative", 6, 1, 6}}) {
        SCOPED_TRACE(c.title);
        TvxPMBuildingsPolyConstruct list;
        TvxPMPolyBuilding& house = addHouse(list, square(1100, 2200, 10, true), c.z, c.flag);
        const std::unique_ptr<ToglObject> mesh = model(list, house);
        ASSERT_NE(mesh, nullptr);
        const TMeshFacts facts = factsOf(*mesh);
        EXPECT_EQ(heightsOf(facts), (std::vector<float>{0, c.top}));
        for (const auto& [corner, id] : facts.corners) {
            EXPECT_TRUE(std::get<0>(corner) == 100 || std::get<0>(corner) == 110) << std::get<0>(corner);
            EXPECT_TRUE(std::get<1>(corner) == 200 || std::get<1>(corner) == 210) << std::get<1>(corner);
        }
        EXPECT_EQ(facts.openEdges, 4);
        EXPECT_EQ(facts.openAbove, 0);
        EXPECT_NEAR(std::abs(facts.volume), 100.0 * c.top, 1e-3);
    }
}

// A ground outline whose last corner does not repeat its first is taken as closed: the same
// corners, walls and roof as the closed one.
TEST_F(BuildingsGenerate, AnOpenGroundOutlineKeepsItsClosingWall) {
    TvxPMBuildingsPolyConstruct list;
    TvxPMPolyBuilding& closed = addHouse(list, square(1100, 2200, 10, true), 25, 0);
    TvxPMPolyBuilding& open = addHouse(list, square(1100, 2200, 10, false), 25, 0);
    const TMeshFacts a = factsOf(*model(list, closed));
    const TMeshFacts b = factsOf(*model(list, open));
    EXPECT_EQ(b.corners, a.corners);
    EXPECT_EQ(b.triangles.size(), a.triangles.size());
    EXPECT_EQ(b.openEdges, 4);
    EXPECT_EQ(b.openAbove, 0);
}

// With ridge lines the roof spans the eaves lines (the ground outline when there are none),
// and the ridge lines at their heights go to the registered cutter.
TEST_F(BuildingsGenerate, ARidgedRoofSpansItsEavesAndHandsTheRidgeToTheCutter) {
    std::vector<std::vector<TFloat3d>> cut;
    setSkewTexRidgeCutter([&cut](ToglVertices&, ToglObjectIndices&, const TDBOutlines& Alines) {
        for (int32_t i = 1; i <= Alines.maxind(); ++i) {
            std::vector<TFloat3d>& line = cut.emplace_back();
            const auto& outline = dynamic_cast<const TDBOutline3d&>(*Alines.getOutline(i));
            for (int32_t k = 1; k <= outline.maxind(); ++k)
                line.push_back(outline.item3d(k));
        }
    });
    for (const bool withEaves : {true, false}) {
        SCOPED_TRACE(withEaves ? "eaves" : "ground");
        cut.clear();
        TvxPMBuildingsPolyConstruct list;
        TvxPMPolyBuilding& house = addHouse(list, square(1100, 2200, 10, true), 6, 1);
        if (withEaves)
            house.roofeaves().add(addLine(list, square(1099, 2199, 12, true), 5, 1));
        house.roofridge().add(addLine(list, {makeFloat2d(1100, 2205), makeFloat2d(1110, 2205)}, 9, 1));
        const TMeshFacts facts = factsOf(*model(list, house));
        // Walls up to 6, the roof on the eaves at 5 or on the walls.
        const std::vector<float> heights = withEaves ? std::vector<float>{0, 5, 6} : std::vector<float>{0, 6};
        EXPECT_EQ(heightsOf(facts), heights);
        float minX = 1e9f;
        for (const auto& [corner, id] : facts.corners)
            minX = std::min(minX, std::get<0>(corner));
        EXPECT_EQ(minX, withEaves ? 99 : 100);
        ASSERT_EQ(cut.size(), 1u);
        ASSERT_EQ(cut[0].size(), 2u);
        EXPECT_EQ(cut[0][0].x, 100);
        EXPECT_EQ(cut[0][0].y, 205);
        EXPECT_EQ(cut[0][0].z, 9) << "relative to the base";
        EXPECT_EQ(cut[0][1].x, 110);
    }
    setSkewTexRidgeCutter(nullptr);
}

// A gabled house whose ground outline runs up to the ridge's ends: its walls reach the ridge
// height, and the roof covers its plan once, without the vertical triangles that corners on a
// straight edge at other heights give beside the gable walls. (That the hull closes once the
// ridge is cut in, the console's tests show with the program's cutter.)
TEST_F(BuildingsGenerate, AGabledOutlineGivesAClosedHullWithoutPlanlessRoofTriangles) {
    setSkewTexRidgeCutter([](ToglVertices&, ToglObjectIndices&, const TDBOutlines&) {});
    TvxPMBuildingsPolyConstruct list;
    auto& house = static_cast<TvxPMPolyBuilding&>(
        *list.addBuilding(std::make_unique<TvxPMPolyBuilding>(&list, "gabled")));
    auto ground = std::make_unique<TDBPolygon3d>(list.getPolygons().points(), false);
    for (const auto& [x, y, z] :
         {std::tuple{1100.0, 2200.0, 6.0}, std::tuple{1114.0, 2200.0, 6.0}, std::tuple{1114.0, 2204.5, 10.0},
          std::tuple{1114.0, 2209.0, 6.0}, std::tuple{1100.0, 2209.0, 6.0}, std::tuple{1100.0, 2204.5, 10.0},
          std::tuple{1100.0, 2200.0, 6.0}})
        ground->add(makeFloat2d(x, y), z, 1);
    house.ground().add(list.addPoly(std::move(ground)));
    house.roofridge().add(addLine(list, {makeFloat2d(1100, 2204.5), makeFloat2d(1114, 2204.5)}, 10, 1));
    const TMeshFacts facts = factsOf(*model(list, house));
    EXPECT_EQ(heightsOf(facts), (std::vector<float>{0, 6, 10}));
    EXPECT_EQ(facts.planless, 12) << "the two triangles of each of the six walls";
    EXPECT_EQ(facts.overusedEdges, 0);
    setSkewTexRidgeCutter(nullptr);
}

// The preview's textures: a missing picture is an error (of the loading and of the preview),
// sides that are not powers of two a warning; the environments' previews use the same
// generator.
TEST_F(BuildingsGenerate, PreviewTexturesTellOfMissingPicturesAndOddSides) {
    struct TCase {
        int32_t w, h;
        bool loaded;
        int errors, warnings;
    };
    for (const TCase& c : {TCase{64, 8, true, 0, 0}, TCase{48, 16, true, 0, 1}, TCase{16, 3, true, 0, 1},
                           TCase{0, 0, false, 2, 0}}) {
        log.lines.clear();
        std::string file = dir.file("missing.bmp");
        if (c.loaded) {
            TBitmapBMP bitmap;
            bitmap.setSize(c.w, c.h);
            bitmap.clear(0xFF336699u);
            file = dir.file("p" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".bmp");
            ASSERT_EQ(bitmap.save(file, 1, true), 0);
        }
        TvxPMImportTextureGenerator generator(true);
        EXPECT_EQ(generator.loadImageFile(file), c.loaded);
        int errors = 0;
        for (const auto& line : log.lines)
            errors += line.first == PROCESSLOG_ERROR;
        EXPECT_EQ(errors, c.errors) << c.w << "x" << c.h;
        EXPECT_EQ(warnings(), c.warnings) << c.w << "x" << c.h;
    }
    EXPECT_NE(dynamic_cast<TvxPMImportTextureGenerator*>(createPreviewTextureGenerator().get()), nullptr);
}

// --- the resource generator ---

class BuildingsGenerateRes : public BuildingsGenerate {
protected:
    // A group with two drawn lists of houses and an inactive one.
    void makeTree() {
        auto group = std::make_unique<TvxPMBuildingsGroup>(nullptr, "Town");
        m_group = group.get();
        for (int n = 0; n < 3; ++n) {
            auto list = std::make_unique<TvxPMBuildingsPolyConstruct>(nullptr, "Street " + std::to_string(n));
            for (int i = 0; i < 2; ++i)
                addHouse(*list, square(1100 + 20 * i, 2200 + 20 * n, 10, true), 6 + i, 1);
            m_lists.push_back(list.get());
            if (n == 2)
                list->setActive(false);
            group->addBuildings(std::move(list));
        }
        m_scope->root().addBuildings(std::move(group));
    }
    // As the console and the contracts call it: under the member's read lock.
    bool generate(const TCancelThread* Acancel = nullptr) {
        TReadGuard guard(m_scope->buildings());
        return m_scope->buildings().generate(file(), nullptr, Acancel);
    }
    std::string file() const { return dir.file("out/buildings.res"); }
    // What the independent reader finds: per kind of entry its count, types and tags.
    std::string entries() const {
        return test::runPython(R"PY(
import sys
from collections import defaultdict
sys.path.insert(0, sys.argv[1])
import vxres
kinds = defaultdict(list)
for rid, (typ, tag, flags, data) in vxres.entries(sys.argv[2]).items():
    kinds[rid.split('_')[0] + '_' if '_' in rid else rid].append((typ, tag))
for kind in ('OSB_', 'SB_', 'INVENTORY'):
    print(kind, len(kinds[kind]), sorted(set(kinds[kind])))
)PY",
                               {std::string(VX_SOURCE_DIR) + "/tests/support/python", file()});
    }
    std::vector<std::string> outputs() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.file("out")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TvxPMBuildingsGroup* m_group = nullptr;
    std::vector<TvxPMBuildingsPolyConstruct*> m_lists;
};

TEST_F(BuildingsGenerateRes, EveryActiveListAndGroupWritesItsNodeAndTheSourcesAndInventoryFollow) {
    makeTree();
    fs::create_directories(dir.file("out"));
    ASSERT_TRUE(generate());
    // The root, the group and its two active lists; a data source for each list's buildings.
    EXPECT_EQ(entries(), "OSB_ 4 [(10, 100)]\nSB_ 2 [(11, 100)]\nINVENTORY 1 [(4, 0)]\n");
    EXPECT_EQ(outputs(), (std::vector<std::string>{"buildings.res", "buildings_bim.db"}));
}

TEST_F(BuildingsGenerateRes, FailedAndCancelledRunsKeepTheEarlierFiles) {
    makeTree();
    fs::create_directories(dir.file("out"));
    ASSERT_TRUE(generate());
    const std::string earlier = test::readFile(file());
    const std::string earlierStorage = test::readFile(dir.file("out/buildings_bim.db"));
    for (int i = 0; i < 20; ++i)
        addHouse(*m_lists[0], square(1300 + 20 * i, 2400, 10, true), 8, 1);

    const test::TChildResult limited =
        test::runWithFileSizeLimit(static_cast<int64_t>(earlier.size() / 2),
                                   [&] { return std::string(generate() ? "written" : "failed"); });
    EXPECT_EQ(limited.output, "failed");
    EXPECT_EQ(test::readFile(file()), earlier);
    EXPECT_EQ(test::readFile(dir.file("out/buildings_bim.db")), earlierStorage);

    std::unique_ptr<TCancelThread> cancel = TThreadOwn::create<TCancelThread>();
    cancel->setCancel();
    EXPECT_FALSE(generate(cancel.get()));
    EXPECT_EQ(test::readFile(file()), earlier);
    EXPECT_EQ(outputs(), (std::vector<std::string>{"buildings.res", "buildings_bim.db"}))
        << "no staging left";
}

} // namespace
} // namespace vx
