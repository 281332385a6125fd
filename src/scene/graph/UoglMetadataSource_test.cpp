// Data sources of shapes, buildings and task results: their point tests and measures
// against GEOS (Debian's shapely) on seeded random data, read back from their own streams;
// the task-result tables; buildings with and without a registered building import.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "PolygonJudge.h"
#include "RecordingProcessLog.h"
#include "SceneTestBuildings.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "geometry/UDBSortOutlines.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/graph/UoglMetadataSourceManager.h"

namespace vx {
namespace {

using test::TTestRing;

// Reads rings and points, one a line: "F" a fill, "H" a hole, "L" an open line (x y pairs),
// "P x y" a point test, "I" the measures of the rings so far, "R" a new item. Prints one
// token per test: 1 or 0 for a point (inside a fill or within 25 units of a line, and in
// no hole), "area length parts holes" for the measures.
const char* const JUDGE = R"PY(
import sys
from shapely.geometry import Polygon, LineString, Point
fills, holes, lines, out = [], [], [], []
for row in open(sys.argv[1]):
    t = row.split()
    if not t:
        continue
    v = [float(x) for x in t[1:]]
    pts = list(zip(v[0::2], v[1::2]))
    if t[0] == "R":
        fills, holes, lines = [], [], []
    elif t[0] == "F":
        fills.append(Polygon(pts))
    elif t[0] == "H":
        holes.append(Polygon(pts))
    elif t[0] == "L":
        lines.append(LineString(pts))
    elif t[0] == "P":
        p = Point(pts[0])
        hit = any(f.contains(p) for f in fills) or any(l.distance(p) <= 25 for l in lines)
        out.append("1" if hit and not any(h.contains(p) for h in holes) else "0")
    elif t[0] == "I":
        area = sum(f.area for f in fills) - sum(h.area for h in holes)
        length = sum(f.exterior.length for f in fills + holes) + sum(l.length for l in lines)
        out.append("%.6f|%.6f|%d|%d" % (area, length, len(fills) + len(holes), len(holes)))
print(" ".join(out))
)PY";

// Coordinates are flattened to x y pairs, which the script zips back into points. A ring needs no
// repeated first point here, since shapely's Polygon closes it by itself; an "L" row stays open.
std::string ringLine(char Akind, const TTestRing& Aring) {
    std::string line(1, Akind);
    for (const auto& [x, y] : Aring)
        line += " " + test::wktNumber(x) + " " + test::wktNumber(y);
    return line;
}

// The script answers each such row with one token, in row order, so callers must add their own
// answer in the same order as these rows.
std::string pointLine(const TFloat2d& Ap) {
    return "P " + test::wktNumber(Ap.x) + " " + test::wktNumber(Ap.y);
}

// The script prints all its tokens on a single line, so only the first output line matters. With
// no output the result is empty and the caller's comparison fails instead of reading past the end.
std::string judge(const std::vector<std::string>& Alines) {
    const std::vector<std::string> out = test::judgeLines(JUDGE, Alines);
    return out.empty() ? std::string() : out.front();
}

// Consecutive points are independent draws from the square of half-width Aextent, so a line may
// cross itself. The generator advances, and everything drawn from it later depends on Apoints.
TTestRing randomLine(std::mt19937& Arandom, double Aextent, int Apoints) {
    std::uniform_real_distribution<double> coordinate(-Aextent, Aextent);
    TTestRing line;
    for (int i = 0; i < Apoints; ++i)
        line.emplace_back(coordinate(Arandom), coordinate(Arandom));
    return line;
}

std::vector<TFloat2d> randomPoints(std::mt19937& Arandom, double Aextent, int Acount) {
    std::uniform_real_distribution<double> coordinate(-Aextent, Aextent);
    std::vector<TFloat2d> points;
    for (int i = 0; i < Acount; ++i)
        points.push_back(TFloat2d{coordinate(Arandom), coordinate(Arandom)});
    return points;
}

// The ring is taken by value because closing appends to it: a rectangle of 4 corners comes back as
// 5 points, the last equal to the first. With Aclose set the ring must not be empty, as front()
// needs an element.
std::vector<TFloat2d> closedPoints(TTestRing Aring, bool Aclose) {
    if (Aclose)
        Aring.push_back(Aring.front());
    std::vector<TFloat2d> points;
    for (const auto& [x, y] : Aring)
        points.push_back(TFloat2d{x, y});
    return points;
}

// Filling every byte alike makes the id independent of byte order. Values below 0x80 also sort by
// Abyte, because neither signed 64-bit half has its top bit set.
TGUID guidOf(uint8_t Abyte) {
    TGUID id{};
    std::memset(&id, Abyte, sizeof id);
    return id;
}

// A stream holding what Awrite wrote, ready for reading.
template <class Write>
std::unique_ptr<TDataStreamHeap> reread(const Write& Awrite, uint32_t Aversion = 0) {
    // The bytes are copied out and handed to a second stream, so reading starts from the beginning
    // and shares no position or error state with the writer. The error check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    Awrite(out);
    EXPECT_EQ(out.error(), 0);
    std::unique_ptr<uint8_t[]> bytes = out.getStreamCopy();
    if (Aversion != 0)
        std::memcpy(bytes.get(), &Aversion, sizeof Aversion);
    return std::make_unique<TDataStreamHeap>(std::move(bytes), out.getSize(), STREAM_FLAG_HEADER);
}

// ---- shapes

struct TShapeCase {
    int32_t shapeId;
    // Rings are stored without a repeated first point; closedPoints adds it when a fill or hole is
    // built, and lines are left open.
    std::vector<TTestRing> fills, holes, lines;
};

// Adds one polygon and ties it to the shape id. Calling it again with the same id gives the shape
// a further part, which is how fills, holes and lines come to belong to one shape.
void addShapePolygon(ToglMetadataSourceShapes& Asource, int32_t AshapeId, const TTestRing& Aring, bool Aarea,
                     bool Ahole) {
    TDBShapePolygons& polygons = Asource.source().polygons();
    auto polygon = polygons.createPolygon2d(Aarea);
    for (const TFloat2d& p : closedPoints(Aring, Aarea))
        polygon->add(p, 0);
    polygon->setSwaped(Ahole);
    // The list takes over the released polygon. It has to be added before the next line, because
    // lastid() then names this polygon and not the one before it.
    polygons.add(polygon.release());
    Asource.shapes().add(AshapeId, polygons.lastid());
}

// The source is written, read into a fresh object, and only the loaded copy is questioned. Its
// answers for 4 shapes and 400 points each, 1600 in all, must match the script's token for token.
TEST(MetadataSourceShapes, PointTestsAgreeWithGeosAfterTheStream) {
    // One generator feeds the shapes and then the test points, so changing a shape's point count
    // or adding a case also changes all data drawn after it.
    std::mt19937 random(36123);
    std::vector<TShapeCase> cases = {
        // an area with two holes
        {1,
         {test::randomStar(random, 0, 0, 120, 200, 14)},
         {test::randomStar(random, 40, 0, 15, 40, 9, true),
          test::randomStar(random, -60, 20, 10, 30, 7, true)},
         {}},
        // lines only: the 25-unit band
        {2, {}, {}, {randomLine(random, 200, 5), randomLine(random, 200, 3)}},
        // an area and a line that crosses a hole: the hole wins
        {3,
         {test::randomStar(random, 60, 60, 60, 120, 10)},
         {test::randomStar(random, 60, 60, 20, 45, 8, true)},
         {{{-200, 60}, {220, 70}}}},
        // only a hole: nothing is inside
        {4, {}, {test::randomStar(random, 0, 0, 50, 100, 8, true)}, {}},
    };
    ToglMetadataSourceShapes original;
    for (const TShapeCase& c : cases) {
        for (const TTestRing& ring : c.fills)
            addShapePolygon(original, c.shapeId, ring, true, false);
        for (const TTestRing& ring : c.holes)
            addShapePolygon(original, c.shapeId, ring, true, true);
        for (const TTestRing& ring : c.lines)
            addShapePolygon(original, c.shapeId, ring, false, false);
    }
    // Attached before the write, so that the source goes through the stream with data metadata set
    // and not with none.
    original.setDataMetadata(std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, "SHAPE_FIELDS"));
    auto in = reread([&](TDataStreamInterface& Aout) { original.writeToStream(Aout); });
    ToglMetadataSourceShapes loaded;
    loaded.loadFromStream(*in);
    ASSERT_EQ(in->error(), 0);
    // Nine pairs were added: three for shape 1, two for shape 2, three for shape 3 and one for
    // shape 4.
    ASSERT_EQ(loaded.shapes().maxind(), original.shapes().maxind());

