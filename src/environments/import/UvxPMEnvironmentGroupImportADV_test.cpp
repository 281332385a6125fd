/*
 * Runs the ADV group import on small GML documents put together from strings, written to a
 * temporary directory and read into a project with two rules. The fixture's import makes a group
 * ready and loads it; children reduces the result to child names, GML ids and polygon counts that
 * can be compared in one go. The tests follow objects to their children, merge files, provoke
 * failures and check their codes and log lines, and compare child GUIDs across reload, save and
 * load. Where a test needs the import code or a transformer of its own, it runs the importer
 * directly.
 */
#include "environments/import/UvxPMEnvironmentGroupImportADV.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EnvironmentTestSupport.h"
#include "GeoTestCatalogue.h"
#include "ShapeImportTestSupport.h"
#include "TestSupport.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "project/UvxPMTransform.h"
#include "resources/UApplication.h"

namespace vx {
namespace {

// A square of side 10 at (x, y) in the project's system, as a GML polygon.
std::string square(double Ax, double Ay) {
    // The offsets keep the numbers in the tests small: square(20, 0) covers x from 500020 to
    // 500030 and y from 5600000 to 5600010. The ring below names its first corner again at the
    // end, as a GML ring has to be closed.
    const std::string x0 = std::to_string(500000 + Ax), y0 = std::to_string(5600000 + Ay);
    const std::string x1 = std::to_string(500010 + Ax), y1 = std::to_string(5600010 + Ay);
    return "<adv:position><gml:Polygon><gml:exterior><gml:LinearRing><gml:posList>" + x0 + " " + y0 + " " +
           x1 + " " + y0 + " " + x1 + " " + y1 + " " + x0 + " " + y1 + " " + x0 + " " + y0 +
           "</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></adv:position>";
}

// A point uses the same offsets as square. The import turns it into a polygon of its own, so it
// counts in the polygon totals the tests expect.
std::string point(double Ax, double Ay) {
    return "<adv:lage><gml:Point><gml:pos>" + std::to_string(500000 + Ax) + " " +
           std::to_string(5600000 + Ay) + "</gml:pos></gml:Point></adv:lage>";
}

// Aid becomes the gml:id from which the object's GUID is derived; an id used in a test that calls
// children also has to stand in the list in gmlIds.
std::string object(const std::string& Atype, const std::string& Aid, const std::string& Ainner) {
    return "<gml:featureMember><adv:" + Atype + " gml:id=\"" + Aid + "\">" + Ainner + "</adv:" + Atype +
           "></gml:featureMember>\n";
}

// The line break after the XML declaration matters: the "doctype" case finds it to swap the first
// line for another.
std::string gml(const std::string& Aobjects) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<adv:Auszug xmlns:adv=\"urn:adv\" "
           "xmlns:gml=\"http://www.opengis.net/gml/3.2\">\n" +
           Aobjects + "</adv:Auszug>\n";
}

// The land use of the first file: two forests (one with a tower point as well), a lake, a
// heath no rule takes (twice, once as a point), and a remark without geometry.
const std::string FIRST = gml(
    object("AX_Wald", "W1", "<adv:nutzung>Wald</adv:nutzung><adv:klasse>1</adv:klasse>" + square(0, 0)) +
    object("AX_See", "S1", "<adv:nutzung>See</adv:nutzung><adv:klasse>5</adv:klasse>" + square(20, 0)) +
    object("AX_Heide", "H1", "<adv:nutzung>Heide</adv:nutzung><adv:klasse>2</adv:klasse>" + square(40, 0)) +
    object("AX_Heide", "H2", "<adv:nutzung>Heide</adv:nutzung><adv:klasse>2</adv:klasse>" + point(60, 0)) +
    object("AX_Bemerkung", "B1", "<adv:nutzung>Text</adv:nutzung>") +
    object("AX_Wald", "W2",
           "<adv:nutzung>Wald</adv:nutzung><adv:klasse>3</adv:klasse><adv:name>Süd</adv:name>" +
               square(0, 20) + point(5, 40)));

// Gives each test a project with the property groups Wald and Wasser and one rule for each. In
// FIRST, W1 and W2 match the first rule by their nutzung; W2's klasse of 3 is not above 3 anyway.
// S1 with klasse 5 matches the second rule. H1 and H2 with klasse 2 match neither and go to a
// child named after their type. The rules write the attribute names in capitals and the files in
// small letters, so the expected results also rely on case not mattering.
class GroupImportADVTest : public ::testing::Test {
protected:
    GroupImportADVTest() {
        m_wald = addGroup("Wald");
        m_wasser = addGroup("Wasser");
        TvxPMEnvironmentRuleGroup& rules = m_scope.environments().getRules();
        rules.addRule(test::makeRule("Wald", {"NUTZUNG = Wald"}, m_wald));
        rules.addRule(test::makeRule("Wasser", {"KLASSE > 3"}, m_wasser));
    }

