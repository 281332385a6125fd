/*
 * Checks the plan and 3-D outline imports mostly through the loaders that choose a reader by file
 * name, so the format registrations are tested along with the parsing. Small text, NOI, HLG and
 * POL files are written by hand into a temporary directory, while Python with ezdxf and the
 * ogr2ogr tool make the DXF and shape files, so both must be installed. Results are turned into
 * lists of 3-D points and compared as text, which lets one set of expectations serve both
 * dimensions.
 */
#include "formats/outlines/UImportOutline3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "formats/outlines/UImportOutline2d.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"

namespace vx {
namespace {

using TPoints = std::vector<TFloat3d>;

// The points of an outline; plan outlines give height 0.
TPoints pointsOf(const TDBOutlineAbstract& Aoutline) {
    // Outline items count from 1, unlike the vector filled here.
    TPoints points;
    const auto* outline3d = dynamic_cast<const TDBOutline3dAbstract*>(&Aoutline);
    for (int32_t i = 1; i <= Aoutline.count(); ++i)
        points.push_back(outline3d ? outline3d->item3d(i)
                                   : makeFloat3d(Aoutline.item2d(i).x, Aoutline.item2d(i).y, 0));
    return points;
}

// std::to_string writes six decimals, so points that differ by less than that can compare equal,
// and a failed check prints readable coordinates.
std::string text(const TPoints& Apoints) {
    std::string out;
    for (const TFloat3d& p : Apoints)
        out += "(" + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + ")";
    return out;
}

// Reads Apath through the loaders by extension, as the program does.
int32_t load(const std::string& Apath, int Adims, bool Axy, TPoints& points) {
    // The loader creates the outline itself and may leave the pointer null on failure; points is
    // then emptied, so a caller never sees those of an earlier load.
    std::unique_ptr<TDBOutlineAbstract> outline;
    const int32_t result = Adims == 3
                               ? TDBOutline3d::load(Apath, Axy, TDBOutline3d::classInfo(), outline, false)
                               : TDBOutline2d::load(Apath, Axy, TDBOutline2d::classInfo(), outline, false);
    points = outline ? pointsOf(*outline) : TPoints{};
    return result;
}

// Wraps the point and edge lists in exactly the chain of tags that the NOI import descends; a
// missing link in that chain would give result 13 instead of points.
std::string noi(const std::string& Apoints, const std::string& Aedges) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<noi:NOI xmlns:noi=\"urn:noi\"><noi:MODEL_SECTION>"
           "<noi:BASIS_LINE3D><noi:GEOMETRY><noi:GEO_POLYHEDRON3D>" +
           Apoints + Aedges +
           "</noi:GEO_POLYHEDRON3D></noi:GEOMETRY></noi:BASIS_LINE3D></noi:MODEL_SECTION></noi:NOI>";
}

// The third point has no z, which checks that a missing coordinate is read as 0.
const std::string NOI_POINTS = "<noi:GEO_POINT_LIST_3D><noi:GEO_POINT x=\"1\" y=\"2\" z=\"3\"/>"
                               "<noi:GEO_POINT x=\"4\" y=\"5\" z=\"6\"/><noi:GEO_POINT x=\"7\" y=\"8\"/>"
                               "<noi:GEO_POINT x=\"9\" y=\"10\" z=\"11\"/></noi:GEO_POINT_LIST_3D>";

// The edge ends are strings so that a case can write any number, including 0, negative ones and
// the largest 32-bit value.
std::string edges(std::initializer_list<std::pair<const char*, const char*>> Aedges) {
    std::string text = "<noi:GEO_EDGE_LIST>";
    for (const auto& [e1, e2] : Aedges)
        text += std::string("<noi:GEO_EDGE e1=\"") + e1 + "\" e2=\"" + e2 + "\"/>";
    return text + "</noi:GEO_EDGE_LIST>";
}

TEST(ImportOutline, TextAndNoiFilesInBothDimensions) {
    const TFloat3d p1 = makeFloat3d(1, 2, 3), p2 = makeFloat3d(4, 5, 6), p3 = makeFloat3d(7, 8, 0),
                   p4 = makeFloat3d(9, 10, 11);
    // Each file is loaded with its own dimension and column order. With xy false the row "100.5
    // 200.5 3.0" must give x 200.5 and y 100.5. The text cases also cover blank rows, mixed line
    // ends, trailing words, commas and an extension in capitals. An empty text file is a success
    // without points, but a NOI file without the expected tags gives 13.
    const struct {
        const char* name;
        std::string content;
        int dims;
        bool xy;
        int32_t result;
        TPoints points;
    } cases[] = {
        {"a.txt",
         "100.5 200.5 3.0\n\n\t1 2 3 rest\r\n\r\n5\t6\t7",
         3,
         false,
         0,
         {makeFloat3d(200.5, 100.5, 3), makeFloat3d(2, 1, 3), makeFloat3d(6, 5, 7)}},
        {"b.TXT",
         "100.5 200.5 3.0\n  \n1 2 3\n",
         2,
         false,
         0,
         {makeFloat3d(200.5, 100.5, 0), makeFloat3d(2, 1, 0)}},
        {"c.txt", "100.5,200.5\r\n", 2, true, 0, {makeFloat3d(100.5, 200.5, 0)}},
        {"d.txt", "", 3, true, 0, {}},
        {"ring.noi",
         noi(NOI_POINTS, edges({{"1", "2"}, {"2", "3"}, {"3", "1"}})),
         3,
         true,
         0,
         {p1, p2, p3, p1}},
        {"ring2d.noi",
         noi(NOI_POINTS, edges({{"1", "2"}, {"2", "3"}, {"3", "1"}})),
         2,
         true,
         0,
         {makeFloat3d(1, 2, 0), makeFloat3d(4, 5, 0), makeFloat3d(7, 8, 0), makeFloat3d(1, 2, 0)}},
        {"single.noi", noi(NOI_POINTS, edges({{"4", "4"}})), 3, true, 0, {p4}},
        // Edge ends that name no listed point add nothing.
        {"outside.noi",
         noi(NOI_POINTS, edges({{"0", "2"}, {"2", "9"}, {"-1", "4"}, {"4", "2147483647"}})),
         3,
         true,
         0,
         {p2, p4}},
        {"nopoints.noi", noi("", edges({{"1", "2"}})), 3, true, 0, {}},
        {"path.noi", "<noi:NOI><noi:MODEL_SECTION/></noi:NOI>", 3, true, 13, {}},
        {"broken.noi", "<noi:NOI", 2, true, 13, {}},
    };
    test::TTempDir dir;
    // The trace holds the file name, so a failure inside the loop tells which case it belongs to.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPoints points;
        EXPECT_EQ(load(dir.write(c.name, c.content), c.dims, c.xy, points), c.result);
        EXPECT_EQ(text(points), text(c.points));
    }
    TPoints points;
    // Only a result other than 0 is asked for, as the number comes from the file layer.
    EXPECT_NE(load(dir.file("missing.txt"), 3, true, points), 0);
}