    std::vector<std::string> lines;
    std::string answers;
    // The same points serve every shape. They reach to 260, beyond the 200 that bounds the random
    // lines, so that some fall outside.
    const std::vector<TFloat2d> points = randomPoints(random, 260, 400);
    for (const TShapeCase& c : cases) {
        // Clears the script's rings; without it the fills and holes of earlier shapes would still
        // count for this one.
        lines.emplace_back("R");
        for (const TTestRing& ring : c.fills)
            lines.push_back(ringLine('F', ring));
        for (const TTestRing& ring : c.holes)
            lines.push_back(ringLine('H', ring));
        for (const TTestRing& ring : c.lines)
            lines.push_back(ringLine('L', ring));
        // The question and the answer are appended in the same pass, which keeps the nth "P" row
        // and the nth token together. Single spaces between tokens match the script's join, so the
        // two strings can be compared whole.
        for (const TFloat2d& p : points) {
            lines.push_back(pointLine(p));
            answers += std::string(answers.empty() ? "" : " ") + (loaded.isPointIn(c.shapeId, p) ? "1" : "0");
        }
    }
    EXPECT_EQ(answers, judge(lines));
    // Both answers occur for every kind of shape but the hole-only one.
    for (int k = 0; k < 3; ++k) {
        // A token and its space take 2 characters, so with 400 points the part of shape k + 1
        // starts at k * 800 and runs for 799, leaving out the space before the next part. This
        // guards against a match in which all answers are the same.
        const std::string part = answers.substr(k * 2 * points.size(), 2 * points.size() - 1);
        EXPECT_NE(part.find('1'), std::string::npos) << "shape " << k + 1;
        EXPECT_NE(part.find('0'), std::string::npos) << "shape " << k + 1;
    }
    // An id that was never added is outside everywhere, and asking for it is no error.
    EXPECT_FALSE(loaded.isPointIn(99, TFloat2d{0, 0}));
}

