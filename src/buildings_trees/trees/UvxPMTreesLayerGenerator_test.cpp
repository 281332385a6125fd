// The tree-height layer over a terrain plane of four tiles, judged by numpy and shapely
// reading the written resource file through the independent reader vxres.

#include "buildings_trees/trees/UvxPMTreesLayerGenerator.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "StartedProgram.h"
#include "TerrainTestPlane.h"
#include "TestSupport.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "buildings_trees/trees/UvxPMTreesPolyProperty.h"
#include "project/UGridBase.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMProjectResourceManager.h"

namespace vx {
namespace {

// The project's zero point: sources hold world positions, the layer local ones.
constexpr double ZERO_X = 4.5e6;
constexpr double ZERO_Y = 5.8e6;

double plane(double Ax, double Ay) {
    return 100.0 + 0.1 * Ax + 0.05 * Ay;
}

// Expected layer from the cases file ("P end mode x y x y ..." per polygon, "T end x y" per
// tree, local coordinates): for each tile (2 x 2 tiles of 100 m, 10 m cells) the corners of
// every cell shapely finds meeting a forest polygon, or touching a tree's square of half side
// end / 3 in the first tile holding the tree, take the plane + end height, the highest
// winning. Prints "ok" when the file holds exactly the tiles with a raised node, the table
// and the inventory, with these values; else what differs.
const char* const LAYER_PY = R"PY(
import sys
import numpy as np
from shapely.geometry import Polygon, box
sys.path.insert(0, sys.argv[1])
import vxres
entries = vxres.entries(sys.argv[2])
tiles = [(0, 0), (100, 0), (0, 100), (100, 100)]
layers = [np.full((11, 11), -1e10) for _ in tiles]
def raise_cells(t, hit, end):
    ox, oy = tiles[t]
    for r in range(10):
        for c in range(10):
            if hit(box(ox + 10 * c, oy + 10 * r, ox + 10 * c + 10, oy + 10 * r + 10)):
                for rr in (r, r + 1):
                    for cc in (c, c + 1):
                        h = 100 + 0.1 * (ox + 10 * cc) + 0.05 * (oy + 10 * rr) + end
                        layers[t][rr, cc] = max(layers[t][rr, cc], h)
for line in open(sys.argv[3]):
    f = line.split()
    if f[0] == 'P' and int(f[2]) == 0:
        xy = list(map(float, f[3:]))
        poly = Polygon(list(zip(xy[0::2], xy[1::2])))
        for t in range(4):
            raise_cells(t, poly.intersects, float(f[1]))
    elif f[0] == 'T':
        end, x, y = map(float, f[1:])
        first = [t for t, (ox, oy) in enumerate(tiles) if ox <= x <= ox + 100 and oy <= y <= oy + 100]
        if first:
            sq = box(x - end / 3, y - end / 3, x + end / 3, y + end / 3)
            raise_cells(first[0], sq.intersects, end)
bad = []
kept = ['SDGMGRID_TREES_%04X' % (t + 1) for t in range(4) if (layers[t] > -1e10).any()]
names = sorted(rid for rid in entries if rid.startswith('SDGMGRID_'))
if names != kept:
    bad.append('tiles %s, expected %s' % (names, kept))
for rid in set(names) & set(kept):
    t = int(rid[-4:], 16) - 1
    typ, tag, flags, data = entries[rid]
    dcol, drow, cols, rows, hh = vxres.tile(data)
    got = np.array(hh).reshape(rows, cols)
    if (dcol, drow, cols, rows) != (10.0, 10.0, 11, 11) or not np.allclose(got, layers[t], rtol=0, atol=1e-6):
        bad.append('%s: %s' % (rid, np.argwhere(~np.isclose(got, layers[t], rtol=0, atol=1e-6)).tolist()))
typ, tag, flags, data = entries.get('SNDGMGRID_TREES', (0, 0, 0, b''))
if (typ, tag) != (9, 20):
    bad.append('table entry %s %s' % (typ, tag))
else:
    version, autoinc, records = vxres.table(data)
    if [r[4] for r in records] != kept or [r[:4] for r in records] != \
            [(tiles[int(k[-4:], 16) - 1][0], tiles[int(k[-4:], 16) - 1][0] + 100,
              tiles[int(k[-4:], 16) - 1][1], tiles[int(k[-4:], 16) - 1][1] + 100) for k in kept]:
        bad.append('table records %s' % records)
inv = entries.get('INVENTORY')
if inv is None or b'SNDGMGRID_TREES' not in inv[3] or b'Forest (grid)' not in inv[3]:
    bad.append('inventory')
print('ok' if not bad else '; '.join(bad))
)PY";

// A project whose zero point lies far from the origin, as in a real coordinate system.
class TFarProject : public TvxPMProject {
public:
    const TFloat3d* getZero() const override { return &m_zero; }

private:
    TFloat3d m_zero = makeFloat3d(ZERO_X, ZERO_Y, 0.0);
};

class TreesLayer : public ::testing::Test {
protected:
    TreesLayer() : m_program(m_dir) { vxPMProject = &m_project; }
    ~TreesLayer() override { vxPMProject = nullptr; }

