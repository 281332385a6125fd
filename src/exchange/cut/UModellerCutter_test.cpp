#include "exchange/cut/UModellerCutter.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "PolygonJudge.h"
#include "TestSupport.h"
#include "core/UDBSort.h"
#include "exchange/cut/UModellerCut.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

using test::TTestRing;
using test::TTestSet;

// A seeded terrain over [0, Anx] x [0, Any] with unit cells, each split along a random
// diagonal, random heights, and some triangles left out so that the mesh has holes.
std::unique_ptr<ToglObject> randomTerrain(uint32_t Aseed, int32_t Anx, int32_t Any) {
    std::mt19937 random(Aseed);
    std::uniform_real_distribution<double> height(90.0, 110.0);
    std::bernoulli_distribution keep(0.97), flip(0.5);
    auto object = std::make_unique<ToglObject>(8);
    for (int32_t j = 0; j <= Any; ++j)
        for (int32_t i = 0; i <= Anx; ++i)
            object->vertices().add(i, j, height(random), 0.0, 0.0);
    ToglObjectIndices& tries = object->getItemIndices(object->newItem(OGL_FACE_TRIANGLES, nullptr));
    auto at = [&](int32_t Ai, int32_t Aj) { return Aj * (Anx + 1) + Ai + 1; };
    for (int32_t j = 0; j < Any; ++j)
        for (int32_t i = 0; i < Anx; ++i) {
            const int32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            const bool f = flip(random);
            if (keep(random))
                f ? tries.addTriangle(true, a, b, c) : tries.addTriangle(true, a, b, d);
            if (keep(random))
                f ? tries.addTriangle(true, a, c, d) : tries.addTriangle(true, b, c, d);
        }
    object->calcBounding();
    return object;
}

// A rectilinear polygon on eighths (never on the unit grid lines), under a skyline of
// random column heights, with rectangular holes: every crossing with the terrain's edges
// is a number single precision holds, so areas can be compared to the last bits.
TTestSet rectilinearSet(uint32_t Aseed, double Asize) {
    std::mt19937 random(Aseed);
    auto eighth = [&](double Alo, double Ahi) {
        std::uniform_int_distribution<int> n(static_cast<int>(Alo), static_cast<int>(Ahi) - 1);
        return n(random) + (2 * static_cast<int>(random() % 4) + 1) / 8.0;
    };
    TTestRing outer;
    const double bottom = eighth(1, 3);
    const int columns = 6;
    const double width = (Asize - 4) / columns;
    std::vector<double> tops;
    for (int c = 0; c < columns; ++c)
        tops.push_back(eighth(Asize * 0.6, Asize - 1));
    const double left = 2.125;
    outer.emplace_back(left, bottom);
    outer.emplace_back(left + columns * width + 0.25, bottom);
    for (int c = columns - 1; c >= 0; --c) {
        const double x1 = c == columns - 1 ? left + columns * width + 0.25 : left + (c + 1) * width + 0.125;
        const double x0 = c == 0 ? left : left + c * width + 0.125;
        outer.emplace_back(x1, tops[c]);
        outer.emplace_back(x0, tops[c]);
    }
    TTestSet set{test::turned(outer, false)};
    for (int h = 0; h < 3; ++h) {
        const double x0 = left + (2 * h + 0.5) * width + 0.125, y0 = bottom + 2.25 + 3 * h;
        set.push_back(test::testRectangle(x0, y0, x0 + width - 0.5, y0 + 2.5, true));
    }
    return set;
}

// A star with star-shaped holes: crossings at any angle.
TTestSet starSet(uint32_t Aseed, double Asize) {
    std::mt19937 random(Aseed);
    const double c = Asize / 2;
    TTestSet set{test::randomStar(random, c, c, Asize * 0.25, Asize * 0.48, 40)};
    set.push_back(test::randomStar(random, c - Asize * 0.12, c, 1.5, Asize * 0.08, 12, true));
    set.push_back(test::randomStar(random, c + Asize * 0.12, c + 1.0, 1.5, Asize * 0.08, 9, true));
    return set;
}

// The rings as outlines that do not repeat their first point (the cutter closes them).
std::unique_ptr<TDBOutlines> outlinesOf(const TTestSet& Aset) {
    auto outlines = std::make_unique<TDBOutlines>();
    for (const TTestRing& ring : Aset) {
        auto outline = std::make_unique<TDBOutline2d>();
        for (const auto& [x, y] : ring)
            outline->add(x, y, 0);
        outline->setSwaped(test::testRingArea(ring) < 0);
        outlines->add(outline.release());
    }
    return outlines;
}

