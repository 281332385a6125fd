// The iso generator, judged by contourpy, gdal_contour and shapely on the same node grids,
// and driven as the noise export drives it: a border ring of default values, limit after
// limit on one generator.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/binding/iso.h"
#include "engine/binding/polygons.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

using test::runPython;
using test::TTempDir;

constexpr const char* JUDGE = VX_SOURCE_DIR "/tests/support/python/iso_judge.py";

struct TNode {
    double x, y, z, value;
};

// A grid of nodes given row by row.
struct TGridCase {
    int32_t rows = 0;
    int32_t columns = 0;
    std::vector<TNode> nodes;
    const TNode& at(int32_t r, int32_t c) const { return nodes[static_cast<size_t>(r) * columns + c]; }
};

TGridCase makeGrid(int32_t Arows, int32_t Acolumns, const std::function<TNode(int32_t, int32_t)>& Anode) {
    TGridCase grid{Arows, Acolumns, {}};
    for (int32_t r = 0; r < Arows; ++r)
        for (int32_t c = 0; c < Acolumns; ++c)
            grid.nodes.push_back(Anode(r, c));
    return grid;
}

std::unique_ptr<TIsoGridGenerator> generatorOf(const TGridCase& Agrid, const std::vector<double>& Alevels) {
    auto generator = TIsoGridGenerator::Factory::Get(Agrid.rows, Agrid.columns);
    EXPECT_NE(generator, nullptr);
    for (int32_t r = 0; generator && r < Agrid.rows; ++r)
        for (int32_t c = 0; c < Agrid.columns; ++c) {
            const TNode& n = Agrid.at(r, c);
            generator->SetPositionAt(r, c, {n.x, n.y, n.z});
            generator->SetValueAt(r, c, n.value);
        }
    for (const double level : Alevels)
        generator->AddLevel(level);
    return generator;
}

// A smooth field of a few seeded waves and bumps over the unit square.
std::function<double(double, double)> smoothField(unsigned Aseed) {
    std::mt19937 random(Aseed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    struct TBump {
        double cx, cy, width, height;
    };
    std::vector<TBump> bumps;
    for (int i = 0; i < 5; ++i)
        bumps.push_back({u(random), u(random), 0.08 + 0.2 * u(random), 20 * (u(random) - 0.4)});
    const double fx = 2 + 4 * u(random), fy = 2 + 4 * u(random), phase = 6 * u(random);
    return [=](double Ax, double Ay) {
        double v = 3 * std::sin(fx * Ax + phase) * std::cos(fy * Ay) + 4 * Ax;
        for (const TBump& b : bumps)
            v += b.height *
                 std::exp(-((Ax - b.cx) * (Ax - b.cx) + (Ay - b.cy) * (Ay - b.cy)) / (b.width * b.width));
        return v;
    };
}

std::string number(double Avalue) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", Avalue);
    return text;
}

void writePoints(std::ostringstream& Aout, const std::vector<TFloat3d>& Apoints) {
    Aout << '[';
    for (size_t i = 0; i < Apoints.size(); ++i)
        Aout << (i ? "," : "") << '[' << number(Apoints[i].x) << ',' << number(Apoints[i].y) << ']';
    Aout << ']';
}

template <class Chain>
std::vector<TFloat3d> pointsOf(Chain& Achain) {
    std::vector<TFloat3d> points;
    for (int32_t i = 0; i < Achain.GetNumPoints(); ++i)
        points.push_back(Achain.GetPointAt(i));
    return points;
}

std::vector<TFloat3d> ringOf(TPolygon2D& Aring) {
    std::vector<TFloat3d> points;
    for (int32_t i = 0; i < Aring.GetNumPoints(); ++i) {
        const TFloat2d p = Aring.GetPointAt(i);
        points.push_back({p.x, p.y, 0});
    }
    return points;
}

double upperOf(const std::vector<double>& Alevels, size_t Aindex) {
    double upper = std::numeric_limits<double>::infinity();
    for (const double level : Alevels)
        if (level > Alevels[Aindex])
            upper = std::min(upper, level);
    return upper;
}

// What the judge printed, by kind and index: the numbers after them.
using TVerdict = std::map<std::string, std::map<int, std::vector<double>>>;

