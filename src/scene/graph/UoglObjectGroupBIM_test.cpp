#include <gtest/gtest.h>

#include <string>

#include "ObjectGroupTestDocuments.h"
#include "TestSupport.h"
#include "core/UStrUtils.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "scene/graph/UoglObjectGroup.h"

namespace vx {
namespace {

// The process's BIM database manager with one default storage in the test's folder; the
// storage is read from outside with sqlite3.
class ObjectGroupAssembly : public ::testing::Test {
protected:
    ObjectGroupAssembly() {
        TBIMDatabaseManager::openBIMDatabaseManager();
        bool existed = true;
        m_path = dir.file("groups_bim.db");
        TBIMStorageManager* storage = TBIMDatabaseManager::get()->add(m_path, existed, false);
        EXPECT_NE(storage, nullptr);
        TBIMDatabaseManager::get()->setDefaultStorage(storage);
    }
    ~ObjectGroupAssembly() override { TBIMDatabaseManager::closeBIMDatabaseManager(); }

    // Saves, then runs Aselect after views of names, values and families of the objects.
    std::string sql(const std::string& Aselect) {
        TBIMDatabaseManager::get()->write();
        const std::string views =
            "CREATE TEMP VIEW vals AS SELECT v.object AS object, a.key AS key, v.data AS data FROM value v "
            "JOIN attribute a ON a.id = v.attribute;"
            "CREATE TEMP VIEW fams AS SELECT o.object AS object, f.key AS key FROM object_family o "
            "JOIN family f ON f.id = o.family;"
            "CREATE TEMP VIEW named AS SELECT o.id AS id, o.guid AS guid, v.data AS name FROM object o "
            "JOIN vals v ON v.object = o.id AND v.key = 'BASE_NAME';";
        std::string out =
            test::runCommand("sqlite3 " + test::shellQuote(m_path) + " " + test::shellQuote(views + Aselect));
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    // The object of family Afamily named Aname, as an SQL expression of its row id.
    static std::string object(const std::string& Afamily, const std::string& Aname) {
        return "(SELECT n.id FROM named n JOIN fams f ON f.object = n.id AND f.key = '" + Afamily +
               "' WHERE n.name = '" + Aname + "')";
    }
    static std::string guidOf(const std::string& Aobject) {
        return "(SELECT guid FROM object WHERE id = " + Aobject + ")";
    }
    // How many elements name Aassembly as their assembly.
    std::string elementsOf(const std::string& Aassembly) {
        return sql("SELECT count(*) FROM vals WHERE key = 'ASSEMBLYELEMENT_ASSEMBLY' AND data = " +
                   guidOf(object("ASSEMBLY", Aassembly)) + ";");
    }

    test::TTempDir dir;

private:
    std::string m_path;
};

// mast (zero point (0, 0, 2)): a red lamp with a light point at the origin, a red arm, a
// white post scaled in z, a hidden component and two references to the head group, whose
// one bulb is green.
struct TMastDocument {
    test::TGroupDocument document;
    int mast = document.addGroup("mast", {{{0, 0, 2}}});
    int head = document.addGroup("head");

