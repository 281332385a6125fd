// 3-D point lists: list operations, streams, and the point files read by extension.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "engine/binding/protocol.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBPolygonPoints.h"
#include "geometry/UDBPolygons.h"
#include "resources/UApplication.h"
#include "resources/UFormatRegistry.h"

namespace vx {
namespace {

// Aexpected is compared by position, so order counts. The size check comes first because a failed
// ASSERT_EQ leaves this helper, which keeps the loop from asking for positions the list lacks; the
// calling test goes on. With Aeps 0 the coordinates must be equal, though -0.0 still matches 0.
void expectPoints(const TDBFloat3d& Alist, const std::vector<TFloat3d>& Aexpected, double Aeps = 0.0,
                  const std::string& Awhat = {}) {
    ASSERT_EQ(Alist.maxind(), static_cast<int32_t>(Aexpected.size())) << Awhat;
    for (size_t i = 0; i < Aexpected.size(); ++i) {
        // List positions start at 1, vector indices at 0.
        const TFloat3d& p = *Alist.getItemData(static_cast<int32_t>(i) + 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p.ind[k], Aexpected[i].ind[k], Aeps) << Awhat << " point " << i + 1 << " axis " << k;
    }
}

// A list that refuses points below height 0, as a project's vertex store filters.
class TAboveZero : public TDBFloat3d {
public:
    // A refused point never reaches the base method, so the list keeps its length, and 0 is
    // returned where an accepted point gets the base's result.
    int32_t addPoint(const TFloat3d& Af3d) override { return Af3d.z < 0 ? 0 : TDBFloat3d::addPoint(Af3d); }
};

// Single points reach the virtual addPoint from every overload of add used here, so the two with
// negative heights are dropped. Adding a whole list goes past the override, which is why (9, 9,
// -5) arrives.
TEST(Float3d, SinglePointsPassTheFilterButCopiedListsDoNot) {
    TAboveZero filtered;
    filtered.add(1, 2, 3);
    filtered.add(makeFloat3d(4, 5, -1));
    filtered.add(makeFloat2d(6, 7), -2);
    expectPoints(filtered, {makeFloat3d(1, 2, 3)});

    TDBFloat3d source;
    source.add(9, 9, -5);
    source.add(8, 8, 8);
    filtered.add(source);
    expectPoints(filtered, {makeFloat3d(1, 2, 3), makeFloat3d(9, 9, -5), makeFloat3d(8, 8, 8)});

    // Insertion behind a position, 0 in front.
    EXPECT_EQ(filtered.insert(0, makeFloat3d(0, 0, 0)), 1);
    // The list is now (0, 0, 0), (1, 2, 3), (9, 9, -5), (8, 8, 8). Inserting behind position 2
    // makes the new point number 3 and moves (9, 9, -5) to 4.
    EXPECT_EQ(filtered.insert(2, makeFloat3d(5, 5, 5)), 3);
    EXPECT_EQ(filtered.getItemData(3)->x, 5);
    EXPECT_EQ(filtered.getItemData(4)->x, 9);
}

// The bound is a squared length: 0.01 admits a difference below 0.1 on an axis, not below 0.01.
// The last probe is off by 0.05 on every axis, which gives 0.0025 three times and is found.
TEST(Float3d, ContainsComparesSquaredDifferencesPerAxis) {
    TDBFloat3d list;
    list.add(0.05, 0, 0);
    list.add(10, 10, 10);
    struct TCase {
        TFloat3d probe;
        double eps;
        bool found;
    };
    for (const TCase& c : {TCase{makeFloat3d(0, 0, 0), 0.01, true},       // 0.0025 < 0.01
                           TCase{makeFloat3d(0.25, 0, 0), 0.01, false},   // 0.04 is not below 0.01
                           TCase{makeFloat3d(10, 10, 10.2), 0.01, false}, // z alone too far
                           TCase{makeFloat3d(10.05, 9.95, 10.05), 0.01, true}}) {
        EXPECT_EQ(list.contains(c.probe, c.eps), c.found) << c.probe.x << " " << c.probe.z;
    }
    // Even a huge bound finds nothing in an empty list.
    EXPECT_FALSE(TDBFloat3d().contains(makeFloat3d(0, 0, 0), 1e9));
}

TEST(Float3d, ExtremesAndPanning) {
    TDBFloat3d list;
    TFloat3d gmin, gmax;
    TFloat2d pmin, pmax;
    // Both corners start away from zero, so the zeros checked below can only come from the call on
    // the empty list.
    gmin = gmax = makeFloat3d(7, 7, 7);
    EXPECT_FALSE(list.getMinMax(gmin, gmax));
    EXPECT_TRUE(gmin.isZero() && gmax.isZero());
    list.add(1, -2, 30);
    list.add(-4, 5, 6);
    list.add(2, 0, -7);
    ASSERT_TRUE(list.getMinMax(gmin, gmax));
    EXPECT_TRUE(gmin.isEqual(makeFloat3d(-4, -2, -7), 1e-12));
    EXPECT_TRUE(gmax.isEqual(makeFloat3d(2, 5, 30), 1e-12));
    // The overload for plan points gives the same x and y extremes and leaves the heights out.
    ASSERT_TRUE(list.getMinMax(pmin, pmax));
    EXPECT_TRUE(pmin.isEqual(makeFloat2d(-4, -2), 1e-12));
    EXPECT_TRUE(pmax.isEqual(makeFloat2d(2, 5), 1e-12));

    // The three shifts add up to (11, 1, 0): x gets 1 + 10, y gets 1, and z gets 1 - 1. The first
    // point (1, -2, 30) therefore ends at (12, -1, 30).
    list.pan(makeFloat3d(1, 1, 1));
    list.pan(10, 0);
    list.pan(0, 0, -1);
    expectPoints(list, {makeFloat3d(12, -1, 30), makeFloat3d(7, 6, 6), makeFloat3d(13, 1, -7)});
}

TEST(Float3d, StreamRoundTripAppendsAndStopsAtACutBlock) {
    TDBFloat3d list(16);
    // These values have exact binary forms, so the comparison after the round trip needs no
    // tolerance.
    list.add(1.5, -2.25, 1e10);
    list.add(-0.0, 3, 4);
    TDataStreamHeap heap;
    list.writeToStream(heap);
    const std::string bytes(reinterpret_cast<const char*>(heap.stream()),
                            static_cast<size_t>(heap.getSize()));

    TDBFloat3d back;
    // A point held before the load shows that loading appends and does not replace.
    back.add(9, 9, 9);
    heap.setPosition(0);
    back.loadFromStream(heap);
    EXPECT_EQ(heap.error(), 0);
    // The growth step given to the constructor of the written list travels in the stream and is
    // taken over by the reading one.
    EXPECT_EQ(back.getAutoInc(), 16);
    expectPoints(back, {makeFloat3d(9, 9, 9), makeFloat3d(1.5, -2.25, 1e10), makeFloat3d(0, 3, 4)});

    // A block cut inside the second point keeps the first whole one and reports the cut.
    TDataStreamHeap cut(bytes.data(), static_cast<int64_t>(bytes.size() - 5), 0);
    TDBFloat3d partial;
    partial.loadFromStream(cut);
    EXPECT_NE(cut.error(), 0);
    EXPECT_LE(partial.maxind(), 1);
}

// --- free-format rows ------------------------------------------------------------------------

TEST(Float3dFiles, FreeFormatRowsBySeparatorAndAxisOrder) {
    test::TTempDir dir;
    struct TCase {
        std::string text;
        bool xy;
        std::vector<TFloat3d> points;
    };
    // With xy false the first two columns change places, so "1 2 3" becomes (2, 1, 3). A row of
    // two numbers gets height 0, and words behind the third number are ignored. An empty file is a
    // success with no points.
    const std::vector<TCase> cases = {
        {"1 2 3\n", true, {makeFloat3d(1, 2, 3)}},
        {"1\t2\t3\r\n", true, {makeFloat3d(1, 2, 3)}},
        {"1,2,3\n", true, {makeFloat3d(1, 2, 3)}},
        {"  1 ,\t 2 , 3 trailing words\n", true, {makeFloat3d(1, 2, 3)}},
        {"1 2 3\n", false, {makeFloat3d(2, 1, 3)}},
        {"4512345.125 5412345.5\n", true, {makeFloat3d(4512345.125, 5412345.5, 0)}},
        {"-1.5E2 +2e-1 -0.25", true, {makeFloat3d(-150, 0.2, -0.25)}}, // no line end at the end
        // Comments, empty rows and CR LF rows between points.
        {"# x y z\n* note\n| bar\n\n\r\n1 1 1\r\n\r\n# mid\n2 2 2\n\n",
         true,
         {makeFloat3d(1, 1, 1), makeFloat3d(2, 2, 2)}},
        {"", true, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        TDBFloat3d list;
        const std::string path = dir.write("rows" + std::to_string(i) + ".xyz", cases[i].text);
        EXPECT_EQ(list.loadTXT(path, cases[i].xy), 0) << cases[i].text;
        expectPoints(list, cases[i].points, 0, cases[i].text);
    }
}

TEST(Float3dFiles, CardLayoutWithDecimalCommaAndSemicolonColumns) {
    test::TTempDir dir;
    // Under this layout the comma is a decimal mark, so "1,5;2,25;-3" holds the three numbers 1.5,
    // 2.25 and -3, whereas "1,2,3" was three columns in the test above. Blanks still separate
    // columns, as the second row shows. The selection is made outside the list and must come
    // before the read.
    selectCardFileLayout("8000");
    TDBFloat3d list;
    EXPECT_EQ(list.loadTXT(dir.write("comma.txt", "1,5;2,25;-3\n4,5 6 7\n"), true), 0);
    selectCardFileLayout("");
    expectPoints(list, {makeFloat3d(1.5, 2.25, -3), makeFloat3d(4.5, 6, 7)});
}

// A header without a comment mark and rows of blanks used to become points at the origin.
TEST(Float3dFiles, RowsWithoutANumberAreSkippedAndCountedOnce) {
    test::TTempDir dir;
    test::TApplicationLogScope logged;
    TDBFloat3d list;
    const std::string path = dir.write("header.xyz", "X Y Z\n1 2 3\n   \nEast North\n4 5 6\n");
    // Skipped rows do not make the load fail; they show up only in the log.
    EXPECT_EQ(list.loadTXT(path, true), 0);
    expectPoints(list, {makeFloat3d(1, 2, 3), makeFloat3d(4, 5, 6)});
    // The header, the row of blanks and "East North" make three skipped rows but a single warning
    // that carries their number. This has to be an ASSERT because the next checks read the first
    // log line.
    ASSERT_EQ(logged.log.lines.size(), 1u);
    EXPECT_EQ(logged.log.lines[0].first, PROCESSLOG_WARNING);
    EXPECT_NE(logged.log.lines[0].second.find('3'), std::string::npos) << logged.log.lines[0].second;
    EXPECT_NE(logged.log.lines[0].second.find(path), std::string::npos) << logged.log.lines[0].second;

    // A file of clean rows warns about nothing.
    logged.log.lines.clear();
    TDBFloat3d clean;
    EXPECT_EQ(clean.loadTXT(dir.write("clean.xyz", "1 2 3\n"), true), 0);
    EXPECT_TRUE(logged.log.lines.empty());
}

TEST(Float3dFiles, MissingFileIsAnErrorNotAnEmptyResult) {
    test::TTempDir dir;
    TDBFloat3d list;
    // The result is what tells a missing file from an empty one: both leave the list empty, but
    // loadTXT returns 0 for the empty file.
    EXPECT_NE(list.loadTXT(dir.file("absent.xyz"), true), 0);
    EXPECT_NE(list.loadASC(dir.file("absent.asc")), 0);
    EXPECT_NE(list.load(dir.file("absent.pol"), true), 0);
    EXPECT_EQ(list.maxind(), 0);
}

// numpy reads the same rows on its own; both must agree to the last bit.
TEST(Float3dFiles, FreeFormatAgreesWithNumpy) {
    test::TTempDir dir;
    const std::string path = dir.file("random.xyz");
    // The fixed seed gives the same 500 points on every run. Separators rotate through four kinds
    // and every third row ends in LF alone, so the reader meets mixed rows in one file. repr
    // writes enough digits to get the same double back, and newline='' keeps Python from changing
    // the line ends.
    test::runPython(R"(
import sys, numpy as np
rng = np.random.default_rng(27)
pts = np.column_stack([rng.uniform(3e5, 7e5, 500), rng.uniform(5e6, 6e6, 500), rng.uniform(-20, 3000, 500)])
seps = ['\t', ' ', ',', '  ']
with open(sys.argv[1], 'w', newline='') as f:
    f.write('# generated\n')
    for i, p in enumerate(pts):
        s = seps[i % 4]
        f.write(s.join(repr(float(v)) for v in p) + ('\r\n' if i % 3 else '\n'))
)",
                    {path});
    // Commas become blanks first, since loadtxt splits at white space by default. The output is
    // the number of rows followed by one row per point.
    const std::string sums = test::runPython(R"(
import io, sys, numpy as np
text = open(sys.argv[1], newline='').read().replace(',', ' ')
a = np.loadtxt(io.StringIO(text), comments='#')
print(len(a))
for r in a: print(' '.join(repr(float(v)) for v in r))
)",
                                             {path});
    TDBFloat3d list;
    ASSERT_EQ(list.loadTXT(path, true), 0);
    std::vector<std::string> lines;
    size_t start = 0;
    // Only text closed by a line end becomes an entry; print closes each of its lines, so nothing
    // is lost.
    for (size_t end; (end = sums.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(sums.substr(start, end - start));
    // The count takes index 0, so the line of point i is lines[i], in step with the list's
    // positions from 1.
    ASSERT_EQ(std::stoi(lines[0]), 500);
    ASSERT_EQ(list.maxind(), 500);
    for (int32_t i = 1; i <= 500; ++i) {
        double x, y, z;
        ASSERT_EQ(std::sscanf(lines[static_cast<size_t>(i)].c_str(), "%lf %lf %lf", &x, &y, &z), 3);
        const TFloat3d& p = *list.getItemData(i);
        // An exact comparison of doubles on purpose: a parser that is off in the last bit must
        // fail. ASSERT stops at the first differing point instead of reporting hundreds.
        ASSERT_EQ(p.x, x) << i;
        ASSERT_EQ(p.y, y) << i;
        ASSERT_EQ(p.z, z) << i;
    }
}

// --- card files ------------------------------------------------------------------------------

// A line of an ASC card file: fields of 12 at columns 14, 26 and 38, or behind "HS" at 29,
// 42 and 55.
std::string ascLine(bool Astation, const std::string& Ax, const std::string& Ay, const std::string& Az) {
    // Fills up to 12 characters from the left. A value must not be longer than that: the
    // subtraction is unsigned, so 13 characters would wrap to an enormous blank count and the
    // string constructor would throw.
    auto field = [](const std::string& Av) { return std::string(12 - Av.size(), ' ') + Av; };
    if (Astation)
        return "HS" + std::string(26, ' ') + field(Ax) + " " + field(Ay) + " " + field(Az) + "\r\n";
    // One letter and 12 blanks fill columns 1 to 13, so the fields start at 14, 26 and 38 without
    // gaps. In the station form above, 2 + 26 characters lead to column 29, and the single blanks
    // between fields give 42 and 55.
    return "P" + std::string(12, ' ') + field(Ax) + field(Ay) + field(Az) + "\r\n";
}

TEST(Float3dFiles, AscCardsInBothLayouts) {
    test::TTempDir dir;
    test::TApplicationLogScope logged;
    // The version line, the header block, the comment and the empty row are passed over silently;
    // only the short card at the end is counted as a warning, and it does not spoil the result of
    // the good ones.
    const std::string text = "VERSION 7000\r\nDATEIHEADER-ANFANG\r\n  VERSION \"1\"\r\nDATEIHEADER-ENDE\r\n"
                             "# survey\r\n" +
                             ascLine(false, "4512345.678", "5412345.123", "123.456") +
                             ascLine(true, "-10.5", "20.25", "0.125") + "\r\n" +
                             ascLine(false, "1", "2", "3") + "P  too short\r\n";
    TDBFloat3d list;
    EXPECT_EQ(list.loadASC(dir.write("cards.asc", text)), 0);
    expectPoints(list, {makeFloat3d(4512345.678, 5412345.123, 123.456), makeFloat3d(-10.5, 20.25, 0.125),
                        makeFloat3d(1, 2, 3)});
    EXPECT_EQ(logged.log.getCount(PROCESSLOG_WARNING), 1); // the short line

    // Header only, or nothing at all: no data lines.
    for (const std::string& empty : {std::string("VERSION 7000\r\n# nothing\r\n"), std::string()}) {
        TDBFloat3d none;
        // Unlike loadTXT, which returns 0 for an empty file, this reader reports a file without
        // cards by its result.
        EXPECT_EQ(none.loadASC(dir.write("empty.asc", empty)), RESULT_NO_DATA) << empty;
        EXPECT_EQ(none.maxind(), 0);
    }
}

TEST(Float3dFiles, PolCardsWrittenByThePolygonListReadBack) {
    test::TTempDir dir;
    TDBPolygons polygons(std::make_unique<TDBPolygonPoints2d>(), true);
    const std::vector<std::vector<TFloat2d>> rings = {
        {makeFloat2d(4512345.12345, 5412345.6789), makeFloat2d(4512400.5, 5412345.25),
         makeFloat2d(4512400, 5412399.99991)},
        {makeFloat2d(-12345678.25, 3.5), makeFloat2d(0.00004, -999.00006)},
    };
    std::vector<TFloat3d> expected;
    int32_t id = 0;
    for (const auto& ring : rings) {
        auto* polygon = new TDBPolygon2d(polygons.points(), false);
        for (const TFloat2d& p : ring) {
            polygon->add(p, 0);
            // The reader returns one flat list without ring borders, so the points of both rings
            // are collected in writing order. The shift of 10 and -20 is the offset passed to
            // writePOL below.
            expected.push_back(makeFloat3d(p.x + 10, p.y - 20, 0));
        }
        polygon->setId(++id);
        polygons.add(polygon);
    }
    const std::string path = dir.file("written.pol");
    ASSERT_TRUE(
        polygons.writePOL(path, "Test", makeFloat3d(10, -20, 0), nullptr, [] { return "2026.12.14"; }));
    TDBFloat3d list;
    EXPECT_EQ(list.loadPOL(path), 0);
    // The coordinates pass through decimal text, so they are compared to 1e-4 and not exactly;
    // values such as 0.00004 have digits beyond that.
    expectPoints(list, expected, 1e-4);

    // The row "0,0" is not taken as a point at the origin: a file with nothing else behind its
    // header has no data.
    TDBFloat3d none;
    EXPECT_EQ(none.loadPOL(dir.write("heads.pol", "DATEIHEADER-ANFANG\r\nDATEIHEADER-ENDE\r\n0,0\r\n\r\n")),
              RESULT_NO_DATA);
}

// --- choice by extension ---------------------------------------------------------------------

TEST(Float3dFiles, ReaderChosenByExtension) {
    test::TTempDir dir;
    const std::string rows = "1 2 3\n";
    const std::string asc = ascLine(false, "7", "8", "9");
    int32_t registeredCalls = 0;
    // The registry is shared by the whole process, so the entry would outlive this test. The
    // callback also holds a reference to the local counter, and the entry must therefore be
    // removed before the function returns.
    TFormatRegistry::instance().add({"REB", "*.reb;*.gel;*.d45", TFormatKind::heightPoints, nullptr,
                                     [&](const std::string&, bool Axy, TDBFloat3d& points) {
                                         ++registeredCalls;
                                         // The sign of x shows which axis switch reached the
                                         // callback: "a.REB" is loaded with true and gives 100,
                                         // "a.gel" with false and gives -100.
                                         points.add(Axy ? 100 : -100, 0, 0);
                                         return 0;
                                     },
                                     20});
    struct TCase {
        std::string name, text;
        bool xy;
        int32_t result;
        std::vector<TFloat3d> points;
    };
    // Upper and lower case of the extension make no difference. The content does not help an
    // unknown or absent extension: the same rows that "a.txt" delivers are refused with
    // RESULT_BAD_FORM and leave the list empty.
    const std::vector<TCase> cases = {
        {"a.XYZ", rows, true, 0, {makeFloat3d(1, 2, 3)}},
        {"a.txt", rows, false, 0, {makeFloat3d(2, 1, 3)}},
        {"a.10m", rows, true, 0, {makeFloat3d(1, 2, 3)}},
        {"a.Ras", rows, true, 0, {makeFloat3d(1, 2, 3)}},
        // A part of a listed extension is found in the list as well.
        {"a.x", rows, true, 0, {makeFloat3d(1, 2, 3)}},
        {"a.1", rows, true, 0, {makeFloat3d(1, 2, 3)}},
        {"a.asc", asc, true, 0, {makeFloat3d(7, 8, 9)}},
        {"a.ASC", asc, true, 0, {makeFloat3d(7, 8, 9)}},
        {"a.gel", rows, false, 0, {makeFloat3d(-100, 0, 0)}},
        {"a.REB", rows, true, 0, {makeFloat3d(100, 0, 0)}},
        {"a.abc", rows, true, RESULT_BAD_FORM, {}},
        {"noextension", rows, true, RESULT_BAD_FORM, {}},
    };
    for (const TCase& c : cases) {
        TDBFloat3d list;
        EXPECT_EQ(list.load(dir.write(c.name, c.text), c.xy), c.result) << c.name;
        expectPoints(list, c.points, 0, c.name);
    }
    // Just "a.gel" and "a.REB" belong to the registered reader; a third call would mean that
    // another extension had been sent to it.
    EXPECT_EQ(registeredCalls, 2);

    // Removing the registration makes the extension unknown again.
    TFormatRegistry::instance().remove("REB", TFormatKind::heightPoints);
    TDBFloat3d list;
    EXPECT_EQ(list.load(dir.write("b.reb", rows), true), RESULT_BAD_FORM);
}

// --- through the engine's importer ------------------------------------------------------------

// The engine's log messages while a load runs: the importer reports every file it fails on.
struct TEngineMessages {
    // Members are built before the constructor body and destroyed after the destructor body, so
    // the object exists for both the start and the end of the recording.
    std::unique_ptr<TProtocoll> protocol = adoptRef<TProtocoll>(mvx_Object_Create(MVX_CLASS_TProtocoll));
    TEngineMessages() { protocol->StartRecordLog(); }
    ~TEngineMessages() { protocol->EndRecordLog(); }
};

TEST(Float3dFiles, AnnouncedFormatsGoToTheEngineFirst) {
    test::TTempDir dir;
    const std::string las = dir.file("cloud.LAS");
    // The script writes the cloud and prints its points, so the expected values come from the same
    // run as the file.
    const std::string output = test::runCommand("/usr/bin/python3 " VX_FIXTURES_DIR "/las/write_las.py '" +
                                                las + "' 1.4 6 3 --print");
    std::vector<TFloat3d> expected;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        TFloat3d p{};
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &p.x, &p.y, &p.z) == 3)
            expected.push_back(p);
    }
    // Guards against a script that printed nothing, which would otherwise leave only the point
    // added by hand to compare.
    ASSERT_EQ(expected.size(), 3u);
    TDBFloat3d list;
    // Points already held must stay in front of the loaded ones, also when the engine does the
    // reading.
    list.add(1, 1, 1);
    EXPECT_EQ(list.load(las, false), 0); // the axis switch is no matter for a format that fixes it
    expected.insert(expected.begin(), makeFloat3d(1, 1, 1));
    expectPoints(list, expected);