// Writes the grid, our lines and areas of every level (and, when asked, each area's
// triangles from CreateGeometry) and lets the judge compare them.
TVerdict judge(const TGridCase& Agrid, const std::vector<double>& Alevels, bool Agdal,
               bool Atriangles = false) {
    auto generator = generatorOf(Agrid, Alevels);
    std::ostringstream json;
    json << "{\"rows\":" << Agrid.rows << ",\"columns\":" << Agrid.columns
         << ",\"gdal\":" << (Agdal ? "true" : "false");
    for (const char* axis : {"x", "y", "z"}) {
        json << ",\"" << axis << "\":[";
        for (size_t i = 0; i < Agrid.nodes.size(); ++i) {
            const TNode& n = Agrid.nodes[i];
            json << (i ? "," : "") << number(axis[0] == 'x' ? n.x : axis[0] == 'y' ? n.y : n.value);
        }
        json << ']';
    }
    json << ",\"lines\":[";
    for (size_t i = 0; i < Alevels.size(); ++i) {
        auto lines = generator->CreateLinesAt(static_cast<int32_t>(i));
        json << (i ? "," : "") << "{\"level\":" << number(Alevels[i]) << ",\"polylines\":[";
        for (int32_t k = 0; k < lines->GetNumPolylines(); ++k) {
            json << (k ? "," : "");
            writePoints(json, pointsOf(*lines->GetPolylineAt(k)));
        }
        json << "],\"polygons\":[";
        for (int32_t k = 0; k < lines->GetNumPolygons(); ++k) {
            json << (k ? "," : "");
            writePoints(json, pointsOf(*lines->GetPolygonAt(k)));
        }
        json << "]}";
    }
    json << "],\"bands\":[";
    auto meshes = generator->CreateXYMeshes();
    auto geometry = Atriangles ? generator->CreateGeometry() : nullptr;
    for (int32_t i = 0; i < meshes->GetNumLevels(); ++i) {
        const double upper = upperOf(Alevels, static_cast<size_t>(i));
        json << (i ? "," : "") << "{\"lower\":" << number(meshes->GetLevelValue(i))
             << ",\"upper\":" << (std::isinf(upper) ? "null" : number(upper)) << ",\"rings\":[";
        auto mesh = meshes->GetMeshAt(i);
        for (int32_t k = 0; k < mesh->GetNumPolygons(); ++k) {
            json << (k ? "," : "");
            writePoints(json, ringOf(*mesh->GetPolygonAt(k)));
        }
        json << ']';
        if (geometry) {
            json << ",\"triangles\":[";
            for (int32_t t = 0; t < geometry->GetNumTriangles(i); ++t) {
                int32_t a = -1, b = -1, c = -1;
                geometry->GetTriangleAt(a, b, c, i, t);
                std::vector<TFloat3d> corners;
                for (const int32_t index : {a, b, c}) {
                    EXPECT_GE(index, 0);
                    EXPECT_LT(index, geometry->GetNumPoints());
                    corners.push_back(geometry->GetPointAt(index));
                }
                json << (t ? "," : "");
                writePoints(json, corners);
            }
            json << ']';
        }
        json << '}';
    }
    json << "]}";
    TTempDir dir;
    std::istringstream out(
        runPython("exec(open('" + std::string(JUDGE) + "').read())", {dir.write("case.json", json.str())}));
    TVerdict verdict;
    std::string kind;
    int index = 0;
    for (std::string line; std::getline(out, line);) {
        std::istringstream fields(line);
        fields >> kind >> index;
        for (double v; fields >> v;)
            verdict[kind][index].push_back(v);
    }
    return verdict;
}

// Lines coincide with contourpy's, areas equal its filled areas, and every area is valid.
void expectAgreement(const TVerdict& Averdict, size_t AnumLevels) {
    ASSERT_EQ(Averdict.at("line").size(), AnumLevels);
    ASSERT_EQ(Averdict.at("band").size(), AnumLevels);
    for (const auto& [i, line] : Averdict.at("line"))
        EXPECT_LT(line[0], 1e-9) << "level " << i;
    for (const auto& [i, band] : Averdict.at("band")) {
        EXPECT_NEAR(band[0], band[1], 1e-9 * std::max(1.0, band[1])) << "level " << i;
        EXPECT_LT(band[2], 1e-9) << "level " << i;
        EXPECT_EQ(band[3], 1) << "invalid area at level " << i;
        EXPECT_EQ(band[4], 0) << "spikes at level " << i;
        EXPECT_LT(band[5], 1e-9) << "holes not inside fills at level " << i;
    }
}