    TMastDocument() {
        ToglColor red{};
        red.initf(1, 0, 0, 0, false);
        ToglColor green{};
        green.initf(0, 1, 0, 0, false);
        auto& lamp = document.addEye(mast, "LAMP", {{{1, 2, 3}}}, {});
        lamp.setColor(red);
        lamp.setAlpha(0.5);
        document.addResource(mast, "ARM").setColor(red);
        document.addResource(mast, "POST").setScale({{{1, 1, 2}}});
        document.addResource(mast, "GONE").setVisible(false);
        document.addReference(mast, head);
        document.addReference(mast, head);
        document.addResource(head, "BULB").setColor(green);
    }
};

TEST_F(ObjectGroupAssembly, WritesAssembliesElementsComponentsAndSharedColours) {
    TMastDocument m;
    auto root = m.document.xml();
    ToglObjectGroupXML connector(root.get());
    auto* model = static_cast<ToglObjectGroupEntities*>(connector.getModel());
    {
        std::unique_ptr<TBIMObject> assembly = model->writeAssemblyToBIM(nullptr, false, &connector);
        ASSERT_NE(assembly, nullptr);
        EXPECT_EQ(assembly->GetID(), TBIMDatabaseManager::get()->TryGetBIMObject(model->getId())->GetID());
    }
    // One colour object per colour, named by its bytes, with the bytes as values.
    EXPECT_EQ(sql("SELECT n.name FROM named n JOIN fams f ON f.object = n.id AND f.key = 'COLORSPECIFIC' "
                  "ORDER BY n.name;"),
              "0/255/0\n255/0/0");
    EXPECT_EQ(sql("SELECT key || '=' || data FROM vals WHERE object = " + object("COLORSPECIFIC", "255/0/0") +
                  " AND key LIKE 'COLORSPECIFIC_%' ORDER BY key;"),
              "COLORSPECIFIC_BLUE=0\nCOLORSPECIFIC_GREEN=0\nCOLORSPECIFIC_RED=255");
    // The two red elements refer to the one red colour object; the white post has no material.
    EXPECT_EQ(sql("SELECT count(*) FROM vals WHERE key = 'MATERIAL_COLORSPECIFIC' AND data = " +
                  guidOf(object("COLORSPECIFIC", "255/0/0")) + ";"),
              "2");
    EXPECT_EQ(sql("SELECT count(*) FROM fams WHERE key = 'MATERIAL' AND object = " +
                  object("ASSEMBLYELEMENT", "POST") + ";"),
              "0");
    // Four visible entities in the mast; the head group is written once although placed twice.
    EXPECT_EQ(elementsOf("mast"), "5");
    EXPECT_EQ(elementsOf("head"), "1");
    EXPECT_EQ(sql("SELECT count(*) FROM fams WHERE key = 'ASSEMBLY';"), "2");
    EXPECT_EQ(sql("SELECT count(*) FROM vals WHERE key = 'ASSEMBLYELEMENT_SUBASSEMBLY' AND data = " +
                  guidOf(object("ASSEMBLY", "head")) + ";"),
              "2");
    // Components: one per resource id, referred to by the elements that place them.
    EXPECT_EQ(sql("SELECT n.name FROM named n JOIN fams f ON f.object = n.id AND f.key = 'COMPONENT' "
                  "ORDER BY n.name;"),
              "ARM\nBULB\nLAMP\nPOST");
    EXPECT_EQ(sql("SELECT count(*) FROM vals WHERE key = 'ASSEMBLYELEMENT_COMPONENT' AND data = " +
                  guidOf(object("COMPONENT", "LAMP")) + " AND object = " + object("ASSEMBLYELEMENT", "LAMP") +
                  ";"),
              "1");
    // The placement values, defaults left out; the light point written although at 0.
    EXPECT_EQ(sql("SELECT key || '=' || data FROM vals WHERE object = " + object("ASSEMBLYELEMENT", "LAMP") +
                  " AND (key LIKE 'ASSEMBLYELEMENT_POS%' OR key LIKE 'ASSEMBLYELEMENT_SCALE%' OR key LIKE "
                  "'ASSEMBLYELEMENT_ANGLE%' OR key LIKE 'LIGHTPOINT_%') ORDER BY key;"),
              "ASSEMBLYELEMENT_ANGLEXY=0.5\nASSEMBLYELEMENT_POSX=1.0\nASSEMBLYELEMENT_POSY=2.0\n"
              "ASSEMBLYELEMENT_POSZ=3.0\nLIGHTPOINT_X=0.0\nLIGHTPOINT_Y=0.0\nLIGHTPOINT_Z=0.0");
    EXPECT_EQ(sql("SELECT key || '=' || data FROM vals WHERE object = " + object("ASSEMBLYELEMENT", "POST") +
                  " AND key LIKE 'ASSEMBLYELEMENT_SCALE%';"),
              "ASSEMBLYELEMENT_SCALEZ=2.0");
    EXPECT_EQ(sql("SELECT key || '=' || data FROM vals WHERE object = " + object("ASSEMBLY", "mast") +
                  " AND key LIKE 'ASSEMBLY_ZERO%';"),
              "ASSEMBLY_ZEROZ=2.0");
    // The reference elements are named "ref".
    EXPECT_EQ(sql("SELECT count(*) FROM named n JOIN vals v ON v.object = n.id AND v.key = "
                  "'ASSEMBLYELEMENT_SUBASSEMBLY' WHERE n.name = 'ref';"),
              "2");
}

TEST_F(ObjectGroupAssembly, ClearingRewritesTheAssemblysOwnValues) {
    TMastDocument m;
    ToglObjectGroupEntities& mast = m.document.group(m.mast);
    mast.writeAssemblyToBIM(nullptr, false, nullptr);
    EXPECT_EQ(elementsOf("mast"), "3");
    // Someone marks the assembly; the group's zero point moves.
    TBIMDatabaseManager::get()
        ->TryGetBIMObject(mast.getId())
        ->SetUString(TBIM_ATTRIBUTE_BASE_INFO, "checked");
    mast.setZero({{{4, 0, 0}}});

    mast.writeAssemblyToBIM(nullptr, false, nullptr);
    EXPECT_EQ(
        sql("SELECT data FROM vals WHERE object = " + object("ASSEMBLY", "mast") + " AND key = 'BASE_INFO';"),
        "checked");
    EXPECT_EQ(sql("SELECT group_concat(key || '=' || data) FROM vals WHERE object = " +
                  object("ASSEMBLY", "mast") + " AND key LIKE 'ASSEMBLY_ZERO%';"),
              "ASSEMBLY_ZEROZ=2.0");
    EXPECT_EQ(elementsOf("mast"), "6") << "new elements are written beside the old";

    mast.writeAssemblyToBIM(nullptr, true, nullptr);
    EXPECT_EQ(sql("SELECT count(*) FROM vals WHERE object = " + object("ASSEMBLY", "mast") +
                  " AND key = 'BASE_INFO' AND data = 'checked';"),
              "0");
    EXPECT_EQ(sql("SELECT group_concat(key || '=' || data) FROM vals WHERE object = " +
                  object("ASSEMBLY", "mast") + " AND key LIKE 'ASSEMBLY_ZERO%';"),
              "ASSEMBLY_ZEROX=4.0");
    EXPECT_EQ(sql("SELECT count(*) FROM fams WHERE key = 'COLORSPECIFIC';"), "1")
        << "still one red per storage";
}

TEST(ObjectGroupAssemblyWithoutManager, WritesNothing) {
    TMastDocument m;
    ASSERT_EQ(TBIMDatabaseManager::get(), nullptr);
    EXPECT_EQ(m.document.group(m.mast).writeAssemblyToBIM(nullptr, true, nullptr), nullptr);
    EXPECT_EQ(m.document.group(m.mast).getBIMObject(), nullptr);
}

} // namespace
} // namespace vx
