// A land-use range is drawn on the project's map: shape and ADV imports keep what of their
// files lands in it after the import's transformation, judged by shapely where PROJ's cct
// puts the survey.

#include "environments/import/UvxPMEnvironmentImportPlacement.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EnvironmentTestSupport.h"
#include "ImportRangeSurvey.h"
#include "ShapeImportTestSupport.h"
#include "TestSupport.h"
#include "core/UTrustee.h"
#include "environments/import/UvxPMEnvironmentGroupImportADV.h"
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"
#include "environments/import/UvxPMEnvironmentImportShape.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"

namespace vx {
namespace {

std::string ringText(const test::TSurveyRing& Aring, const char* Aseparator, const char* AbetweenPoints) {
    std::string text;
    char point[80];
    for (size_t i = 0; i <= Aring.points.size(); ++i) {
        const TFloat2d& p = Aring.points[i % Aring.points.size()];
        std::snprintf(point, sizeof point, "%s%.3f%s%.3f", i ? AbetweenPoints : "", p.x, Aseparator, p.y);
        text += point;
    }
    return text;
}

std::string shapeFile(const test::TTempDir& Adir) {
    std::string features;
    for (const test::TSurveyRing& ring : test::surveyRings())
        features +=
            std::string(features.empty() ? "" : ", ") + "[\"POLYGON((" + ringText(ring, " ", ",") + "))\"]";
    return test::writeShapeFile(Adir, "landuse.shp",
                                R"({"type": "wkbPolygon", "fields": [], "features": [)" + features + "]}");
}

std::string advFile(const test::TTempDir& Adir) {
    std::string objects;
    int n = 0;
    for (const test::TSurveyRing& ring : test::surveyRings())
        objects += "<gml:featureMember><adv:AX_Wald gml:id=\"W" + std::to_string(++n) +
                   "\"><adv:position><gml:Polygon><gml:exterior><gml:LinearRing><gml:posList>" +
                   ringText(ring, " ", " ") +
                   "</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></adv:position></adv:AX_Wald>"
                   "</gml:featureMember>\n";
    return Adir.write("landuse.gml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<adv:Auszug xmlns:adv=\"urn:adv\" "
                      "xmlns:gml=\"http://www.opengis.net/gml/3.2\">\n" +
                          objects + "</adv:Auszug>\n");
}

// The rings an environment holds, in the project's coordinates.
void addRings(const TvxPMEnvironmentAbstract& Aenvironment, std::vector<test::TSurveyRing>& rings) {
    const TDBShapes& shapes = Aenvironment.getShapes();
    const TFloat2d zero = Aenvironment.getZero();
    for (int32_t i = 1; i <= shapes.maxind(); ++i) {
        const TDBPolygonAbstract& polygon = *Aenvironment.getPolygonId(shapes.getPolyId(i));
        test::TSurveyRing ring{polygon.isHole(), {}};
        for (int32_t k = 1; k <= polygon.count(); ++k)
            ring.points.push_back(makeFloat2d(polygon.item2d(k).x + zero.x, polygon.item2d(k).y + zero.y));
        rings.push_back(ring);
    }
}

// Imports Afile into Aenvironment, a leaf or a group, as Gauss-Krueger zone 3 data whose
// style has the range Arange.
template <class Environment>
void importRanged(Environment& Aenvironment, const TBBox2d& Arange, const std::string& Afile) {
    TvxPMRange range;
    range.setRectangle(Arange);
    auto style = std::make_unique<TvxPMEnvironmentProperty>();
    style->setRange(range);
    TWriteGuard guard(Aenvironment);
    test::sourceGk3(Aenvironment.getTransform());
    Aenvironment.setProperties(std::move(style));
    Aenvironment.load(Afile);
}

// The rings of every child of a group that imported Afile with the range Arange.
template <class Group>
std::vector<test::TSurveyRing> childRings(TvxPMProjectInterface& Aproject, const TBBox2d& Arange,
                                          const std::string& Afile) {
    Group group;
    group.setProject(&Aproject);
    importRanged(group, Arange, Afile);
    std::vector<test::TSurveyRing> rings;
    for (int32_t i = 1; i <= group.getEnvironmentCount(); ++i)
        addRings(dynamic_cast<TvxPMEnvironmentAbstract&>(*group.getEnvironment(i)), rings);
    return rings;
}

class ImportPlacementRange : public ::testing::Test {
protected:
    ImportPlacementRange() {
        test::targetUtm32(m_scope.project());
        // One rule that takes every shape of a shape-file group.
        auto style = std::make_unique<TvxPMEnvironmentPropertyGroup>("Wald");
        TvxPMEnvironmentPropertyGroup* wald = style.get();
        m_scope.environments().getGroupProperties().addGroup(std::move(style));
        m_scope.environments().getRules().addRule(test::makeRule("Alles", {}, wald));
    }

    test::TGeoCatalogueScope m_catalogue;
    test::TProjectEnvironmentsScope m_scope;
    test::TTempDir m_dir;
};

// Gauss-Krueger zone 3 land use in a UTM zone 32 project, the range of its style drawn
// where the survey lands: a shape-file leaf, a shape-file group and an ADV group keep the
// pieces of their polygons in it, both legs of the arch included.
TEST_F(ImportPlacementRange, LandUseKeepsWhatLandsInTheDrawnRange) {
    const TBBox2d drawn = test::drawnRange();
    struct TCase {
        const char* what;
        std::function<std::vector<test::TSurveyRing>()> import;
    } cases[] = {
        {"shape-file leaf",
         [&] {
             TvxPMEnvironmentImportShape leaf;
             importRanged(leaf, drawn, shapeFile(m_dir));
             std::vector<test::TSurveyRing> rings;
             addRings(leaf, rings);
             return rings;
         }},
        {"shape-file group",
         [&] {
             return childRings<TvxPMEnvironmentGroupImportShape>(m_scope.project(), drawn, shapeFile(m_dir));
         }},
        {"ADV group",
         [&] {
             return childRings<TvxPMEnvironmentGroupImportADV>(m_scope.project(), drawn, advFile(m_dir));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<test::TSurveyRing> rings = c.import();
        EXPECT_EQ(test::judgeImportRange(drawn, {}, {}, test::surveyRings(), rings), "ok");
        EXPECT_FALSE(rings.empty()) << "the range must hold part of the survey";
    }
}

} // namespace
} // namespace vx