// Twelve levels spread over the grid's values.
std::vector<double> twelveLevels(const TGridCase& Agrid) {
    double low = Agrid.nodes[0].value, high = low;
    for (const TNode& n : Agrid.nodes) {
        low = std::min(low, n.value);
        high = std::max(high, n.value);
    }
    std::vector<double> levels;
    for (int i = 0; i < 12; ++i)
        levels.push_back(low + (i + 0.5) * (high - low) / 12);
    return levels;
}

TEST(MorvexIso, LinesAndAreasMatchContourpyOnThreeKindsOfGrid) {
    const int32_t rows = 36, columns = 44;
    struct TKind {
        const char* name;
        std::function<std::pair<double, double>(int32_t, int32_t)> place;
    };
    const std::vector<TKind> kinds{
        {"regular",
         [](int32_t r, int32_t c) {
             return std::pair{10.0 * c, 10.0 * r};
         }},
        {"sheared",
         [](int32_t r, int32_t c) {
             return std::pair{10.0 * c + 4.0 * r, 7.0 * r - 1.5 * c};
         }},
        {"curvilinear",
         [](int32_t r, int32_t c) {
             const double radius = 100 + 6.0 * r, angle = 0.02 * c;
             return std::pair{radius * std::cos(angle), radius * std::sin(angle)};
         }},
    };
    unsigned seed = 11;
    for (const TKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const auto field = smoothField(seed++);
        const TGridCase grid = makeGrid(rows, columns, [&](int32_t r, int32_t c) {
            const auto [x, y] = kind.place(r, c);
            return TNode{x, y, 0.5 * r, field(double(c) / columns, double(r) / rows)};
        });
        const std::vector<double> levels = twelveLevels(grid);
        expectAgreement(judge(grid, levels, false), levels.size());
    }
}

// gdal_contour reads the same values from a GeoTIFF whose rows run southwards, so the grid
// here is mirrored in plan.
TEST(MorvexIso, AreasMatchGdalContourOnARegularGrid) {
    const auto field = smoothField(5);
    const TGridCase grid = makeGrid(30, 40, [&](int32_t r, int32_t c) {
        return TNode{double(c), -double(r), 0, field(c / 40.0, r / 30.0)};
    });
    // gdal_contour writes the levels with seven digits: short ones keep its bands apart.
    std::vector<double> levels = twelveLevels(grid);
    for (double& level : levels)
        level = std::round(level * 1000) / 1000;
    const TVerdict verdict = judge(grid, levels, true);
    expectAgreement(verdict, levels.size());
    ASSERT_GE(verdict.at("gdal").size(), 5u);
    for (const auto& [i, gdal] : verdict.at("gdal"))
        EXPECT_LT(gdal[0], 1e-9) << "level " << i;
}

// The noise export's grid: the result's nodes inside a ring of nodes that repeat the edge
// positions with the default value.
TGridCase noiseGrid(int32_t Arows, int32_t Acolumns, double Adefault,
                    const std::function<double(int32_t, int32_t)>& Avalue) {
    return makeGrid(Arows + 2, Acolumns + 2, [&](int32_t r, int32_t c) {
        const int32_t ir = std::clamp(r, 1, Arows), ic = std::clamp(c, 1, Acolumns);
        const bool border = r != ir || c != ic;
        return TNode{5.0 * ic, 5.0 * ir, 0.0, border ? Adefault : Avalue(ir, ic)};
    });
}