TEST(ImportOutline, HlgGivesLongitudeAsX) {
    test::TTempDir dir;
    // The pairs come in both orders, with blanks around '=' and both kinds of line end. "Name=x=y"
    // must be ignored, and the last longitude has no latitude, so five coordinate lines give two
    // points.
    const std::string path =
        dir.write("area.hlg", "[Area]\nPointLat=48.1\nPointLon=11.5\nName=x=y\r\nPointLon = 12\r\n"
                              "PointLat= 49.25\r\nPointLon=1\n");
    TPoints points;
    ASSERT_EQ(load(path, 2, true, points), 0);
    EXPECT_EQ(text(points), text({makeFloat3d(11.5, 48.1, 0), makeFloat3d(12, 49.25, 0)}));
    // Calls the import without the registry as well, to check that the function and the registered
    // reader agree on the count.
    TDBOutline2d direct;
    EXPECT_EQ(importOutline2dHLG(path, direct), 0);
    EXPECT_EQ(direct.count(), 2);
    EXPECT_NE(importOutline2dHLG(dir.file("missing.hlg"), direct), 0);
    // There is no 3-D form.
    EXPECT_EQ(load(path, 3, true, points), 13);
}

// Sources with several lines give the first one that holds points, and one warning naming
// the file.
TEST(ImportOutline, FirstLineOfDxfShapeAndPolFiles) {
    test::TTempDir dir;
    const std::string dxf = dir.file("lines.dxf");
    // The polyline on layer B is drawn first, yet the square on layer A is the expected one:
    // "first" follows the reader's layers, not the order of drawing. The second polyline on A is
    // there to cause the warning.
    test::runPython(R"(
import sys, ezdxf
doc = ezdxf.new("R2000")
msp = doc.modelspace()
msp.add_polyline3d([(5, 5, 1), (6, 6, 2)], dxfattribs={"layer": "B"})
msp.add_lwpolyline([(0, 0), (4, 0), (4, 4), (0, 4)], close=True, dxfattribs={"layer": "A", "elevation": 2.5})
msp.add_lwpolyline([(9, 9), (8, 8)], dxfattribs={"layer": "A"})
doc.saveas(sys.argv[1])
)",
                    {dxf});
    // Two polygons, so that the shape file made from them has one more area than the import takes.
    const std::string geojson = dir.write("in.geojson",
                                          R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,4],[0,0]]]}},
{"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[10,10],[14,10],[14,14],[10,10]]]}}]})");
    const std::string shp = dir.file("areas.shp");
    test::runCommand("ogr2ogr -f 'ESRI Shapefile' " + test::shellQuote(shp) + " " +
                     test::shellQuote(geojson) + " 2>&1");
    // The 43 blanks leave the name and code columns empty and put each number right-aligned into
    // its field, x ending at column 55, y at 68 and z at 81. A blank line ends each polygon, and
    // the line after it is the next header.
    const std::string pol =
        dir.write("three.pol", "1\n" + std::string(43, ' ') + "           1            2            3\n" +
                                   std::string(43, ' ') +
                                   "           4            5            6\n\n"
                                   "2\n" +
                                   std::string(43, ' ') +
                                   "           7            8            9\n\n"
                                   "3\n" +
                                   std::string(43, ' ') + "          10           11           12\n");
    // Five points for four corners: the closed polyline must come back with its first point
    // repeated, and the elevation of 2.5 as the height of each point.
    const TPoints square = {makeFloat3d(0, 0, 2.5), makeFloat3d(4, 0, 2.5), makeFloat3d(4, 4, 2.5),
                            makeFloat3d(0, 4, 2.5), makeFloat3d(0, 0, 2.5)};
    const TPoints flat = {makeFloat3d(0, 0, 0), makeFloat3d(4, 0, 0), makeFloat3d(4, 4, 0),
                          makeFloat3d(0, 4, 0), makeFloat3d(0, 0, 0)};
    // The number of warnings is part of the expectation: 1 where further lines were left out, 0
    // where nothing was taken.
    const struct {
        std::string path;
        int dims;
        TPoints points;
        int warnings;
    } cases[] = {
        {dxf, 3, square, 1},
        {dxf, 2, flat, 1},
        {shp, 2, flat, 1},
        {shp, 3, {}, 0}, // only plan geometries
        {pol, 3, {makeFloat3d(1, 2, 3), makeFloat3d(4, 5, 6)}, 1},
        {pol, 2, {makeFloat3d(1, 2, 0), makeFloat3d(4, 5, 0)}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.dims));
        // Made anew for each case, so the lines counted below come from this load alone.
        test::TApplicationLogScope logged;
        TPoints points;
        ASSERT_EQ(load(c.path, c.dims, true, points), 0);
        if (c.path == shp && !points.empty()) {
            // The shape file keeps its own orientation and start: the same ring, closed.
            ASSERT_EQ(points.size(), c.points.size());
            EXPECT_EQ(text({points.front()}), text({points.back()}));
            // The closing point is left off before sorting, because which corner appears twice
            // depends on where the ring starts.
            TPoints corners(points.begin(), points.end() - 1);
            TPoints expected(c.points.begin(), c.points.end() - 1);
            // Heights can be left out of the order, since all expected points of the shape case
            // lie at 0 and no two corners share both x and y.
            const auto less = [](const TFloat3d& a, const TFloat3d& b) {
                return std::tie(a.x, a.y) < std::tie(b.x, b.y);
            };
            std::sort(corners.begin(), corners.end(), less);
            std::sort(expected.begin(), expected.end(), less);
            EXPECT_EQ(text(corners), text(expected));
        } else {
            EXPECT_EQ(text(points), text(c.points));
        }
        // An ASSERT, so a wrong count ends the test before the single lines are looked at.
        ASSERT_EQ(static_cast<int>(logged.log.lines.size()), c.warnings);
        for (const auto& line : logged.log.lines) {
            EXPECT_EQ(line.first, PROCESSLOG_WARNING);
            EXPECT_NE(line.second.find(c.path), std::string::npos) << line.second;
        }
    }
    TPoints points;
    // A shape file that cannot be opened has its own result, 10, apart from the 13 for a wrong
    // form.
    EXPECT_EQ(load(dir.file("missing.shp"), 2, true, points), 10);
}

} // namespace
} // namespace vx