    // The project's terrain: the plane as 2 x 2 tiles of 11 x 11 nodes over (0, 0) to
    // (200, 200), local coordinates.
    void installTerrain() { test::installTerrainPlane(m_dir, m_project, "LAYERTEST", 2, plane); }

    // A forest polygon in world coordinates from local corners, with its own end height and
    // mode, noted in the cases for the judge.
    void addPolygon(TvxPMTreesPolyConstruct& Asource, const std::vector<TFloat2d>& Aring, double AendHeight,
                    int32_t Amode) {
        auto poly = std::make_unique<TvxPMTreesPolygon>(Asource.getPolygons().points(), false);
        m_cases << "P " << AendHeight << ' ' << Amode;
        for (const TFloat2d& p : Aring) {
            poly->add(makeFloat2d(p.x + ZERO_X, p.y + ZERO_Y), 0);
            m_cases << ' ' << p.x << ' ' << p.y;
        }
        m_cases << '\n';
        poly->add(makeFloat2d(Aring.front().x + ZERO_X, Aring.front().y + ZERO_Y), 0);
        const int32_t ind = Asource.addPoly(std::move(poly));
        auto property = std::make_unique<TvxPMTreesPolyPropertyRelHeight>();
        property->setEndHeight(AendHeight);
        property->setMode(Amode);
        Asource.setPolyProperties(ind, std::move(property));
    }

    void addTree(TvxPMTreesConstruct& Asource, double Ax, double Ay, double AendHeight, bool Aactive) {
        Asource.addTree("Oak", Ax + ZERO_X, Ay + ZERO_Y, AendHeight, AendHeight, Aactive, 0, 0);
        m_cases << "T " << AendHeight << ' ' << Ax << ' ' << Ay << '\n';
    }

    std::string judge(const std::string& Afile) {
        return test::runPython(LAYER_PY, {VX_SOURCE_DIR "/tests/support/python", Afile,
                                          m_dir.write("cases.txt", m_cases.str())});
    }