TEST(MorvexIso, NoiseGridAreasAndLimitsCloseAlongTheEdge) {
    // High levels at the left edge and a hot spot touching the top edge.
    const auto level = [](int32_t r, int32_t c) {
        return 75 - 1.2 * c + 14 * std::exp(-((r - 20.0) * (r - 20.0) + (c - 12.0) * (c - 12.0)) / 30.0) +
               2 * std::sin(r / 3.0);
    };
    const struct {
        const char* name;
        double defaultValue;
        double shift;
    } cases[] = {{"isophones", 0.0, 0.0}, {"differences", -1e7, -60.0}};
    for (const auto& kind : cases) {
        SCOPED_TRACE(kind.name);
        const TGridCase grid = noiseGrid(20, 30, kind.defaultValue,
                                         [&](int32_t r, int32_t c) { return level(r, c) + kind.shift; });
        std::vector<double> levels;
        for (double l = 45; l <= 85; l += 5)
            levels.push_back(l + kind.shift);
        const TVerdict verdict = judge(grid, levels, false);
        for (const auto& [i, band] : verdict.at("band")) {
            EXPECT_EQ(band[3], 1) << "invalid area at level " << i;
            EXPECT_EQ(band[4], 0) << "spikes at level " << i;
            EXPECT_LT(band[5], 1e-9) << "level " << i;
            EXPECT_LT(band[2], 1e-9) << "level " << i;
        }
        // A limit reaching the edge: one closed line each, no open ones, enclosing what
        // contourpy fills above the limit.
        auto generator = generatorOf(grid, {});
        for (const double limit : {55.0, 70.0}) {
            generator->ClearLevels();
            generator->AddLevel(limit + kind.shift);
            auto lines = generator->CreateLinesAt(0);
            EXPECT_EQ(lines->GetNumPolylines(), 0);
            ASSERT_GE(lines->GetNumPolygons(), 1);
            double area = 0;
            for (int32_t i = 0; i < lines->GetNumPolygons(); ++i)
                area += lines->GetPolygonAt(i)->GetArea(TProjectionPlane_XY);
            double expected = 0;
            for (int32_t i = 0; i < static_cast<int32_t>(levels.size()); ++i)
                if (levels[i] >= limit + kind.shift)
                    expected += verdict.at("band").at(i)[1];
            EXPECT_NEAR(area, expected, 1e-9 * expected) << limit;
        }
    }
}

TEST(MorvexIso, GeometryTrianglesCoverEachAreaOnce) {
    const std::vector<double> levels{-2, 0.5, 3, 7};
    const auto field = smoothField(23);
    const TGridCase grid = makeGrid(18, 22, [&](int32_t r, int32_t c) {
        return TNode{2.0 * c, 2.0 * r, 0.1 * c, field(c / 22.0, r / 18.0)};
    });
    const TVerdict verdict = judge(grid, levels, false, true);
    ASSERT_EQ(verdict.at("tri").size(), levels.size());
    for (const auto& [i, tri] : verdict.at("tri")) {
        EXPECT_LT(std::abs(tri[0]), 1e-9) << "overlap or gap at level " << i;
        EXPECT_LT(std::abs(tri[1]), 1e-9) << "level " << i;
        EXPECT_LT(tri[2], 1e-9) << "level " << i;
    }
    // Every index of rings and lines lies in the point list, and each list rebuilds as
    // the engine's polygon or polyline of the same points.
    auto generator = generatorOf(grid, levels);
    auto geometry = generator->CreateGeometry();
    ASSERT_EQ(geometry->GetNumLevels(), 4);
    EXPECT_EQ(geometry->GetLevelValue(2), 3);
    const int32_t points = geometry->GetNumPoints();
    for (int32_t level = 0; level < 4; ++level) {
        EXPECT_GT(geometry->GetNumPolygons(level) + geometry->GetNumPolylines(level), 0);
        for (int32_t p = 0; p < geometry->GetNumPolygons(level); ++p) {
            auto polygon = geometry->CreatePolygon(level, p);
            ASSERT_EQ(polygon->GetNumPoints(), geometry->GetNumPolygonPoints(level, p));
            for (int32_t k = 0; k < polygon->GetNumPoints(); ++k) {
                const int32_t index = geometry->GetPolygonIndexAt(level, p, k);
                ASSERT_TRUE(index >= 0 && index < points);
                EXPECT_EQ(geometry->GetPointAt(index).x, polygon->GetPointAt(k).x);
            }
        }
        for (int32_t p = 0; p < geometry->GetNumPolylines(level); ++p) {
            auto line = geometry->CreatePolyline(level, p);
            ASSERT_EQ(line->GetNumPoints(), geometry->GetNumPolylinePoints(level, p));
            for (int32_t k = 0; k < line->GetNumPoints(); ++k) {
                const int32_t index = geometry->GetPolylineIndexAt(level, p, k);
                ASSERT_TRUE(index >= 0 && index < points);
                EXPECT_EQ(geometry->GetPointAt(index).y, line->GetPointAt(k).y);
            }
        }
    }
    // Outside: nil, -1 and nothing.
    int32_t a = 7, b = 7, c = 7;
    geometry->GetTriangleAt(a, b, c, 4, 0);
    EXPECT_EQ(std::vector<int32_t>({a, b, c}), std::vector<int32_t>({-1, -1, -1}));
    geometry->GetTriangleAt(a, b, c, 0, geometry->GetNumTriangles(0));
    EXPECT_EQ(a, -1);
    EXPECT_EQ(geometry->CreatePolygon(0, geometry->GetNumPolygons(0)), nullptr);
    EXPECT_EQ(geometry->CreatePolyline(-1, 0), nullptr);
    EXPECT_EQ(geometry->GetPolygonIndexAt(0, 0, -1), -1);
    EXPECT_EQ(geometry->GetNumTriangles(9), 0);
}

