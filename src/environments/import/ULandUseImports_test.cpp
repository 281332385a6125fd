// The two land-use imports, ADV files and shape files, share how an item's outlines become
// polygons of a child, how they are indexed under the item's id with its GUID, and how an
// item with a refused point is taken back. The same land use written in both forms must give
// the same children; the shape side is judged against OGR by its own tests.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "EnvironmentTestSupport.h"
#include "GeoTestCatalogue.h"
#include "ShapeImportTestSupport.h"
#include "TestSupport.h"
#include "core/UResultCodes.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "environments/import/UvxPMEnvironmentGroupImportADV.h"
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"

namespace vx {
namespace {

constexpr double EAST = 500000;
constexpr double NORTH = 5600000;
// Points further east than this cannot be transformed.
constexpr double LIMIT = 500;

using TRing = std::vector<std::pair<double, double>>;
// One feature: its parts, each the rings of an area (outer ring first), one line or one point.
using TFeature = std::vector<std::vector<TRing>>;

struct TLandUseCase {
    const char* name;
    // The OGR geometry type of the shape file; Polygon, LineString or Point.
    const char* type;
    std::vector<TFeature> features;
};

std::string coordinates(const TRing& Aring, const char* Acomma) {
    std::string out;
    for (const auto& [x, y] : Aring)
        out += (out.empty() ? "" : Acomma) + test::jsonNumber(EAST + x) + " " + test::jsonNumber(NORTH + y);
    return out;
}

std::string wkt(const std::string& Atype, const TFeature& Afeature) {
    std::string parts;
    for (const auto& part : Afeature) {
        std::string rings;
        for (const TRing& ring : part)
            rings += (rings.empty() ? "(" : ",(") + coordinates(ring, ",") + ")";
        parts += (parts.empty() ? "" : ",") + (Atype == "Polygon" ? "(" + rings + ")" : rings);
    }
    const std::string name = Atype == "Polygon" ? "POLYGON" : Atype == "LineString" ? "LINESTRING" : "POINT";
    return Afeature.size() > 1 ? "MULTI" + name + "(" + parts + ")" : name + parts;
}

std::string gmlPart(const std::string& Atype, const std::vector<TRing>& Apart) {
    if (Atype == "Point")
        return "<adv:lage><gml:Point><gml:pos>" + coordinates(Apart[0], " ") +
               "</gml:pos></gml:Point></adv:lage>";
    if (Atype == "LineString")
        return "<adv:position><gml:LineString><gml:posList>" + coordinates(Apart[0], " ") +
               "</gml:posList></gml:LineString></adv:position>";
    std::string rings;
    for (size_t r = 0; r < Apart.size(); ++r) {
        const std::string side = r == 0 ? "exterior" : "interior";
        rings += "<gml:" + side + "><gml:LinearRing><gml:posList>" + coordinates(Apart[r], " ") +
                 "</gml:posList></gml:LinearRing></gml:" + side + ">";
    }
    return "<adv:position><gml:Polygon>" + rings + "</gml:Polygon></adv:position>";
}

// The land use as one ADV file of forest objects.
std::string advFile(const test::TTempDir& Adir, const TLandUseCase& Acase) {
    std::string objects;
    for (size_t i = 0; i < Acase.features.size(); ++i) {
        std::string inner =
            "<adv:nutzung>Wald</adv:nutzung><adv:klasse>" + std::to_string(i) + "</adv:klasse>";
        for (const auto& part : Acase.features[i])
            inner += gmlPart(Acase.type, part);
        objects += "<gml:featureMember><adv:AX_Wald gml:id=\"F" + std::to_string(i) + "\">" + inner +
                   "</adv:AX_Wald></gml:featureMember>\n";
    }
    return Adir.write(std::string(Acase.name) + ".gml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<adv:Auszug xmlns:adv=\"urn:adv\" "
                      "xmlns:gml=\"http://www.opengis.net/gml/3.2\">\n" +
                          objects + "</adv:Auszug>\n");
}

// The same land use as a shape file.
std::string shapeFile(const test::TTempDir& Adir, const TLandUseCase& Acase) {
    std::string features;
    for (size_t i = 0; i < Acase.features.size(); ++i)
        features += std::string(i ? ",\n" : "") + "[\"" + wkt(Acase.type, Acase.features[i]) +
                    "\", \"Wald\", " + std::to_string(i) + "]";
    return test::writeShapeFile(Adir, std::string(Acase.name) + ".shp",
                                std::string("{\"type\": \"wkb") + Acase.type +
                                    "\", \"fields\": [[\"nutzung\", \"string\"], [\"klasse\", \"int\"]],"
                                    " \"features\": [" +
                                    features + "]}");
}

// The child's items with their rings in global coordinates; GUIDs and values left out,
// since ADV objects bring their own GUIDs and their attributes in other column kinds.
std::string placed(TvxPMEnvironmentAbstract& Achild) {
    static const std::regex GUID_OR_VALUES("\"guid\": \"[^\"]*\"|\"values\": \\{[^}]*\\}");
    return std::regex_replace(test::describeLeaf(Achild), GUID_OR_VALUES, "");
}

// The GUID of every item in the order of their ids; an id that keeps a GUID without
// polygons adds "left over".
std::vector<std::string> guidsByItem(TvxPMEnvironmentAbstract& Achild) {
    const TDBShapes& shapes = Achild.getShapes();
    std::vector<std::string> guids;
    int32_t items = 0;
    for (int32_t i = 1; i <= shapes.maxind(); ++i)
        if (i == 1 || shapes.getShapeId(i - 1) != shapes.getShapeId(i)) {
            guids.push_back(guidToStr(Achild.getShapesId().get(shapes.getShapeId(i))));
            ++items;
        }
    if (Achild.getShapesId().maxind() != items)
        guids.push_back("left over");
    return guids;
}

// The GUIDs ADV objects F0, F1, ... bring, as Python's uuid5 makes them from their GML ids.
std::string advGuid(size_t Aindex) {
    return "{" +
           std::string(trimView(test::runPython("import sys, uuid\n"
                                                "ns = uuid.UUID('026c18ca-3cc6-4c11-ab28-7e74da93721c')\n"
                                                "print(str(uuid.uuid5(ns, sys.argv[1])).upper())",
                                                {"F" + std::to_string(Aindex)}))) +
           "}";
}

// The GUID the side file of a shape file keeps for the shape with that index.
std::string shapeGuid(const std::string& Ashapefile, size_t Aindex) {
    TDBSortIntGuidMap stored(1024);
    stored.load(TvxPMEnvironmentShapeImporterAbstract::globalIdsFilename(Ashapefile));
    return guidToStr(stored.get(static_cast<int32_t>(Aindex)));
}

// The index of the feature that reaches past the transformation's limit.
size_t refusedIndex(const TLandUseCase& Acase) {
    for (size_t i = 0; i < Acase.features.size(); ++i)
        for (const auto& part : Acase.features[i])
            for (const TRing& ring : part)
                for (const auto& point : ring)
                    if (point.first > LIMIT)
                        return i;
    return Acase.features.size();
}

// Areas with a hole and in two parts, lines in one and two parts, and points; in every file
// one item reaches past the transformation's limit with its last part and is taken back.
// Rings turn as shape files keep them (outer rings clockwise), so that OGR writes them as
// they are.
const TRing SQUARE{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
const TRing HOLE{{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}};

TRing moved(const TRing& Aring, double Adx, double Ady) {
    TRing out = Aring;
    for (auto& [x, y] : out) {
        x += Adx;
        y += Ady;
    }
    return out;
}

const std::vector<TLandUseCase>& landUseCases() {
    static const std::vector<TLandUseCase> CASES{
        {"areas",
         "Polygon",
         {{{SQUARE, HOLE}},
          {{moved(SQUARE, 20, 0)}, {moved(SQUARE, 20, 30)}},
          {{moved(SQUARE, 40, 0)}, {moved(SQUARE, 1000, 0)}},
          {{{{60, 0}, {60, 12}, {75, 0}, {60, 0}}}}}},
        {"lines",
         "LineString",
         {{{{{0, 0}, {10, 5}, {20, 0}}}},
          {{{{0, 20}, {10, 20}}}, {{{0, 30}, {5, 40}}}},
          {{{{30, 0}, {40, 0}}}, {{{40, 0}, {1000, 0}}}},
          {{{{50, 0}, {60, 10}}}}}},
        {"points", "Point", {{{{{0, 0}}}}, {{{{1000, 0}}}}, {{{{30, 40}}}}}},
    };
    return CASES;
}

class LandUseImports : public ::testing::Test {
protected:
    LandUseImports() {
        auto group = std::make_unique<TvxPMEnvironmentPropertyGroup>("Wald");
        TvxPMEnvironmentPropertyGroup* wald = group.get();
        m_scope.environments().getGroupProperties().addGroup(std::move(group));
        m_scope.environments().getRules().addRule(test::makeRule("Wald", {"NUTZUNG = Wald"}, wald));
    }

    test::TGeoCatalogueScope m_catalogue;
    test::TProjectEnvironmentsScope m_scope;
    test::TTempDir m_dir;
};

TEST_F(LandUseImports, AdvAndShapeFilesOfTheSameLandUsePlaceItAlike) {
    for (const TLandUseCase& c : landUseCases()) {
        SCOPED_TRACE(c.name);
        TvxPMEnvironmentGroupImportADV advGroup;
        advGroup.setProject(&m_scope.project());
        TvxPMEnvironmentGroupADVImporter advImporter(advFile(m_dir, c), advGroup);
        advImporter.setTransformer(std::make_unique<test::TRefuseEast>(EAST + LIMIT));
        EXPECT_EQ(advImporter.load(), RESULT_TRANSFORM_FAILED);

        // The group learns the file's name before the file is there, so it imports nothing.
        TvxPMEnvironmentGroupImportShape shapeGroup;
        shapeGroup.setProject(&m_scope.project());
        {
            TWriteGuard guard(shapeGroup);
            shapeGroup.load(m_dir.file(std::string(c.name) + ".shp"));
        }
        const std::string shapes = shapeFile(m_dir, c);
        {
            // Its side file is written when it ends.
            TvxPMEnvironmentGroupShapeImporter shapeImporter(shapeGroup);
            shapeImporter.setTransformer(std::make_unique<test::TRefuseEast>(EAST + LIMIT));
            EXPECT_EQ(shapeImporter.load(), RESULT_TRANSFORM_FAILED);
        }

        ASSERT_EQ(advGroup.getEnvironmentCount(), 1);
        ASSERT_EQ(shapeGroup.getEnvironmentCount(), 1);
        auto& adv = *static_cast<TvxPMEnvironmentAbstract*>(advGroup.getEnvironment(1));
        auto& shape = *static_cast<TvxPMEnvironmentAbstract*>(shapeGroup.getEnvironment(1));
        // All but the item past the limit, each under its own id.
        const int32_t kept = static_cast<int32_t>(c.features.size()) - 1;
        EXPECT_EQ(shape.getSource().fields().getRecordsCount(), kept);
        EXPECT_EQ(adv.getSource().fields().getRecordsCount(), kept);
        EXPECT_EQ(placed(adv), placed(shape));
        // Each kept item with its own GUID, none left by the item taken back.
        std::vector<std::string> advGuids, shapeGuids;
        for (size_t i = 0; i < c.features.size(); ++i)
            if (i != refusedIndex(c)) {
                advGuids.push_back(advGuid(i));
                shapeGuids.push_back(shapeGuid(shapes, i));
            }
        EXPECT_EQ(guidsByItem(adv), advGuids);
        EXPECT_EQ(guidsByItem(shape), shapeGuids);
    }
}

} // namespace
} // namespace vx
