// The engine's grid sections, elevation model, evaluator, cut-outs, profiles and REB port,
// driven through the binding and judged by scipy, shapely and numpy where they can.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "engine/binding/elevation.h"
#include "engine/binding/meshes.h"
#include "engine/binding/polygons.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

constexpr double kUndefined = -1e10;

TBBox2d boxOf(double AminX, double AminY, double AmaxX, double AmaxY) {
    TBBox2d box;
    box.init(AminX, AminY, AmaxX, AmaxY);
    return box;
}

// A smooth, uneven terrain of (cellsX + 1)·(cellsY + 1) node heights, x running first,
// from node column AfirstColumn of a larger grid (so that neighbours agree on their border).
std::vector<double> terrainHeights(int32_t AcellsX, int32_t AcellsY, int32_t AfirstColumn = 0) {
    std::vector<double> h;
    for (int32_t j = 0; j <= AcellsY; ++j)
        for (int32_t c = AfirstColumn; c <= AfirstColumn + AcellsX; ++c)
            h.push_back(100.0 + 7.0 * std::sin(0.7 * c) + 3.0 * std::cos(0.45 * j) + 0.1 * c * j);
    return h;
}

std::unique_ptr<TElevationSectionGrid> gridSection(const std::string& Aid, const TBBox2d& Abox,
                                                   int32_t AcellsX, int32_t AcellsY,
                                                   std::vector<double> Aheights) {
    auto grid = TElevationSectionGrid::Factory::Get(Aid, Abox);
    grid->SetHeightGridData(AcellsX, AcellsY, Aheights.data(), kUndefined);
    return grid;
}

void addSection(TElevationModel& Amodel, const TElevationSectionGrid& Agrid) {
    auto general = Agrid.AsType_ElevationSection();
    Amodel.AddSection(general.get());
}

std::unique_ptr<TLocation> loc(const std::string& Apath) {
    return std::make_unique<TLocation>(Apath);
}

std::string numbers(const std::vector<double>& Avalues) {
    std::ostringstream out;
    out.precision(17);
    for (double v : Avalues)
        out << v << '\n';
    return out.str();
}

// Heights at the nodes are the nodes' own; between them scipy's bilinear interpolator of the
// same nodes agrees to 1e-9. A node without height leaves its four cells undefined.
TEST(ElevationSectionGrid, AnswersBilinearHeightsAsScipyDoes) {
    const int32_t cellsX = 12, cellsY = 8;
    std::vector<double> heights = terrainHeights(cellsX, cellsY);
    heights[5 + 3 * (cellsX + 1)] = kUndefined;
    const TBBox2d box = boxOf(3500000.0, 5700000.0, 3500120.0, 5700060.0);
    auto grid = gridSection("SDGMGRID_T", box, cellsX, cellsY, heights);
    EXPECT_EQ(grid->GetNumCellsX(), cellsX);
    EXPECT_EQ(grid->GetNumCellsY(), cellsY);

    for (int32_t j = 0; j <= cellsY; ++j)
        for (int32_t i = 0; i <= cellsX; ++i) {
            TFloat3d p;
            const bool defined = grid->TryGetPositionAt(p, i, j);
            EXPECT_EQ(defined, !(i == 5 && j == 3));
            if (!defined)
                continue;
            EXPECT_EQ(p.x, 3500000.0 + i * 120.0 / cellsX);
            EXPECT_EQ(p.z, heights[i + j * (cellsX + 1)]);
            if (grid->IsDefined(p.x, p.y))
                EXPECT_EQ(grid->GetHeight(p.x, p.y), p.z) << i << ' ' << j;
        }
    // The four cells around the undefined node, and positions off the box.
    EXPECT_FALSE(grid->IsDefined(3500000.0 + 4.5 * 10, 5700000.0 + 2.5 * 7.5));
    EXPECT_FALSE(grid->IsDefined(3500000.0 + 5.5 * 10, 5700000.0 + 3.5 * 7.5));
    EXPECT_TRUE(std::isnan(grid->GetHeight(3500000.0 + 5.5 * 10, 5700000.0 + 3.5 * 7.5)));
    EXPECT_FALSE(grid->IsDefined(3499999.0, 5700010.0));

    std::vector<double> xs, ys, zs;
    for (int32_t k = 0; k < 4000; ++k) {
        const double x = 3500000.0 + std::fmod(k * 7.31, 120.0), y = 5700000.0 + std::fmod(k * 3.17, 60.0);
        if (!grid->IsDefined(x, y))
            continue;
        xs.push_back(x), ys.push_back(y), zs.push_back(grid->GetHeight(x, y));
    }
    ASSERT_GT(xs.size(), 3000u);
    test::TTempDir dir;
    const std::string out =
        test::runPython(R"(
import sys
import numpy as np
from scipy.interpolate import RegularGridInterpolator
H = np.loadtxt(sys.argv[1]).reshape(9, 13)
X, Y, Z = (np.loadtxt(f) for f in sys.argv[2:5])
f = RegularGridInterpolator((np.linspace(5700000, 5700060, 9), np.linspace(3500000, 3500120, 13)), H)
print(np.max(np.abs(f(np.column_stack([Y, X])) - Z)) < 1e-9)
)",
                        {dir.write("h.txt", numbers(heights)), dir.write("x.txt", numbers(xs)),
                         dir.write("y.txt", numbers(ys)), dir.write("z.txt", numbers(zs))});
    EXPECT_EQ(out, "True\n");
}

