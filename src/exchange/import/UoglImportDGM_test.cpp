/*
 * Imports small CPI-XML and REB texts written to a test directory and compares the resulting
 * trees, triangles, colours and stored attributes with the source. The first model covers nested
 * containers, two meshes of equal name and one without triangles, and serves the tests of tree,
 * merging and expansion. A second one carries attribute lists and is followed into the database
 * file, which is read back with the sqlite3 command. The last test builds fixed-column survey
 * records and checks ToglImportREB against the reader it relies on for the format.
 */
#include "exchange/import/UoglImportDGM.h"

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "OglRegistriesTest.h"
#include "TestSupport.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "exchange/import/UoglImportREB.h"
#include "formats/reb/UDBREB.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterial.h"

namespace vx {
namespace {

class ImportDGM : public test::OglRegistriesTest {
protected:
    // Picks the warnings out of the fixture's log in the order they were written, leaving out
    // lines of other kinds.
    std::vector<std::string> warningTexts() const {
        std::vector<std::string> texts;
        for (const auto& [flag, text] : log.lines)
            if (flag == PROCESSLOG_WARNING)
                texts.push_back(text);
        return texts;
    }
};

// Containers Site and Site\Building, meshes whose names are paths below them, one without
// triangles.
constexpr const char* CPIXML = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<cpixml><objectSection>
  <materialSection><material ID="1"><diff r="255" g="0" b="0"/></material></materialSection>
  <rootContainer vTrans="0 0 0">
    <container ID="3" name="Site">
      <container ID="4" name="Building"><object3D ID="7" name="Wall" matID="1"/></container>
      <object3D ID="8" name="Ground"/>
      <object3D ID="12" name="Ground"/>
    </container>
    <object3D ID="9" name="Loose"/>
  </rootContainer>
</objectSection><objectDataSection>
  <data3D refID="7"><p nr="0" x="1" y="2" z="3"/><p nr="1" x="2" y="2" z="3"/><p nr="2" x="2" y="3" z="3"/>
    <solid><face><t p1="0" p2="1" p3="2"/></face></solid></data3D>
  <data3D refID="8"><p nr="0" x="0" y="0" z="0"/><p nr="1" x="1" y="0" z="0"/><p nr="2" x="1" y="1" z="0"/>
    <p nr="3" x="0" y="1" z="0"/><solid><face><t p1="0" p2="1" p3="2"/><t p1="0" p2="2" p3="3"/></face></solid></data3D>
  <data3D refID="12"><p nr="0" x="5" y="0" z="0"/><p nr="1" x="6" y="0" z="0"/><p nr="2" x="6" y="1" z="0"/>
    <solid><face><t p1="0" p2="1" p3="2"/></face></solid></data3D>
  <data3D refID="9"><p nr="0" x="0" y="0" z="0"/></data3D>
</objectDataSection></cpixml>
)XML";

TEST_F(ImportDGM, MeshesLandOnTheNodePathsOfTheirNames) {
    // The path of Wall is Site\Building\Wall. Loose has one point and no triangle, so it must be
    // missing from the tree and named in the single warning.
    ToglImportDGM dgm({.filename = dir.write("model.cpixml", CPIXML), .scale = {1, 1, 1}});
    ASSERT_TRUE(dgm.isValid());
    ToglObjects registry;
    ToglSceneNode scene(&registry, "", 0);
    EXPECT_TRUE(dgm.load(scene, false));
    // The root Site\Building reuses Site; each mesh makes a new last node, so the two
    // meshes named Site\Ground are siblings.
    EXPECT_EQ(test::describe(scene), "[Site[Building[Wall:1] Ground:1 Ground:1]]");
    const auto warnings = warningTexts();
    // Asserted rather than expected, because the next line reads the first element.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Loose"), std::string::npos);
}

TEST_F(ImportDGM, NodePathsReuseAllButTheLastPart) {
    ToglObjects registry;
    ToglSceneNode scene(&registry, "", 0);
    EXPECT_EQ(&ToglImportDGM::getNodePath(scene, ""), &scene);
    ToglSceneNode& b = ToglImportDGM::getNodePath(scene, "A\\B");
    // B was the last part of the first path and so was created there; now it stands before a
    // backslash and is found again. Only C is new, hence its owner is the very node returned
    // before.
    ToglSceneNode& c = ToglImportDGM::getNodePath(scene, "A\\B\\C");
    EXPECT_EQ(c.owner(), &b);
    EXPECT_EQ(test::describe(scene), "[A[B[C]]]");
}

TEST_F(ImportDGM, MergedMeshKeepsTheSourceTrianglesAndColours) {
    ToglImportDGM dgm({.filename = dir.write("model.cpixml", CPIXML), .scale = {1, 1, 1}});
    dgm.setDirfaces(2);
    ToglObject merged;
    ASSERT_TRUE(dgm.load(merged));
    EXPECT_EQ(merged.maxind(), 4) << "one item per mesh, the empty one included";
    // One line per triangle, written out from the p1, p2, p3 references of the XML: one for Wall,
    // two for the first Ground and one for the second. Corner order is kept, so the ground's
    // second triangle 0, 2, 3 reads (0, 0, 0), (1, 1, 0), (0, 1, 0).
    const std::string source = "1 2 3 2 2 3 2 3 3\n0 0 0 1 0 0 1 1 0\n0 0 0 1 1 0 0 1 0\n5 0 0 6 0 0 6 1 0\n";
    EXPECT_EQ(test::trianglesOf(merged),
              test::trianglesFromText(source, 0, [](double&, double&, double&) {}));
    // Wall is the first mesh and the only one with a material, whose red of 255 becomes 1.0. The
    // other meshes draw random colours and are therefore not compared.
    const ToglMaterial* wall = merged.getItemData(1)->material;
    EXPECT_EQ(wall->color().r, 1.0f);
    EXPECT_EQ(wall->color().g, 0.0f);
}

TEST_F(ImportDGM, FullExpansionGivesEveryCornerItsOwnVertexUntilWelded) {
    for (const bool fullexpand : {false, true}) {
        ToglImportDGM dgm({.filename = dir.write("model.cpixml", CPIXML), .scale = {1, 1, 1}});
        dgm.setFullexpand(fullexpand);
        dgm.setOptimize(false);
        ToglObjects registry;
        ToglNode node(&registry);
        ASSERT_TRUE(dgm.load(node));
        // Three contents for four meshes: unlike the merged object, a node receives nothing for
        // the empty Loose.
        ASSERT_EQ(node.contents()->maxind(), 3);
        // The ground's two triangles share two corners; welding joins what expansion split.
        EXPECT_EQ(node.contents()->getContentObject(2)->vertices().maxind(), 4) << fullexpand;
    }
}

// Attribute lists of the container Site and of the mesh Wall, written into the BIM objects
// of their node and content when the import has a storage of its own.
constexpr const char* CPIXML_PROPERTIES = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<cpixml><objectSection>
  <propertySection>
    <property refID="7" name="fireRating" datatype="xs:string">F90</property>
    <property refID="7" name="thickness" datatype="xs:double">0.36</property>
    <property refID="3" name="owner">City</property>
  </propertySection>
  <rootContainer vTrans="0 0 0">
    <container ID="3" name="Site"><object3D ID="7" name="Wall"/></container>
  </rootContainer>
</objectSection><objectDataSection>
  <data3D refID="7"><p nr="0" x="1" y="2" z="3"/><p nr="1" x="2" y="2" z="3"/><p nr="2" x="2" y="3" z="3"/>
    <solid><face><t p1="0" p2="1" p3="2"/></face></solid></data3D>
</objectDataSection></cpixml>
)XML";