    test::TTempDir m_dir;
    test::TStartedProgram m_program;
    TFarProject m_project;
    std::ostringstream m_cases;
};

TEST_F(TreesLayer, PolygonsAndTreesRaiseTheTilesTheyMeet) {
    installTerrain();
    TvxPMTreesPolyConstruct forest(nullptr, "Wald");
    // Overlapping polygons of end heights 20 and 30 (an L-shape) in tile 1, a clearing that
    // raises nothing, and a triangle in tile 2; no edge runs along a cell line.
    addPolygon(forest, {{13.7, 12.3}, {61.3, 12.3}, {61.3, 47.9}, {13.7, 47.9}}, 20.0,
               TREES_POLY_MODE_FOREST);
    addPolygon(forest, {{41.1, 31.7}, {87.3, 31.7}, {87.3, 77.7}, {64.4, 77.7}, {64.4, 58.2}, {41.1, 58.2}},
               30.0, TREES_POLY_MODE_FOREST);
    addPolygon(forest, {{21.3, 61.2}, {35.4, 61.2}, {35.4, 88.7}, {21.3, 88.7}}, 50.0,
               TREES_POLY_MODE_CLEARING);
    addPolygon(forest, {{130.2, 20.4}, {170.9, 20.4}, {150.5, 80.6}}, 25.0, TREES_POLY_MODE_FOREST);
    TvxPMTreesConstruct trees(nullptr, "Single");
    // On the border of tiles 1 and 2 (only tile 1 is raised), its square's edges on cell
    // lines; an inactive tree raises too; one off the terrain raises nothing.
    addTree(trees, 100.0, 45.0, 15.0, true);
    addTree(trees, 33.3, 71.1, 12.0, false);
    addTree(trees, 250.0, 50.0, 20.0, true);

    const std::string file = m_dir.file("layer.res");
    {
        TvxPMTreesLayerGenerator generator(&m_project);
        generator.initLayer("TREES");
        ASSERT_NE(generator.layer(), nullptr);
        EXPECT_EQ(generator.layer()->maxind(), 4);
        forest.generateLayer(generator);
        trees.generateLayer(generator);
        ASSERT_EQ(generator.save(file, "Trees", "Forest"), 0);
        EXPECT_EQ(generator.layer()->maxind(), 2);
    }
    EXPECT_EQ(judge(file), "ok\n");
}

TEST_F(TreesLayer, ProjectTreesRaiseThroughActiveSourcesOnly) {
    installTerrain();
    auto group = std::make_unique<TvxPMTreesGroup>("Park");
    auto active = std::make_unique<TvxPMTreesConstruct>(nullptr, "Active");
    addTree(*active, 55.0, 55.0, 15.0, true);
    // Not noted in the cases: an inactive source raises nothing.
    auto inactive = std::make_unique<TvxPMTreesConstruct>(nullptr, "Inactive");
    inactive->addTree("Oak", 155.0 + ZERO_X, 155.0 + ZERO_Y, 20.0, 20.0, true, 0, 0);
    inactive->setActive(false);
    group->addTrees(std::move(active));
    group->addTrees(std::move(inactive));
    TvxPMTrees trees(&m_project);
    trees.addTreesGroup(std::move(group));
    const std::string file = m_dir.file("project.res");
    ASSERT_EQ(trees.generateTreeLayer(file, "Forest"), 0);
    EXPECT_EQ(judge(file), "ok\n");
}

TEST_F(TreesLayer, NoTerrainWritesNoEntries) {
    TvxPMTreesLayerGenerator generator(&m_project);
    generator.initLayer("TREES");
    EXPECT_EQ(generator.layer(), nullptr);
    generator.elevateLayer(10.0, 5.0, 5.0, 3.0);
    const std::string file = m_dir.file("empty.res");
    EXPECT_EQ(generator.save(file, "Trees", "Forest"), 0);
    EXPECT_EQ(test::runPython("import sys\nsys.path.insert(0, sys.argv[1])\nimport vxres\n"
                              "print(len(vxres.entries(sys.argv[2])))",
                              {VX_SOURCE_DIR "/tests/support/python", file}),
              "0\n");
}

TEST_F(TreesLayer, FailedWriteIsReported) {
    installTerrain();
    TvxPMTreesConstruct trees(nullptr, "Single");
    for (int32_t i = 0; i < 4; ++i)
        addTree(trees, 10.0 + i * 100.0 / 2, 10.0 + i * 40.0, 30.0, true);
    TvxPMTreesLayerGenerator generator(&m_project);
    generator.initLayer("TREES");
    trees.generateLayer(generator);
    const std::string file = m_dir.file("full.res");
    const test::TChildResult child = test::runWithFileSizeLimit(
        1500, [&] { return std::to_string(generator.save(file, "Trees", "Forest")); });
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_NE(child.output, "0");
    EXPECT_FALSE(child.output.empty());
}

} // namespace
} // namespace vx