// Cell counts below 1, a box without area or no heights leave the section without data
// instead of dividing by zero.
TEST(ElevationSectionGrid, RefusesGridsThatCannotHoldHeights) {
    struct TCase {
        int32_t cellsX, cellsY;
        TBBox2d box;
    };
    const TCase cases[] = {{0, 4, boxOf(0, 0, 10, 10)},
                           {4, 0, boxOf(0, 0, 10, 10)},
                           {-3, 4, boxOf(0, 0, 10, 10)},
                           {4, 4, boxOf(0, 0, 0, 10)},
                           {4, 4, boxOf(5, 0, 5, 0)}};
    for (const TCase& c : cases) {
        std::vector<double> heights(100, 1.0);
        auto grid = gridSection("G", c.box, c.cellsX, c.cellsY, heights);
        EXPECT_FALSE(grid->IsLoaded());
        EXPECT_EQ(grid->GetNumCellsX(), 0);
        EXPECT_FALSE(grid->IsDefined(0.0, 0.0));
        EXPECT_EQ(grid->TryGetMesh(), nullptr);
    }
}

// Counts the requests for data and hands each section its heights from the handler.
struct TLoader {
    int32_t requests = 0;
    bool supply = true;
    void onLoad(const TElevationSection& Asection) {
        ++requests;
        // The handler calls back into its section.
        EXPECT_FALSE(Asection.IsLoaded());
        auto grid = Asection.AsType_ElevationSectionGrid();
        ASSERT_NE(grid, nullptr);
        if (supply) {
            std::vector<double> heights =
                terrainHeights(4, 4, static_cast<int32_t>(Asection.GetBBox2D().min.x));
            grid->SetHeightGridData(4, 4, heights.data(), kUndefined);
        }
        EXPECT_EQ(Asection.IsLoaded(), supply);
    }
};

