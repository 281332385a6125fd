// Outline files read by extension: the text readers of outline lists, single outlines and
// lists through registered readers, the closed check and unreadable files.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UStrUtils.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlineLoaders.h"
#include "geometry/UDBOutlines.h"
#include "resources/UApplication.h"

namespace vx {
namespace {

// The outlines of a list as rows of points (x, y, z; z 0 for plan outlines).
std::vector<std::vector<TFloat3d>> pointsOf(const TDBOutlines& Alist) {
    // Outlines and points count from 1 to maxind() inclusive, while the returned vectors count
    // from 0.
    std::vector<std::vector<TFloat3d>> out;
    for (int32_t k = 1; k <= Alist.maxind(); ++k) {
        TDBOutlineAbstract* o = Alist.getOutline(k);
        // The outline's own class decides which getter is used; a plan outline has no height, so
        // its z is filled with 0.
        auto* o3 = dynamic_cast<TDBOutline3dAbstract*>(o);
        std::vector<TFloat3d> row;
        for (int32_t i = 1; i <= o->maxind(); ++i)
            row.push_back(o3 ? *o3->getItemFloat3dData(i)
                             : makeFloat3d(o->getItemFloat2dData(i)->x, o->getItemFloat2dData(i)->y, 0));
        out.push_back(row);
    }
    return out;
}

void expectOutlines(const TDBOutlines& Alist, const std::vector<std::vector<TFloat3d>>& Aexpected,
                    const std::string& Awhat) {
    const auto got = pointsOf(Alist);
    // The sizes are asserted before the loops index both lists in step. A failed ASSERT leaves
    // this helper but not the test that called it, so later checks of that test still run.
    ASSERT_EQ(got.size(), Aexpected.size()) << Awhat;
    for (size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k].size(), Aexpected[k].size()) << Awhat << " outline " << k + 1;
        for (size_t i = 0; i < got[k].size(); ++i)
            EXPECT_TRUE(got[k][i].isEqual(Aexpected[k][i], 1e-12))
                << Awhat << " outline " << k + 1 << " point " << i + 1 << ": " << got[k][i].x << " "
                << got[k][i].y << " " << got[k][i].z;
    }
}

TFloat3d P(double Ax, double Ay, double Az = 0) {
    return makeFloat3d(Ax, Ay, Az);
}

TEST(OutlineFiles, TextRowsSplitIntoOutlinesByEmptyRowsWhateverTheLineEnds) {
    test::TTempDir dir;
    // One text with the way it is read and the points expected. The row "100 200" with xy false
    // must give x 200, y 100; the leading comma in ",3,4," is skipped as a separator, and the 99
    // in a third column is ignored for plan outlines.
    struct TCase {
        std::string what, text;
        int dims;
        bool xy;
        std::vector<std::vector<TFloat3d>> outlines;
    };
    const std::vector<TCase> cases = {
        {"CR LF", "1 2\r\n3 4\r\n\r\n5 6\r\n", 2, true, {{P(1, 2), P(3, 4)}, {P(5, 6)}}},
        {"LF", "1 2\n3 4\n\n5 6\n", 2, true, {{P(1, 2), P(3, 4)}, {P(5, 6)}}},
        {"blanks and several empty rows", "1 2\n3 4\n \t\n\n\n5 6", 2, true, {{P(1, 2), P(3, 4)}, {P(5, 6)}}},
        {"tabs, separators, extra columns", "1\t2\t99\n,3,4,\n", 2, true, {{P(1, 2), P(3, 4)}}},
        {"y before x", "100 200\n", 2, false, {{P(200, 100)}}},
        {"3-D", "1 2 3\r\n4 5 6\r\n", 3, true, {{P(1, 2, 3), P(4, 5, 6)}}},
        {"3-D y before x", "1 2 3\n", 3, false, {{P(2, 1, 3)}}},
        {"3-D without height", "1 2\n", 3, true, {{P(1, 2, 0)}}},
        {"empty file", "", 2, true, {}},
    };
    for (const TCase& c : cases) {
        // The loader adds to the list it is given, so each case starts with a new one.
        TDBOutlines list;
        TOutlineLoadOptions options;
        options.xy = c.xy;
        // The class has to match the dimension: rows of three numbers put into a plan class would
        // lose their height.
        options.outlineClass = c.dims == 2 ? TDBOutline2d::classInfo() : TDBOutline3d::classInfo();
        EXPECT_EQ(loadOutlinesTXT(dir.write("o.txt", c.text), c.dims, options, list), 0) << c.what;
        expectOutlines(list, c.outlines, c.what);
    }
}