// One cell (or a few) whose corners decide a saddle or lie on the level. Corners in the
// order (0,0), (0,1), (1,1), (1,0) at x = column, y = row.
TEST(MorvexIso, SaddlesAndValuesOnALevel) {
    const struct {
        const char* name;
        std::vector<double> values; // row by row
        int32_t rows;
        double level;
        int32_t polylines;
        int32_t polygons;
        double lineArea; // signed, of the closed lines
        double meshArea;
    } cases[] = {
        // Mean 0.5 on the level: the centre counts as above and joins the high corners
        // (contourpy, which counts a value on a level as below, cuts them off instead).
        {"saddle joined at the mean", {1, 0, 0, 1}, 2, 0.5, 2, 0, 0, 0.75},
        {"saddle joined below the mean", {1, 0, 0, 1}, 2, 0.4, 2, 0, 0, 1 - 2 * 0.5 * 0.4 * 0.4},
        {"saddle cut above the mean", {1, 0, 0, 1}, 2, 0.6, 2, 0, 0, 2 * 0.5 * 0.4 * 0.4},
        {"corner on the level", {1, 0, 0, 0}, 2, 1, 0, 0, 0, 0},
        {"flat grid on the level", {2, 2, 2, 2}, 2, 2, 0, 0, 0, 1},
        {"centre on the level", {0, 0, 0, 0, 1, 0, 0, 0, 0}, 3, 1, 0, 0, 0, 0},
        {"peak", {0, 0, 0, 0, 1, 0, 0, 0, 0}, 3, 0.5, 0, 1, 0.5, 0.5},
        {"valley", {1, 1, 1, 1, 0, 1, 1, 1, 1}, 3, 0.5, 0, 1, -0.5, 3.5},
        // The node without a value lies below even the lowest level: the area ends at its
        // neighbours.
        {"no value", {1, 1, 1, 1, NAN, 1, 1, 1, 1}, 3, -1e300, 0, 1, -2, 2},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const int32_t columns = static_cast<int32_t>(item.values.size()) / item.rows;
        const TGridCase grid = makeGrid(item.rows, columns, [&](int32_t r, int32_t c) {
            return TNode{double(c), double(r), 0, item.values[static_cast<size_t>(r) * columns + c]};
        });
        auto generator = generatorOf(grid, {item.level});
        auto lines = generator->CreateLinesAt(0);
        EXPECT_EQ(lines->GetNumPolylines(), item.polylines);
        ASSERT_EQ(lines->GetNumPolygons(), item.polygons);
        double lineArea = 0;
        for (int32_t i = 0; i < lines->GetNumPolygons(); ++i)
            lineArea += lines->GetPolygonAt(i)->GetArea(TProjectionPlane_XY);
        EXPECT_NEAR(lineArea, item.lineArea, 1e-12);
        auto mesh = generator->CreateXYMeshes()->GetMeshAt(0);
        double meshArea = 0;
        for (int32_t i = 0; i < mesh->GetNumPolygons(); ++i)
            meshArea += mesh->GetPolygonAt(i)->GetArea();
        EXPECT_NEAR(meshArea, item.meshArea, 1e-12);
    }
}

// Rows running southwards mirror the grid in plan; lines and areas still turn
// counter-clockwise around the higher values.
TEST(MorvexIso, MirroredGridKeepsTheOrientation) {
    const TGridCase grid = makeGrid(3, 3, [](int32_t r, int32_t c) {
        return TNode{double(c), -double(r), 0, r == 1 && c == 1 ? 1.0 : 0.0};
    });
    auto generator = generatorOf(grid, {0.5});
    auto lines = generator->CreateLinesAt(0);
    ASSERT_EQ(lines->GetNumPolygons(), 1);
    EXPECT_NEAR(lines->GetPolygonAt(0)->GetArea(TProjectionPlane_XY), 0.5, 1e-12);
    auto mesh = generator->CreateXYMeshes()->GetMeshAt(0);
    ASSERT_EQ(mesh->GetNumPolygons(), 1);
    EXPECT_NEAR(mesh->GetPolygonAt(0)->GetArea(), 0.5, 1e-12);
}