TEST_F(ImportDGM, AttributeListsGoIntoTheBIMObjectsOfTheirStorage) {
    const std::string file = dir.write("walls.cpixml", CPIXML_PROPERTIES);
    // The manager is opened before the import and closed before the file is read; write stores the
    // objects while importer and scene still exist.
    TBIMDatabaseManager::openBIMDatabaseManager();
    {
        ToglImportDGM dgm({.filename = file, .scale = {1, 1, 1}});
        // Without this target bim() would give nothing and writeParameters would return before
        // writing a list.
        dgm.setBIMSingleTarget(true);
        ASSERT_TRUE(dgm.bim());
        // The storage belongs to a file just written by this test, so no earlier target is
        // expected in it.
        EXPECT_FALSE(dgm.BIMSingleTargetExists());
        ToglObjects registry;
        ToglSceneNode scene(&registry, "", 0);
        ASSERT_TRUE(dgm.load(scene, false));
        TBIMDatabaseManager::get()->write();
    }
    const std::string storage = TBIMDatabaseManager::makeBIMDatabaseFilename(file);
    TBIMDatabaseManager::closeBIMDatabaseManager();
    // Reading with the external tool checks what really reached the disk, not what the manager
    // holds in memory. Each value is printed as key=data, so a base attribute can be searched for
    // together with its key.
    const std::string values = test::runCommand(
        "sqlite3 " + test::shellQuote(storage) + " " +
        test::shellQuote("SELECT a.key || '=' || v.data FROM value v JOIN attribute a ON a.id = v.attribute "
                         "ORDER BY 1;"));
    EXPECT_NE(values.find("F90"), std::string::npos) << values;
    EXPECT_NE(values.find("0.36"), std::string::npos) << values;
    // F90 and 0.36 belong to the mesh Wall, City to the container Site; together they cover the
    // mesh and the root branch of the scene load.
    EXPECT_NE(values.find("City"), std::string::npos) << values;
    EXPECT_NE(values.find("BASE_NAME=Wall"), std::string::npos)
        << "the mesh's object has its base attributes";
}

