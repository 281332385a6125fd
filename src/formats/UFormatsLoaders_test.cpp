/*
 * Runs the format readers end to end through the public load calls: the tests create small files
 * in a temporary directory, load them and compare points, result codes and logged warnings.
 * Expected values are literals that follow from the file text, so they pin the axis order and
 * scaling of the formats. A TLogged must be alive during a load for its messages to be counted.
 */
#include "formats/UFormatsLoaders.h"

#include <gtest/gtest.h>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"
#include "resources/UApplication.h"

namespace vx {
namespace {

// Puts a recording log in place of the application's process log for its own lifetime and restores
// the old one at the end. It cannot be copied, since a second destructor would restore the pointer
// again at another time.
class TLogged {
public:
    TLogged() : m_saved(application().processLog) { application().processLog = &log; }
    ~TLogged() { application().processLog = m_saved; }
    TLogged(const TLogged&) = delete;
    TLogged& operator=(const TLogged&) = delete;
    test::TRecordingProcessLog log;

private:
    TProcessLogInterface* m_saved;
};

// The surface has two points of its own whatever boundaries are passed, so an empty argument still
// gives a model with vertices but without a boundary.
std::string landXML(const std::string& Aboundaries) {
    return "<LandXML><Surfaces><Surface><SourceData><Boundaries>" + Aboundaries +
           "</Boundaries></SourceData><Definition><Pnts><P id='1'>10 20 30</P><P id='2'>11 21 31</P></Pnts>"
           "</Definition></Surface></Surfaces></LandXML>";
}

// The order of axes differs by format. LandXML's "10 20 30" becomes x 20, y 10, and the survey
// card's 1000, 2000, 3000 become x 2, y 1, z 3, scaled by a thousandth and with the first two
// swapped, while the DRE rows keep their order. The empty ground model must give an error and no
// points.
TEST(FormatsLoaders, GroundModelsAndSurveyCardsAsHeightPoints) {
    test::TTempDir dir;
    const struct {
        const char* name;
        std::string content;
        int32_t result;
        std::vector<TFloat3d> points;
    } cases[] = {
        {"a.LandXML", landXML(""), 0, {makeFloat3d(20, 10, 30), makeFloat3d(21, 11, 31)}},
        {"b.dre",
         "2\n21 1 2 3\n21 4 5 6\n21 7 8 9\n",
         0,
         {makeFloat3d(1, 2, 3), makeFloat3d(4, 5, 6), makeFloat3d(7, 8, 9)}},
        {"c.reb",
         "30" + std::string(18, ' ') + std::string(30, ' ') + "      1000      2000      3000\n",
         0,
         {makeFloat3d(2, 1, 3)}},
        {"d.dgm", "", 13, {}},
    };
    for (const auto& c : cases) {
        TDBFloat3d points;
        EXPECT_EQ(points.load(dir.write(c.name, c.content), false), c.result) << c.name;
        // Ends the test on a wrong count, because the loop below would otherwise ask for points
        // that do not exist.
        ASSERT_EQ(points.maxind(), static_cast<int32_t>(c.points.size())) << c.name;
        for (size_t i = 0; i < c.points.size(); ++i)
            EXPECT_TRUE(points.getItemData(static_cast<int32_t>(i) + 1)->isEqual(c.points[i], 1e-9))
                << c.name;
    }
}

TEST(FormatsLoaders, FirstFilledBoundaryAsOutline) {
    test::TTempDir dir;
    // The last point repeats the first and is counted, which makes three points and not two.
    const std::string filled = "<Boundary><PntList3D>100 200 1 101 201 2 100 200 1</PntList3D></Boundary>";
    const std::string other = "<Boundary><PntList3D>5 6 7 8 9 10</PntList3D></Boundary>";
    const std::string empty = "<Boundary><PntList3D></PntList3D></Boundary>";
    const struct {
        const char* name;
        std::string boundaries;
        int32_t points;
        int warnings;
    } cases[] = {
        {"one boundary", filled, 3, 0},
        {"two boundaries", filled + other, 3, 1},
        {"empty one first", empty + filled, 3, 0},
        {"none", "", 0, 0},
    };
    for (const auto& c : cases) {
        const std::string file = dir.write("site.landxml", landXML(c.boundaries));
        // A fresh log for each case, so the count of warnings starts at zero.
        TLogged logged;
        std::unique_ptr<TDBOutlineAbstract> outline;
        EXPECT_EQ(TDBOutline3d::load(file, true, TDBOutline3d::classInfo(), outline, false), 0) << c.name;
        // Without any boundary the load still succeeds and gives an outline, only an empty one.
        ASSERT_NE(outline, nullptr);
        ASSERT_EQ(outline->maxind(), c.points) << c.name;
        EXPECT_EQ(static_cast<int>(logged.log.lines.size()), c.warnings) << c.name;
        if (c.warnings > 0) {
            EXPECT_NE(logged.log.lines[0].second.find(file), std::string::npos);
        }
        if (c.points > 0) {
            // Northing first in the file: the outline's x is the easting.
            const TFloat3d* p = static_cast<TDBOutline3d*>(outline.get())->getItemFloat3dData(2);
            EXPECT_TRUE(p->isEqual(makeFloat3d(201, 101, 2), 1e-12)) << c.name;
        }
        // The plan outline is read after the warnings were counted, because with two boundaries
        // this second read warns again.
        std::unique_ptr<TDBOutlineAbstract> plan;
        EXPECT_EQ(TDBOutline2d::load(file, true, TDBOutline2d::classInfo(), plan, false), 0) << c.name;
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->maxind(), c.points) << c.name;
    }
    std::unique_ptr<TDBOutlineAbstract> outline;
    EXPECT_EQ(
        TDBOutline3d::load(dir.write("bad.landxml", "<x"), true, TDBOutline3d::classInfo(), outline, false),
        10);
}

TEST(FormatsLoaders, DrawingsAndPolCardsAsPointsAndOutlines) {
    test::TTempDir dir;
    const std::string dxf = dir.file("plan.dxf");
    // The script writes the drawing to the path passed as its argument, so it must finish before
    // the first load. It needs Python with ezdxf.
    test::runPython(R"(
import sys, ezdxf
doc = ezdxf.new("R12")
msp = doc.modelspace()
msp.add_point((1, 2, 3))
msp.add_line((4, 5, 6), (7, 8, 9), dxfattribs={"layer": "L"})
msp.add_polyline3d([(0, 0, 1), (2, 0, 1), (2, 2, 1)], close=True, dxfattribs={"layer": "P"})
msp.add_polyline2d([(5, 5), (6, 6)], dxfattribs={"layer": "Q", "elevation": (0, 0, 4)})
doc.saveas(sys.argv[1])
)",
                    {dxf});
    TDBFloat3d points;
    ASSERT_EQ(points.load(dxf, true), 0);
    // The point, both line ends and the polylines' points (the closed one with its first
    // point again).
    ASSERT_EQ(points.maxind(), 1 + 2 + 4 + 2);
    EXPECT_TRUE(points.getItemData(1)->isEqual(makeFloat3d(1, 2, 3), 1e-12));
    EXPECT_TRUE(points.getItemData(3)->isEqual(makeFloat3d(7, 8, 9), 1e-12));
    // The plan polyline has no heights of its own; its points take z from the elevation, here 4.
    EXPECT_TRUE(points.getItemData(9)->isEqual(makeFloat3d(6, 6, 4), 1e-12));

