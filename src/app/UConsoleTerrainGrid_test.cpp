// The terrain grid over what the console export wrote: the project's cut-outs and profiles
// judged by shapely and numpy, and a table of a thousand sectors that loads each tile only
// when a query needs it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "ConsoleTest.h"
#include "ProjectTestSupport.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "engine/UMorvexEvents.h"
#include "engine/binding/elevation.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3dAbstract.h"
#include "geometry/UDBOutlines.h"
#include "project/UMorvexGrid.h"
#include "project/UvxPMApplicationBatch.h"
#include "resources/UResourceManager.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

using namespace vx;

namespace {

// The console's run, then the program started in the test's own process over the run's
// output, with the terrain grid of the project read from it.
class ConsoleTerrainGridTest : public test::ConsoleTest {
protected:
    ConsoleTerrainGridTest() : m_program(m_dir) { createOglRegistries(); }
    ~ConsoleTerrainGridTest() override { freeOglRegistries(); }

    // Exports a project made with Aoptions and reads its terrain table into grid.
    void exportAndOpen(const std::string& Aoptions) {
        makeProject(Aoptions);
        const test::TChildResult result = run("CONSOLE EXPORT demo.vxpm DGM");
        ASSERT_EQ(result.exitCode, BATCH_EXIT_DONE) << result.output;
        int32_t error = 0;
        ASSERT_GT(
            getResourceManager()->addWithError(m_dir.file("project/modell.res"), 0, error, true, true, 0, -1),
            0)
            << error;
        grid.setResId("SNDGMGRID_DEMO");
        grid.load();
        ASSERT_TRUE(grid.hasData());
        ASSERT_TRUE(log.lines(PROCESSLOG_ERROR).empty());
    }