TEST(MorvexIso, LevelsServeLimitAfterLimitAndIndicesOutsideGiveNil) {
    const TGridCase grid = makeGrid(5, 5, [](int32_t r, int32_t c) {
        return TNode{double(c), double(r), 0, 4 - std::abs(r - 2.0) - std::abs(c - 2.0)};
    });
    auto generator = generatorOf(grid, {1, 3});
    generator->ClearLevels();
    generator->AddLevel(3.5);
    auto lines = generator->CreateLinesAt(0);
    ASSERT_EQ(lines->GetNumPolygons(), 1);
    EXPECT_NEAR(lines->GetPolygonAt(0)->GetArea(TProjectionPlane_XY), 4 * 0.5 * 0.5 * 0.5, 1e-12);
    EXPECT_EQ(generator->CreateLinesAt(1), nullptr);
    EXPECT_EQ(generator->CreateLinesAt(-1), nullptr);
    // A level with nothing above it: an empty result, never nil.
    generator->ClearLevels();
    generator->AddLevel(10);
    lines = generator->CreateLinesAt(0);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->GetNumPolygons() + lines->GetNumPolylines(), 0);
    EXPECT_EQ(lines->GetPolygonAt(0), nullptr);
    EXPECT_EQ(lines->GetPolylineAt(-1), nullptr);
    // Unsorted levels: each area reaches up to the next greater level.
    generator->ClearLevels();
    for (const double level : {3.0, 1.0, 10.0, 2.0})
        generator->AddLevel(level);
    auto meshes = generator->CreateXYMeshes();
    ASSERT_EQ(meshes->GetNumLevels(), 4);
    const auto areaAt = [&](int32_t i) {
        double area = 0;
        auto mesh = meshes->GetMeshAt(i);
        for (int32_t k = 0; k < mesh->GetNumPolygons(); ++k)
            area += mesh->GetPolygonAt(k)->GetArea();
        return area;
    };
    // The pyramid's area at or above h is 2 (4 - h)² (a square turned by 45°) as long as it
    // fits into the grid; at 1 the grid's four corners are cut off.
    const auto above = [](double h) { return 2 * (4 - h) * (4 - h); };
    EXPECT_NEAR(areaAt(0), above(3), 1e-12);
    EXPECT_NEAR(areaAt(1), 16 - 4 * 0.5 - above(2), 1e-12);
    EXPECT_EQ(meshes->GetMeshAt(2)->GetNumPolygons(), 0);
    EXPECT_NEAR(areaAt(3), above(2) - above(3), 1e-12);
    EXPECT_EQ(meshes->GetLevelValue(1), 1);
    EXPECT_EQ(meshes->GetMeshAt(4), nullptr);
    EXPECT_EQ(meshes->GetLevelValue(-1), 0);
    // Positions and values outside the grid change nothing.
    generator->SetValueAt(5, 0, 100);
    generator->SetValueAt(0, -1, 100);
    generator->SetPositionAt(2, 5, {50, 50, 0});
    EXPECT_NEAR(areaAt(0), above(3), 1e-12);
    EXPECT_EQ(generator->CreateXYMeshes()->GetMeshAt(2)->GetNumPolygons(), 0);
    // Moving the nodes after a result: the next result follows them (twice as far apart,
    // four times the area).
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 5; ++c)
            generator->SetPositionAt(r, c, {2.0 * c, 2.0 * r, 0});
    meshes = generator->CreateXYMeshes();
    EXPECT_NEAR(areaAt(0), 4 * above(3), 1e-12);
    // No levels: an empty result.
    generator->ClearLevels();
    EXPECT_EQ(generator->CreateXYMeshes()->GetNumLevels(), 0);
    EXPECT_EQ(generator->CreateGeometry()->GetNumPoints(), 0);
}

TEST(MorvexIso, FactoryRefusesEmptyAndOversizedGrids) {
    for (const auto& [rows, columns] :
         {std::pair{0, 5}, {5, 0}, {-1, 5}, {1 << 13, 1 << 12}, {1 << 30, 1 << 30}})
        EXPECT_EQ(TIsoGridGenerator::Factory::Get(rows, columns), nullptr) << rows << " x " << columns;
    auto line = TIsoGridGenerator::Factory::Get(1, 3);
    ASSERT_NE(line, nullptr);
    line->AddLevel(0);
    EXPECT_EQ(line->CreateLinesAt(0)->GetNumPolygons(), 0);
}

} // namespace
} // namespace vx
