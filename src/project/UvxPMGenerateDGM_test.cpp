// The terrain step and the model definition file, run through the project's generate over
// small projects, and judged by reading the output back: by the program and by an
// independent reader of resource files, xmllint and numpy.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <sstream>

#include "FaultInjection.h"
#include "GeoTestCatalogue.h"
#include "ProjectTestSources.h"
#include "ProjectTestSupport.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UFileUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "engine/binding/elevation.h"
#include "project/UGridObject.h"
#include "project/UMorvexGrid.h"
#include "project/UvxPMGenerate.h"
#include "project/UvxPMHeightEvaler.h"
#include "project/UvxPMProject.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglTexture.h"

using namespace vx;

namespace {

using THeightFunction = std::function<bool(double Ax, double Ay, double& Aheight)>;

// Heights from a function of the project-local position.
class TFunctionEvaler : public TvxPMHeightEvalerInterface {
public:
    explicit TFunctionEvaler(THeightFunction Aheight) : m_height(std::move(Aheight)) {}
    void setSector(const TFloat2d&, const TFloat2d&) override {}
    bool getHeight(double Ax, double Ay, double& height) override { return m_height(Ax, Ay, height); }

private:
    THeightFunction m_height;
};

// The same heights, sampled on every thread like the project's IDW evaluator.
class TSharedFunctionEvaler : public TFunctionEvaler {
public:
    using TFunctionEvaler::TFunctionEvaler;
    std::unique_ptr<TvxPMHeightEvalerInterface> share() const override {
        return std::make_unique<TSharedFunctionEvaler>(*this);
    }
};

// A project whose terrain comes from a test function, or from its real evaluator without one.
class TTestProject : public TvxPMProject {
public:
    THeightFunction heights;
    // The function's heights are sampled on every thread.
    bool shared = false;
    std::unique_ptr<TvxPMHeightEvalerInterface> getHeighter() override {
        if (heights && shared)
            return std::make_unique<TSharedFunctionEvaler>(heights);
        if (heights)
            return std::make_unique<TFunctionEvaler>(heights);
        return TvxPMProject::getHeighter();
    }
};

// 100 + 0.5 x + 0.25 y: on a plane rising in both directions the lower-left to upper-right
// diagonal differs more than the other one.
bool plane(double Ax, double Ay, double& Aheight) {
    Aheight = 100.0 + 0.5 * Ax + 0.25 * Ay;
    return true;
}

const TGUID SECTOR_IDS[] = {
    {0x11111111, 0x1111, 0x1111, {1, 1, 1, 1, 1, 1, 1, 1}},
    {0x22222222, 0x2222, 0x2222, {2, 2, 2, 2, 2, 2, 2, 2}},
    {0x33333333, 0x3333, 0x3333, {3, 3, 3, 3, 3, 3, 3, 3}},
};

std::string python() {
    return std::string(VX_SOURCE_DIR) + "/tests/support/python";
}

class GenerateDGMTest : public ::testing::Test {
protected:
    GenerateDGMTest() : m_cwd(std::filesystem::current_path()), m_program(dir) {
        std::filesystem::current_path(dir.path());
        createOglRegistries();
        project = std::make_unique<TTestProject>();
        {
            TWriteGuard guard(*project);
            project->reset();
        }
        vxPMProject = project.get();
        project->getResman().getWriter().setPath(dir.file("out"));
        project->heights = plane;
    }
    ~GenerateDGMTest() override {
        vxPMProject = nullptr;
        project.reset();
        freeOglRegistries();
        std::filesystem::current_path(m_cwd);
    }

