#include "environments/range/UvxPMRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "PolygonJudge.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "core/UXMLTag.h"
#include "geometry/UDBOutline2d.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {
namespace {

TvxPMRange rectangle(double Ax0, double Ay0, double Ax1, double Ay1, bool AonlyWhole = false) {
    TvxPMRange range;
    range.setRectangle(makeFloat2d(Ax0, Ay0), makeFloat2d(Ax1, Ay1));
    range.setOnlyWhole(AonlyWhole);
    return range;
}

std::unique_ptr<TDBOutline2d> polygon(const std::vector<TFloat2d>& Apoints, bool Aclose = true) {
    auto outline = std::make_unique<TDBOutline2d>();
    for (const TFloat2d& p : Apoints)
        outline->add(p, 0);
    if (Aclose)
        outline->add(Apoints.front(), 0);
    return outline;
}

TEST(Range, EqualityFollowsModeCornersFileAndOnlyWhole) {
    TvxPMRange undefinedA, undefinedB;
    undefinedB.setOnlyWhole(true);
    TvxPMRange outlineA, outlineB;
    outlineA.setOutline("a.txt");
    outlineB.setOutline("a.txt");
    struct TCase {
        const char* what;
        TvxPMRange a, b;
        bool equal;
    } cases[] = {
        {"undefined, only-whole differs", undefinedA, undefinedB, true},
        {"corners 5e-9 apart", rectangle(0, 0, 1, 1), rectangle(5e-9, 0, 1, 1), true},
        {"corners 2e-8 apart", rectangle(0, 0, 1, 1), rectangle(2e-8, 0, 1, 1), false},
        {"rectangle only-whole differs", rectangle(0, 0, 1, 1), rectangle(0, 0, 1, 1, true), false},
        {"modes differ", rectangle(0, 0, 0, 0), undefinedA, false},
        {"same outline file", outlineA, outlineB, true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.a.isEqual(c.b), c.equal) << c.what;
    outlineB.setOutline("A.txt");
    EXPECT_FALSE(outlineA.isEqual(outlineB));
}

TEST(Range, PointTestIncludesTheEdges) {
    const TvxPMRange range = rectangle(0, 0, 10, 5);
    EXPECT_TRUE(range.checkPoint(10, 5));
    EXPECT_TRUE(range.checkPoint(0, 2));
    EXPECT_FALSE(range.checkPoint(10.000001, 2));
    EXPECT_TRUE(TvxPMRange().checkPoint(1e9, -1e9));
}

TEST(Range, XmlKeysFollowTheMode) {
    struct TCase {
        const char* what;
        std::vector<std::pair<std::string, std::string>> attributes;
        int32_t mode;
        bool onlyWhole;
    } cases[] = {
        {"rectangle",
         {{"range_min", "1; 2"}, {"range_max", "3; 4"}, {"onlywhole", "true"}},
         RANGE_RECTANGLE,
         true},
        {"outline", {{"range_outline", "x.txt"}}, RANGE_OUTLINE, false},
        {"only a minimum", {{"range_min", "1; 2"}}, RANGE_UNDEFINED, false},
        {"nothing but only-whole", {{"onlywhole", "true"}}, RANGE_UNDEFINED, true},
    };
    for (const TCase& c : cases) {
        TXMLTag element("properties");
        for (const auto& [key, value] : c.attributes)
            element.setParam(key, value);
        TvxPMRange range;
        range.load(element);
        EXPECT_EQ(range.m_defined, c.mode) << c.what;
        EXPECT_EQ(range.m_onlyWhole, c.onlyWhole) << c.what;
        // What is saved reads back the same.
        TXMLTag saved("properties");
        range.save(saved);
        TvxPMRange again;
        again.load(saved);
        EXPECT_TRUE(again.isEqual(range)) << c.what;
        if (!range.isDefined()) {
            EXPECT_EQ(saved.getParamCount(), 0) << c.what;
        }
    }
    TXMLTag element("properties");
    rectangle(1, 2, 3, 4).save(element);
    EXPECT_EQ(element.getParam("range_max"), "3; 4");
}

TEST(Range, SettingOneCoordinateMakesARectangleKeepingTheOthers) {
    test::TTempDir folder;
    TvxPMRange range;
    range.setOutline(folder.write("square.txt", "0 0\n4 0\n4 3\n0 3\n0 0\n"));
    range.initRange();
    ASSERT_NE(range.m_outline, nullptr);
    range.setRectangleMinX(1);
    EXPECT_EQ(range.m_defined, RANGE_RECTANGLE);
    EXPECT_EQ(range.m_rectangle.min.x, 1);
    EXPECT_EQ(range.m_rectangle.max.x, 4);
    EXPECT_EQ(range.m_rectangle.max.y, 3);
}

TEST(Range, UpdateLoadsTheOutlineOnceAndCopiesNeverShareIt) {
    test::TTempDir folder;
    TvxPMRange declared;
    declared.setOutline(folder.write("square.txt", "0 0\n4 0\n4 3\n0 3\n0 0\n"));
    TvxPMRange range;
    EXPECT_TRUE(range.updateRange(declared));
    ASSERT_NE(range.m_outline, nullptr);
    const TDBOutlineAbstract* loaded = range.m_outline.get();
    EXPECT_FALSE(range.updateRange(declared));
    EXPECT_EQ(range.m_outline.get(), loaded);
    const TvxPMRange copy = range;
    EXPECT_EQ(copy.m_outline, nullptr);
    range.minus(makeFloat2d(1, 1));
    EXPECT_EQ(range.m_rectangle.min.x, -1);
    EXPECT_TRUE(range.checkPoint(2.5, 1.5));
    EXPECT_FALSE(range.checkPoint(3.5, 1.5));
}

TEST(Range, AnUnreadableOutlineCoversNothingAndIsLogged) {
    test::TEngineLogScope log;
    test::TTempDir folder;
    TvxPMRange range;
    range.setOutline(folder.file("missing.txt"));
    range.initRange();
    EXPECT_EQ(range.m_outline, nullptr);
    EXPECT_EQ(log.lines(PROCESSLOG_ERROR).size(), 1u);
    auto square = polygon({makeFloat2d(0, 0), makeFloat2d(1, 0), makeFloat2d(1, 1), makeFloat2d(0, 1)});
    std::unique_ptr<TDBOutlineAbstract> cuted;
    EXPECT_FALSE(range.checkPoint(0.5, 0.5));
    EXPECT_EQ(range.checkCut(*square), RECT_APART);
    EXPECT_FALSE(range.cut(*square, cuted));
    EXPECT_EQ(cuted, nullptr);
    range.minus(makeFloat2d(1, 1));
    EXPECT_EQ(range.m_defined, RANGE_OUTLINE);
}

TEST(Range, ANonConvexOutlineIsUsedAfterAWarning) {
    test::TEngineLogScope log;
    test::TTempDir folder;
    TvxPMRange range;
    const std::string file = folder.write("l.txt", "0 0\n4 0\n4 1\n1 1\n1 4\n0 4\n0 0\n");
    range.setOutline(file);
    range.initRange();
    ASSERT_NE(range.m_outline, nullptr);
    EXPECT_EQ(log.lines(PROCESSLOG_WARNING),
              std::vector<std::string>{resourceText(TEXT_RANGE_NOT_CONVEX, {file})});
    EXPECT_TRUE(range.checkPoint(0.5, 3));
    EXPECT_FALSE(range.checkPoint(3, 3));
}

TEST(Range, OpenPolylinesAreNotClippedAndUndefinedRangesKeepThePolygon) {
    const TvxPMRange range = rectangle(0, 0, 2, 2);
    auto line = polygon({makeFloat2d(-1, 1), makeFloat2d(3, 1)}, false);
    std::unique_ptr<TDBOutlineAbstract> cuted;
    EXPECT_FALSE(range.cut(*line, cuted));
    EXPECT_EQ(cuted, nullptr);
    EXPECT_TRUE(TvxPMRange().cut(*line, cuted));
    EXPECT_EQ(cuted, nullptr);
}

// Seeded convex polygons clipped by a rectangle and by an outline read from a file, with and
// without only-whole; shapely judges the area and relation of each result.
TEST(Range, ClippingAgreesWithShapely) {
    test::TTempDir folder;
    const std::string outlineFile = folder.write("hexagon.txt", "0 -6\n6 -3\n6 3\n0 6\n-6 3\n-6 -3\n0 -6\n");
    const std::string outlineWkt = "POLYGON ((0 -6, 6 -3, 6 3, 0 6, -6 3, -6 -3, 0 -6))";
    std::mt19937 random(58);
    std::uniform_real_distribution<double> centre(-9, 9), radius(0.5, 5), angle(0, 2 * std::numbers::pi);
    std::vector<std::string> lines;
    std::vector<std::string> expected;
    for (int n = 0; n < 60; ++n) {
        std::vector<double> angles(7);
        for (double& a : angles)
            a = angle(random);
        std::sort(angles.begin(), angles.end());
        const TFloat2d c = makeFloat2d(centre(random), centre(random));
        const double r = radius(random);
        std::vector<TFloat2d> points;
        for (double a : angles)
            points.push_back(makeFloat2d(c.x + r * std::cos(a), c.y + r * std::sin(a)));
        auto shape = polygon(points);
        std::ostringstream wkt;
        wkt.precision(17);
        wkt << "POLYGON ((";
        for (size_t i = 0; i <= points.size(); ++i)
            wkt << (i ? ", " : "") << points[i % points.size()].x << " " << points[i % points.size()].y;
        wkt << "))";
        for (bool onlyWhole : {false, true}) {
            TvxPMRange byRectangle = rectangle(-4, -3, 5, 4, onlyWhole);
            TvxPMRange byOutline;
            byOutline.setOutline(outlineFile);
            byOutline.setOnlyWhole(onlyWhole);
            byOutline.initRange();
            for (const auto& [range, clip] :
                 {std::pair<const TvxPMRange*, std::string>{&byRectangle,
                                                            "POLYGON ((-4 -3, 5 -3, 5 4, -4 4, -4 -3))"},
                  std::pair<const TvxPMRange*, std::string>{&byOutline, outlineWkt}}) {
                std::unique_ptr<TDBOutlineAbstract> cuted;
                const bool kept = range->cut(*shape, cuted);
                std::ostringstream result;
                result.precision(9);
                result << (kept ? std::fabs(cuted->getArea()) : 0.0);
                lines.push_back(wkt.str() + "|" + clip + "|" + (onlyWhole ? "1" : "0"));
                expected.push_back(result.str());
            }
        }
    }
    const std::vector<std::string> judged =
        test::judgeLines("import sys\n"
                         "from shapely import wkt\n"
                         "for line in open(sys.argv[1]):\n"
                         "    shape, clip, whole = line.strip().split('|')\n"
                         "    shape, clip = wkt.loads(shape), wkt.loads(clip)\n"
                         "    part = shape.intersection(clip)\n"
                         "    area = shape.area if (whole == '1' and not part.is_empty) else part.area\n"
                         "    print('%.9g' % area)\n",
                         lines);
    ASSERT_EQ(judged.size(), expected.size());
    // The engine clips on an integer grid of a micrometre or finer.
    for (size_t i = 0; i < judged.size(); ++i)
        EXPECT_NEAR(std::stod(expected[i]), std::stod(judged[i]), 1e-5) << lines[i];
}

} // namespace
} // namespace vx