    // A file the engine takes no point from goes on to the program's own readers: none of
    // them knows ".las", one registered for ground models knows ".la".
    {
        // The block ends the recording before the next one starts, so each check sees messages of
        // its own loads only.
        TEngineMessages messages;
        TDBFloat3d none;
        EXPECT_EQ(none.load(dir.write("rows.las", "1 2 3\n"), true), RESULT_BAD_FORM);
        EXPECT_EQ(none.maxind(), 0);
        EXPECT_TRUE(messages.protocol->HasMessages());
        EXPECT_EQ(none.loadPoints(dir.file("rows.las")), RESULT_BAD_FORM);
    }
    TFormatRegistry::instance().add({"LandXML", "*.landxml;*.xml", TFormatKind::heightPoints, nullptr,
                                     [](const std::string&, bool, TDBFloat3d& points) {
                                         points.add(5, 5, 5);
                                         return 0;
                                     },
                                     10});
    {
        TEngineMessages messages;
        TDBFloat3d fallback;
        // ".la" is the beginning of the registered ".landxml", and a part of a listed extension is
        // enough to find the reader. The result is 0 although the engine failed on the file
        // before.
        EXPECT_EQ(fallback.load(dir.write("model.la", "<xml/>"), true), 0);
        expectPoints(fallback, {makeFloat3d(5, 5, 5)});
        EXPECT_TRUE(messages.protocol->HasMessages()); // the engine was asked first
    }
    // Takes the entry out of the shared registry so that later tests do not find it.
    TFormatRegistry::instance().remove("LandXML", TFormatKind::heightPoints);