    // Sectors in a row from x = 0: each Awidth[i] wide and 10 high, with its cell counts.
    void addSectors(const std::vector<std::array<int32_t, 3>>& Asectors) {
        double x = 0.0;
        int32_t column = 1;
        for (const auto& [width, countx, county] : Asectors) {
            auto sector = std::make_unique<TvxPMDBSector>(1, column, TFloat2d{x, 0.0},
                                                          TFloat2d{x + width, 10.0}, countx, county, 64, 64);
            sector->m_id = SECTOR_IDS[column - 1];
            project->getSectors().addSector(std::move(sector));
            x += width;
            ++column;
        }
    }
    bool generate() {
        return project->generate(
            [this](int32_t Astage, int32_t Apercent) { progress.emplace_back(Astage, Apercent); }, nullptr,
            &result);
    }
    std::string output() const { return dir.file("out/modell.res"); }
    // Opens the run's output for reading entries back.
    void openOutput() {
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(output(), 0, error, true, true, 0, -1), 0) << error;
    }
    // The entry's object: vertex count, triangles as vertex-number triples, material.
    struct TReadObject {
        int32_t vertices = 0;
        std::vector<std::array<int32_t, 3>> triangles;
        uint16_t flags = 0;
        ToglColor color{};
        bool textured = false;
        std::vector<ToglVertexData> data;
    };
    TReadObject readObject(const std::string& Arid) {
        ToglObject object;
        TReadObject read;
        EXPECT_TRUE(object.loadFromResource(Arid)) << Arid;
        if (object.maxind() != 1)
            return read;
        read.vertices = object.vertices().maxind();
        for (int32_t i = 1; i <= read.vertices; ++i)
            read.data.push_back(*object.vertices().getItemData(i));
        const ToglObjectIndices& indices = object.getItemIndices(1);
        for (int32_t i = 0; i + 2 < indices.maxind(); i += 3)
            read.triangles.push_back(
                {indices.getItems()[i] + 1, indices.getItems()[i + 1] + 1, indices.getItems()[i + 2] + 1});
        read.flags = object.getItemData(1)->material->flags();
        read.color = object.getItemData(1)->material->color();
        read.textured = object.getItemData(1)->material->texture() != nullptr;
        return read;
    }

    test::TEngineLogScope m_log;
    test::TGeoCatalogueScope m_catalogue;
    test::TTempDir dir;
    std::unique_ptr<TTestProject> project;
    std::vector<std::pair<int32_t, int32_t>> progress;
    TvxPMGenerateResult result = TvxPMGenerateResult::refused;

private:
    std::filesystem::path m_cwd;
    test::TStartedProgram m_program;
};

} // namespace