TEST(OutlineFiles, C4dRowsCarryANumberAndTheHeightInTheMiddle) {
    test::TTempDir dir;
    // The first row is the header. The empty row after it ends an outline that has no points yet
    // and must not appear in the result. Line ends, blanks and tabs are mixed on purpose, so the
    // split into two outlines cannot depend on one style.
    const std::string path =
        dir.write("o.c4dtxt", "Nr X H Y\r\n\n7 1.5 9.0 2.5\r\n8\t2\t10\t3\r\n\r\n9 4 11 5\r\n");
    TOutlineLoadOptions options;
    options.outlineClass = TDBOutline2d::classInfo();
    // The same file is read twice. The plan list drops the middle column, so row 7 gives 1.5, 2.5;
    // the 3-D list moves it to z and gives 1.5, 2.5, 9.
    TDBOutlines plan;
    EXPECT_EQ(loadOutlinesC4DTXT(path, 2, options, plan), 0);
    expectOutlines(plan, {{P(1.5, 2.5), P(2, 3)}, {P(4, 5)}}, "plan");
    options.outlineClass = TDBOutline3d::classInfo();
    TDBOutlines spatial;
    EXPECT_EQ(loadOutlinesC4DTXT(path, 3, options, spatial), 0);
    expectOutlines(spatial, {{P(1.5, 2.5, 9), P(2, 3, 10)}, {P(4, 5, 11)}}, "3-D");
}

// An unmarked header row used to add a point at the origin to the first outline.
TEST(OutlineFiles, RowsWithoutANumberAddNoPoint) {
    test::TTempDir dir;
    // Must exist before the load, so that the warning about skipped rows lands in the recorded
    // log.
    test::TApplicationLogScope logged;
    TDBOutlines list;
    TOutlineLoadOptions options;
    options.outlineClass = TDBOutline2d::classInfo();
    // "X Y" and "rem" hold no number. Neither adds a point nor ends the outline, so the points
    // before and after "rem" stay together.
    EXPECT_EQ(loadOutlinesTXT(dir.write("h.txt", "X Y\n1 2\nrem\n3 4\n"), 2, options, list), 0);
    expectOutlines(list, {{P(1, 2), P(3, 4)}}, "header");
    // Two skipped rows share one warning, whose text has to contain their count.
    ASSERT_EQ(logged.log.getCount(PROCESSLOG_WARNING), 1);
    EXPECT_NE(logged.log.lines[0].second.find('2'), std::string::npos) << logged.log.lines[0].second;
}

TEST(OutlineFiles, ListsPassTheImportGate) {
    test::TTempDir dir;
    // A clockwise open square, an open line and a closed triangle.
    const std::string path = dir.write("gate.txt", "0 0\n0 1\n1 1\n1 0\n\n5 5\n6 6\n\n0 0\n1 0\n0 1\n0 0\n");
    {
        TDBOutlines list;
        // With autoClose on, the open square and the open line are closed before the closed check,
        // so all three outlines are kept.
        ASSERT_TRUE(list.load2d(path, true, true, true, TDBOutline2d::classInfo(), true));
        ASSERT_EQ(list.maxind(), 3);
        for (int32_t k = 1; k <= 3; ++k)
            EXPECT_TRUE(list.getOutline(k)->isClosed(OUTLINE_EPS)) << k;
        // As written, the square 0 0, 0 1, 1 1, 1 0 has the area -1; a positive area shows that
        // autoOrientate reversed it.
        EXPECT_GT(list.getOutline(1)->getArea(), 0); // turned counter-clockwise
    }
    {
        test::TApplicationLogScope logged;
        TDBOutlines list;
        // Without autoClose the two open outlines are refused with one warning each. The load
        // still returns true, because a refused outline is not a failure to read the file.
        ASSERT_TRUE(list.load2d(path, true, true, false, TDBOutline2d::classInfo(), true));
        ASSERT_EQ(list.maxind(), 1); // only the closed triangle; the open ones are refused
        // The triangle's row of points repeats the first one at the end, hence 4 and not 3.
        EXPECT_EQ(list.getOutline(1)->maxind(), 4);
        EXPECT_EQ(logged.log.getCount(PROCESSLOG_WARNING), 2);
    }
}