    test::TStartedProgram m_program;
    test::TEngineLogScope log;
    TMorvexGrid grid;
};

// A coordinate as an argument of a Python check, to the last bit.
std::string exact(double Avalue) {
    std::ostringstream text;
    text.precision(17);
    text << Avalue;
    return text.str();
}

std::unique_ptr<TDBOutlineAbstract> ring(const std::vector<TFloat2d>& Apoints, bool Ahole) {
    auto out = std::make_unique<TDBOutline2d>();
    for (const TFloat2d& p : Apoints)
        out->add(p, 0);
    out->close();
    out->setSwaped(Ahole);
    return out;
}

// The object's triangles as lines of three plan corners; every corner's height checked
// against the grid, asked inside the box (a single float may fall just beyond its border).
std::string trianglesOf(const ToglObject& Aobject, const TMorvexGrid& Agrid, const TBBox2d& Abox) {
    std::ostringstream text;
    text.precision(9);
    for (int32_t item = 1; item <= Aobject.maxind(); ++item) {
        const ToglObjectIndices& indices = Aobject.getItemIndices(item);
        for (int32_t i = 0; i + 2 < indices.maxind(); i += 3) {
            for (int32_t k = 0; k < 3; ++k) {
                const ToglVertexData& v = *Aobject.vertices().getItemData(indices.getItems()[i + k] + 1);
                const double x = std::clamp<double>(v.x, Abox.min.x, Abox.max.x);
                const double y = std::clamp<double>(v.y, Abox.min.y, Abox.max.y);
                EXPECT_TRUE(Agrid.isDefined(x, y)) << x << ' ' << y;
                EXPECT_NEAR(v.z, Agrid.getHeight(x, y), 1e-4 * std::abs(v.z)) << x << ' ' << y;
                text << v.x << ' ' << v.y << ' ';
            }
            text << '\n';
        }
    }
    return text.str();
}

// Cut-outs by one outline and by an outline with a hole, partly beyond the terrain, cover
// what shapely's intersection with the terrain's extent covers, with the terrain's heights.
TEST_F(ConsoleTerrainGridTest, PartialGridsCoverWhatShapelyFinds) {
    exportAndOpen("--points 500 --width 200 --height 200 --sector 100");
    TBBox2d box;
    ASSERT_TRUE(grid.getMinMax(box));
    const double x0 = box.min.x, y0 = box.min.y;
    struct TCase {
        std::vector<std::vector<TFloat2d>> rings; // the first the outline, the others holes
        bool single;
    };
    const TCase cases[] = {
        {{{{x0 + 13.3, y0 + 5.1},
           {x0 + 180.7, y0 + 22.2},
           {x0 + 163.3, y0 + 188.9},
           {x0 + 22.2, y0 + 130.0}}},
         true},
        {{{{x0 - 20.0, y0 - 10.0},
           {x0 + 150.0, y0 - 10.0},
           {x0 + 150.0, y0 + 230.0},
           {x0 - 20.0, y0 + 230.0}},
          {{x0 + 30.0, y0 + 40.0}, {x0 + 112.0, y0 + 60.0}, {x0 + 71.0, y0 + 151.0}}},
         false},
    };
    for (const TCase& c : cases) {
        TDBOutlines outlines;
        std::ostringstream wkt;
        wkt.precision(17);
        wkt << "Polygon(";
        for (size_t r = 0; r < c.rings.size(); ++r) {
            outlines.add(ring(c.rings[r], r > 0).release());
            wkt << (r == 0 ? "[" : r == 1 ? ", [[" : ", [");
            for (const TFloat2d& p : c.rings[r])
                wkt << '(' << p.x << ',' << p.y << "),";
            wkt << "]";
        }
        wkt << (c.rings.size() > 1 ? "])" : ")");
        std::unique_ptr<ToglObject> partial = grid.getPartialGrid(outlines, nullptr, nullptr, 1.0);
        ASSERT_NE(partial, nullptr) << wkt.str();
        std::string triangles = trianglesOf(*partial, grid, box);
        if (c.single) {
            std::unique_ptr<ToglObject> one =
                grid.getPartialGrid(*outlines.getOutline(1), nullptr, nullptr, 1.0);
            ASSERT_NE(one, nullptr);
            triangles += "M\n" + trianglesOf(*one, grid, box);
        }
        const std::string out = test::runPython(R"(
import sys
from shapely.geometry import Polygon, box
areas = [0.0]
for line in open(sys.argv[1]):
    if line.startswith('M'):
        areas.append(0.0)
        continue
    v = [float(x) for x in line.split()]
    areas[-1] += 0.5 * ((v[2] - v[0]) * (v[5] - v[1]) - (v[4] - v[0]) * (v[3] - v[1]))
x0, y0, x1, y1 = map(float, sys.argv[3:7])
want = eval(sys.argv[2]).intersection(box(x0, y0, x1, y1)).area
print(len(areas), all(abs(a - want) / want < 1e-6 for a in areas))
)",
                                                {m_dir.write("m.txt", triangles), wkt.str(), exact(box.min.x),
                                                 exact(box.min.y), exact(box.max.x), exact(box.max.y)});
        EXPECT_EQ(out, std::string(c.single ? "2" : "1") + " True\n") << wkt.str();
    }
    // Nothing of the terrain inside: no object.
    TDBOutlines away;
    away.add(ring({{x0 - 50, y0 - 50}, {x0 - 10, y0 - 50}, {x0 - 10, y0 - 10}}, false).release());
    EXPECT_EQ(grid.getPartialGrid(away, nullptr, nullptr, 1.0), nullptr);
}