// Three sectors: every entry with its name, type and tag; the tiles' heights and the table
// as an independent reader sees them; the objects, the node and the inventory as the program
// reads them back; the definition file through xmllint.
TEST_F(GenerateDGMTest, AProjectGivesTilesTableObjectsNodeInventoryAndDefinition) {
    addSectors({{20, 2, 1}, {30, 3, 2}, {20, 2, 2}});
    // Holes that gap filling cannot close (corners) and one it can (inside sector 2).
    project->heights = [](double Ax, double Ay, double& Aheight) {
        plane(Ax, Ay, Aheight);
        return !(Ax == 20 && Ay == 0) && !(Ax == 30 && Ay == 5) && !(Ax == 70 && Ay == 10);
    };
    ASSERT_TRUE(generate());
    EXPECT_EQ(result, TvxPMGenerateResult::done);
    bool told = false;
    for (const std::string& line : m_log.lines(PROCESSLOG_DUMP))
        told = told || line.find("no height") != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{
                            {2, 33}, {2, 66}, {2, 100}, {3, 33}, {3, 66}, {3, 100}}));

    const std::string listing = test::runPython(R"(
import sys
sys.path.insert(0, sys.argv[1])
import vxres
entries = vxres.entries(sys.argv[2])
for rid in sorted(entries):
    typ, tag, flags, data = entries[rid]
    print(rid, typ, tag)
version, autoinc, records = vxres.table(entries['SNDGMGRID_MODELL'][3])
print('table', version, autoinc)
for xmin, xmax, ymin, ymax, rid, kind in records:
    dcol, drow, cols, rows, heights = vxres.tile(entries[rid][3])
    # The nodes' heights from the formula, the undefined value where the test left holes
    # that filling cannot reach, the row interpolation where it can.
    for r in range(rows):
        for c in range(cols):
            x, y = xmin + c * (xmax - xmin) / (cols - 1), ymin + r * (ymax - ymin) / (rows - 1)
            want = 100 + 0.5 * x + 0.25 * y
            if (x, y) in ((20, 0), (70, 10)):
                want = -1e10
            assert abs(heights[r * cols + c] - want) < 1e-9, (rid, r, c, heights[r * cols + c], want)
    print(rid, xmin, xmax, ymin, ymax, kind, dcol, drow, cols, rows)
)",
                                                {python(), output()});
    EXPECT_EQ(listing,
              "INVENTORY 4 0\n"
              "ODGM_MODELL00010001 7 9\nODGM_MODELL00010002 7 9\nODGM_MODELL00010003 7 9\n"
              "ONDGM_MODELL 8 9\n"
              "SDGMGRID_MODELL00010001 5 0\nSDGMGRID_MODELL00010002 5 0\nSDGMGRID_MODELL00010003 5 0\n"
              "SNDGMGRID_MODELL 9 20\n"
              "table 2 64\n"
              "SDGMGRID_MODELL00010001 0.0 20.0 0.0 10.0 TGridObject 10.0 10.0 3 2\n"
              "SDGMGRID_MODELL00010002 20.0 50.0 0.0 10.0 TGridObject 10.0 5.0 4 3\n"
              "SDGMGRID_MODELL00010003 50.0 70.0 0.0 10.0 TGridObject 10.0 5.0 3 3\n");

    openOutput();
    // A node left undefined takes the cells around it: one of two in sector 1, one of six in
    // sector 2 (whose filled node serves), one of four in sector 3.
    struct TCase {
        const char* rid;
        int32_t vertices;
        size_t triangles;
    } cases[] = {
        {"ODGM_MODELL00010001", 5, 2}, {"ODGM_MODELL00010002", 11, 10}, {"ODGM_MODELL00010003", 8, 6}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.rid);
        const TReadObject object = readObject(c.rid);
        EXPECT_EQ(object.vertices, c.vertices);
        EXPECT_EQ(object.triangles.size(), c.triangles);
        EXPECT_EQ(object.flags, 1121 | 384 | 512);
        EXPECT_FALSE(object.textured);
        for (const ToglVertexData& v : object.data)
            EXPECT_NEAR(v.z, 100.0 + 0.5 * v.x + 0.25 * v.y, 1e-3);
    }
    ToglObjects objects;
    ToglNode node(&objects);
    ASSERT_TRUE(node.loadFromResource("ONDGM_MODELL", nullptr));
    ASSERT_EQ(node.contents()->getContentCount(), 3);
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_STREQ(node.contents()->getContent(i)->className(), "ToglContentIdent");
        EXPECT_EQ(node.contents()->getContent(i)->getId(), SECTOR_IDS[i - 1]);
    }

    // The inventory and the definition file, through xmllint.
    const std::string inventory = dir.file("inventory.xml");
    test::runPython(R"(
import sys
sys.path.insert(0, sys.argv[1])
import vxres
open(sys.argv[3], 'wb').write(vxres.entries(sys.argv[2])['INVENTORY'][3])
)",
                    {python(), output(), inventory});
    auto xpath = [](const std::string& Afile, const std::string& Aexpr) {
        std::string value =
            test::runCommand("xmllint --xpath " + test::shellQuote(Aexpr) + " " + test::shellQuote(Afile));
        if (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    };
    EXPECT_EQ(xpath(inventory, "count(//entry)"), "2");
    EXPECT_EQ(xpath(inventory, "string(//inventory/@name)"), "modell.res");
    EXPECT_EQ(xpath(inventory, "string(//entry[@name='SNDGMGRID_MODELL']/@info)"), "VireoModel (grid)");
    EXPECT_EQ(xpath(inventory, "string(//entry[@name='ONDGM_MODELL']/@info)"), "VireoModel");
    EXPECT_EQ(xpath(inventory, "count(//entry[@name='ONDGM_MODELL'])"), "1");

    const std::string rsp = dir.file("out/modell.rsp");
    int exit = -1;
    test::runCommand("xmllint --noout " + test::shellQuote(rsp) + " 2>&1", &exit);
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(xpath(rsp, "count(//resources/resource)"), "2");
    EXPECT_EQ(xpath(rsp, "string(//resources/resource[1]/@file)"), "app3dtree.res");
    EXPECT_EQ(xpath(rsp, "string(//resources/resource[1]/@system)"), "true");
    EXPECT_EQ(xpath(rsp, "string(//resources/resource[2]/@file)"), "modell.res");
    EXPECT_EQ(xpath(rsp, "count(//resources/resource[2]/@system)"), "0");
    EXPECT_EQ(xpath(rsp, "string(//model/@grid)"), "SNDGMGRID_MODELL");
    EXPECT_EQ(xpath(rsp, "string(//model/obj[1]/@type)"), "TSceneObjectDefined");
    EXPECT_EQ(xpath(rsp, "string(//model/obj[2]/@rid)"), "ONDGM_MODELL");
    EXPECT_EQ(xpath(rsp, "count(//model/transform/helmert)"), "0");
    // Sector states go back to 0 and no sector keeps a tile of the freed table.
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(project->getSectors().getSector(i)->m_status, 0);
        EXPECT_EQ(project->getSectors().getSector(i)->m_gridobject, nullptr);
    }
}