    TvxPMEnvironmentPropertyGroup* addGroup(const std::string& Aname) {
        auto group = std::make_unique<TvxPMEnvironmentPropertyGroup>(Aname);
        // The plain pointer is taken before the move; afterwards the project's collection owns the
        // group.
        TvxPMEnvironmentPropertyGroup* made = group.get();
        m_scope.environments().getGroupProperties().addGroup(std::move(group));
        return made;
    }

    std::unique_ptr<TvxPMEnvironmentGroupImportADV> import(const std::string& Afiles) {
        auto group = std::make_unique<TvxPMEnvironmentGroupImportADV>();
        // The project comes first because setProject replaces the transformation, which would undo
        // the settings made by inProjectSystem below.
        group->setProject(&m_scope.project());
        TWriteGuard guard(*group);
        test::inProjectSystem(group->getTransform());
        group->load(Afiles);
        // The guard refers to the group and not to the pointer, so it can still unlock after the
        // pointer has moved into the return value.
        return group;
    }

    // The GML ids of the tests' objects by their GUIDs, as Python's uuid5 makes them.
    static std::map<std::string, std::string> gmlIds() {
        std::map<std::string, std::string> ids;
        // Python works the GUIDs out separately, so the tests do not check the importer against
        // its own calculation. Upper case here and the braces added below match the text guidToStr
        // gives.
        const std::string names =
            test::runPython("import sys, uuid\n"
                            "ns = uuid.UUID('026c18ca-3cc6-4c11-ab28-7e74da93721c')\n"
                            "for i in sys.argv[1:]: print(i, str(uuid.uuid5(ns, i)).upper())",
                            {"W1", "S1", "H1", "H2", "B1", "W2", "W3"});
        std::istringstream lines(names);
        for (std::string line; std::getline(lines, line);) {
            const size_t blank = line.find(' ');
            // A line holds the GML id, a blank and the GUID; the map is keyed by the GUID, since
            // that is what a child stores.
            if (blank != std::string::npos)
                ids["{" + line.substr(blank + 1) + "}"] = line.substr(0, blank);
        }
        return ids;
    }

    // Child name to the GML ids of its objects and its polygon count.
    std::map<std::string, std::pair<std::set<std::string>, int32_t>>
    children(TvxPMEnvironmentGroupImportADV& Agroup) {
        std::map<std::string, std::string> ids = gmlIds();
        std::map<std::string, std::pair<std::set<std::string>, int32_t>> out;
        for (int32_t i = 1; i <= Agroup.getEnvironmentCount(); ++i) {
            auto* child = dynamic_cast<TvxPMEnvironmentGroupADVChild*>(Agroup.getEnvironment(i));
            EXPECT_NE(child, nullptr);
            auto& entry = out[child->getName()];
            // A GUID not in the map yields an empty id through operator[], so an unexpected object
            // shows up as "" in the comparison and does not go unnoticed.
            for (int32_t k = 1; k <= child->getShapesId().maxind(); ++k)
                entry.first.insert(ids[guidToStr(child->getShapesId().getItemData(k)->data)]);
            entry.second = child->getSource().polygons().maxind();
            // One record per object, ids 0, 1, 2, ... shared with its polygons.
            EXPECT_EQ(child->getSource().fields().getRecordsCount(),
                      static_cast<int32_t>(entry.first.size()));
        }
        return out;
    }