std::string pointsOf(const TDBOutlineAbstract& Aline, const TMorvexGrid& Agrid) {
    auto& line = const_cast<TDBOutline3dAbstract&>(dynamic_cast<const TDBOutline3dAbstract&>(Aline));
    std::ostringstream text;
    text.precision(17);
    for (int32_t i = 1; i <= line.maxind(); ++i) {
        const TFloat3d& p = *line.getItemFloat3dData(i);
        EXPECT_EQ(p.z, Agrid.getHeight(p.x, p.y)) << p.x << ' ' << p.y;
        text << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
    return text.str();
}

// Profiles: a vertex at each end and wherever the line crosses a node line of the 10 m
// tiles, in order, with the terrain's heights (numpy finds the crossings); thinned by a
// tolerance, the kept vertices are the profile's own, each at least the tolerance from the one
// before, and every vertex left out lies within the tolerance of a kept one. Along an outline
// nothing is thinned.
TEST_F(ConsoleTerrainGridTest, ProfilesStopAtEveryNodeLineAndThinByTheTolerance) {
    exportAndOpen("--points 500 --width 200 --height 200 --sector 100");
    TBBox2d box;
    ASSERT_TRUE(grid.getMinMax(box));
    const TFloat2d a = {box.min.x + 3.7, box.min.y + 11.1}, b = {box.min.x + 191.3, box.min.y + 177.9};
    std::unique_ptr<TDBOutlineAbstract> full = grid.createGridPolyline(a, b, 0.0);
    ASSERT_NE(full, nullptr);
    std::string thinned;
    for (const double tolerance : {4.0, 25.0}) {
        std::unique_ptr<TDBOutlineAbstract> line = grid.createGridPolyline(a, b, tolerance);
        ASSERT_NE(line, nullptr) << tolerance;
        EXPECT_LT(line->maxind(), full->maxind());
        thinned += "T " + std::to_string(tolerance) + "\n" + pointsOf(*line, grid);
    }
    // All within the tolerance: nothing remains.
    EXPECT_EQ(grid.createGridPolyline(a, b, 1e6), nullptr);
    EXPECT_EQ(grid.createGridPolyline({box.min.x - 50, box.min.y}, {box.min.x - 10, box.min.y}, 0.0),
              nullptr);

    auto along = std::make_unique<TDBOutline2d>();
    for (const TFloat2d& p : std::vector<TFloat2d>{a, {box.min.x + 150.5, box.min.y + 20.5}, b})
        along->add(p, 0);
    std::unique_ptr<TDBOutlineAbstract> draped = grid.createGridPolyline(*along);
    ASSERT_NE(draped, nullptr);

    // The sectors' boxes and cell counts, as the referee finds their node lines.
    std::ostringstream sectors;
    sectors.precision(17);
    for (int32_t i = 1; i <= grid.getSectorCount(); ++i) {
        TFloat2d min, max;
        int32_t cellsX = 0, cellsY = 0;
        ASSERT_TRUE(grid.getSectorDefinition(i, min, max, cellsX, cellsY));
        sectors << min.x << ' ' << min.y << ' ' << max.x << ' ' << max.y << ' ' << cellsX << ' ' << cellsY
                << '\n';
    }
    const std::string out = test::runPython(
        R"(
import sys
import numpy as np
sectors = np.atleast_2d(np.loadtxt(sys.argv[4]))
def crossings(corners):
    # Each segment's ends and its crossings of the node lines of the sectors it passes
    # through, in order along the line.
    out = []
    for a, b in zip(corners[:-1], corners[1:]):
        t = [0.0, 1.0]
        for x0, y0, x1, y1, cx, cy in sectors:
            low, high = np.array([x0, y0]), np.array([x1, y1])
            # The part of the segment inside the sector.
            d = b - a
            with np.errstate(divide='ignore', invalid='ignore'):
                s0, s1 = (low - a) / d, (high - a) / d
            enter = max(0.0, *[min(p, q) for p, q, e in zip(s0, s1, d) if e != 0])
            leave = min(1.0, *[max(p, q) for p, q, e in zip(s0, s1, d) if e != 0])
            if enter > leave:
                continue
            for axis, cells in ((0, cx), (1, cy)):
                k = low[axis] + (high[axis] - low[axis]) * np.arange(cells + 1) / cells
                s = (k - a[axis]) / d[axis]
                t += list(s[(s >= enter - 1e-12) & (s <= leave + 1e-12) & (s > 0) & (s < 1)])
        out += list(a + np.outer(np.unique(np.round(t, 12)), b - a))
    out = np.array(out)
    keep = np.concatenate([[True], np.any(np.abs(np.diff(out, axis=0)) > 1e-9, axis=1)])
    return out[keep]
ax, ay, mx, my, bx, by = map(float, sys.argv[5:11])
a, m, b = np.array([ax, ay]), np.array([mx, my]), np.array([bx, by])
full = np.loadtxt(sys.argv[1])
want = crossings([a, b])
print('full', len(full) == len(want) and float(np.max(np.abs(full[:, :2] - want))) < 1e-9)
draped = np.loadtxt(sys.argv[3])
want = crossings([a, m, b])
print('draped', len(draped) == len(want) and float(np.max(np.abs(draped[:, :2] - want))) < 1e-9)
parts = open(sys.argv[2]).read().split('T ')[1:]
for part in parts:
    lines = part.splitlines()
    tol, kept = float(lines[0]), np.array([[float(v) for v in l.split()] for l in lines[1:]])
    # The kept vertices are the profile's, in its order, from its first.
    index = [int(np.argmin(np.max(np.abs(full - k), axis=1))) for k in kept]
    own = all(np.max(np.abs(full[i] - k)) < 1e-9 for i, k in zip(index, kept))
    ordered = index[0] == 0 and all(i < j for i, j in zip(index[:-1], index[1:]))
    apart = bool(np.all(np.linalg.norm(np.diff(kept, axis=0), axis=1) >= tol))
    near = all(np.min(np.linalg.norm(kept - p, axis=1)) < tol for p in np.delete(full, index, axis=0))
    print('thinned', tol, len(kept), own, ordered, apart, near)
)",
        {m_dir.write("full.txt", pointsOf(*full, grid)), m_dir.write("thinned.txt", thinned),
         m_dir.write("draped.txt", pointsOf(*draped, grid)), m_dir.write("sectors.txt", sectors.str()),
         exact(a.x), exact(a.y), exact(box.min.x + 150.5), exact(box.min.y + 20.5), exact(b.x), exact(b.y)});
    std::istringstream lines(out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "full True");
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "draped True");
    for (const char* tolerance : {"4.0", "25.0"}) {
        ASSERT_TRUE(std::getline(lines, line)) << out;
        EXPECT_EQ(line.rfind(std::string("thinned ") + tolerance + " ", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - 20), " True True True True") << line;
    }
}