    TDBOutlines outlines;
    ASSERT_TRUE(outlines.load3d(dxf, false, false, TDBOutline3d::classInfo(), false));
    // Only the two polylines become outlines; the single point and the line do not. The closed one
    // counts 4, its three points and the first again.
    ASSERT_EQ(outlines.maxind(), 2);
    EXPECT_EQ(outlines.getOutline(1)->count(), 4);
    EXPECT_TRUE(
        static_cast<TDBOutline3d*>(outlines.getOutline(2))->item3d(1).isEqual(makeFloat3d(5, 5, 4), 1e-12));
    // Asked for closed outlines, the open one is left out.
    TDBOutlines closed;
    ASSERT_TRUE(closed.load2d(dxf, true, false, false, TDBOutline2d::classInfo(), true));
    EXPECT_EQ(closed.maxind(), 1);

    // Two numbered blocks with a blank line between them, the coordinates right-aligned behind 43
    // blanks. The second block has one point, which is enough for an outline here because closed
    // ones are not asked for.
    const std::string pol =
        dir.write("two.pol", "1\n" + std::string(43, ' ') + "           1            2            3\n" +
                                 std::string(43, ' ') + "           4            5            6\n\n2\n" +
                                 std::string(43, ' ') + "           7            8            9\n");
    TDBOutlines cards;
    ASSERT_TRUE(cards.load2d(pol, true, false, false, TDBOutline2d::classInfo(), false));
    ASSERT_EQ(cards.maxind(), 2);
    EXPECT_EQ(cards.getOutline(1)->count(), 2);
    EXPECT_EQ(cards.getOutline(2)->item2d(1).x, 7);
}

} // namespace
} // namespace vx
