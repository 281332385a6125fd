/*
 * Runs CPIXML documents through TDBDGM::load from temporary files and checks the resulting model.
 * One test reads a single rich document whose duplicates, gaps and out-of-range numbers each
 * exercise a rule of the reader; the other feeds damaged or minimal documents and checks the
 * result code. The expected ids in the first test depend on the order of the objects in the
 * document, because each object numbers its vertices after those already stored.
 */
#include "formats/dgm/UDBDGMCPIXMLReader.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "formats/dgm/UDBDGM.h"
#include "geometry/UDBParameters.h"

namespace vx {
namespace {

// IDs tie the parts together: object 7 takes data3D 7, property list 7 and, through matID,
// material 1. Inserting an object or a point shifts the vertex ids of everything after it. The
// first vTrans mixes double spaces and a tab to exercise the word splitting.
constexpr const char* CPIXML = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<cpixml>
  <objectSection>
    <propertySection>
      <property refID="7" name="area" datatype="xs:double">12.5</property>
      <property refID="7" name="count" datatype="xs:long">42</property>
      <property refID="7" name="kind" datatype="xs:int">12.5</property>
      <property refID="7" name="area" datatype="xs:double">13,5</property>
      <property refID="3" name="owner">Städtisch</property>
      <property refID="0" name="ignored">x</property>
      <property refID="9" name="">x</property>
      <property refID="5" name="orphan">never used</property>
    </propertySection>
    <materialSection>
      <material ID="1"><diff r="255" g="0" b="0"/><trans trans="128"/><texture file="brick.jpg"/></material>
      <material ID="1"><diff r="0" g="255" b="0"/></material>
      <material ID="2"/>
    </materialSection>
    <rootContainer vTrans="1000  2000	0">
      <container ID="3" name="Site">
        <container ID="4" name="Building">
          <object3D ID="7" name="Wall" matID="1"/>
        </container>
        <object3D ID="8" name="Ground" matID="2"/>
        <note/>
      </container>
      <object3D ID="9" name="Loose" matID="5"/>
      <object3D ID="10" name="No data"/>
      <object3D ID="7" name="Again"/>
    </rootContainer>
    <rootContainer vTrans="5">
      <object3D ID="11" name="Shifted"/>
    </rootContainer>
  </objectSection>
  <objectDataSection>
    <data3D refID="7">
      <p nr="0" x="1" y="2" z="3"/><p nr="1" x="2" y="2" z="3"/><p nr="2" x="2" y="3" z="3"/>
      <solid><face><t p1="0" p2="1" p3="2"/></face></solid>
    </data3D>
    <data3D refID="7"><p nr="0" x="99" y="99" z="99"/></data3D>
    <data3D refID="8">
      <p nr="0" x="0" y="0" z="0"/><p nr="1" x="1" y="0" z="0"/><p nr="2" x="1" y="1" z="0"/><p nr="3" x="0" y="1" z="0"/>
      <p nr="-4" x="5" y="5" z="5"/><p nr="2147483647" x="6" y="6" z="6"/>
      <solid><face><pl><tess><t p1="0" p2="1" p3="2"/><t p1="0" p2="2" p3="3"/></tess></pl>
        <t p1="-1" p2="0" p3="1"/><t p1="2147483646" p2="0" p3="1"/></face></solid>
    </data3D>
    <data3D refID="9"><p nr="0" x="0" y="0" z="0"/></data3D>
    <data3D refID="11"><p nr="0" x="1" y="1" z="1"/></data3D>
  </objectDataSection>
</cpixml>
)XML";

TEST(CPIXML, ContainersObjectsMaterialsAndProperties) {
    test::TTempDir dir;
    const std::string file = dir.write("model.cpixml", CPIXML);
    std::unique_ptr<TDBDGM> dgm;
    ASSERT_EQ(TDBDGM::load(file, false, dgm, true), 0);
    EXPECT_EQ(dgm->m_name, file);

    // Only "container" elements become roots; the two root containers add none. Indexes start at
    // 1, and the outer group precedes the nested one.
    ASSERT_EQ(dgm->getRootCount(), 2);
    EXPECT_EQ(dgm->getRoot(1)->m_name, "Site");
    EXPECT_EQ(dgm->getRoot(2)->m_name, "Site\\Building");

    std::vector<std::string> names;
    for (int32_t m = 1; m <= dgm->getMeshCount(); ++m)
        names.push_back(dgm->getMesh(m)->m_name);
    // "No data" is absent because no data3D carries its ID 10, while "Loose" and "Shifted" are
    // present although they have points and no triangles.
    EXPECT_EQ(names, std::vector<std::string>(
                         {"Site\\Building\\Wall", "Site\\Ground", "Loose", "Again", "Shifted"}));

    // Vertex ids: each object's point numbers on top of the vertices before it; the root
    // container's translation added; negative or overflowing numbers skipped.
    const TDBDGMMesh* wall = dgm->getMesh(1);
    EXPECT_EQ(wall->getAsLine(' '), "1 2 3");
    TFloat3d p{};
    ASSERT_TRUE(dgm->vertices().getVertexId(1, p));
    // Point (1, 2, 3) plus the translation (1000, 2000, 0).
    EXPECT_TRUE(p.isEqual(makeFloat3d(1001, 2002, 3), 1e-12));
    const TDBDGMMesh* ground = dgm->getMesh(2);
    // Ground starts at base 4, so its triangles 0 1 2 and 0 2 3 become 4 5 6 and 4 6 7. The other
    // two are dropped whole: one has corner -1, the other 2147483646 + 4, which is beyond int32_t.
    EXPECT_EQ(ground->getAsLine(' '), "4 5 6 4 6 7");
    EXPECT_EQ(dgm->getMesh(4)->getAsLine(' '), "9 10 11"); // the first data of ID 7 again, new vertices
    // Wall, Ground, Loose, Again and Shifted in turn; Ground counts 4 of its 6 points.
    EXPECT_EQ(dgm->vertices().maxind(), 3 + 4 + 1 + 3 + 1);
    ASSERT_TRUE(dgm->vertices().getVertexId(dgm->vertices().maxind(), p));
    // The second root container's "5" replaces the first translation instead of adding to it, so
    // (1, 1, 1) moves to (6, 1, 1).
    EXPECT_TRUE(p.isEqual(makeFloat3d(6, 1, 1), 1e-12));

    // Materials: the first of an ID, alpha from "trans"; without a match none.
    const TDBDGMMeshMaterial& brick = wall->m_material;
    EXPECT_TRUE(brick.m_isMaterial);
    EXPECT_FLOAT_EQ(brick.m_color.r, 1.0f);
    // The second material of ID 1 is pure green, so a green of 0 shows that it did not replace the
    // first.
    EXPECT_FLOAT_EQ(brick.m_color.g, 0.0f);
    EXPECT_FLOAT_EQ(brick.m_color.a, 128.0f / 255.0f);
    EXPECT_EQ(brick.m_texture, "brick.jpg");
    EXPECT_TRUE(ground->m_material.m_isMaterial);
    // Material 2 is an empty element: it still counts as a material and gives white with alpha 0.
    EXPECT_FLOAT_EQ(ground->m_material.m_color.g, 1.0f);
    EXPECT_FLOAT_EQ(ground->m_material.m_color.a, 0.0f);
    EXPECT_FALSE(dgm->getMesh(3)->m_material.m_isMaterial);

    // Properties go to the first element of their ID, typed by their data type.
    ASSERT_EQ(dgm->parameters().maxind(), 2);
    const auto* wallParameters = static_cast<TDBParameters*>(dgm->parameters().get(wall->m_id));
    ASSERT_NE(wallParameters, nullptr);
    EXPECT_EQ(wallParameters->maxind(), 3);
    // "area" occurs twice: the later value overwrites the earlier one, which is why the list has 3
    // entries, and its decimal comma is read as 13.5.
    EXPECT_DOUBLE_EQ(wallParameters->getParameterFloat("area"), 13.5);
    EXPECT_EQ(wallParameters->getParameterInt("count"), 42);
    EXPECT_EQ(wallParameters->getParameterText("kind"), "12.5");
    const auto* siteParameters = static_cast<TDBParameters*>(dgm->parameters().get(dgm->getRoot(1)->m_id));
    ASSERT_NE(siteParameters, nullptr);
    EXPECT_EQ(siteParameters->getParameterText("owner"), "Städtisch");
    // "Again" repeats ID 7, but Wall came first and took the list.
    EXPECT_EQ(dgm->parameters().get(dgm->getMesh(4)->m_id), nullptr);
}

// Both sections must exist, yet they may be empty: the last case succeeds with a model that has no
// content.
TEST(CPIXML, MissingSectionsAndDamagedDocuments) {
    const struct {
        const char* name;
        const char* content;
        int32_t result;
    } cases[] = {
        {"no object data", "<c><objectSection/></c>", 13},
        {"no objects", "<c><objectDataSection/></c>", 13},
        {"not xml", "\x01\x02garbage", 13},
        {"cut short", "<c><objectSection><rootContainer>", 13},
        {"empty", "", 13},
        {"empty sections", "<c><objectSection/><objectDataSection/></c>", 0},
    };
    test::TTempDir dir;
    for (const auto& c : cases) {
        std::unique_ptr<TDBDGM> dgm;
        // The upper-case extension also checks that the choice of reader ignores case.
        const std::string file = dir.write("case.CPIXML", c.content);
        EXPECT_EQ(TDBDGM::load(file, false, dgm, true), c.result) << c.name;
        // A failed read still hands out a model, and stopping here keeps the checks below from
        // going through a null pointer.
        ASSERT_NE(dgm, nullptr);
        EXPECT_EQ(dgm->m_name, file);
        EXPECT_EQ(dgm->getMeshCount(), 0);
        EXPECT_EQ(dgm->getRootCount(), 0);
    }
}

} // namespace
} // namespace vx