// Builds one 80-column point record, blank except for its fields. Each value is right-aligned by
// its end column: the id ends at 20, x at 60, y at 70 and z at 80, so an x of 1000 fills offsets
// 56 to 59. Values must be short: a y or z of more than ten characters would overwrite the field
// before it, and an id of more than twenty would make the offset wrap around and replace throw.
std::string reb80(const std::string& Aid, const std::string& Ax, const std::string& Ay,
                  const std::string& Az) {
    std::string line(80, ' ');
    line.replace(0, 2, "30");
    line.replace(20 - Aid.size(), Aid.size(), Aid);
    line.replace(60 - Ax.size(), Ax.size(), Ax);
    line.replace(70 - Ay.size(), Ay.size(), Ay);
    line.replace(80 - Az.size(), Az.size(), Az);
    return line;
}

TEST_F(ImportDGM, ARebFileWithOneTriangleImportsThatTriangle) {
    // The triangle record names its three points by id, each right-aligned in a field ending at
    // column 30, 40 or 50; the one-digit ids therefore sit at offsets 29, 39 and 49.
    std::string triangle(50, ' ');
    triangle.replace(0, 2, "58");
    triangle.replace(29, 1, "1");
    triangle.replace(39, 1, "2");
    triangle.replace(49, 1, "3");
    const std::string text = reb80("1", "1000", "2000", "3000") + "\n" + reb80("2", "5000", "2000", "3000") +
                             "\n" + reb80("3", "1000", "7000", "4000") + "\n" + triangle + "\n";
    // Both spellings are tried because the extension must be recognised regardless of case.
    for (const char* name : {"survey.REB", "survey.reb"}) {
        ToglImportREB reb({.filename = dir.write(name, text), .importZero = {100, 0, 0}, .scale = {1, 1, 1}});
        ASSERT_TRUE(reb.isValid()) << name;
        reb.setDirfaces(2);
        ToglObject object;
        ASSERT_TRUE(reb.load(object));
        // The source's triangle as the survey reader gives it, shifted by the import zero.
        std::unique_ptr<TDBREB> source;
        // The reader returns 0 on success. Expected corners come from its own points rather than
        // from the record text, so the test does not depend on how the reader scales or orders the
        // columns.
        ASSERT_EQ(TDBREB::load(dir.file(name), source, true), 0);
        ASSERT_EQ(source->getMesh().maxind(), 3);
        std::string expected;
        for (int32_t k = 1; k <= 3; ++k) {
            const TFloat3d& p = *source->getPoints().getItemPoint(source->getMesh().getItemData(k));
            // Only x receives the import zero of 100; y and z are passed on as read.
            expected +=
                std::to_string(p.x + 100) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " ";
        }
        EXPECT_EQ(test::trianglesOf(object),
                  test::trianglesFromText(expected, 0, [](double&, double&, double&) {}));
    }
    // The text is the same as above, triangle record included, so it is the extension alone that
    // makes this import invalid.
    ToglImportREB points({.filename = dir.write("points.d45", text), .scale = {1, 1, 1}});
    EXPECT_FALSE(points.isValid()) << "a D45 file alone holds no triangles";
    ToglObject none;
    EXPECT_FALSE(points.load(none));
}

} // namespace
} // namespace vx