TEST(OutlineFiles, SingleOutlinesByExtension) {
    test::TTempDir dir;
    test::TApplicationLogScope logged;
    // Small readers of the kind the format readers register: a closed square, an open line.
    TFormatRegistry& formats = TFormatRegistry::instance();
    // Repeats its first point as the last, so the outline passes the closed check. The second
    // point depends on Axy, 1, 0 or 0, 1, which the end of this test uses to see that the flag
    // arrives.
    formats.add({"NOI", "*.noi", TFormatKind::outline2d, nullptr,
                 [](const std::string&, bool Axy, TDBOutlineAbstract& outline) {
                     outline.add(0, 0, 0);
                     outline.add(Axy ? 1 : 0, Axy ? 0 : 1, 0);
                     outline.add(1, 1, 0);
                     outline.add(0, 0, 0);
                     return 0;
                 }});
    // Registered in upper case and asked for as "a.hlg" and "a.HLG", so the lookup must ignore
    // case on both sides. Its two points stay open.
    formats.add({"HLG", "*.HLG", TFormatKind::outline2d, nullptr,
                 [](const std::string&, bool, TDBOutlineAbstract& outline) {
                     outline.add(0, 0, 0);
                     outline.add(3, 4, 0);
                     return 0;
                 }});
    // Fails with a code of its own and adds nothing; the code must come back unchanged although a
    // closed outline is asked for.
    formats.add({"DXF", "*.Dxf", TFormatKind::outline3d, nullptr,
                 [](const std::string&, bool, TDBOutlineAbstract&) { return 21; }});
    // The field outline tells whether one is handed out at all, and points how many it holds. A
    // refusing reader still leaves an outline with 0 points, while a missing reader leaves null.
    struct TCase {
        std::string name;
        int dims;
        bool closed;
        int32_t result;
        bool outline;
        int32_t points;
    };
    const std::vector<TCase> cases = {
        {"a.noi", 2, true, 0, true, 4},
        {"a.NOI", 2, true, 0, true, 4},
        {"a.hlg", 2, false, 0, true, 2},
        {"a.HLG", 2, true, RESULT_UNSUPPORTED, true, 2}, // open, kept with a warning
        {"a.hlg", 3, false, RESULT_BAD_FORM, false, 0},  // no 3-D reader
        {"a.c4dtxt", 2, false, RESULT_UNSUPPORTED, true, 0},
        {"a.C4DTXT", 3, false, RESULT_UNSUPPORTED, true, 0},
        {"a.dxf", 3, true, 21, true, 0}, // the reader's own error passes unchanged
        {"a.abc", 2, false, RESULT_BAD_FORM, false, 0},
        {"a", 3, false, RESULT_BAD_FORM, false, 0},
    };
    for (const TCase& c : cases) {
        logged.log.lines.clear();
        // Starts with an outline in place, so the cases that expect null show that the load clears
        // it.
        std::unique_ptr<TDBOutlineAbstract> outline = std::make_unique<TDBOutline2d>();
        // The content does not matter, since the readers used here do not look at the file.
        const std::string path = dir.write(c.name, "0 0\n");
        const int32_t result =
            c.dims == 2 ? TDBOutline2d::load(path, true, TDBOutline2d::classInfo(), outline, c.closed)
                        : TDBOutline3d::load(path, true, TDBOutline3d::classInfo(), outline, c.closed);
        EXPECT_EQ(result, c.result) << c.name << " " << c.dims;
        ASSERT_EQ(outline != nullptr, c.outline) << c.name << " " << c.dims;
        if (outline) {
            EXPECT_EQ(outline->maxind(), c.points) << c.name;
            // For 3-D cases this also shows that the plan outline passed in was replaced by one of
            // the class asked for.
            EXPECT_EQ(std::string(outline->className()), c.dims == 2 ? "TDBOutline2d" : "TDBOutline3d")
                << c.name;
        }
        const bool warned = logged.log.getCount(PROCESSLOG_WARNING) == 1;
        // The refusal of C4DTXT uses the same result code as the closed check but must not warn.
        // Of these cases just "a.HLG" is open, holds points and is asked to be closed.
        EXPECT_EQ(warned, c.closed && c.result == RESULT_UNSUPPORTED && c.points > 0) << c.name;
    }
    // Axy reaches the reader.
    std::unique_ptr<TDBOutlineAbstract> outline;
    // The file is not written first: the reader has no content check and does not open it. With
    // Axy false the points are 0 0, 0 1, 1 1, 0 0, which is closed, so the result is 0.
    ASSERT_EQ(TDBOutline2d::load(dir.file("b.noi"), false, TDBOutline2d::classInfo(), outline, true), 0);
    EXPECT_EQ(outline->getItemFloat2dData(2)->y, 1);
}