// A thousand sections open without a request; a query loads its own section once; the
// earliest section holding a point answers; a request without data is a failure.
TEST(ElevationModel, LoadsSectionsOnFirstNeedOnly) {
    TLoader loader;
    auto model = TElevationModel::Factory::Get();
    auto evaluator = TElevationEvaluator::Factory::Get(model.get());
    EXPECT_FALSE(evaluator->HasHeight(5.0, 5.0));
    for (int32_t k = 0; k < 1000; ++k) {
        auto grid = TElevationSectionGrid::Factory::Get(
            "S" + std::to_string(k + 1),
            boxOf(k % 40 * 10.0, k / 40 * 10.0, k % 40 * 10.0 + 10.0, k / 40 * 10.0 + 10.0));
        auto general = grid->AsType_ElevationSection();
        general->OnLoadRequested_AddHandler(methodOf<&TLoader::onLoad>(&loader));
        model->AddSection(general.get());
    }
    EXPECT_EQ(model->GetNumSections(), 1000);
    EXPECT_EQ(loader.requests, 0);
    const TBBox2d all = model->CreateBBox2D();
    EXPECT_EQ(all.max.x, 400.0);
    EXPECT_EQ(all.max.y, 250.0);
    EXPECT_EQ(loader.requests, 0);

    // (125, 37) lies in section 3·40 + 12 + 1.
    EXPECT_TRUE(evaluator->HasHeight(125.0, 37.0));
    const double h = evaluator->GetHeight(125.0, 37.0);
    EXPECT_EQ(loader.requests, 1);
    auto section = model->GetSectionAt(3 * 40 + 12);
    EXPECT_TRUE(section->IsLoaded());
    EXPECT_EQ(section->GetHeight(125.0, 37.0), h);
    EXPECT_EQ(loader.requests, 1);
    EXPECT_FALSE(model->GetSectionAt(0)->IsLoaded());

    // A point on a shared border belongs to the earlier section.
    auto border = model->TryGetSection(TFloat2d{130.0, 37.0});
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->GetResourceID(), "S133");
    EXPECT_EQ(model->TryGetSection(TFloat2d{401.0, 5.0}), nullptr);
    EXPECT_FALSE(evaluator->HasHeight(-1.0, 5.0));

    loader.supply = false;
    auto empty = model->GetSectionAt(999);
    EXPECT_FALSE(empty->TryLoad());
    EXPECT_TRUE(empty->LoadFailed());
    model->Reset();
    EXPECT_EQ(model->GetNumSections(), 0);
    EXPECT_FALSE(evaluator->HasHeight(125.0, 37.0));
}

// A grid's triangles split each cell on its lower-left to upper-right diagonal; cut-outs by
// one outline and by an outline with a hole cover what shapely's intersection covers, their
// points carry the terrain's heights, and a cut covers the rest.
TEST(ElevationModel, CutOutsCoverWhatShapelyFinds) {
    auto model = TElevationModel::Factory::Get();
    auto evaluator = TElevationEvaluator::Factory::Get(model.get());
    addSection(*model, *gridSection("A", boxOf(0, 0, 50, 40), 10, 8, terrainHeights(10, 8)));
    addSection(*model, *gridSection("B", boxOf(50, 0, 100, 40), 10, 8, terrainHeights(10, 8, 10)));

    auto mesh = model->GetSectionAt(0)->TryGetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetNumOfTriangles(), 160);
    int32_t a = 0, b = 0, c = 0;
    mesh->GetTriangleIndicesAt(a, b, c, 0);
    EXPECT_EQ(mesh->GetPointAt(c).x - mesh->GetPointAt(a).x, 5.0);
    EXPECT_EQ(mesh->GetPointAt(c).y - mesh->GetPointAt(a).y, 5.0);

    using TRing = std::vector<TFloat2d>;
    struct TCase {
        std::vector<TRing> rings;
        std::string wkt;
    };
    const TCase cases[] = {
        {{{{10.3, 5.1}, {80.7, 12.2}, {63.3, 38.9}, {22.2, 30.0}}},
         "Polygon([(10.3,5.1),(80.7,12.2),(63.3,38.9),(22.2,30.0)])"},
        // Clockwise outline with a hole; and the part beyond the terrain falls away.
        {{{{-20.0, -10.0}, {-20.0, 30.0}, {70.0, 30.0}, {70.0, -10.0}},
          {{30.0, 10.0}, {52.0, 10.0}, {41.0, 21.0}}},
         "Polygon([(-20,-10),(-20,30),(70,30),(70,-10)], [[(30,10),(52,10),(41,21)]])"},
    };
    test::TTempDir dir;
    for (const TCase& one : cases) {
        TArray_Polygon3D polygons;
        for (const TRing& ring : one.rings) {
            TPolygon3D polygon;
            for (const TFloat2d& p : ring)
                polygon.Add(TFloat3d{p.x, p.y, 0.0});
            polygons.Add(&polygon);
        }
        auto crop = model->TryGetRestrictedMesh(&polygons, TMeshOperation_Crop, THeightFrom_Source);
        auto cut = model->TryGetRestrictedMesh(&polygons, TMeshOperation_Cut, THeightFrom_Source);
        ASSERT_NE(crop, nullptr);
        ASSERT_NE(cut, nullptr);
        std::ostringstream text;
        text.precision(17);
        for (const auto* part : {crop.get(), cut.get()}) {
            text << "M\n";
            for (int32_t t = 0; t < part->GetNumOfTriangles(); ++t) {
                part->GetTriangleIndicesAt(a, b, c, t);
                for (int32_t k : {a, b, c}) {
                    const TFloat3d p = part->GetPointAt(k);
                    ASSERT_TRUE(evaluator->HasHeight(p.x, p.y)) << p.x << " " << p.y;
                    EXPECT_NEAR(p.z, evaluator->GetHeight(p.x, p.y), 1e-9);
                    text << p.x << ' ' << p.y << ' ';
                }
                text << '\n';
            }
        }
        const std::string out = test::runPython(R"(
import sys
from shapely.geometry import Polygon, box
parts, area = [], 0.0
for line in open(sys.argv[1]):
    if line.startswith('M'):
        parts.append(0.0)
        continue
    v = [float(x) for x in line.split()]
    parts[-1] += 0.5 * ((v[2] - v[0]) * (v[5] - v[1]) - (v[4] - v[0]) * (v[3] - v[1]))
want = eval(sys.argv[2]).intersection(box(0, 0, 100, 40)).area
print(abs(parts[0] - want) / want < 1e-6, abs(parts[1] - (4000 - want)) / want < 1e-6)
)",
                                                {dir.write("m.txt", text.str()), one.wkt});
        EXPECT_EQ(out, "True True\n") << one.wkt;
    }
}

