/*
 * Checks the cutting classes against results computed independently: shapely judges the areas of
 * crops and stamps, numpy the places of new vertices and the height error file, and small
 * hand-made cases the return values, item counts and ownership. Seeded helpers build a terrain and
 * a set of rings, outline helpers turn the rings into lists for the cutter, and text helpers write
 * triangles or points for the Python scripts. Indices of vertices, items, outlines and contents
 * start at 1. The fixture adds registered objects for the tests on contents and scenes.
 */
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
#include "SceneRegistryTest.h"
#include "TestSupport.h"
#include "core/UDBSort.h"
#include "exchange/cut/UModellerCut.h"
#include "exchange/cut/UModellerIsleCut.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"
#include "scene/graph/UoglContentRefObjInterface.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"

namespace vx {
namespace {

using test::TTestRing;
using test::TTestSet;

// A seeded terrain over [0, Anx] x [0, Any] with unit cells, each split along a random
// diagonal, random heights, and some triangles left out so that the mesh has holes.
std::unique_ptr<ToglObject> randomTerrain(uint32_t Aseed, int32_t Anx, int32_t Any) {
    // All randomness comes from this one generator, so the order of the draws is part of the data:
    // first the heights, then for each cell the diagonal and one keep draw per half. A cell can
    // lose one half and keep the other, and the vertices of a left-out triangle stay in the
    // object. On 40 by 40 cells about 96 of 3,200 triangles are missing.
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
    // A whole number from Alo to Ahi - 1 plus 1, 3, 5 or 7 eighths: eighth(1, 3) lies between
    // 1.125 and 2.875 and is never whole.
    auto eighth = [&](double Alo, double Ahi) {
        std::uniform_int_distribution<int> n(static_cast<int>(Alo), static_cast<int>(Ahi) - 1);
        return n(random) + (2 * static_cast<int>(random() % 4) + 1) / 8.0;
    };
    TTestRing outer;
    const double bottom = eighth(1, 3);
    const int columns = 6;
    // The corners stay on eighths when this is a whole number: size 40 gives 36 / 6 = 6, while 41
    // would give 37 / 6.
    const double width = (Asize - 4) / columns;
    std::vector<double> tops;
    for (int c = 0; c < columns; ++c)
        tops.push_back(eighth(Asize * 0.6, Asize - 1));
    const double left = 2.125;
    outer.emplace_back(left, bottom);
    outer.emplace_back(left + columns * width + 0.25, bottom);
    // The bottom edge ran left to right, so the tops go back from right to left and the ring
    // closes counterclockwise. Neighbouring columns share their x: with width 6, column 5 begins
    // at 2.125 + 30 + 0.125 = 32.25 and column 4 ends there, which makes the step between them
    // vertical.
    for (int c = columns - 1; c >= 0; --c) {
        const double x1 = c == columns - 1 ? left + columns * width + 0.25 : left + (c + 1) * width + 0.125;
        const double x0 = c == 0 ? left : left + c * width + 0.125;
        outer.emplace_back(x1, tops[c]);
        outer.emplace_back(x0, tops[c]);
    }
    TTestSet set{test::turned(outer, false)};
    for (int h = 0; h < 3; ++h) {
        // For size 40 the holes span x from 5.25 to 10.75, 17.25 to 22.75 and 29.25 to 34.75, so
        // they never meet. The highest ends at most at 2.875 + 2.25 + 6 + 2.5 = 13.625, below the
        // lowest possible top of 24.125.
        const double x0 = left + (2 * h + 0.5) * width + 0.125, y0 = bottom + 2.25 + 3 * h;
        set.push_back(test::testRectangle(x0, y0, x0 + width - 0.5, y0 + 2.5, true));
    }
    return set;
}

// A star with star-shaped holes: crossings at any angle.
TTestSet starSet(uint32_t Aseed, double Asize) {
    std::mt19937 random(Aseed);
    // For size 40 the outline has corners at radii from 10 to 19.2 around (20, 20). The holes are
    // centred 4.8 to either side with radii up to 3.2, so they keep apart from each other and
    // inside the outline.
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
    // Seventeen digits bring a double back unchanged, so the judge sees the exact corners and
    // equal texts mean equal coordinates.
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

// crossing starts at -1 because the zeros of the two areas would agree with each other: if the
// judge printed nothing, the count would be the value that fails the test.
struct TJudged {
    double expected = 0, ours = 0;
    int crossing = -1;
};

// The files and values go in the order in which the script reads sys.argv. Both areas are sums
// over single triangles, so an overlap between kept triangles counts twice and shows up against
// the expected area. The area alone could hide a triangle left uncut across an edge when another
// error makes up for it; the crossing count is there for that. Ashrink draws each kept triangle in
// first, because a correctly cut one touches the outline along its cut side.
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
        // Has to exceed the rounding of the crossings, or correctly cut triangles would count as
        // crossing. Near 40, neighbouring single-precision numbers lie about 4e-6 apart, well
        // below the 1e-4 of the stars.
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
            // Anew leaves the terrain uncut, which the judge needs as its reference.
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
    // The single-threaded run comes first and sets the text the other is compared with. The text
    // lists the triangles in index order, so a change in their order fails the test as much as a
    // different coordinate.
    for (const int threads : {1, 4}) {
        const auto terrain = randomTerrain(5, 40, 40);
        std::string text;
        // The limit holds as long as this object lives, so it has to be set before the cut and
        // last through it.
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

// The rings as 3-D outlines with random heights.
std::unique_ptr<TDBOutlines> outlines3dOf(const TTestSet& Aset, uint32_t Aseed) {
    std::mt19937 random(Aseed);
    // The terrain lies between 90 and 110, so heights drawn from 0 to 200 mostly disagree with it,
    // which the height error tests rely on.
    std::uniform_real_distribution<double> height(0.0, 200.0);
    auto outlines = std::make_unique<TDBOutlines>();
    for (const TTestRing& ring : Aset) {
        auto outline = std::make_unique<TDBOutline3d>();
        for (const auto& [x, y] : ring)
            outline->add(x, y, height(random), 0);
        // The first point is repeated here because one test passes the list straight to
        // TModellerCut::addLines and reads its segments point by point, without the cutter to
        // close them.
        outline->add(outline->item3d(1), 0);
        outline->setSwaped(test::testRingArea(ring) < 0);
        outlines->add(outline.release());
    }
    return outlines;
}

std::string points3d(const ToglVertices& Avertices, int32_t Afrom, int32_t Ato) {
    std::ostringstream out;
    out.precision(17);
    for (int32_t i = Afrom; i <= Ato; ++i) {
        TFloat3d v;
        Avertices.getVertex(i, v);
        out << v.x << ' ' << v.y << ' ' << v.z << '\n';
    }
    return out.str();
}

// The largest distance of a new vertex from the plane of the original triangle holding
// it in plan ("plane"), or from the 3-D outline segments ("line").
constexpr const char* NUMPY_PLACES = R"(
import sys
import numpy as np
new = np.loadtxt(sys.argv[2]).reshape(-1, 3)
worst = 0.0
if sys.argv[3] == 'plane':
    t = np.loadtxt(sys.argv[1]).reshape(-1, 3, 3)
    a, b, c = t[:, 0, :], t[:, 1, :], t[:, 2, :]
    d = (b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (c[:, 0] - a[:, 0]) * (b[:, 1] - a[:, 1])
    for p in new:
        w1 = ((p[0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (c[:, 0] - a[:, 0]) * (p[1] - a[:, 1])) / d
        w2 = ((b[:, 0] - a[:, 0]) * (p[1] - a[:, 1]) - (p[0] - a[:, 0]) * (b[:, 1] - a[:, 1])) / d
        w0 = 1 - w1 - w2
        inside = (w0 > -1e-6) & (w1 > -1e-6) & (w2 > -1e-6)
        if not inside.any():
            worst = float('inf')
            continue
        z = w0 * a[:, 2] + w1 * b[:, 2] + w2 * c[:, 2]
        worst = max(worst, float(np.min(np.abs(z[inside] - p[2]))))
else:
    s = np.loadtxt(sys.argv[1]).reshape(-1, 2, 3)
    a, e = s[:, 0, :], s[:, 1, :] - s[:, 0, :]
    for p in new:
        u = np.clip(np.einsum('ij,ij->i', p - a, e) / np.einsum('ij,ij->i', e, e), 0, 1)
        worst = max(worst, float(np.min(np.linalg.norm(a + u[:, None] * e - p, axis=1))))
print(len(new), worst)
)";

// The priority decides where the height of a new vertex comes from: with 0 the script measures
// against the planes of the original triangles, with 1 against the 3-D segments of the outlines.
// TModellerCut is used directly, so the new vertices can be found in the terrain's own list,
// behind the ones it had before.
TEST(ModellerCutter, NewVerticesLieOnTheMeshOrOnTheLine) {
    const TTestSet set = starSet(31, 40);
    const auto outlines = outlines3dOf(set, 31);
    for (const int32_t priority : {0, 1}) {
        const auto terrain = randomTerrain(31, 40, 40);
        const std::string original = planTriangles(*terrain);
        std::ostringstream triangles, segments;
        triangles.precision(17);
        segments.precision(17);
        const ToglObjectIndices& tries = terrain->getItemIndices(1);
        // addLines changes the terrain in place, so the reference triangles have to be written out
        // before it runs.
        for (int32_t p = 1; p + 2 <= tries.maxind(); p += 3)
            triangles << points3d(terrain->vertices(), tries.getIndex(p), tries.getIndex(p))
                      << points3d(terrain->vertices(), tries.getIndex(p + 1), tries.getIndex(p + 1))
                      << points3d(terrain->vertices(), tries.getIndex(p + 2), tries.getIndex(p + 2));
        for (int32_t o = 1; o <= outlines->maxind(); ++o) {
            const auto* outline = dynamic_cast<const TDBOutline3d*>(outlines->getOutline(o));
            // Since the first point is repeated at the end, the pairs include the closing edge.
            for (int32_t i = 1; i < outline->count(); ++i)
                for (const TFloat3d& q : {outline->item3d(i), outline->item3d(i + 1)})
                    segments << q.x << ' ' << q.y << ' ' << q.z << '\n';
        }
        const int32_t before = terrain->vertices().maxind();
        TModellerCut cut(&terrain->vertices(), &terrain->getItemIndices(1), nullptr);
        cut.setPriority(priority);
        EXPECT_TRUE(cut.addLines(*outlines));
        const int32_t after = terrain->vertices().maxind();
        ASSERT_GT(after, before + 100);
        test::TTempDir dir;
        const std::string out = test::runPython(
            NUMPY_PLACES, {dir.write("ref.txt", priority == 0 ? triangles.str() : segments.str()),
                           dir.write("new.txt", points3d(terrain->vertices(), before + 1, after)),
                           priority == 0 ? "plane" : "line"});
        // These starting values fail both checks below if the script prints nothing.
        int count = 0;
        double worst = 1;
        std::istringstream(out) >> count >> worst;
        EXPECT_EQ(count, after - before);
        // Single-precision positions around 100 m carry about 1e-5.
        EXPECT_LT(worst, 1e-4) << "priority " << priority;
    }
}

TEST(ModellerCutter, ObjectCases) {
    // Two triangle items: one reaching into the outline, one beside it; a line item.
    auto makeObject = [](bool AwithLines, bool AwithTriangles) {
        auto object = std::make_unique<ToglObject>(8);
        for (const auto& [x, y] : {std::pair{0.0, 0.0},
                                   {10.0, 0.0},
                                   {10.0, 10.0},
                                   {0.0, 10.0},
                                   {30.0, 0.0},
                                   {31.0, 0.0},
                                   {31.0, 1.0}})
            object->vertices().add(x, y, 0.0, 0, 0);
        if (AwithTriangles) {
            // Vertices 1 to 4 are the square, 5 to 7 the small triangle far to the right. The
            // triangle goes in as the first item, so dropping it in place also shifts the item
            // that has to stay.
            object->getItemIndices(object->newItem(OGL_FACE_TRIANGLES, nullptr)).addTriangle(true, 5, 6, 7);
            object->getItemIndices(object->newItem(OGL_FACE_TRIANGLES, nullptr)).addQuad(true, 1, 2, 3, 4);
        }
        if (AwithLines)
            object->getItemIndices(object->newItem(OGL_FACE_LINES, nullptr)).addLine(1, 6);
        object->calcBounding();
        return object;
    };
    // Covers x from 5 to 20, so the right half of the square lies inside it and the triangle at x
    // = 30 outside. Its first point is not repeated, which leaves the closing to the cutter.
    TDBOutlines cropping;
    {
        auto outline = std::make_unique<TDBOutline2d>();
        for (const auto& [x, y] : {std::pair{5.0, -5.0}, {20.0, -5.0}, {20.0, 20.0}, {5.0, 20.0}})
            outline->add(x, y, 0);
        cropping.add(outline.release());
    }
    TDBOutlines far;
    {
        auto outline = std::make_unique<TDBOutline2d>();
        for (const auto& [x, y] : {std::pair{100.0, 100.0}, {120.0, 100.0}, {120.0, 120.0}})
            outline->add(x, y, 0);
        far.add(outline.release());
    }
    struct TCase {
        const char* name;
        TDBOutlines* outlines;
        int32_t mode;
        bool anew, lines, triangles;
        bool result, changed;
        int32_t items; // of the result
    };
    // Cropping in place keeps the line item, so the rest of the square and the line make 2. A new
    // object is made from the triangle items, so with lines alone the result is null although
    // nothing counts as changed. The stamp removes the right half of the square and leaves the
    // triangle, again 2 items.
    const std::vector<TCase> cases = {
        {"outside, crop", &far, 2, false, false, true, false, false, 0},
        {"outside, stamp", &far, 0, true, false, true, false, false, 0},
        {"crop in place drops the item beside the outline", &cropping, 2, false, false, true, true, true, 1},
        {"crop into a new object leaves it out", &cropping, 2, true, false, true, true, true, 1},
        {"crop in place keeps line items", &cropping, 2, false, true, true, true, true, 2},
        {"line items alone into a new object", &cropping, 2, true, true, false, false, false, 0},
        {"stamp cuts the square and keeps the far item", &cropping, 0, false, false, true, true, true, 2},
    };
    for (const TCase& c : cases) {
        auto object = makeObject(c.lines, c.triangles);
        TModellerCutter cutter(nullptr, 0, c.mode, 0.0);
        // Starts as the opposite of the expected value, so a cut that forgets to set it is
        // noticed.
        bool changed = !c.changed;
        ToglObject* result = cutter.cut(object.get(), c.outlines, c.anew, changed);
        // A new object belongs to the caller; a result in place is the object already owned above
        // and would be freed twice if taken here.
        std::unique_ptr<ToglObject> owned(c.anew ? result : nullptr);
        EXPECT_EQ(result != nullptr, c.result) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
        if (result)
            EXPECT_EQ(result->maxind(), c.items) << c.name;
        if (result && !c.anew)
            EXPECT_EQ(result, object.get()) << c.name;
    }
}

TEST(ModellerCutter, HeightErrorFileNames) {
    // The fields run second, minute, hour, day, month, year; months count from 0 and years from
    // 1900, so 4 and 123 become 05 and 2023. The other rows try the padding with zeros and the
    // last minute of a year.
    const std::vector<std::pair<std::tm, std::string>> cases = {
        {{0, 30, 14, 17, 4, 123}, "20230517_1430_heighterrors.txt"},
        {{59, 5, 0, 1, 0, 100}, "20000101_0005_heighterrors.txt"},
        {{0, 59, 23, 31, 11, 99}, "19991231_2359_heighterrors.txt"},
    };
    for (const auto& [time, name] : cases)
        EXPECT_EQ(TModellerCutter::heightErrorFileName(time), name);
}

// Crops the star terrain with 3-D outlines whose heights disagree with the mesh.
std::unique_ptr<TModellerCutter> cutterWithErrors() {
    auto cutter = std::make_unique<TModellerCutter>(nullptr, 0, 2, 0.0);
    // This has to come before the cut, or its errors are not collected. The list belongs to the
    // cutter, so it outlives the terrain and the outlines that go at the end of this function.
    cutter->setEvalErrors();
    const TTestSet set = starSet(41, 40);
    const auto outlines = outlines3dOf(set, 41);
    const auto terrain = randomTerrain(41, 40, 40);
    bool changed = false;
    std::unique_ptr<ToglObject> kept(cutter->cut(terrain.get(), outlines.get(), true, changed));
    return cutter;
}

TEST(ModellerCutter, HeightErrorFileReadsWithNumpy) {
    const auto cutter = cutterWithErrors();
    const TDBFloat3d& errors = *cutter->errors();
    ASSERT_GT(errors.maxind(), 30);
    test::TTempDir dir;
    const std::string file = dir.file("errors.txt");
    ASSERT_TRUE(cutter->writeHeightErrors(file));
    const std::string out = test::runPython(R"(
import sys
import numpy as np
a = np.loadtxt(sys.argv[1], delimiter='\t', ndmin=2)
print(a.shape[0], a.shape[1])
for row in a:
    print(repr(row[0]), repr(row[1]), repr(row[2]))
)",
                                            {file});
    std::istringstream in(out);
    int rows = 0, columns = 0;
    in >> rows >> columns;
    ASSERT_EQ(rows, errors.maxind());
    EXPECT_EQ(columns, 3);
    for (int32_t i = 1; i <= errors.maxind(); ++i) {
        double x = 0, y = 0, z = 0;
        in >> x >> y >> z;
        // The rows have to come in the order of the list and with enough digits to hold 1e-8.
        EXPECT_NEAR(x, errors.getItemData(i)->x, 1e-8);
        EXPECT_NEAR(y, errors.getItemData(i)->y, 1e-8);
        EXPECT_NEAR(z, errors.getItemData(i)->z, 1e-8);
    }
}

TEST(ModellerCutter, HeightErrorFileOnAFullDiskKeepsTheOldFile) {
    test::TTempDir dir;
    const std::string file = dir.write("errors.txt", "old\n");
    // The limit is set in a child process, so it does not reach the other tests. The error lines
    // need more than 200 bytes, so the write breaks off partway and has to report it.
    const test::TChildResult child = test::runWithFileSizeLimit(200, [&] {
        return cutterWithErrors()->writeHeightErrors(file) ? std::string("written") : std::string("failed");
    });
    EXPECT_EQ(child.output, "failed");
    EXPECT_EQ(test::readFile(file), "old\n");
    // Without an error list nothing is written and nothing fails.
    TModellerCutter plain(nullptr, 0, 2, 0.0);
    EXPECT_TRUE(plain.writeHeightErrors(dir.file("none.txt")));
    // The exact list shows two things: no none.txt was made, and the failed write left no second
    // file behind.
    EXPECT_EQ(test::fileNamesIn(dir.path()), std::vector<std::string>{"errors.txt"});
}

class ModellerCutterContents : public test::SceneRegistryTest {
protected:
    // A terrain patch of Asize cells at (Ax, Ay), registered.
    ToglObject* patch(double Ax, double Ay, int32_t Asize) {
        // The fixed seed gives patches of one size the same gaps and heights wherever they lie.
        // The box is worked out again after the shift, because the crop decides on untouched
        // contents by their box centre.
        auto object = randomTerrain(7, Asize, Asize);
        object->vertices().pan(Ax, Ay, 0);
        object->calcBounding();
        return objects.add(std::move(object));
    }
    static double area(const ToglObject& Aobject) {
        // Areas are summed without sign, so the direction of a triangle does not matter here.
        double sum = 0;
        std::istringstream in(planTriangles(Aobject));
        for (double v[6]; in >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5];)
            sum += std::fabs((v[2] - v[0]) * (v[5] - v[1]) - (v[4] - v[0]) * (v[3] - v[1])) / 2;
        return sum;
    }
};

// The outline is the square from 0.5 to 20.5. The patch from 15 to 25 shares 5.5 by 5.5 of its 10
// by 10 cells with it, which is the 0.3025 below; the tolerance of 1.0 makes room for the
// triangles its terrain lacks. The patch at 40 lies outside, the one at 5 inside.
TEST_F(ModellerCutterContents, CropRemovesUntouchedOutsideStampRemovesNothing) {
    const auto outlines = outlinesOf({test::testRectangle(0.5, 0.5, 20.5, 20.5)});
    for (const bool cropping : {true, false}) {
        ToglContents list;
        ToglObject* crossing = patch(15, 15, 10); // over the outline's corner
        ToglObject* outside = patch(40, 40, 4);
        ToglObject* inside = patch(5, 5, 4);
        list.addStaticIdent(crossing);
        list.addStaticIdent(outside);
        list.addStaticIdent(inside);
        const TGUID firstId = list.getContent(1)->getId();
        if (cropping)
            TModellerCutter::crop(&objects, &list, outlines.get(), 0, 0.0, true);
        else
            TModellerCutter::stamp(&objects, &list, outlines.get(), 0, 0.0, false);
        auto objectOf = [&](int32_t Ai) {
            return dynamic_cast<ToglContentRefObjInterface*>(list.getContent(Ai))->refobj();
        };
        if (cropping) {
            // The content in the middle was untouched and its centre (42, 42) lies outside, so it
            // was removed and the inside patch moved up to place 2.
            ASSERT_EQ(list.getContentCount(), 2);
            EXPECT_NE(objectOf(1), crossing);
            EXPECT_NEAR(area(*objectOf(1)), area(*crossing) * 0.3025, 1.0);
            EXPECT_NE(list.getContent(1)->getId(), firstId); // new GUID asked for
            EXPECT_EQ(objectOf(2), inside);
        } else {
            ASSERT_EQ(list.getContentCount(), 3);
            EXPECT_NEAR(area(*objectOf(1)), area(*crossing) * (1 - 0.3025), 1.0);
            EXPECT_EQ(list.getContent(1)->getId(), firstId);
            EXPECT_EQ(objectOf(2), outside);
            // Cut away completely: an empty object of the first item's kind.
            EXPECT_NE(objectOf(3), inside);
            EXPECT_EQ(objectOf(3)->maxind(), 1);
            EXPECT_EQ(area(*objectOf(3)), 0.0);
        }
        // The originals of the changed contents lost their use.
        EXPECT_EQ(crossing->usecount(), 0);
    }
}

TEST(ModellerIsleCut, InsertAndCutKeepTheArea) {
    struct TCase {
        const char* name;
        bool cutting;
        double a, b, c, d; // a point (a, b) or a segment (a, b)-(c, d)
        int32_t triangles;
    };
    // The triangle is (0, 0), (4, 0), (0, 4) with area 8. The segment x = 1 runs through the
    // bottom at (1, 0) and the slope at (1, 3), leaving a triangle and a four-cornered piece that
    // takes two, so 3. Ending at (1, 0.5) it crosses the bottom alone, which gives 2.
    const std::vector<TCase> cases = {
        {"point inside", false, 2, 1, 0, 0, 3},
        {"point on an edge", false, 2, 0, 0, 0, 2},
        {"point outside", false, 9, 9, 0, 0, 1},
        {"segment through two edges", true, 1, -1, 1, 9, 3},
        {"segment ending inside", true, 1, -1, 1, 0.5, 2},
        {"segment beside", true, 7, -1, 7, 9, 1},
    };
    for (const TCase& c : cases) {
        TModellerIsleCut store(makeFloat3d(0, 0, 1));
        store.add(makeFloat3d(0, 0, 0), makeFloat3d(0, 0, 1));
        store.add(makeFloat3d(4, 0, 0), makeFloat3d(0, 0, 1));
        store.add(makeFloat3d(0, 4, 0), makeFloat3d(0, 0, 1));
        if (c.cutting)
            store.cut(c.a, c.b, c.c, c.d);
        else
            store.insert(c.a, c.b);
        EXPECT_EQ(store.getTriangleCount(), c.triangles) << c.name;
        double area = 0;
        for (int32_t t = 1; t <= store.getTriangleCount(); ++t) {
            const TFloat3d a = *store.getVertex(t, 0), b = *store.getVertex(t, 2), d = *store.getVertex(t, 4);
            // The sum keeps the sign, so a piece turned the wrong way round would lower it and
            // miss 8.
            area += ((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
            EXPECT_EQ(a.z, 1.0) << c.name; // the offset
        }
        EXPECT_NEAR(area, 8.0, 1e-12) << c.name;
    }
}

TEST_F(ModellerCutterContents, CombineHandsTheIslandOutAmongTheTiles) {
    // Four complete level tiles of 10 by 10; the island fills the square the outline cuts
    // out of them, so every tile ends with its whole area again.
    auto tile = [&](double Ax, double Ay) {
        // Unlike the patches these tiles have no gaps, so the expected area is a plain 100. A row
        // holds 11 vertices; the first quad joins 1, 2, 13 and 12.
        auto object = std::make_unique<ToglObject>(8);
        for (int32_t j = 0; j <= 10; ++j)
            for (int32_t i = 0; i <= 10; ++i)
                object->vertices().add(Ax + i, Ay + j, 5.0, 0, 0);
        ToglObjectIndices& tries = object->getItemIndices(object->newItem(OGL_FACE_TRIANGLES, nullptr));
        for (int32_t j = 0; j < 10; ++j)
            for (int32_t i = 0; i < 10; ++i)
                tries.addQuad(true, j * 11 + i + 1, j * 11 + i + 2, (j + 1) * 11 + i + 2,
                              (j + 1) * 11 + i + 1);
        object->calcBounding();
        return objects.add(std::move(object));
    };
    ToglSceneNode scene(&objects);
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {0.0, 10.0}, {10.0, 10.0}})
        scene.getNode()->contents()->addStaticIdent(tile(x, y));
    // The island lives on the stack, so combine must not take it over.
    ToglObject island(8);
    for (const auto& [x, y] : {std::pair{5.25, 5.5}, {14.5, 5.5}, {14.5, 14.75}, {5.25, 14.75}})
        island.vertices().add(x, y, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0);
    island.getItemIndices(island.newItem(OGL_FACE_TRIANGLES, nullptr)).addQuad(true, 1, 2, 3, 4);
    // The outline is the island's own border, 9.25 by 9.25. The lines x = 10 and y = 10 divide it
    // into 4.75 x 4.5, 4.5 x 4.5, 4.75 x 4.75 and 4.5 x 4.75, so each tile has a share, and
    // together they make 85.5625.
    const auto outlines = outlinesOf({test::testRectangle(5.25, 5.5, 14.5, 14.75)});
    TModellerCutter::combine(&objects, &scene, outlines.get(), &island, 0, 0.0, false);
    ToglContents& contents = *scene.getNode()->contents();
    ASSERT_EQ(contents.getContentCount(), 4);
    double islandArea = 0;
    for (int32_t c = 1; c <= 4; ++c) {
        const ToglObject& object = *ToglContents::getContentObject(contents.getContent(c));
        // A gap would lower the area of a tile, and an overlap or a piece handed to the wrong tile
        // would raise it.
        EXPECT_NEAR(area(object), 100.0, 1e-6) << c;
        // The island's pieces are the triangles at its height 0 (the tiles lie at 5).
        double share = 0;
        for (int32_t item = 1; item <= object.maxind(); ++item) {
            const ToglObjectIndices& tries = object.getItemIndices(item);
            for (int32_t p = 1; p + 2 <= tries.maxind(); p += 3) {
                TFloat3d a, b, d;
                object.vertices().getVertex(tries.getIndex(p), a);
                object.vertices().getVertex(tries.getIndex(p + 1), b);
                object.vertices().getVertex(tries.getIndex(p + 2), d);
                // Asking for all three corners at 0 keeps out the tile's own triangles at 5.
                if (a.z == 0 && b.z == 0 && d.z == 0)
                    share += std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
            }
        }
        EXPECT_GT(share, 0.0) << c;
        islandArea += share;
    }
    EXPECT_NEAR(islandArea, 9.25 * 9.25, 1e-6);
}

} // namespace
} // namespace vx
