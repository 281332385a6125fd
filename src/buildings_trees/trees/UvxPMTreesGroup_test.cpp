// A tree group's range is drawn on the project's map: every import kind keeps what of its
// file lands in it after the import's transformation, judged by shapely where PROJ's cct
// puts the survey.

#include "buildings_trees/trees/UvxPMTreesGroup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImportRangeSurvey.h"
#include "ShapeImportTestSupport.h"
#include "TestSupport.h"
#include "buildings_trees/trees/UvxPMTreesImport.h"
#include "buildings_trees/trees/UvxPMTreesPolyImport.h"
#include "core/UResultCodes.h"
#include "core/UXMLTag.h"
#include "project/UvxPMProject.h"

namespace vx {
namespace {

// Three fixed decimals, so the writers below round a coordinate alike: 12.5 becomes 12.500.
std::string number(double Avalue) {
    char text[40];
    std::snprintf(text, sizeof text, "%.3f", Avalue);
    return text;
}

std::string xyhtFile(const test::TTempDir& Adir) {
    std::string rows;
    for (const TFloat2d& p : test::surveyTrees())
        rows += number(p.x) + " " + number(p.y) + " 12 Linde\n";
    return Adir.write("trees.xyht", rows);
}

// Layout 4: x in columns 1-12, y 14-25, species 44-47, stem 60-66, height 67-73.
std::string baaFile(const test::TTempDir& Adir) {
    std::string rows = "DATEIHEADER-ANFANG\r\n  VERSION \"4\"\r\nDATEIHEADER-ENDE\r\n# trees\r\n";
    for (const TFloat2d& p : test::surveyTrees()) {
        char line[80];
        // The widths add up to the columns above: 12, a blank, 12, then 18 blanks to column 43, 4
        // for the species to 47, 12 blanks to 59 and twice 7 to 73. With the line end and the
        // closing null that is 76 of the 80 characters.
        std::snprintf(line, sizeof line, "%12.3f %12.3f%18s%4d%12s%7.2f%7.2f\r\n", p.x, p.y, "", 17, "", 0.35,
                      12.5);
        rows += line;
    }
    return Adir.write("trees.baa", rows);
}

std::string dxfFile(const test::TTempDir& Adir) {
    std::string points;
    for (const TFloat2d& p : test::surveyTrees())
        points += number(p.x) + " " + number(p.y) + "\n";
    // The script gets the file to write as its first argument and the points as its second; the
    // points file is written while the arguments are built, before Python starts.
    test::runPython("import sys, ezdxf\n"
                    "doc = ezdxf.new()\n"
                    "for line in open(sys.argv[2]):\n"
                    "    x, y = map(float, line.split())\n"
                    "    doc.modelspace().add_point((x, y), dxfattribs={'layer': 'Linde'})\n"
                    "doc.saveas(sys.argv[1])\n",
                    {Adir.file("trees.dxf"), Adir.write("points.txt", points)});
    return Adir.file("trees.dxf");
}

std::string outlineFile(const test::TTempDir& Adir) {
    std::string text;
    for (const test::TSurveyRing& ring : test::surveyRings()) {
        // Runs one past the last point and wraps around, which closes the ring: four points are
        // written as 0, 1, 2, 3, 0.
        for (size_t i = 0; i <= ring.points.size(); ++i)
            text += number(ring.points[i % ring.points.size()].x) + " " +
                    number(ring.points[i % ring.points.size()].y) + "\n";
        text += "\n";
    }
    return Adir.write("forests.txt", text);
}

// The rectangles of the survey as bands along their middle lines (a band file has no arch).
std::vector<test::TSurveyRing> surveyBands() {
    std::vector<test::TSurveyRing> rings = test::surveyRings();
    // Relies on the arch being the last ring of the survey.
    rings.pop_back();
    return rings;
}

std::string bandFile(const test::TTempDir& Adir) {
    std::string text;
    for (const test::TSurveyRing& ring : surveyBands()) {
        // Takes points 0 and 2 as opposite corners and 0 and 1 as the ends of a level side. A
        // rectangle from y 100 to 140 becomes two rows with middle 120 and the offsets 20 and -20.
        const double half = (ring.points[2].y - ring.points[0].y) / 2;
        const double middle = ring.points[0].y + half;
        for (const double x : {ring.points[0].x, ring.points[1].x})
            text += number(x) + " " + number(middle) + " " + number(half) + " " + number(-half) + "\n";
        text += "\n";
    }
    return Adir.write("forests.txtlr", text);
}

std::string shapeFile(const test::TTempDir& Adir) {
    std::string features;
    for (const test::TSurveyRing& ring : test::surveyRings()) {
        std::string wkt;
        // A WKT polygon has to repeat its first point at the end, so the index wraps around here
        // as well; the comma goes before every point but the first.
        for (size_t i = 0; i <= ring.points.size(); ++i)
            wkt += (i ? "," : "") + number(ring.points[i % ring.points.size()].x) + " " +
                   number(ring.points[i % ring.points.size()].y);
        features += std::string(features.empty() ? "" : ", ") + "[\"POLYGON((" + wkt + "))\"]";
    }
    return test::writeShapeFile(Adir, "forests.shp",
                                R"({"type": "wkbPolygon", "fields": [], "features": [)" + features + "]}");
}

// What a source kept: a forest source its polygons, a single-tree source its trees.
void keptBy(TvxPMTreesAbstract& Asource, std::vector<TFloat2d>& trees,
            std::vector<test::TSurveyRing>& rings) {
    // Forest sources are told apart first and return early, so that trees placed in their polygons
    // are not taken for imported ones.
    if (const auto* forests = dynamic_cast<const TvxPMTreesPolyAbstract*>(&Asource)) {
        for (int32_t i = 1; i <= forests->getPolyCount(); ++i) {
            const TDBPolygon2d& poly = *forests->getPoly(i);
            test::TSurveyRing ring{poly.isHole(), {}};
            for (int32_t k = 1; k <= poly.count(); ++k)
                ring.points.push_back(poly.item2d(k));
            rings.push_back(ring);
        }
        return;
    }
    for (int32_t i = 1; i <= Asource.getTreeCount(); ++i)
        trees.push_back(Asource.getTree(i)->pos);
}

class TreesGroupRange : public ::testing::Test {
protected:
    // The global project pointer is set before the target system is chosen. The destructor's body
    // clears it before the members go, so it does not outlast m_project.
    TreesGroupRange() {
        vxPMProject = &m_project;
        test::targetUtm32(m_project);
    }
    ~TreesGroupRange() override { vxPMProject = nullptr; }