// "x0 y0 x1 y1 x2 y2" per triangle of the triangle items.
std::string planTriangles(const ToglObject& Aobject) {
    std::ostringstream out;
    out.precision(17);
    for (int32_t i = 1; i <= Aobject.maxind(); ++i) {
        const ToglObjectData& item = *Aobject.getItemData(i);
        if (item.typ != OGL_FACE_TRIANGLES)
            continue;
        for (int32_t p = 1; p + 2 <= item.indices->maxind(); p += 3) {
            for (int32_t k = 0; k < 3; ++k) {
                TFloat3d v;
                Aobject.vertices().getVertex(item.indices->getIndex(p + k), v);
                out << v.x << ' ' << v.y << ' ';
            }
            out << '\n';
        }
    }
    return out.str();
}

// Areas of the kept triangles against shapely's intersection (crop) or difference (stamp)
// of the original triangles with the polygon, and the kept triangles (shrunk by the
// tolerance) that still cross an outline edge.
constexpr const char* SHAPELY_JUDGE = R"(
import sys
from shapely import wkt
from shapely.geometry import Polygon
poly = wkt.loads(open(sys.argv[1]).read())
mode, shrink = sys.argv[4], float(sys.argv[5])
def tris(path):
    out = []
    for line in open(path):
        v = [float(t) for t in line.split()]
        if v:
            out.append(Polygon([(v[0], v[1]), (v[2], v[3]), (v[4], v[5])]))
    return out
original, kept = tris(sys.argv[2]), tris(sys.argv[3])
op = (lambda t: t.intersection(poly)) if mode == 'crop' else (lambda t: t.difference(poly))
expected = sum(op(t).area for t in original)
ours = sum(t.area for t in kept)
boundary = poly.boundary
crossing = sum(1 for t in kept if t.area > 0 and t.buffer(-shrink).intersects(boundary))
print(repr(expected), repr(ours), crossing)
)";

struct TJudged {
    double expected = 0, ours = 0;
    int crossing = -1;
};

TJudged judge(const TTestSet& Aset, const ToglObject& Aoriginal, const ToglObject& Akept, const char* Amode,
              double Ashrink) {
    test::TTempDir dir;
    const std::string out = test::runPython(
        SHAPELY_JUDGE,
        {dir.write("poly.wkt", test::wktSet(Aset)), dir.write("original.txt", planTriangles(Aoriginal)),
         dir.write("kept.txt", planTriangles(Akept)), Amode, test::wktNumber(Ashrink)});
    TJudged judged;
    std::istringstream(out) >> judged.expected >> judged.ours >> judged.crossing;
    return judged;
}

TEST(ModellerCutter, CropAndStampKeepWhatShapelyKeeps) {
    struct TCase {
        const char* name;
        bool rectilinear;
        uint32_t seed;
        // Relative area tolerance: the crossings of a general polygon are stored in
        // single precision, those on eighths exactly.
        double tolerance;
        double shrink;
    };
    const std::vector<TCase> cases = {
        {"rectilinear 1", true, 11, 1e-9, 1e-7},
        {"rectilinear 2", true, 12, 1e-9, 1e-7},
        {"star 1", false, 21, 1e-6, 1e-4},
        {"star 2", false, 22, 1e-6, 1e-4},
    };
    const double size = 40;
    for (const TCase& c : cases)
        for (const int32_t mode : {2, 0}) {
            const TTestSet set = c.rectilinear ? rectilinearSet(c.seed, size) : starSet(c.seed, size);
            const auto terrain =
                randomTerrain(c.seed, static_cast<int32_t>(size), static_cast<int32_t>(size));
            const auto outlines = outlinesOf(set);
            TModellerCutter cutter(nullptr, 0, mode, 0.0);
            bool changed = false;
            std::unique_ptr<ToglObject> kept(cutter.cut(terrain.get(), outlines.get(), true, changed));
            ASSERT_TRUE(kept) << c.name;
            EXPECT_TRUE(changed) << c.name;
            const TJudged judged = judge(set, *terrain, *kept, mode == 2 ? "crop" : "stamp", c.shrink);
            EXPECT_NEAR(judged.ours, judged.expected, c.tolerance * judged.expected)
                << c.name << " mode " << mode;
            EXPECT_EQ(judged.crossing, 0) << c.name << " mode " << mode;
        }
}

TEST(ModellerCutter, SameResultOnAnyNumberOfThreads) {
    const TTestSet set = starSet(5, 40);
    const auto outlines = outlinesOf(set);
    std::string first;
    for (const int threads : {1, 4}) {
        const auto terrain = randomTerrain(5, 40, 40);
        std::string text;
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        TModellerCutter cutter(nullptr, 0, 2, 0.005);
        bool changed = false;
        std::unique_ptr<ToglObject> kept(cutter.cut(terrain.get(), outlines.get(), true, changed));
        ASSERT_TRUE(kept);
        text = planTriangles(*kept);
        if (first.empty())
            first = text;
        else
            EXPECT_EQ(text, first);
    }
}

} // namespace
} // namespace vx