// A sector of 2 × 1 cells under each optimisation mode and material setting: the diagonal
// of each cell and the material flags.
TEST_F(GenerateDGMTest, OptimizeModesChooseTheDiagonalAndSettingsTheFlags) {
    addSectors({{20, 2, 1}});
    struct TCase {
        int32_t optimize;
        bool flat, alphablend, zwrite, culling;
        uint16_t flags;
        // The corners of each cell's first triangle, as (column, row) of the nodes; every
        // triangle turns counter-clockwise seen from above.
        std::vector<std::pair<int32_t, int32_t>> first;
    } cases[] = {
        // Lower-left to upper-right: b, a, d.
        {0, false, false, true, true, 1121 | 384 | 512, {{1, 1}, {0, 1}, {0, 0}}},
        // Upper-left to lower-right where that diagonal differs less: e, b, a.
        {1, false, true, false, true, 1124 | 512, {{1, 0}, {1, 1}, {0, 1}}},
        // Equal differences keep lower-left to upper-right.
        {1, true, false, true, false, 1121 | 384, {{1, 1}, {0, 1}, {0, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.optimize);
        project->setOptimize(c.optimize);
        project->setAlphablend(c.alphablend);
        project->setZwrite(c.zwrite);
        project->setCulling(c.culling);
        project->heights = c.flat ? THeightFunction([](double, double, double& Ah) { return Ah = 5, true; })
                                  : THeightFunction(plane);
        ASSERT_TRUE(generate());
        openOutput();
        const TReadObject object = readObject("ODGM_MODELL00010001");
        EXPECT_EQ(object.flags, c.flags);
        ASSERT_EQ(object.vertices, 6);
        ASSERT_EQ(object.triangles.size(), 4u);
        auto at = [&](int32_t Avertex) {
            const ToglVertexData& v = object.data[Avertex - 1];
            return std::pair<int32_t, int32_t>{static_cast<int32_t>(std::lround(v.x / 10)),
                                               static_cast<int32_t>(std::lround(v.y / 10))};
        };
        const auto& t = object.triangles[0];
        EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{at(t[0]), at(t[1]), at(t[2])}), c.first);
        // Faces that look up: the renderers cull the other side.
        for (const auto& triangle : object.triangles) {
            const ToglVertexData &a = object.data[triangle[0] - 1], &b = object.data[triangle[1] - 1],
                                 &d = object.data[triangle[2] - 1];
            EXPECT_GT((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y), 0);
        }
        // Texture coordinates: column / countx, 1 - row / county; the normals point up.
        for (const ToglVertexData& v : object.data) {
            EXPECT_GT(v.nz, 0);
            EXPECT_NEAR(v.tx, v.x / 20.0, 1e-6);
            EXPECT_NEAR(v.ty, 1.0 - v.y / 10.0, 1e-6);
        }
        getResourceManager()->deleteResource(output());
    }
}