    // An extension the engine does not announce never reaches it.
    TEngineMessages messages;
    TDBFloat3d rows;
    EXPECT_EQ(rows.load(dir.write("rows.xyz", "1 2 3\n"), true), 0);
    expectPoints(rows, {makeFloat3d(1, 2, 3)});
    EXPECT_FALSE(messages.protocol->HasMessages());
}

// --- line output -----------------------------------------------------------------------------

TEST(Float3dFiles, PairsAsLinesAndAFullDisk) {
    test::TTempDir dir;
    TDBFloat3d list;
    list.add(1, 2, 3);
    list.add(4.5, 5, 6);
    list.add(7, 8, 9);
    const std::string path = dir.file("lines.txt");
    ASSERT_TRUE(list.writeAsLines(path));
    // Points 1 and 2 form a line closed by an empty row; point 3 has no partner and is not
    // written.
    EXPECT_EQ(test::readFile(path), "1\t2\t3\r\n4.5\t5\t6\r\n\r\n");

    TDBFloat3d many;
    // A row takes at least 9 bytes, as in "0", "0.5", "0" with two tabs and CR LF, so 20000 points
    // need at least 180000 bytes and cannot fit into the 4096 allowed below.
    for (int i = 0; i < 20000; ++i)
        many.add(i, i + 0.5, -i);
    // The write runs under the size limit in a child, which hands its answer back as text. The
    // failed write must come out as false and not as a silently shortened file.
    const test::TChildResult child = test::runWithFileSizeLimit(4096, [&] {
        return many.writeAsLines(dir.file("full.txt")) ? std::string("written") : std::string("refused");
    });
    EXPECT_EQ(child.output, "refused");
}

} // namespace
} // namespace vx