    // Members are destroyed in reverse order, so the catalogue outlives the project scope declared
    // after it.
    test::TGeoCatalogueScope m_catalogue;
    test::TProjectEnvironmentsScope m_scope;
    test::TTempDir m_dir;
    // Both are owned by the project in m_scope and valid as long as it is.
    TvxPMEnvironmentPropertyGroup* m_wald = nullptr;
    TvxPMEnvironmentPropertyGroup* m_wasser = nullptr;
};

using TChildren = std::map<std::string, std::pair<std::set<std::string>, int32_t>>;

// Wald gets three polygons from two objects, as W2 has a square and a tower point. Wasser gets the
// one lake, and AX_Heide a square and a point from two separate objects.
TEST_F(GroupImportADVTest, ObjectsReachTheirRuleOrTypeChild) {
    auto group = import(m_dir.write("first.gml", FIRST));
    // The remark produced nothing, so its child is gone; the heath's point is an octagon.
    EXPECT_EQ(
        children(*group),
        (TChildren{{"Wald", {{"W1", "W2"}, 3}}, {"Wasser", {{"S1"}, 1}}, {"AX_Heide", {{"H1", "H2"}, 2}}}));
    // Children stand in the order their first object was read: W1 makes Wald, S1 makes Wasser and
    // H1 makes AX_Heide, the third.
    auto* heide = dynamic_cast<TvxPMEnvironmentGroupADVChild*>(group->getEnvironment(3));
    ASSERT_NE(heide, nullptr);
    EXPECT_EQ(heide->getAdvType(), "AX_Heide");
    EXPECT_FALSE(heide->canDelete());
    EXPECT_TRUE(group->canHandleProperty());
    // A column first met with the fourth record of its child is filled up with defaults.
    const TDBShapeFields& fields =
        static_cast<TvxPMEnvironmentAbstract*>(group->getEnvironment(1))->getSource().fields();
    // Only W2 has a name. It is record 2 of the Wald child, so record 1, written for W1 before the
    // column existed, has to read as empty.
    const TDBShapeFieldInterface* name = fields.tryGetField("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getDataString(1), "");
    EXPECT_EQ(name->getDataString(2), "Süd");
}

TEST_F(GroupImportADVTest, TwoFilesMergeAndTheLastFailureIsTheCode) {
    const std::string first = m_dir.write("first.gml", FIRST);
    const std::string second = m_dir.write(
        "second.gml", gml(object("AX_Wald", "W3", "<adv:nutzung>Wald</adv:nutzung>" + square(80, 0))));
    auto group = import(first + ";" + second);
    // Three polygons come from the first file and one from W3, all in the same child because both
    // files share the group.
    EXPECT_EQ(children(*group)["Wald"], (std::pair<std::set<std::string>, int32_t>{{"W1", "W2", "W3"}, 4}));
    struct TCase {
        std::string name;
        std::string content; // none: the file is missing
        int32_t code;
    };
    // Half the text ends in the middle of the document, after complete objects, so the case also
    // shows that what was read before the break is not kept.
    const std::string cut = FIRST.substr(0, FIRST.size() / 2);
    for (const TCase& c :
         {TCase{"missing", "", RESULT_NO_DOCUMENT}, TCase{"cut", cut, RESULT_BAD_FORM},
          TCase{"doctype", "<!DOCTYPE x>\n" + FIRST.substr(FIRST.find('\n') + 1), RESULT_BAD_FORM}}) {
        // For the missing file this is only a path; nothing is written under it.
        const std::string bad = m_dir.file(c.name + ".gml");
        if (!c.content.empty())
            m_dir.write(c.name + ".gml", c.content);
        auto both = std::make_unique<TvxPMEnvironmentGroupImportADV>();
        both->setProject(&m_scope.project());
        {
            TWriteGuard guard(*both);
            test::inProjectSystem(both->getTransform());
            // The bad file comes first, so W3 can only arrive if the import carries on after the
            // failure.
            both->load(bad + ";" + second);
        }
        // Nothing from the refused file, the other one read; the code is logged.
        EXPECT_EQ(children(*both), (TChildren{{"Wald", {{"W3"}, 1}}})) << c.name;
        // load by names returns nothing, so the code is taken from an importer run on a second
        // group.
        TvxPMEnvironmentGroupImportADV alone;
        alone.setProject(&m_scope.project());
        test::inProjectSystem(alone.getTransform());
        // Without importFile no empty children are removed, so a count of 0 afterwards means that
        // the refused file made no child at all.
        TvxPMEnvironmentGroupADVImporter importer(bad, alone);
        EXPECT_EQ(importer.load(), c.code) << c.name;
        EXPECT_EQ(alone.getEnvironmentCount(), 0) << c.name;
    }
}

TEST_F(GroupImportADVTest, ChildGuidsSurviveReloadSaveAndLoad) {
    const std::string file = m_dir.write("first.gml", FIRST);
    auto group = import(file);
    std::vector<TGUID> ids;
    for (int32_t i = 1; i <= group->getEnvironmentCount(); ++i)
        ids.push_back(group->getEnvironment(i)->getId());
    ASSERT_EQ(ids.size(), 3u);
    // Reload deletes the children and makes new ones, which can only have their former GUIDs from
    // the id map. The file is unchanged, so they also come back in the same order.
    group->reload();
    for (int32_t i = 1; i <= group->getEnvironmentCount(); ++i)
        EXPECT_EQ(group->getEnvironment(i)->getId(), ids[i - 1]);

    TXMLTag saved("group");
    group->save(saved);
    // The four entries are Wald and Wasser under their group GUIDs, and AX_Heide and AX_Bemerkung
    // under their types.
    const TXMLTag* childIds = saved.findChild("childids");
    ASSERT_NE(childIds, nullptr);
    EXPECT_EQ(childIds->getChildCount(), 4) << "the remark's child is kept in the map";
    // An element other than "d" is ignored.
    const_cast<TXMLTag*>(childIds)->newChild("x")->m_plaintext = "AX_Heide";
    // A fresh group starts with an empty map, so matching GUIDs prove that they came through the
    // saved element.
    TvxPMEnvironmentGroupImportADV loaded;
    loaded.setProject(&m_scope.project());
    {
        TWriteGuard guard(loaded);
        test::inProjectSystem(loaded.getTransform());
        // The element brings the file name and the map; the children themselves are made by
        // reading first.gml again, which must still exist.
        loaded.load(saved);
    }
    ASSERT_EQ(loaded.getEnvironmentCount(), 3);
    for (int32_t i = 1; i <= loaded.getEnvironmentCount(); ++i)
        EXPECT_EQ(loaded.getEnvironment(i)->getId(), ids[i - 1]) << loaded.getEnvironment(i)->getName();
}

TEST_F(GroupImportADVTest, ObjectsWithoutAttributesGetADummyColumn) {
    auto group = import(m_dir.write(
        "plain.gml", gml(object("AX_A", "A1", square(0, 0)) + object("AX_A", "A2", square(20, 0)))));
    ASSERT_EQ(group->getEnvironmentCount(), 1);
    const TDBShapeFields& fields =
        static_cast<TvxPMEnvironmentAbstract*>(group->getEnvironment(1))->getSource().fields();
    // Objects without attributes still need a record each, because the record count gives the next
    // object its id; the single column carries those two records.
    ASSERT_EQ(fields.getFieldsCount(), 1);
    EXPECT_EQ(fields.getField(1)->name(), "Dummy");
    EXPECT_EQ(fields.getRecordsCount(), 2);
}

// An object whose second square cannot be transformed leaves nothing behind: the next object
// takes its id with its own polygon, record and GUID, and the import reports 43.
TEST_F(GroupImportADVTest, AnObjectWithAPointThatCannotBeTransformedLeavesNoPolygonsBehind) {
    // W2's first square starts at x 500020 and goes through; its second starts at 501000, past the
    // 500500 given to the transformer below. The failure thus comes when W2 already has one
    // polygon.
    const std::string file = m_dir.write(
        "east.gml", gml(object("AX_Wald", "W1",
                               "<adv:nutzung>Wald</adv:nutzung><adv:klasse>1</adv:klasse>" + square(0, 0)) +
                        object("AX_Wald", "W2",
                               "<adv:nutzung>Wald</adv:nutzung><adv:klasse>2</adv:klasse>" + square(20, 0) +
                                   square(1000, 0)) +
                        object("AX_Wald", "W3",
                               "<adv:nutzung>Wald</adv:nutzung><adv:klasse>3</adv:klasse>" + square(40, 0))));
    TvxPMEnvironmentGroupImportADV group;
    group.setProject(&m_scope.project());
    TvxPMEnvironmentGroupADVImporter importer(file, group);
    // Replaces the transformer the constructor took from the group, which is why the importer is
    // run directly here.
    importer.setTransformer(std::make_unique<test::TRefuseEast>(500500));
    EXPECT_EQ(importer.load(), RESULT_TRANSFORM_FAILED);
    ASSERT_EQ(group.getEnvironmentCount(), 1);
    auto& wald = *static_cast<TvxPMEnvironmentAbstract*>(group.getEnvironment(1));
    // Shape by shape: the object its GUID names, its record's class and where its polygon lies.
    std::map<std::string, std::string> ids = gmlIds();
    const TDBShapes& shapes = wald.getShapes();
    const TDBShapeFieldInterface* klasse = wald.getSource().fields().tryGetField("klasse");
    ASSERT_NE(klasse, nullptr);
    std::vector<std::string> found;
    for (int32_t i = 1; i <= shapes.maxind(); ++i) {
        const int32_t shapeId = shapes.getShapeId(i);
        TFloat2d pmin{}, pmax{};
        // Polygon coordinates are relative to the zero point, so the zero is added back below
        // before 500000 is taken off; the number left is the x offset passed to square.
        ASSERT_TRUE(wald.getPolygonId(shapes.getPolyId(i))->getMinMax(pmin, pmax));
        // Shape ids count from 0 and records from 1, so shape id 1 has its class in record 2.
        found.push_back(std::to_string(shapeId) + " " + ids[guidToStr(wald.getShapesId().get(shapeId))] +
                        " " + klasse->getDataString(shapeId + 1) + " " +
                        std::to_string(std::lround(pmin.x + wald.getZero().x - 500000)));
    }
    // Each entry reads shape id, GML id, class and x offset. W3 has id 1 and offset 40; had W2
    // left its record behind, W3 would have id 2.
    EXPECT_EQ(found, (std::vector<std::string>{"0 W1 1 0", "1 W3 3 40"}));
    EXPECT_EQ(wald.getSource().polygons().maxind(), 2);
    EXPECT_EQ(wald.getSource().fields().getRecordsCount(), 2);
    EXPECT_EQ(wald.getShapesId().maxind(), 2);
}

// A file that cannot be read, one the parser refuses and a transformation that cannot be
// made are logged when a project loads the group just as when the group imports by name:
// the files and the reason, once each.
TEST_F(GroupImportADVTest, FailuresAreLoggedOnLoadAsOnImport) {
    const std::string cut = FIRST.substr(0, FIRST.size() / 2);
    struct TCase {
        std::string name;
        std::string content; // none: the file is missing
        bool noGrid;         // a datum shift by a grid the project does not have
        int32_t code;
    };
    // The first two cases fail on the file itself; the third reads a good file and fails on the
    // transformation alone.
    for (const TCase& c :
         {TCase{"missing", "", false, RESULT_NO_DOCUMENT}, TCase{"cut", cut, false, RESULT_BAD_FORM},
          TCase{"nogrid", FIRST, true, RESULT_TRANSFORM_FAILED}}) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the count of errors below belongs to this case only.
        m_scope.log().log().lines.clear();
        const std::string file =
            c.content.empty() ? m_dir.file(c.name + ".gml") : m_dir.write(c.name + ".gml", c.content);
        TvxPMEnvironmentGroupImportADV group;
        group.setProject(&m_scope.project());
        {
            TWriteGuard guard(group);
            test::inProjectSystem(group.getTransform());
            if (c.noGrid) {
                // The transformation has a lock of its own, taken in addition to the group's.
                TWriteGuard transform(group.getTransform());
                group.getTransform().setMode(TRANSFORM_MODE_NTV2);
                group.getTransform().setSourceSystem(
                    TvxPMTransformDataServer::global().getSystem("DHDN GK3", 9, 0));
            }
            group.load(file);
        }
        EXPECT_EQ(group.getEnvironmentCount(), 0);
        TXMLTag element("environment");
        // Even a group left without children saves its file name and transformation, which is all
        // the second import needs.
        group.save(element);
        TvxPMEnvironmentGroupImportADV loaded;
        loaded.setProject(&m_scope.project());
        {
            TWriteGuard guard(loaded);
            // No transformation is set on this group beforehand, so the "nogrid" case fails again
            // only because its settings come back from the element.
            loaded.load(element);
        }
        EXPECT_EQ(loaded.getEnvironmentCount(), 0);
        const std::vector<std::string> errors = m_scope.log().lines(PROCESSLOG_ERROR);
        // One line comes from the load by name and one from the load of the element; a third would
        // mean that a failure was logged twice.
        ASSERT_EQ(errors.size(), 2u);
        for (const std::string& line : errors) {
            EXPECT_NE(line.find(file), std::string::npos) << line;
            EXPECT_NE(line.find(getErrorText(c.code)), std::string::npos) << line;
        }
    }
}

} // namespace
} // namespace vx