// Mode 2 thins the mesh out: the table then records a mesh tile under the same id, and the
// tile entry is the engine's sorted-mesh stream.
TEST_F(GenerateDGMTest, OptimizeTwoWritesMeshTiles) {
    addSectors({{20, 4, 2}});
    project->setOptimize(2);
    ASSERT_TRUE(generate());
    const std::string out = test::runPython(R"(
import struct, sys
sys.path.insert(0, sys.argv[1])
import vxres
entries = vxres.entries(sys.argv[2])
version, autoinc, records = vxres.table(entries['SNDGMGRID_MODELL'][3])
print(records[0][4], records[0][5])
data = entries['SDGMGRID_MODELL00010001'][3]
tag, ver, points, triangles = struct.unpack_from('<4sIII', data)
print(tag.decode(), ver, triangles > 0, len(data) == 16 + 24 * points + 12 * triangles)
)",
                                            {python(), output()});
    EXPECT_EQ(out, "SDGMGRID_MODELL00010001 TGridObjectMesh\nVXSM 1 True True\n");
}

// The project's terrain grid over the run's output answers each node's stored height exactly
// and scipy's bilinear interpolation of the nodes between them; where a node has no height,
// neither have the cells around it, and nothing has a height off the sectors.
TEST_F(GenerateDGMTest, TheTerrainGridAnswersWhatTheGridTilesHold) {
    addSectors({{20, 2, 1}, {30, 3, 2}, {20, 2, 2}});
    project->heights = [](double Ax, double Ay, double& Aheight) {
        Aheight = 100.0 + 0.5 * Ax + 0.25 * Ay + 0.01 * Ax * Ay;
        return !(Ax == 20 && Ay == 0) && !(Ax == 70 && Ay == 10);
    };
    ASSERT_TRUE(generate());
    openOutput();
    TvxPMProjectResourceManager& resman = project->getResman();
    auto* grid = dynamic_cast<TMorvexGrid*>(resman.getGrid());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(resman.getGrid(), grid);
    ASSERT_EQ(grid->getSectorCount(), 3);

    // The tiles as the program's own grid tiles read them.
    std::vector<TGridObject> tiles(3);
    std::vector<TFloat2d> origins(3);
    for (int32_t i = 1; i <= 3; ++i) {
        TFloat2d max;
        int32_t cellsX = 0, cellsY = 0;
        ASSERT_TRUE(grid->getSectorDefinition(i, origins[i - 1], max, cellsX, cellsY));
        tiles[i - 1].load(grid->model()->GetSectionAt(i - 1)->GetResourceID());
        ASSERT_TRUE(tiles[i - 1].hasData());
        ASSERT_EQ(tiles[i - 1].cntCol(), cellsX + 1);
        ASSERT_EQ(tiles[i - 1].cntRow(), cellsY + 1);
    }
    // At every node: defined where a tile holding it (in table order) is, with its height.
    int32_t nodes = 0;
    std::ostringstream tile2, samples;
    tile2.precision(17);
    samples.precision(17);
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t r = 0; r < tiles[i].cntRow(); ++r)
            for (int32_t c = 0; c < tiles[i].cntCol(); ++c) {
                const double x = origins[i].x + c * tiles[i].dCol(), y = origins[i].y + r * tiles[i].dRow();
                if (i == 1)
                    tile2 << tiles[i].node(r, c) << '\n';
                int32_t holder = -1;
                for (int32_t k = 0; k < 3 && holder < 0; ++k) {
                    const double lx = x - origins[k].x, ly = y - origins[k].y;
                    if (lx >= 0 && ly >= 0 && lx <= tiles[k].gridwidth() && ly <= tiles[k].gridheight() &&
                        tiles[k].isDefined(lx, ly))
                        holder = k;
                }
                ASSERT_EQ(grid->isDefined(x, y), holder >= 0) << x << ' ' << y;
                if (holder < 0)
                    continue;
                ++nodes;
                EXPECT_EQ(grid->getHeight(x, y),
                          tiles[holder].getHeight(x - origins[holder].x, y - origins[holder].y));
                if (holder == i) {
                    EXPECT_EQ(grid->getHeight(x, y), tiles[i].node(r, c));
                }
            }
    EXPECT_GT(nodes, 15);
    EXPECT_FALSE(grid->isDefined(19.5, 0.5));
    EXPECT_FALSE(grid->isDefined(20.5, 0.5));
    EXPECT_FALSE(grid->isDefined(69.0, 9.0));
    EXPECT_FALSE(grid->isDefined(-0.5, 5.0));
    EXPECT_FALSE(grid->isDefined(35.0, 10.5));
    for (int32_t k = 0; k < 500; ++k) {
        const double x = 30.0 + std::fmod(k * 1.37, 20.0), y = std::fmod(k * 0.731, 10.0);
        ASSERT_TRUE(grid->isDefined(x, y)) << x << ' ' << y;
        samples << x << ' ' << y << ' ' << grid->getHeight(x, y) << '\n';
    }
    const std::string out =
        test::runPython(R"(
import sys
import numpy as np
from scipy.interpolate import RegularGridInterpolator
H = np.loadtxt(sys.argv[1]).reshape(3, 4)
S = np.loadtxt(sys.argv[2])
f = RegularGridInterpolator((np.linspace(0, 10, 3), np.linspace(20, 50, 4)), H)
print(np.max(np.abs(f(S[:, [1, 0]]) - S[:, 2])) < 1e-9)
)",
                        {dir.write("tile2.txt", tile2.str()), dir.write("s.txt", samples.str())});
    EXPECT_EQ(out, "True\n");

    resman.freeGrid();
    EXPECT_NE(resman.getGrid(), nullptr);
}