// A profile has a vertex at each end and at every cell line it crosses, in order, each with
// the terrain's height; a gap in the terrain leaves no vertex.
TEST(ElevationModel, ProfilesStopAtEveryCellLine) {
    auto model = TElevationModel::Factory::Get();
    auto evaluator = TElevationEvaluator::Factory::Get(model.get());
    addSection(*model, *gridSection("A", boxOf(0, 0, 50, 40), 10, 8, terrainHeights(10, 8)));
    std::unique_ptr<TPolyline3D> profile;
    ASSERT_TRUE(model->TryCreateIntersectionPolyline(profile, TFloat2d{1.3, 2.2}, TFloat2d{47.9, 33.3}));
    ASSERT_NE(profile, nullptr);
    std::ostringstream text;
    text.precision(17);
    for (int32_t k = 0; k < profile->GetNumPoints(); ++k) {
        const TFloat3d p = profile->GetPointAt(k);
        EXPECT_EQ(p.z, evaluator->GetHeight(p.x, p.y));
        text << p.x << ' ' << p.y << '\n';
    }
    test::TTempDir dir;
    const std::string out = test::runPython(R"(
import sys
import numpy as np
P = np.loadtxt(sys.argv[1])
a, b = np.array([1.3, 2.2]), np.array([47.9, 33.3])
t = [0.0, 1.0]
t += [(x - a[0]) / (b[0] - a[0]) for x in np.arange(0, 51, 5.0) if 0 < (x - a[0]) / (b[0] - a[0]) < 1]
t += [(y - a[1]) / (b[1] - a[1]) for y in np.arange(0, 41, 5.0) if 0 < (y - a[1]) / (b[1] - a[1]) < 1]
want = a + np.outer(np.unique(np.round(t, 12)), b - a)
print(len(P) == len(want) and np.max(np.abs(P - want)) < 1e-9)
)",
                                            {dir.write("p.txt", text.str())});
    EXPECT_EQ(out, "True\n");
    EXPECT_FALSE(model->TryCreateIntersectionPolyline(profile, TFloat2d{60.0, 0.0}, TFloat2d{70.0, 10.0}));
}