TEST(OutlineFiles, ListsByExtension) {
    test::TTempDir dir;
    test::TApplicationLogScope logged;
    int32_t polCalls = 0;
    TFormatRegistry::instance().add(
        {"POL card", "*.pol", TFormatKind::outlines3d, nullptr,
         [&](const std::string&, const TOutlineLoadOptions& Aoptions, TDBOutlines& outlines) {
             ++polCalls;
             std::unique_ptr<TDBOutlineAbstract> o = newOutline(Aoptions.outlineClass);
             // One point makes an open outline, which is kept because the callers below do not ask
             // for closed ones.
             o->add(1, 1, 0);
             outlines.addCheckedOrFree(o, Aoptions.closed, Aoptions.autoOrientate, Aoptions.autoClose);
             // Returned together with an outline in the list: loadOutlinesByExtension has to count
             // this code as loaded.
             return RESULT_UNSUPPORTED;
         }});
    const std::string rows = "1 2 3\n4 5 6\n";
    struct TCase {
        std::string name;
        int dims;
        bool loaded;
        int32_t outlines;
    };
    // The pol format is registered for 3-D lists alone, so its plan case fails just like an
    // unknown extension.
    const std::vector<TCase> cases = {
        {"a.txt", 2, true, 1}, {"a.TXT", 3, true, 1},  {"a.C4DTXT", 2, true, 1}, {"a.c4dtxt", 3, true, 1},
        {"a.pol", 3, true, 1}, {"a.pol", 2, false, 0}, {"a.abc", 2, false, 0},   {"a.abc", 3, false, 0},
    };
    for (const TCase& c : cases) {
        TDBOutlines list;
        // The row "head" serves both formats: TXT skips it as a row without a number, C4DTXT as
        // its header. The two rows after it form one outline, and its points are not compared
        // here.
        const std::string path = dir.write(c.name, "head\n" + rows);
        const bool loaded = c.dims == 2
                                ? list.load2d(path, true, false, false, TDBOutline2d::classInfo(), false)
                                : list.load3d(path, false, false, TDBOutline3d::classInfo(), false);
        EXPECT_EQ(loaded, c.loaded) << c.name << " " << c.dims;
        EXPECT_EQ(list.maxind(), c.outlines) << c.name << " " << c.dims;
    }
    // The plan case must not reach the 3-D reader, which leaves a single call.
    EXPECT_EQ(polCalls, 1);
    // The three failed cases had no reader, and that is reported by the return value without an
    // error entry.
    EXPECT_EQ(logged.log.getCount(PROCESSLOG_ERROR), 0);

    // A file that cannot be read is a failure that names it, not an empty success.
    TDBOutlines list;
    const std::string missing = dir.file("missing.txt");
    EXPECT_FALSE(list.load2d(missing, true, false, false, TDBOutline2d::classInfo(), false));
    EXPECT_FALSE(list.load3d(dir.file("missing.c4dtxt"), false, false, TDBOutline3d::classInfo(), false));
    std::vector<std::string> errors;
    // The log also holds the warnings about the "head" rows, so the errors are picked out by their
    // level.
    for (const auto& line : logged.log.lines)
        if (line.first == PROCESSLOG_ERROR)
            errors.push_back(line.second);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find(missing), std::string::npos) << errors[0];
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// Shape files written by OGR from WKT; OGR then describes every ring as "area minx miny maxx
// maxy points" (area signed as OGR's rings are stored: outer rings clockwise), holes marked.
const char* const WRITE_SHAPES = R"(
import sys
from osgeo import ogr
ogr.UseExceptions()
folder = sys.argv[1]
def write(name, kind, wkts):
    ds = ogr.GetDriverByName('ESRI Shapefile').CreateDataSource(folder + '/' + name)
    layer = ds.CreateLayer(name[:-4], geom_type=kind)
    for wkt in wkts:
        f = ogr.Feature(layer.GetLayerDefn())
        f.SetGeometry(ogr.CreateGeometryFromWkt(wkt))
        layer.CreateFeature(f)
    ds = None
write('areas.shp', ogr.wkbPolygon, ['POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,4 2,2 2))',
                                    'MULTIPOLYGON (((20 0,30 0,30 5,20 0)),((40 0,50 0,50 5,40 0)))'])
write('lines.shp', ogr.wkbLineString, ['LINESTRING (0 0,1 1,2 0)'])
write('heights.shp', ogr.wkbPolygon25D, ['POLYGON Z ((0 0 1,10 0 2,10 10 3,0 0 1))'])
ds = ogr.Open(folder + '/areas.shp')
for f in ds.GetLayer():
    g = f.GetGeometryRef()
    parts = [g] if g.GetGeometryType() == ogr.wkbPolygon else [g.GetGeometryRef(i) for i in range(g.GetGeometryCount())]
    for p in parts:
        for r in range(p.GetGeometryCount()):
            ring = p.GetGeometryRef(r)
            e = ring.GetEnvelope()
            print('hole' if r else 'outer', abs(ring.GetArea()), e[0], e[2], e[1], e[3], ring.GetPointCount())
)";