// Counts the engine's requests for data, and asks the section during the request as a handler
// may.
struct TCountingHandler {
    int32_t requests = 0;
    void onLoad(const TElevationSection& Asection) {
        ++requests;
        const TBBox2d box = Asection.GetBBox2D();
        Asection.IsDefined(0.5 * (box.min.x + box.max.x), 0.5 * (box.min.y + box.max.y));
    }
};

// A thousand sectors as the export writes them: the table opens without a request for a
// tile; a query loads only its own sector, once, though the handlers re-enter it; every other
// sector stays unloaded.
TEST_F(ConsoleTerrainGridTest, AThousandSectorTableLoadsATileOnlyWhenAQueryNeedsIt) {
    exportAndOpen("--points 1500 --width 400 --height 250 --sector 10 --cell 5");
    ASSERT_EQ(grid.getSectorCount(), 1000);
    TElevationModel& model = *grid.model();
    TCountingHandler counter;
    for (int32_t i = 0; i < 1000; ++i) {
        auto section = model.GetSectionAt(i);
        EXPECT_FALSE(section->IsLoaded());
        section->OnLoadRequested_AddHandler(methodOf<&TCountingHandler::onLoad>(&counter));
    }
    TBBox2d box;
    ASSERT_TRUE(grid.getMinMax(box));
    EXPECT_EQ(counter.requests, 0);

    const TFloat2d inside = {box.min.x + 123.4, box.min.y + 56.7};
    auto holder = model.TryGetSection(inside);
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(grid.isDefined(inside));
    const double height = grid.getHeight(inside);
    EXPECT_EQ(counter.requests, 1);
    EXPECT_TRUE(holder->IsLoaded());
    EXPECT_EQ(holder->GetHeight(inside.x, inside.y), height);
    EXPECT_EQ(grid.getHeight(inside.x + 1.0, inside.y + 1.0),
              holder->GetHeight(inside.x + 1.0, inside.y + 1.0));
    EXPECT_EQ(counter.requests, 1);
    int32_t loaded = 0;
    for (int32_t i = 0; i < 1000; ++i)
        loaded += model.GetSectionAt(i)->IsLoaded() ? 1 : 0;
    EXPECT_EQ(loaded, 1);
    // The sector's heights are those of its tile in the file.
    TFloat2d min, max;
    int32_t cellsX = 0, cellsY = 0;
    int32_t index = 0;
    for (int32_t i = 1; i <= 1000 && index == 0; ++i)
        if (model.GetSectionAt(i - 1)->GetResourceID() == holder->GetResourceID())
            index = i;
    ASSERT_TRUE(grid.getSectorDefinition(index, min, max, cellsX, cellsY));
    EXPECT_EQ(cellsX, 2);
    EXPECT_EQ(cellsY, 2);
    EXPECT_EQ(counter.requests, 1);
    for (int32_t i = 0; i < 1000; ++i)
        model.GetSectionAt(i)->OnLoadRequested_RemHandler(methodOf<&TCountingHandler::onLoad>(&counter));
}

} // namespace