// Mesh tiles: the grid's heights are the planes of the tile's triangles, which here lie on
// the terrain's plane; a mesh sector tells its box but no cells.
TEST_F(GenerateDGMTest, TheTerrainGridAnswersWhatTheMeshTilesHold) {
    addSectors({{20, 4, 2}});
    project->setOptimize(2);
    ASSERT_TRUE(generate());
    openOutput();
    auto* grid = dynamic_cast<TMorvexGrid*>(project->getResman().getGrid());
    ASSERT_NE(grid, nullptr);
    TFloat2d min, max;
    int32_t cellsX = -1, cellsY = -1;
    EXPECT_FALSE(grid->getSectorDefinition(1, min, max, cellsX, cellsY));
    EXPECT_EQ(max.x, 20.0);
    EXPECT_EQ(cellsX, -1);
    for (int32_t k = 0; k < 400; ++k) {
        const double x = std::fmod(k * 1.37, 20.0), y = std::fmod(k * 0.731, 10.0);
        double want = 0.0;
        plane(x, y, want);
        ASSERT_TRUE(grid->isDefined(x, y)) << x << ' ' << y;
        EXPECT_NEAR(grid->getHeight(x, y), want, 1e-9);
    }
    EXPECT_FALSE(grid->isDefined(20.5, 5.0));
}

// Without a model only tiles, table and inventory; part 2 of 3 writes its own share under the
// part's ids and marks the table entry as one part of the group.
TEST_F(GenerateDGMTest, NoModelAndPartsWriteTheirShare) {
    addSectors({{10, 1, 1}, {10, 1, 1}, {10, 1, 1}});
    project->setNomodel(true);
    project->getResman().getWriter().setPart(2);
    project->getResman().getWriter().setMaxpart(3);
    ASSERT_TRUE(generate());
    const std::string out = test::runPython(R"(
import sys
sys.path.insert(0, sys.argv[1])
import vxres
print(*sorted(vxres.entries(sys.argv[2])))
)",
                                            {python(), dir.file("out/modellP2.res")});
    EXPECT_EQ(out, "INVENTORY SDGMGRID_MODELL00010002 SNDGMGRID_MODELLP2\n");
    const std::string inventory = dir.file("inventory.xml");
    test::runPython(R"(
import sys
sys.path.insert(0, sys.argv[1])
import vxres
open(sys.argv[3], 'wb').write(vxres.entries(sys.argv[2])['INVENTORY'][3])
)",
                    {python(), dir.file("out/modellP2.res"), inventory});
    EXPECT_EQ(test::runCommand("xmllint --xpath 'concat(count(//entry), \" \", //entry/@partial, \" \", "
                               "//entry/@group, \" \", //entry/@name)' " +
                               test::shellQuote(inventory)),
              "1 true MODELL SNDGMGRID_MODELLP2\n");
    EXPECT_EQ(test::runCommand("xmllint --xpath 'string(//model/@grid)' " +
                               test::shellQuote(dir.file("out/modellP2.rsp"))),
              "SNDGMGRID_MODELLP2\n");
}