    // Declared first, so the catalogue is there before the project is built and until after it is
    // destroyed.
    test::TGeoCatalogueScope m_catalogue;
    TvxPMProject m_project;
    test::TTempDir m_dir;
};

// Six files of Gauss-Krueger zone 3 data in a UTM zone 32 project, their group's range
// drawn where the survey lands: single trees keep the trees in the range, forests the
// pieces of their polygons in it, both legs of the arch included; and so again when the
// group is read back from what it saved.
TEST_F(TreesGroupRange, EveryImportKindKeepsWhatLandsInTheDrawnRange) {
    // One import kind: how its file is written, how its source is made, and what it is judged
    // against, either the survey's trees or the listed rings.
    struct TCase {
        const char* what;
        std::function<std::string(const test::TTempDir&)> write;
        std::function<std::unique_ptr<TvxPMTreesAbstract>()> make;
        bool trees;
        std::vector<test::TSurveyRing> rings;
    } cases[] = {
        {"XYHT", xyhtFile, [] { return std::make_unique<TvxPMTreesImportXYHT>(); }, true, {}},
        {"BAA", baaFile, [] { return std::make_unique<TvxPMTreesImportBAA>(); }, true, {}},
        {"DXF", dxfFile, [] { return std::make_unique<TvxPMTreesImportDXF>(); }, true, {}},
        {"outline file", outlineFile, [] { return std::make_unique<TvxPMTreesPolyImport>(); }, false,
         test::surveyRings()},
        {"TXT-LR", bandFile, [] { return std::make_unique<TvxPMTreesPolyImportTXTLR>(); }, false,
         surveyBands()},
        {"shape file", shapeFile, [] { return std::make_unique<TvxPMTreesPolyImportShape>(); }, false,
         test::surveyRings()},
    };
    const TBBox2d drawn = test::drawnRange();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TvxPMTreesGroup group("g");
        TvxPMRange range;
        range.setRectangle(drawn);
        // Set while the group is still empty, so nothing is read again here; the range is then in
        // place when the source loads its file.
        group.setRange(range);
        std::unique_ptr<TvxPMTreesAbstract> owned = c.make();
        // The reference is taken before the move and stays valid, since the group then owns the
        // same object.
        TvxPMTreesAbstract& source = *owned;
        // Added before loading, because the source needs the group as its owner to be cut to the
        // range.
        group.addTrees(std::move(owned));
        const std::string file = c.write(m_dir);
        if (auto* single = dynamic_cast<TvxPMTreesImportAbstract*>(&source)) {
            // The source system must be set before load, which keeps points by where they land
            // after the transformation.
            test::sourceGk3(single->getTransform());
            ASSERT_EQ(single->load(file), RESULT_OK);
        } else {
            // A cast to a reference throws for a source of neither import base, so a wrong case
            // fails instead of being passed over.
            auto& forests = dynamic_cast<TvxPMTreesPolyImportAbstract&>(source);
            test::sourceGk3(forests.getTransform());
            ASSERT_EQ(forests.load(file), RESULT_OK);
        }
        // Read again as a project opens it: the group's range, then its sources.
        TXMLTag saved;
        group.save(saved);
        TvxPMTreesGroup again("");
        again.load(saved);
        // The imported group and the one read back go through the same checks, so a range,
        // transformation or file name lost in saving shows up in the second round.
        for (const TvxPMTreesGroup* read : {&group, &again}) {
            SCOPED_TRACE(read == &group ? "imported" : "read again");
            ASSERT_EQ(read->getTreesCount(), 1);
            std::vector<TFloat2d> trees;
            std::vector<test::TSurveyRing> rings;
            keptBy(*read->getTrees(1), trees, rings);
            // The judge gets the whole survey and what was kept; for forest kinds the expected
            // trees are empty, for single trees the expected rings.
            EXPECT_EQ(test::judgeImportRange(drawn, c.trees ? test::surveyTrees() : std::vector<TFloat2d>{},
                                             trees, c.rings, rings),
                      "ok");
            // Without this, a range that misses the survey could pass with nothing expected and
            // nothing kept.
            EXPECT_FALSE(trees.empty() && rings.empty()) << "the range must hold part of the survey";
        }
    }
}

} // namespace
} // namespace vx