TEST(OutlineFiles, ShapeFilesGiveOgrsRings) {
    test::TTempDir dir;
    // The script writes the files into the folder passed as its argument and prints one line per
    // ring, which becomes the expected result.
    const std::string described = test::runPython(WRITE_SHAPES, {dir.path()});
    std::vector<std::string> expected;
    std::istringstream lines(described);
    for (std::string line; std::getline(lines, line);)
        expected.push_back(line);
    // Four rings: a square of area 100 with a hole of area 4, then two triangles of area 25 from
    // the second record.
    ASSERT_EQ(expected.size(), 4u) << described;

    // The extension counts in either case.
    for (const std::string ext : {"shp", "shx", "dbf"})
        std::filesystem::copy_file(dir.file("areas." + ext), dir.file("upper." + upperCaseText(ext)));
    for (const std::string name : {"areas.shp", "upper.SHP"}) {
        TDBOutlines list;
        // autoClose is off and closed outlines are asked for, so each ring must already come
        // closed from the file or it would be missing below.
        ASSERT_TRUE(list.load2d(dir.file(name), true, false, false, TDBOutline2d::classInfo(), true)) << name;
        std::vector<std::string> got;
        for (int32_t k = 1; k <= list.maxind(); ++k) {
            const TDBOutlineAbstract* o = list.getOutline(k);
            TFloat2d mmin, mmax;
            o->getMinMax(mmin, mmax);
            EXPECT_TRUE(o->isClosed(OUTLINE_EPS)) << k;
            // autoOrientate is off in this load, so the direction does not come from that option.
            EXPECT_GT(o->getArea(), 0) << k; // outer rings and holes both counter-clockwise
            std::ostringstream line;
            // The same order as the script's line: kind, area, min x, min y, max x, max y, number
            // of points. The script reorders OGR's envelope, which runs min x, max x, min y, max
            // y.
            line << (o->isHole() ? "hole" : "outer") << " " << std::abs(o->getArea()) << " " << mmin.x << " "
                 << mmin.y << " " << mmax.x << " " << mmax.y << " " << o->maxind();
            got.push_back(line.str());
        }
        // OGR prints floats as Python does; compare through numbers.
        ASSERT_EQ(got.size(), expected.size()) << name;
        // Rings are compared by position, so their order has to agree as well. After the kind word
        // come six numbers: the area, four bounds and the point count.
        for (size_t i = 0; i < got.size(); ++i) {
            std::istringstream a(got[i]), b(expected[i]);
            std::string ka, kb;
            a >> ka;
            b >> kb;
            EXPECT_EQ(ka, kb) << i;
            for (int v = 0; v < 6; ++v) {
                double x = 0, y = 0;
                a >> x;
                b >> y;
                EXPECT_DOUBLE_EQ(x, y) << name << " ring " << i << " value " << v;
            }
        }
    }

    TDBOutlines open;
    // The line is open, so closed must be false here or it would be refused.
    ASSERT_TRUE(open.load2d(dir.file("lines.shp"), true, false, false, TDBOutline2d::classInfo(), false));
    expectOutlines(open, {{P(0, 0), P(1, 1), P(2, 0)}}, "line");

    TDBOutlines spatial;
    // The ring's heights run 1, 2, 3, 1, which gives the z range 1 to 3 and four points with the
    // closing one.
    ASSERT_TRUE(spatial.load3d(dir.file("heights.shp"), true, false, TDBOutline3d::classInfo(), true));
    ASSERT_EQ(spatial.maxind(), 1);
    TFloat3d min3, max3;
    ASSERT_TRUE(spatial.getMinMax(min3, max3));
    EXPECT_EQ(min3.z, 1);
    EXPECT_EQ(max3.z, 3);
    EXPECT_EQ(spatial.getOutline(1)->maxind(), 4);

    test::TApplicationLogScope logged;
    TDBOutlines none;
    EXPECT_FALSE(none.load2d(dir.file("missing.shp"), true, false, false, TDBOutline2d::classInfo(), true));
    TOutlineLoadOptions options;
    options.outlineClass = TDBOutline2d::classInfo();
    EXPECT_EQ(loadOutlinesSHP(dir.file("missing.shp"), 2, options, none), RESULT_NO_DOCUMENT);
    // The one error belongs to load2d; called directly, the shape loader reports by its result
    // code and logs nothing.
    EXPECT_EQ(logged.log.getCount(PROCESSLOG_ERROR), 1);
}

} // namespace
} // namespace vx