// A picture the project lists but whose file is gone is damaged input: the run fails rather
// than give a sector a bare colour where the planner expects the orthophoto.
TEST_F(GenerateDGMTest, APictureThatCannotBeReadFailsTheRun) {
    TXMLFile parts;
    ASSERT_TRUE(parts.loadFromString("<project><container name=\"pictures\"><d type=\"TvxPMPicture\" "
                                     "name=\"ortho.tif\" active=\"true\"/></container></project>"));
    project->load(*parts.getRoot());
    ASSERT_TRUE(project->getPictures().hasData());
    project->getResman().getWriter().setPath(dir.file("out"));
    addSectors({{20, 2, 1}});
    EXPECT_FALSE(generate());
    bool named = false;
    for (const std::string& line : m_log.lines(PROCESSLOG_ERROR))
        named = named || line.find("cannot be drawn") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_FALSE(fileExists(dir.file("out/modell.rsp")));
}

// The real evaluator: inverse distance weighting of the project's points, in heights local to
// the zero point, as numpy computes the formula at every node; also with a search radius far
// wider than any project, which takes every point.
TEST_F(GenerateDGMTest, TheProjectsIdwEvaluatorFillsTheNodes) {
    addSectors({{40, 4, 2}, {20, 2, 2}});
    project->heights = nullptr;
    project->setHeighterMode(0);
    project->setIdwP(2);
    const TFloat3d zero = *project->getZero();
    auto source = std::make_unique<test::TPointSource>();
    std::ostringstream points;
    points.precision(17);
    for (int32_t i = 0; i < 40; ++i) {
        const double x = zero.x + (i * 37 % 61) - 0.5, y = zero.y + (i * 11 % 13) - 1.5,
                     z = zero.z + 3.0 + (i % 7);
        source->m_points.add(x, y, z);
        points << x - zero.x << ' ' << y - zero.y << ' ' << z - zero.z << '\n';
    }
    project->getVertices().addVertex(std::move(source));
    const std::string pointFile = dir.file("points.txt");
    ASSERT_TRUE(fileSave(pointFile, points.str().data(), static_cast<int64_t>(points.str().size())));
    for (const double radius : {200.0, 1e20}) {
        SCOPED_TRACE(radius);
        project->setIdwR(radius);
        ASSERT_TRUE(generate());
        const std::string out = test::runPython(R"(
import sys
import numpy as np
sys.path.insert(0, sys.argv[1])
import vxres
pts = np.loadtxt(sys.argv[3])
entries = vxres.entries(sys.argv[2])
worst = 0.0
count = 0
for xmin, xmax, ymin, ymax, rid, kind in vxres.table(entries['SNDGMGRID_MODELL'][3])[2]:
    dcol, drow, cols, rows, heights = vxres.tile(entries[rid][3])
    for r in range(rows):
        for c in range(cols):
            x, y = xmin + c * (xmax - xmin) / (cols - 1), ymin + r * (ymax - ymin) / (rows - 1)
            d = np.hypot(pts[:, 0] - x, pts[:, 1] - y)
            near = d <= float(sys.argv[4]) + 1e-8
            if d.min() < 0.001:
                want = pts[d.argmin(), 2]
            else:
                w = 1.0 / d[near] ** 2
                want = (w * pts[near, 2]).sum() / w.sum()
            worst = max(worst, abs(heights[r * cols + c] - want))
            count += 1
print(count, worst < 1e-6)
)",
                                                {python(), output(), pointFile, std::to_string(radius)});
        EXPECT_EQ(out, "24 True\n");
    }
}