// The port writes type-30 and type-58 records that a fixed-column reader of its own and the
// port itself read back to the millimetre; a coordinate beyond ten columns writes nothing.
TEST(PortREB, WritesRecordsThatReadBack) {
    auto model = TElevationModel::Factory::Get();
    addSection(*model, *gridSection("A", boxOf(3500000.25, 5700000.5, 3500050.25, 5700040.5), 5, 4,
                                    terrainHeights(5, 4)));
    auto port = TPortREB::Factory::Get();
    port->AddMesh(model->GetSectionAt(0)->TryGetMesh().get());
    test::TTempDir dir;
    const std::string file = dir.file("terrain.reb");
    ASSERT_TRUE(port->TryExport(loc(file).get()));
    auto back = TPortREB::Factory::TryLoad(loc(file).get());
    ASSERT_NE(back, nullptr);
    auto written = port->GetMesh(), read = back->GetMesh();
    ASSERT_EQ(read->GetNumPoints(), 30);
    ASSERT_EQ(read->GetNumOfTriangles(), 40);
    for (int32_t k = 0; k < 30; ++k) {
        EXPECT_NEAR(read->GetPointAt(k).x, written->GetPointAt(k).x, 5e-4);
        EXPECT_NEAR(read->GetPointAt(k).z, written->GetPointAt(k).z, 5e-4);
    }
    const std::string out = test::runPython(R"(
import sys
pts, tri = {}, []
for line in open(sys.argv[1]):
    line = line.rstrip('\n')
    if line[:2] == '30':
        assert len(line) == 80
        pts[line[2:20].strip()] = [int(line[c:c + 10]) / 1000 for c in (50, 60, 70)]
    elif line[:2] == '58':
        tri.append([pts[line[c:c + 10].strip()] for c in (20, 30, 40)])
print(len(pts), len(tri), min(p[0] for p in pts.values()), max(p[1] for p in pts.values()))
)",
                                            {file});
    EXPECT_EQ(out, "30 40 3500000.25 5700040.5\n");

    auto far = TElevationSectionGrid::Factory::Get("F", boxOf(-1e7, 0, -1e7 + 10, 10));
    std::vector<double> h(4, 1.0);
    far->SetHeightGridData(1, 1, h.data(), kUndefined);
    auto tooWide = TPortREB::Factory::Get();
    tooWide->AddMesh(far->TryGetMesh().get());
    const std::string none = dir.file("none.reb");
    EXPECT_FALSE(tooWide->TryExport(loc(none).get()));
    EXPECT_FALSE(std::filesystem::exists(none));
}

// Damaged files give no port instead of a mesh read past a record's end.
TEST(PortREB, RefusesDamagedFiles) {
    const std::string point = "30" + std::string(18, ' ') + std::string(30, ' ');
    const std::string good = point + "     10000     20000      3000";
    struct TCase {
        std::string points, triangles;
        bool ok;
    };
    const std::string p1 = "301" + good.substr(3) + "\n", p2 = "302" + good.substr(3) + "\n";
    const std::string p3 = "303" + good.substr(3) + "\n";
    const std::string t = "58" + std::string(18, ' ') + "         1         2         3\n";
    const TCase cases[] = {
        {p1 + p2 + p3 + t, "", true},
        {p1 + p2 + p3.substr(0, 60) + "\n" + t, "", false},
        {p1 + p2 + "303" + good.substr(3, 57) + "     1x000      3000\n" + t, "", false},
        {p1 + p2 + p3 + t.substr(0, 40) + "\n", "", false},
        {p1 + p2 + t, "", false},
        {p1 + p2 + p3, t, true},
    };
    test::TTempDir dir;
    for (const TCase& c : cases) {
        std::unique_ptr<TPortREB> port;
        if (c.triangles.empty())
            port = TPortREB::Factory::TryLoad(loc(dir.write("one.reb", c.points)).get());
        else
            port = TPortREB::Factory::TryLoad(loc(dir.write("p.d45", c.points)).get(),
                                              loc(dir.write("t.d58", c.triangles)).get());
        EXPECT_EQ(port != nullptr, c.ok) << c.points;
    }
    EXPECT_EQ(TPortREB::Factory::TryLoad(loc(dir.file("missing.reb")).get()), nullptr);
}

} // namespace
} // namespace vx