// The band also reaches past the ends of the line: (-20, 0) lies 20 units before the start and
// counts as inside, while (130, 0) lies 30 past the end and does not. No case sits at exactly 25,
// where rounding could decide.
TEST(MetadataSourceShapes, TheBandAroundALineIsTwentyFiveUnitsWide) {
    ToglMetadataSourceShapes source;
    addShapePolygon(source, 7, {{0, 0}, {100, 0}}, false, false);
    const struct {
        TFloat2d point;
        bool inside;
    } cases[] = {
        {{50, 20}, true}, {{50, -24.9}, true}, {{50, 30}, false}, {{-20, 0}, true}, {{130, 0}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(source.isPointIn(7, c.point), c.inside) << c.point.x << " " << c.point.y;
}

TEST(MetadataSourceShapes, KnowsItsOwnPartsAndFreesOnlyOwnedOnes) {
    TDBShapeSource external;
    {
        // The second argument is the ownership flag. With false, the end of this block destroys
        // the wrapper but must leave the shape source alone.
        ToglMetadataSourceShapes source(&external, false);
        // isDB recognises the parts a source works on, its shape source and its shape table, but
        // neither the source itself nor null.
        EXPECT_TRUE(source.isDB(&external));
        EXPECT_TRUE(source.isDB(&source.shapes()));
        EXPECT_FALSE(source.isDB(&source));
        EXPECT_FALSE(source.isDB(nullptr));
    }
    // Not owned, so still usable.
    external.setInfo("kept");
    EXPECT_EQ(external.info(), "kept");
    ToglMetadataSourceShapes first;
    ToglMetadataSourceShapes second;
    // Sources made without arguments each get a shape source of their own and a distinct id.
    EXPECT_FALSE(first.isDB(&second.source()));
    EXPECT_FALSE(first.id() == second.id());
}

// Shape 1 has both an area and an open line. Only the area may arrive as an outline, hence a count
// of 1 from two polygons.
TEST(MetadataSourceShapes, OutlinesOfAShapeAreCopiesOfItsAreas) {
    ToglMetadataSourceShapes source;
    addShapePolygon(source, 1, test::testRectangle(0, 0, 10, 10), true, false);
    addShapePolygon(source, 1, {{0, 0}, {50, 0}}, false, false);
    TDBOutlines outlines;
    ASSERT_TRUE(source.addToOutlines(1, outlines));
    ASSERT_EQ(outlines.maxind(), 1);
    // Compared without its sign, so the check does not depend on the direction in which the
    // rectangle runs.
    EXPECT_DOUBLE_EQ(std::fabs(outlines.getOutline(1)->getArea()), 100.0);
    // A shape without entries is reported by the return value.
    EXPECT_FALSE(source.addToOutlines(2, outlines));
}

// ---- task results

struct TMeshCase {
    TGUID meshId;
    // As with the shape cases, the rings do not repeat their first point; here every one is closed
    // when its outline is built.
    std::vector<TTestRing> fills, holes;
};

// Unlike the shape helper, this one numbers the outlines itself. The counter is static, so ids
// stay unique over all meshes and sources of the process, and looking an outline up by id finds
// exactly one.
void addResultOutline(ToglMetadataSourceTaskResults& Asource, const TGUID& AmeshId, const TTestRing& Aring,
                      bool Ahole) {
    static int32_t nextId = 0;
    auto outline = std::make_unique<TDBOutline2d>();
    for (const TFloat2d& p : closedPoints(Aring, true))
        outline->add(p, 0);
    outline->setSwaped(Ahole);
    // The id is set before the list takes the outline over; the map then stores the same number to
    // lead from the mesh to the outline.
    outline->setId(++nextId);
    Asource.outlines().add(outline.release());
    Asource.meshOutlinesMap().add(AmeshId, nextId);
}

// Each mesh is entered in the mesh table first, then its fills and holes in the outline list and
// the map. The order of Acases is kept, so a caller can add meshes unsorted.
std::unique_ptr<ToglMetadataSourceTaskResults> resultsOf(const std::vector<TMeshCase>& Acases) {
    auto source = std::make_unique<ToglMetadataSourceTaskResults>("Ergebnis");
    for (const TMeshCase& c : Acases) {
        source->meshs().add(c.meshId);
        for (const TTestRing& ring : c.fills)
            addResultOutline(*source, c.meshId, ring, false);
        for (const TTestRing& ring : c.holes)
            addResultOutline(*source, c.meshId, ring, true);
    }
    return source;
}

TEST(MetadataSourceTaskResults, AreaLengthPartsHolesAndPointTestsAgreeWithGeos) {
    std::mt19937 random(36124);
    // Meshes are added in an order other than their ids', so the map's sorting matters.
    const std::vector<TMeshCase> cases = {
        {guidOf(0x30),
         {test::randomStar(random, 0, 0, 100, 180, 12), test::randomStar(random, 400, 0, 30, 60, 6)},
         {test::randomStar(random, 10, 10, 20, 50, 7, true)}},
        {guidOf(0x10), {test::randomStar(random, -50, 50, 80, 150, 9)}, {}},
        {guidOf(0x20), {test::testRectangle(0, 0, 10, 10)}, {test::testRectangle(2, 2, 4, 7, true)}},
    };
    auto results = resultsOf(cases);
    ToglMetadataSourceTaskResults& original = *results;
    // One entry makes sure that the table of mesh sources is not empty when it is written, so its
    // reading is checked by the count below.
    original.meshSourcesMap().add(guidOf(0x30), guidOf(1), guidOf(2));
    auto in = reread([&](TDataStreamInterface& Aout) { original.writeToStream(Aout); });
    // Made without a name, so the name found after loading can only come from the stream.
    ToglMetadataSourceTaskResults loaded;
    loaded.loadFromStream(*in);
    ASSERT_EQ(in->error(), 0);
    EXPECT_EQ(loaded.name(), "Ergebnis");
    EXPECT_EQ(loaded.meshs().maxind(), 3);
    EXPECT_EQ(loaded.meshSourcesMap().maxind(), 1);

    std::vector<std::string> lines;
    std::string answers;
    // Puts the space before every token but the first, as the script's join does.
    auto put = [&](const std::string& Atoken) { answers += (answers.empty() ? "" : " ") + Atoken; };
    const std::vector<TFloat2d> points = randomPoints(random, 450, 300);
    for (const TMeshCase& c : cases) {
        lines.emplace_back("R");
        for (const TTestRing& ring : c.fills)
            lines.push_back(ringLine('F', ring));
        for (const TTestRing& ring : c.holes)
            lines.push_back(ringLine('H', ring));
        // Stands after the rings and before the points: the script measures what it has read so
        // far and emits the token at this place, just where getInfo's result goes into the
        // answers.
        lines.emplace_back("I");
        // Starting values that no mesh can have, so an output left unwritten by getInfo shows up
        // as a mismatch.
        double area = -1;
        double length = -1;
        int32_t parts = -1;
        int32_t holes = -1;
        loaded.getInfo(c.meshId, area, length, parts, holes);
        char info[128];
        // The format must stay equal to the script's, because the measures are compared as text to
        // six decimals. Holes count among the parts and add to the length but reduce the area: the
        // 10 x 10 square with its 2 x 5 hole gives 90.000000|54.000000|2|1.
        std::snprintf(info, sizeof info, "%.6f|%.6f|%d|%d", area, length, parts, holes);
        put(info);
        for (const TFloat2d& p : points) {
            lines.push_back(pointLine(p));
            put(loaded.isPointIn(c.meshId, p) ? "1" : "0");
        }
    }
    EXPECT_EQ(answers, judge(lines));
    EXPECT_NE(answers.find("90.000000|"), std::string::npos); // the 10 x 10 square less its 2 x 5 hole

    // These start at 1 so that the zeros below prove that getInfo clears all four outputs for an
    // unknown mesh.
    double area = 1;
    double length = 1;
    int32_t parts = 1;
    int32_t holes = 1;
    loaded.getInfo(guidOf(0x77), area, length, parts, holes);
    EXPECT_EQ(area, 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(parts, 0);
    EXPECT_EQ(holes, 0);
    EXPECT_FALSE(loaded.isPointIn(guidOf(0x77), TFloat2d{0, 0}));
}

TEST(MetadataSourceTaskResults, OutlinesHandedOutAreCopiesTheListMayFree) {
    auto results = resultsOf(
        {{guidOf(1), {test::testRectangle(0, 0, 10, 10)}, {test::testRectangle(2, 2, 4, 4, true)}}});
    ToglMetadataSourceTaskResults& source = *results;
    {
        // The inner block ends the list's life before the source is asked again. If the list held
        // the source's own outlines, they would be gone by then.
        TDBOutlines outlines;
        ASSERT_TRUE(source.getOutlines(guidOf(1), outlines));
        ASSERT_EQ(outlines.maxind(), 2);
        for (int32_t i = 1; i <= 2; ++i) {
            const TDBOutlineAbstract* copy = outlines.getOutline(i);
            // A copy keeps the id of its original, which is what pairs the two here. The areas may
            // be compared exactly, since both come from the same points.
            const TDBOutlineAbstract* own = source.outlines().getOutlineId(copy->id());
            ASSERT_NE(own, nullptr);
            EXPECT_NE(copy, own);
            EXPECT_EQ(copy->isHole(), own->isHole());
            EXPECT_EQ(copy->getArea(), own->getArea());
        }
        // A mesh without outlines gives false, even though the list passed in already holds some.
        EXPECT_FALSE(source.getOutlines(guidOf(2), outlines));
    }
    // The list freed its copies; the source's own outlines still answer.
    EXPECT_TRUE(source.isPointIn(guidOf(1), TFloat2d{5, 5}));
    // (5, 5) lies in the square beside the hole, (3, 3) in the middle of the hole from 2 to 4, so
    // both the fill and the hole must have survived.
    EXPECT_FALSE(source.isPointIn(guidOf(1), TFloat2d{3, 3}));
}

TEST(MetadataSourceTaskResults, StreamsUpToBackslashHaveNoName) {
    auto results = resultsOf({{guidOf(1), {test::testRectangle(0, 0, 10, 10)}, {}}});
    const ToglMetadataSourceTaskResults& original = *results;
    // The older layout: the same record without the leading name.
    auto older = reread([&](TDataStreamInterface& Aout) {
        // Both helper streams have no header, so their sizes count content only. The length of the
        // name written alone is therefore the offset at which the rest of the record begins, and
        // only that rest goes into the outer stream, behind its header.
        TDataStreamHeap full(0);
        original.writeToStream(full);
        TDataStreamHeap nameOnly(0);
        nameOnly.writeWideStr(original.name());
        Aout.write(static_cast<int32_t>(full.getSize() - nameOnly.getSize()),
                   full.stream() + nameOnly.getSize());
    });
    // The last byte of each version is the letter meant: 0x5B is "[", 0x5C is "\" and 0x5D is "]".
    struct TCase {
        uint32_t version;
        const char* name;
        bool readable;
    };
    // "\" holds no name; "]" and later do, so the same bytes read wrongly there.
    const TCase cases[] = {{0x4D52545C, "", true}, {0x4D52545B, "", true}, {0x4D52545D, "", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.version);
        // Every round needs a fresh copy, because the stream takes the buffer over and the version
        // is stamped into it.
        auto bytes = std::make_unique<uint8_t[]>(older->getSize());
        std::memcpy(bytes.get(), older->stream(), older->getSize());
        // The version fills the first four bytes of the header. The assertion after it confirms
        // that the stream really sees the stamped value, without which the rest would prove
        // nothing.
        std::memcpy(bytes.get(), &c.version, sizeof c.version);
        TDataStreamHeap versioned(std::move(bytes), older->getSize(), STREAM_FLAG_HEADER);
        ASSERT_EQ(versioned.version(), c.version);
        // The name set here must outlast the load: a stream that holds no name leaves the present
        // one unchanged instead of emptying it.
        ToglMetadataSourceTaskResults loaded("preset");
        loaded.loadFromStream(versioned);
        if (!c.readable) {
            // The loader takes the first bytes of the mesh data for a name and loses its place,
            // which must end in a stream error. What it loaded up to then is not looked at.
            EXPECT_NE(versioned.error(), 0);
            continue;
        }
        EXPECT_EQ(versioned.error(), 0);
        EXPECT_EQ(loaded.name(), "preset");
        EXPECT_EQ(loaded.meshs().maxind(), 1);
        EXPECT_TRUE(loaded.isPointIn(guidOf(1), TFloat2d{5, 5}));
    }
}

TEST(MetadataSourceTaskResults, KeysOfAMeshInTableOrderAndTheirOrdering) {
    ToglMetadataSourceTaskResultsSources sources;
    sources.add(guidOf(2), guidOf(9), guidOf(1));
    sources.add(guidOf(1), guidOf(5), guidOf(5));
    sources.add(guidOf(2), guidOf(3), guidOf(4));
    ToglMetadataSourceTaskResultsSourcesKeys keys;
    // Only the two rows of mesh 2 are collected, in the order they were added: 9 comes before 3,
    // so nothing is sorted, and the row of mesh 1 between them is skipped.
    sources.getKeys(guidOf(2), keys);
    ASSERT_EQ(keys.maxind(), 2);
    EXPECT_TRUE(keys.getItemData(1)->isEqual(guidOf(9), guidOf(1)));
    EXPECT_TRUE(keys.getItemData(2)->isEqual(guidOf(3), guidOf(4)));
    // An unknown mesh adds nothing, and the keys already in the list stay, so a caller who wants a
    // fresh result must start with an empty list.
    sources.getKeys(guidOf(7), keys);
    EXPECT_EQ(keys.maxind(), 2);

    // GUIDs order as two signed 64-bit numbers: a first half with the top bit set is negative.
    TGUID negative = guidOf(0);
    // Byte 7 is the highest byte of the first half on a little-endian machine, so 0x80 there sets
    // its sign bit. Byte 8, used below, is the lowest byte of the second half.
    reinterpret_cast<uint8_t*>(&negative)[7] = 0x80;
    TGUID lateHalf = guidOf(0);
    reinterpret_cast<uint8_t*>(&lateHalf)[8] = 1;
    // The key is the left side of the comparison. The first id decides, as in (2, 0) against (1,
    // 9), which gives 1; the second counts only when the first ones are equal, as in (1, 1)
    // against (1, 2), which gives -1. The last case differs in the second half of the first id
    // alone.
    const struct {
        ToglMetadataSourceTaskResultsSourcesKey key;
        TGUID id, other;
        int32_t compare;
    } cases[] = {
        {{guidOf(1), guidOf(1)}, guidOf(1), guidOf(1), 0}, {{guidOf(1), guidOf(1)}, guidOf(1), guidOf(2), -1},
        {{guidOf(2), guidOf(0)}, guidOf(1), guidOf(9), 1}, {{negative, guidOf(9)}, guidOf(0), guidOf(0), -1},
        {{lateHalf, guidOf(0)}, guidOf(0), guidOf(0), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.key.getCompare(c.id, c.other), c.compare);
        // Equality and ordering must agree, or a lookup could miss a key that the sorting treats
        // as present.
        EXPECT_EQ(c.key.isEqual(c.id, c.other), c.compare == 0);
    }
}

// ---- buildings

TEST(MetadataSourceBuildings, PointTestsAgreeWithGeosThroughARegisteredImport) {
    std::mt19937 random(36125);
    struct TBuilding {
        TGUID id;
        // Closed rings get their first point repeated and count as areas; open ones are passed on
        // as they are and count only through the band around them.
        std::vector<TTestRing> closed, open;
    };
    const std::vector<TBuilding> buildings = {
        {guidOf(0x40), {test::randomStar(random, 0, 0, 40, 90, 8)}, {randomLine(random, 150, 3)}},
        {guidOf(0x10), {}, {test::randomStar(random, 50, -50, 60, 100, 7)}}, // open: only the band counts
        {guidOf(0x20), {test::testRectangle(-100, -100, 100, 100)}, {}},
    };
    // Drawn before the child starts, so the child that answers and the parent that asks the script
    // hold the same points and buildings.
    const std::vector<TFloat2d> points = randomPoints(random, 200, 300);
    // The import is registered only in the child, so this process sees the source without it.
    const test::TChildResult child = test::runForked([&] {
        test::registerTestBuildings();
        ToglMetadataSourceBuildings original;
        // The parts are made by the registered classes, so the casts also check that the
        // registration took effect. A failure is returned as text: it becomes the child's output,
        // and the parent's comparison of the first line reports it.
        auto* set = dynamic_cast<test::TTestBuildingsSource*>(original.source());
        auto* table = dynamic_cast<test::TTestBuildings*>(original.buildings());
        if (!set || !table)
            return std::string("no parts");
        set->m_info = "Gebäude";
        for (const TBuilding& b : buildings) {
            for (const TTestRing& ring : b.closed)
                table->add(b.id, set->addPolygon(closedPoints(ring, true)));
            for (const TTestRing& ring : b.open)
                table->add(b.id, set->addPolygon(closedPoints(ring, false)));
        }
        // The reader is a separate manager that has seen no source yet, so what it returns must
        // have been built from the stream.
        ToglMetadataSourceManager writer;
        TDataStreamHeap item(STREAM_FLAG_HEADER);
        writer.writeItemToStream(&original, item);
        TDataStreamHeap in(item.stream(), item.getSize(), STREAM_FLAG_HEADER);
        ToglMetadataSourceManager reader;
        ToglMetadataSourceInterface* read = nullptr;
        if (!reader.loadItemFromStream(read, in))
            return std::string("not read");
        const auto* loaded = dynamic_cast<ToglMetadataSourceBuildings*>(read);
        // The info text goes on the first line and one digit per point on the second, without
        // spaces; the parent splits them in the same way.
        std::string answers = loaded->source()->info() + "\n";
        for (const TBuilding& b : buildings)
            for (const TFloat2d& p : points)
                answers += loaded->isPointIn(b.id, p) ? '1' : '0';
        // One more digit for a building that does not exist. The script knows nothing of it, so
        // the parent adds the expected "0" itself.
        answers += loaded->isPointIn(guidOf(0x77), TFloat2d{0, 0}) ? '1' : '0';
        return answers;
    });
    std::istringstream output(child.output);
    std::string info, answers;
    std::getline(output, info);
    std::getline(output, answers);
    ASSERT_EQ(info, "Gebäude") << child.output;

    std::vector<std::string> lines;
    for (const TBuilding& b : buildings) {
        lines.emplace_back("R");
        for (const TTestRing& ring : b.closed)
            lines.push_back(ringLine('F', ring));
        // Sent as a line, not a polygon, so the script leaves the gap between last and first point
        // open just as the source does.
        for (const TTestRing& ring : b.open)
            lines.push_back(ringLine('L', ring));
        for (const TFloat2d& p : points)
            lines.push_back(pointLine(p));
    }
    std::string expected = judge(lines);
    // The script separates its tokens with spaces and the child does not; what remains is 3 times
    // 300 digits.
    expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
    EXPECT_EQ(answers, expected + "0");
}

TEST(MetadataSourceBuildings, WithoutPartsNothingIsInsideAndNothingWritten) {
    ToglMetadataSourceBuildings source(nullptr, nullptr, false, false);
    EXPECT_FALSE(source.isPointIn(guidOf(1), TFloat2d{0, 0}));
    // Both parts are null here, so a plain pointer comparison would call null a match; it must
    // still be refused.
    EXPECT_FALSE(source.isDB(nullptr));
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    source.writeToStream(out);
    // A source without parts cannot be written, and the stream's error tells the caller so.
    EXPECT_EQ(out.error(), RESULT_WRITE_SHORT);
}

TEST(MetadataSourceBuildings, WithoutAnImportAnInlineItemStopsTheStream) {
    // The registry keeps a registration for the rest of the process; under CTest every test
    // runs in a process of its own, where nothing registered the small import.
    if (TClassRegistry::instance().find(BUILDINGS_SOURCE_CLASS))
        GTEST_SKIP() << "a test of this process registered a building import";
    // Without a registered class the constructor leaves both parts null and does not fail.
    ToglMetadataSourceBuildings made;
    EXPECT_EQ(made.source(), nullptr);
    EXPECT_EQ(made.buildings(), nullptr);

    test::TRecordingProcessLog log;
    // The application now points at a local object, so the pointer has to be cleared before this
    // test ends. That is why the load below is checked with EXPECT: an ASSERT that failed would
    // return at once and leave it set.
    application().processLog = &log;
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    // The item is put together by hand, since a source without parts ends its own writing in an
    // error, as the test before this one shows.
    out.writeShortStr({});
    out.writeShortStr("ToglMetadataSourceBuildings");
    out.writeWideStr("Gebäude");
    out.writeInt(64);
    out.writeInt(0);
    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    ToglMetadataSourceManager reader;
    ToglMetadataSourceInterface* read = nullptr;
    EXPECT_FALSE(reader.loadItemFromStream(read, in));
    application().processLog = nullptr;
    // The failed load hands out no object, marks the stream as failed so that nothing after the
    // item is read as if in place, and leaves the manager empty.
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(in.error(), 13);
    EXPECT_EQ(reader.maxind(), 0);
    // An ASSERT, because the next lines index the log. The message about buildings comes first and
    // the general one about the loading follows it.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].second, "IDS_app_streamload_md_buildings");
    EXPECT_EQ(log.lines[1].second, "IDS_app_streamload_md");
}

} // namespace
} // namespace vx