// A write that fails part-way (a full disk) fails the run; the earlier data set stays.
TEST_F(GenerateDGMTest, AFailedWriteFailsTheRunAndKeepsTheEarlierOutput) {
    addSectors({{200, 40, 40}});
    ASSERT_TRUE(generate());
    const std::string before = test::readFile(output());
    project->heights = [](double Ax, double Ay, double& Ah) { return Ah = Ax - Ay, true; };
    // The storage of the sector objects fits below the limit, the resource file does not.
    ASSERT_LT(std::filesystem::file_size(dir.file("out/modell_bim.db")), 80000u);
    ASSERT_GT(before.size(), 80000u);
    const test::TChildResult child = test::runWithFileSizeLimit(80000, [&] {
        TvxPMGenerateResult failed = TvxPMGenerateResult::done;
        const bool done = project->generate(nullptr, nullptr, &failed);
        std::string errors;
        for (const std::string& line : m_log.lines(PROCESSLOG_ERROR))
            errors += "\n" + line;
        return std::to_string(done) + " " + std::to_string(static_cast<int32_t>(failed)) + errors;
    });
    EXPECT_EQ(child.output.substr(0, child.output.find('\n')),
              "0 " + std::to_string(static_cast<int32_t>(TvxPMGenerateResult::writeFailed)));
    // One line names the output file that could not be written.
    EXPECT_NE(child.output.find("modell.res\" could not be written"), std::string::npos) << child.output;
    EXPECT_EQ(test::readFile(output()), before);
}

// The environment variable VX_THREADS set to Acount for the scope.
class TThreadCount {
public:
    explicit TThreadCount(const char* Acount) { ::setenv("VX_THREADS", Acount, 1); }
    ~TThreadCount() { ::unsetenv("VX_THREADS"); }
    TThreadCount(const TThreadCount&) = delete;
    TThreadCount& operator=(const TThreadCount&) = delete;
};

// Mesh tiles replace grid tiles in the table as sectors are written: whatever the number of
// threads, the table, the tiles and the objects come out the same, sector by sector.
TEST_F(GenerateDGMTest, MeshTilesAreTheSameForAnyNumberOfThreads) {
    addSectors({{40, 8, 4}, {20, 4, 4}, {30, 6, 2}});
    project->setOptimize(2);
    project->shared = true;
    project->heights = [](double Ax, double Ay, double& Ah) { return Ah = std::sin(Ax / 7) * Ay, true; };
    std::string single;
    for (const char* threads : {"1", "2", "8"}) {
        TThreadCount count(threads);
        ASSERT_TRUE(generate()) << threads;
        const std::string bytes = test::readFile(output());
        ASSERT_GT(bytes.size(), 1000u);
        if (single.empty())
            single = bytes;
        EXPECT_TRUE(bytes == single) << threads << " threads";
    }
}

// Cancelled while its workers sample the nodes, the run stops them and ends within a second,
// long before the nodes are done, as a cancelled run: nothing written.
TEST_F(GenerateDGMTest, ACancelledRunStopsItsWorkersWithinASecond) {
    // Three sectors of 160,000 nodes, each node taking some tens of microseconds.
    addSectors({{400, 400, 400}, {400, 400, 400}, {400, 400, 400}});
    const int64_t nodes = 3 * 401 * 401;
    TThreadCount count("4");
    project->shared = true;
    std::atomic<int64_t> sampled = 0;
    std::promise<void> started;
    project->heights = [&](double Ax, double Ay, double& Ah) {
        if (++sampled == 2000)
            started.set_value();
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        return plane(Ax, Ay, Ah);
    };
    // The flag outlives the run, as the console's interrupt flag does: the run deletes its cancel
    // object when it ends, which may be before this thread is done setting the flag.
    std::atomic<bool> stop = false;
    struct TStopFlag : TCancelThread {
        explicit TStopFlag(const std::atomic<bool>& Astop) : m_stop(Astop) {}
        void work() override {
            if (m_stop.load(std::memory_order_relaxed))
                setCancel();
        }
        const std::atomic<bool>& m_stop;
    };
    std::future<bool> run = std::async(std::launch::async, [&] {
        return project->generate(nullptr, TThreadOwn::create<TStopFlag>(stop), &result);
    });
    started.get_future().wait();
    const auto signalled = std::chrono::steady_clock::now();
    stop = true;
    EXPECT_FALSE(run.get());
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_LT(took, std::chrono::seconds(1)) << std::chrono::duration<double>(took).count() << " s";
    EXPECT_EQ(result, TvxPMGenerateResult::cancelled);
    EXPECT_LT(sampled.load(), nodes / 2);
    EXPECT_FALSE(std::filesystem::exists(output()));
}
