/*
 * Exports small scenes through the CPI-XML writer and checks the files it leaves behind. A typical
 * test fills a ToglExportStructure with the fixture's objects, hands it to a writer, closes the
 * writer, and then queries the file with XPath after a schema check. The file must not be read
 * before close(), because the document is held in memory until then. Two tests go further and
 * rebuild the triangles, one through TDBDGM and one through a Python script, and compare them as
 * sorted text with the triangles computed from the scene. Ids are drawn from one rising counter,
 * which is why several expectations contain fixed numbers such as 2.
 */
#include "exchange/export/UoglExportCPIXMLWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BimTestStorage.h"
#include "ExportWriterTestSupport.h"
#include "OglRegistriesTest.h"
#include "SceneTestContent.h"
#include "SceneTestPlacements.h"
#include "core/UBitmapMemory.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "exchange/export/UBIMAttributeMapping.h"
#include "formats/dgm/UDBDGM.h"
#include "geometry/UDBOutline2dmm.h"
#include "geometry/UDBParameters.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/objects/textures/UoglTexture.h"
#include "scene/objects/textures/UoglTexturesStored.h"

namespace vx {
namespace {

using test::translation;

// The triangles of an extended-form file as placed by their objects' matrices (16 numbers,
// columns first), one sorted line each, corners as test::pointText writes them, starting
// with the smallest.
constexpr const char* PLACED_TRIANGLES = R"(import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
data = {d.get('ID'): d for d in root.iter('data3D')}
lines = []
for o in root.iter('object3D'):
    m = [float(v) for v in o.get('matrix').split()]
    d = data[o.get('refID')]
    pts = {}
    for p in d.findall('p'):
        x, y, z = float(p.get('x')), float(p.get('y')), float(p.get('z'))
        pts[p.get('nr')] = '%.3f %.3f %.3f' % tuple(
            m[12 + k] + m[k] * x + m[4 + k] * y + m[8 + k] * z + 0.0 for k in range(3))
    for t in d.iter('t'):
        c = [pts[t.get(n)] for n in ('p1', 'p2', 'p3')]
        while not (c[0] <= c[1] and c[0] <= c[2]):
            c = c[1:] + c[:1]
        lines.append(' | '.join(c))
print('\n'.join(sorted(lines)))
)";

// Shared scene of the tests: three materials and two objects that use them. The materials are
// plain pointers that the fixture does not delete, while the two objects are owned here and have
// to be released before the base class tears down.
class CPIXMLWriter : public test::OglRegistriesTest {
protected:
    // The base class is set up first, because the materials and objects are built on what it
    // prepares.
    void SetUp() override {
        OglRegistriesTest::SetUp();
        red = test::colorMaterial(1, 0, 0);
        // The 0.5 comes back in the plain form test as the trans value of the second material.
        green = test::colorMaterial(0, 1, 0, 0.5f);
        blue = test::colorMaterial(0, 0, 1);
        // One item in one material. The extended form test finds it as four points, with x = 2 at
        // the third.
        rectangle = test::makeRectangle(0, 0, 2, 1, 5, red);
        // Three items with a material each, so the plain form splits it into three objects and the
        // extended form gives it three faces.
        parts = test::makeThreeItems(10, red, green, blue);
    }
    // Reverse order of SetUp: the objects refer to the materials, so they go while the base class
    // still has its state.
    void TearDown() override {
        rectangle.reset();
        parts.reset();
        OglRegistriesTest::TearDown();
    }

    // xmllint's verdict on Afile against the schema of what the writer writes.
    static void expectSchemaValid(const std::string& Afile) {
        const std::string schema = std::string(VX_FIXTURES_DIR) + "/cpixml/cpixml-written.xsd";
        // Starts as a failure, so a command that never reports an exit code cannot pass as valid.
        int exitCode = -1;
        // The redirection puts xmllint's error output into the report, which is then shown when
        // the check fails. Quoting keeps paths with blanks in one piece.
        const std::string report =
            test::runCommand("xmllint --noout --nonet --schema " + test::shellQuote(schema) + " " +
                                 test::shellQuote(Afile) + " 2>&1",
                             &exitCode);
        EXPECT_EQ(exitCode, 0) << report;
    }
    // The result is text even for counts, hence comparisons with "0" or "3" instead of numbers.
    static std::string xpath(const std::string& Afile, const std::string& Aexpression) {
        return test::xmlXPath(Afile, Aexpression);
    }

    ToglMaterial* red = nullptr;
    ToglMaterial* green = nullptr;
    ToglMaterial* blue = nullptr;
    std::unique_ptr<ToglObject> rectangle;
    std::unique_ptr<ToglObject> parts;
};

// Runs both forms over a structure without entries, so whatever is in the file comes from the
// writer itself.
TEST_F(CPIXMLWriter, EmptyStructureGivesTheSkeletonOnly) {
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        const std::string file = dir.file(extended ? "empty2.cpixml" : "empty1.cpixml");
        ToglExportStructure structure;
        ToglExportCPIXMLWriter writer(file, newGuid(), false, extended, false);
        EXPECT_EQ(writer.write(structure, false, false), 0);
        ASSERT_EQ(writer.close(), 0);
        expectSchemaValid(file);
        EXPECT_EQ(xpath(file, "string(/objects/@cpiversion)"), extended ? "2.0" : "1.4");
        EXPECT_EQ(xpath(file, "count(/objects/IDMapping/*)"), "0");
        EXPECT_EQ(xpath(file, "count(//materialSection/*)"), "0");
        // The root container takes the first id, as the counter starts at 0 and is raised before
        // use. The first placement in other tests therefore gets 2.
        EXPECT_EQ(xpath(file, "string(//rootContainer/@ID)"), "1");
        // No vTrans attribute is expected, since the writer was made without geo-reference.
        EXPECT_EQ(xpath(file, "count(//rootContainer/@vTrans)"), "0");
        // Counts the section itself, not its children: sections are made on first use, and nothing
        // here has a property.
        EXPECT_EQ(xpath(file, "count(//propertySection)"), "0");
        EXPECT_EQ(xpath(file, "count(/objects/objectDataSection/*)"), "0");
    }
}

// Plain form with geo-reference: the reader adds the root's translation back, so the
// triangles read back where the project has them; materials written once; parameters as
// properties of the placement.
TEST_F(CPIXMLWriter, PlainFormReadsBackWithTheSameTrianglesMaterialsAndProperties) {
    const std::string file = dir.file("plain.cpixml");
    ToglExportStructure structure;
    auto parameters = std::make_unique<TDBParameters>(8);
    // The name holds characters that XML reserves. It has to come back unchanged from the reader
    // further down, which proves the escaping.
    parameters->addSetParameterText("Farbe & <Ton>", "rot", 0, true, true, 0);
    // A parameter with an empty text; the count of one property below shows that it is left out.
    parameters->addSetParameterText("leer", "", 0, true, true, 0);
    const int64_t wall =
        structure.beginStructure("Wall", newGuid(), GUID_NULL, 0, true, std::move(parameters), nullptr);
    structure.getContent(wall)->add(rectangle.get(), newGuid(), GUID_NULL, translation(100, 0, 0), false);
    structure.getStructure(wall)->setSimple(true);
    const int64_t group = structure.beginStructure("Group", newGuid(), GUID_NULL, 0, true, nullptr, nullptr);
    // Added without a matrix, which the expected triangles treat as a translation by zero.
    structure.getContent(group)->add(rectangle.get(), newGuid(), GUID_NULL, false);
    structure.getContent(group)->add(parts.get(), newGuid(), GUID_NULL, false);

    // The two origins differ on purpose. A wall corner at local x = 100 lies at 500000 + 100 =
    // 500100 in the project; the root's vTrans contributes 499000, so 1100 is left for the file.
    // In y the offset is 5000000 - 5001000 = -1000.
    const TFloat3d projectZero = makeFloat3d(500000, 5000000, 10);
    const TFloat3d targetZero = makeFloat3d(499000, 5001000, 0);
    {
        ToglExportCPIXMLWriter writer(file, newGuid(), false, false, true);
        // Has to come before write, because points pass through the transformation while they are
        // written.
        writer.setTransformer(projectZero, targetZero, nullptr, nullptr);
        EXPECT_EQ(writer.write(structure, false, false), 0);
        ASSERT_EQ(writer.close(), 0);
    }
    expectSchemaValid(file);
    EXPECT_EQ(xpath(file, "string(//rootContainer/@vTrans)"), "499000 5001000 0");
    // red, green and blue once each, red drawn first.
    EXPECT_EQ(xpath(file, "count(//material)"), "3");
    // Colour parts from 0 to 1 are stored as 0 to 255, so red's 1 becomes 255.
    EXPECT_EQ(xpath(file, "string(//material[1]/diff/@r)"), "255");
    EXPECT_EQ(xpath(file, "string(//material[2]/trans/@v)"), "0.5");
    // The three-item object is a container of three objects named by their materials.
    EXPECT_EQ(xpath(file, "count(//container[@name='Group']/container/object3D)"), "3");
    // The material's id is read from the file instead of being fixed here, so the check does not
    // depend on how ids are handed out.
    EXPECT_EQ(xpath(file, "string(//container[@name='Group']/container/object3D[2]/@name)"),
              "Teil Material " + xpath(file, "string(//material[2]/@ID)"));
    // One entry for each placement: the wall's rectangle, the group's rectangle and the three-item
    // object. The structures' own ids and the three split parts add none.
    EXPECT_EQ(xpath(file, "count(//IDMapping/ID)"), "3");
    EXPECT_EQ(xpath(file, "count(//property)"), "1");

    TDBDGM back;
    ASSERT_EQ(back.loadCPIXML(file), 0);
    // The expected corners are project coordinates, the scene's position plus projectZero. The
    // target origin must cancel out between the writer and the reader.
    std::vector<std::string> expected =
        test::objectTriangles(*rectangle, translation(100, 0, 0), projectZero);
    for (const auto& t : test::objectTriangles(*rectangle, translation(0, 0, 0), projectZero))
        expected.push_back(t);
    for (const auto& t : test::objectTriangles(*parts, translation(0, 0, 0), projectZero))
        expected.push_back(t);
    // The reader's mesh order need not match the order in which the scene was listed, so the lists
    // are compared sorted.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::modelTriangles(back), expected);

    std::map<std::string, std::string> colours;
    // The model's meshes are numbered from 1 up to and including maxind().
    for (int32_t m = 1; m <= back.meshs().maxind(); ++m) {
        const auto& mesh = *static_cast<const TDBDGMMesh*>(back.meshs().getObject(m));
        const ToglColor& c = mesh.m_material.m_color;
        colours[mesh.m_name] = test::pointText(c.r, c.g, c.b);
        const auto* properties = static_cast<const TDBParameters*>(back.parameters().get(mesh.m_id));
        if (mesh.m_name == "Wall") {
            ASSERT_NE(properties, nullptr);
            EXPECT_EQ(properties->getParameterText("Farbe & <Ton>"), "rot");
        } else {
            // Only the wall was given parameters; the group's meshes must not inherit them.
            EXPECT_EQ(properties, nullptr) << mesh.m_name;
        }
    }
    const std::string r = test::pointText(1, 0, 0), g = test::pointText(0, 1, 0),
                      b = test::pointText(0, 0, 1);
    const std::string greenId = xpath(file, "string(//material[2]/@ID)");
    const std::string blueId = xpath(file, "string(//material[3]/@ID)");
    const std::string redId = xpath(file, "string(//material[1]/@ID)");
    // Comparing the whole map also catches surplus or missing mesh names. The split parts sit one
    // level deeper, below the container made for their object.
    EXPECT_EQ(colours, (std::map<std::string, std::string>{{"Wall", r},
                                                           {"Group\\unknown", r},
                                                           {"Group\\unknown\\Teil Material " + redId, r},
                                                           {"Group\\unknown\\Teil Material " + greenId, g},
                                                           {"Group\\unknown\\Teil Material " + blueId, b}}));
}

// Nests a structure with two placements inside a folder and writes it with the plain flag set.
// Neither level may leave a container behind, and both objects must hang directly below the root.
TEST_F(CPIXMLWriter, PlainFlagPutsEveryObjectIntoTheRootContainer) {
    const std::string file = dir.file("flat.cpixml");
    ToglExportStructure structure;
    const int64_t folder =
        structure.beginStructure("Folder", newGuid(), GUID_NULL, 0, true, nullptr, nullptr);
    const int64_t inner =
        test::addObjectStructure(structure, "Inner", rectangle.get(), translation(0, 0, 0), folder);
    structure.getContent(inner)->add(rectangle.get(), newGuid(), GUID_NULL, translation(5, 0, 0), false);
    ToglExportCPIXMLWriter writer(file, newGuid(), false, false, false);
    writer.write(structure, false, true);
    ASSERT_EQ(writer.close(), 0);
    expectSchemaValid(file);
    EXPECT_EQ(xpath(file, "count(//container)"), "0");
    EXPECT_EQ(xpath(file, "count(/objects/objectSection/rootContainer/object3D)"), "2");
}

// The extended form writes each registered object once and places it by matrices; an
// object without id is written for every placement.
TEST_F(CPIXMLWriter, ExtendedFormSharesTheGeometryOfRegisteredObjects) {
    const std::string file = dir.file("extended.cpixml");
    // The id is what makes the geometry shareable: the writer remembers shared geometry by object
    // id. The three-item object stays without one for contrast.
    rectangle->setOid(7);
    ToglExportStructure structure;
    const int64_t group = structure.beginStructure("Group", newGuid(), GUID_NULL, 0, true, nullptr, nullptr);
    ToglExportStructureContent& content = *structure.getContent(group);
    content.add(rectangle.get(), newGuid(), GUID_NULL, translation(1, 2, 3), false);
    content.add(rectangle.get(), newGuid(), GUID_NULL, translation(4, 5, 6), false);
    content.add(parts.get(), newGuid(), GUID_NULL, translation(0, 0, 0), false);
    content.add(parts.get(), newGuid(), GUID_NULL, translation(0, 9, 0), false);
    ToglExportCPIXMLWriter writer(file, newGuid(), true, true, false);
    writer.write(structure, false, false);
    ASSERT_EQ(writer.close(), 0);
    expectSchemaValid(file);

    // Four placements but three geometries: one shared by both rectangles, and one for each of the
    // two placements of the object without id.
    EXPECT_EQ(xpath(file, "count(//data3D)"), "3");
    EXPECT_EQ(xpath(file, "count(//object3D)"), "4");
    EXPECT_EQ(xpath(file, "string(//object3D[1]/@refID)"), xpath(file, "string(//object3D[2]/@refID)"));
    EXPECT_NE(xpath(file, "string(//object3D[3]/@refID)"), xpath(file, "string(//object3D[4]/@refID)"));
    EXPECT_EQ(xpath(file, "string(//object3D[2]/@matrix)"), TMatrixHelper::makeString(translation(4, 5, 6)));
    // Shared geometry is unplaced, with normals and texture coordinates, one face per item.
    const std::string shared = "//data3D[@ID=" + xpath(file, "string(//object3D[1]/@refID)") + "]";
    // Four corners although two placements use this geometry, so it was not written again for the
    // second.
    EXPECT_EQ(xpath(file, "count(" + shared + "/p)"), "4");
    // Still the local value 2. With the first placement's translation of 1 applied it would be 3.
    EXPECT_EQ(xpath(file, "string(" + shared + "/p[3]/@x)"), "2");
    EXPECT_EQ(xpath(file, "string(" + shared + "/p[3]/@tx)"), "1");
    // The third geometry belongs to the last placement of the three-item object: three faces with
    // two triangles each make the six counted next.
    EXPECT_EQ(xpath(file, "count(//data3D[3]/solid/face)"), "3");
    EXPECT_EQ(xpath(file, "count(//data3D[3]/solid/face/t)"), "6");
    // Default flags: lighting, interpolation, depth test and write.
    EXPECT_EQ(xpath(file, "concat(//material[1]/flags/@light, //material[1]/flags/@interpolate, "
                          "//material[1]/flags/@ztest, //material[1]/flags/@zwrite)"),
              "truetruetruetrue");
    // A flag that is off is expressed by leaving its attribute out, not by writing false.
    EXPECT_EQ(xpath(file, "count(//material[1]/flags/@blend)"), "0");

    // Python places the shared geometry by the matrices: the scene's triangles come back.
    std::vector<std::string> expected;
    // The origin is zero here, as this writer was given no transformer.
    for (const auto& [object, matrix] :
         {std::pair{rectangle.get(), translation(1, 2, 3)}, std::pair{rectangle.get(), translation(4, 5, 6)},
          std::pair{parts.get(), translation(0, 0, 0)}, std::pair{parts.get(), translation(0, 9, 0)}})
        for (const auto& t : test::objectTriangles(*object, matrix, TFloat3d{}))
            expected.push_back(t);
    std::sort(expected.begin(), expected.end());
    // Each line ends with a line break, the last one too, because Python's print adds one after
    // the joined text.
    std::string text;
    for (const auto& t : expected)
        text += t + "\n";
    EXPECT_EQ(test::runPython(PLACED_TRIANGLES, {file}), text);
}

// The writer is made with texture export off, so the textured material has to appear as a plain
// colour with trans 0 and without a texture element.
TEST_F(CPIXMLWriter, TexturedMaterialWithoutTextureExportGetsATransparentSubstitute) {
    ToglTexture* texture = oglTextures->addBmpRes("TEX_A");
    ToglMaterial* textured =
        oglMaterials->add(texture, ToglColor{1, 1, 1, 1}, MATERIAL_DEFAULT_FLAGS, MATERIAL_BLEND_ALPHA, 1);
    auto object = test::makeRectangle(0, 0, 1, 1, 0, textured);
    const std::string file = dir.file("substitute.cpixml");
    ToglExportStructure structure;
    test::addObjectStructure(structure, "Textured", object.get(), translation(0, 0, 0));
    ToglExportCPIXMLWriter writer(file, newGuid(), false, false, false);
    writer.write(structure, false, false);
    ASSERT_EQ(writer.close(), 0);
    expectSchemaValid(file);
    EXPECT_EQ(xpath(file, "string(//material/trans/@v)"), "0");
    EXPECT_EQ(xpath(file, "count(//material/texture)"), "0");
    for (const char* c : {"r", "g", "b"}) {
        // Only the range is checked, not a certain colour. std::stoi throws on an empty text, so a
        // missing attribute fails the test as well.
        const int value = std::stoi(xpath(file, std::string("string(//material/diff/@") + c + ")"));
        EXPECT_GE(value, 51);
        EXPECT_LE(value, 255);
    }
    // The object uses a material of the registry and must be gone before TearDown.
    object.reset();
}

// A texture an import named with folders that lead out of the output's folder: its image
// is saved beside the file, under a safe last part of its name.
TEST_F(CPIXMLWriter, TextureImagesStayBesideTheFile) {
    // Two by two pixels of four bytes each, 16 bytes in all, filled with one value since only the
    // file names matter here.
    TBitmapBuffer pixels = allocBitmapBuffer(2 * 2 * 4);
    std::fill_n(pixels.get(), 2 * 2 * 4, uint8_t{200});
    // Unescaped, the name is ..\..\evil:1.png. The file is expected to say evil_1.bmp: the folders
    // are dropped, the colon becomes an underscore and the extension follows the format saved.
    ToglTexture* texture =
        oglTextures->add(std::make_unique<ToglTextureBmp>("..\\..\\evil:1.png", 2, 2, std::move(pixels)));
    ToglMaterial* textured =
        oglMaterials->add(texture, ToglColor{1, 1, 1, 1}, MATERIAL_DEFAULT_FLAGS, MATERIAL_BLEND_ALPHA, 1);
    auto object = test::makeRectangle(0, 0, 1, 1, 0, textured);
    test::TTempDir outer;
    // Two levels deep, so that going up twice from the output's folder would end in the outer
    // folder, where a stray image can be noticed.
    std::filesystem::create_directories(outer.file("a/b"));
    const std::string file = outer.file("a/b/textured.cpixml");
    ToglExportStructure structure;
    test::addObjectStructure(structure, "Textured", object.get(), translation(0, 0, 0));
    {
        ToglExportCPIXMLWriter writer(file, newGuid(), true, false, false);
        writer.write(structure, false, false);
        ASSERT_EQ(writer.close(), 0);
    }
    expectSchemaValid(file);
    EXPECT_EQ(xpath(file, "string(//material/texture/@file)"), "evil_1.bmp");
    EXPECT_EQ(test::fileNamesIn(outer.file("a/b")),
              (std::vector<std::string>{"evil_1.bmp", "textured.cpixml"}));
    // Nothing but the first folder may exist here; an image that followed the name's two steps
    // upwards would show up in this list.
    EXPECT_EQ(test::fileNamesIn(outer.path()), (std::vector<std::string>{"a"}));
    // In contrast to the substitute colour, a material with its texture written carries no trans
    // element.
    EXPECT_EQ(xpath(file, "count(//material/trans)"), "0");
    object.reset();
}

// A placement the cut outlines drop keeps its id entry but gets no object.
TEST_F(CPIXMLWriter, DroppedPlacementKeepsItsIdEntryOnly) {
    TDBOutline2dmm area(8);
    // The outline spans x from -1 to 3 and y from -1 to 2. The rectangle at the origin lies wholly
    // inside; the one moved by 50 in x lies wholly outside.
    for (const auto& p : {makeFloat2d(-1, -1), makeFloat2d(3, -1), makeFloat2d(3, 2), makeFloat2d(-1, 2)})
        area.add(p, 0);
    const std::string file = dir.file("cut.cpixml");
    ToglExportStructure structure;
    const int64_t id = test::addObjectStructure(structure, "Kept", rectangle.get(), translation(0, 0, 0));
    structure.getContent(id)->add(rectangle.get(), newGuid(), GUID_NULL, translation(50, 0, 0), false);
    ToglExportCPIXMLWriter writer(file, newGuid(), false, false, false);
    // Has to be set before write. The writer is given the outline's address, and the outline,
    // being declared earlier, outlives it.
    writer.addCut(&area);
    writer.write(structure, false, false);
    ASSERT_EQ(writer.close(), 0);
    expectSchemaValid(file);
    // Both placements have an id entry although only one object follows.
    EXPECT_EQ(xpath(file, "count(//IDMapping/ID)"), "2");
    EXPECT_EQ(xpath(file, "count(//object3D)"), "1");
}

// A test content whose BIM element is an object of the test's BIM storage.
class TBIMContent : public test::TTestContent {
public:
    // Keeps a reference to the storage, which must therefore outlive the content.
    TBIMContent(TBIMStorageManager& Astorage, const TGUID& AobjectId)
        : m_storage(Astorage), m_objectId(AobjectId) {}
    // Looks the object up by id on each call and hands ownership to the caller; the argument makes
    // no difference.
    std::unique_ptr<TBIMObject> getBIMObject(bool) override { return m_storage.TryGetBIMObject(m_objectId); }

private:
    TBIMStorageManager& m_storage;
    TGUID m_objectId;
};

// One content written on its own: its id entry and the BIM properties of its object, named
// family and property, or category and property for those without a family; value types
// decide the data types; empty and unassigned values are left out.
TEST_F(CPIXMLWriter, ContentWritesTheBIMPropertiesOfItsObject) {
    test::TBimTestStorage bim;
    const TGUID id{0x12, 1, 1, {2}};
    {
        const std::unique_ptr<TBIMObject> wall = bim.manager().CreateBIMObject(id);
        bimAddBaseFamily(*wall);
        wall->SetUString(TBIM_ATTRIBUTE_BASE_NAME, "Wand 1");
        wall->SetInt32("thickness", 24);
        // Too large for 32 bits, so a value cut down on its way to the file would be noticed.
        wall->SetInt64("serial", 9000000000);
        // The text behind the backslash is the category, and surrounding blanks are trimmed: this
        // name is expected as "Maße/Höhe".
        wall->SetFloat64("Höhe \\ Maße ", 2.75);
        wall->SetUString("empty", "");
        wall->SetBool("bearing", true);
    }
    TBIMContent content(bim.manager(), id);
    const std::string file = dir.file("content.cpixml");
    ASSERT_EQ(ToglExportCPIXMLWriter::write(file, "Wand", content), 0);
    expectSchemaValid(file);
    EXPECT_EQ(xpath(file, "count(//IDMapping/ID)"), "1");
    EXPECT_EQ(xpath(file, "string(//IDMapping/ID/@v)"), guidToStr(content.getId(), false));
    // Joins the owner's id, the data type and the value into one text. A missing property
    // contributes empty texts, so the comparison fails rather than the query.
    const auto property = [&](const std::string& Aname) {
        const std::string at = "//property[@name='" + Aname + "']";
        return xpath(file, "concat(" + at + "/@refID, ' ', " + at + "/@datatype, ' ', " + at + ")");
    };
    // The id 2 is the content's object, after the root container's 1. Both integer widths share
    // the type xs:long.
    EXPECT_EQ(property("(ohne Kategorie)/thickness"), "2 xs:long 24");
    EXPECT_EQ(property("(ohne Kategorie)/serial"), "2 xs:long 9000000000");
    EXPECT_EQ(property("Maße/Höhe"), "2 xs:double 2.75");
    // Booleans are written with the data type "unknown" and their value as a word.
    EXPECT_EQ(property("(ohne Kategorie)/bearing"), "2 unknown true");
    // Searches for part of the name, so the property would be found under any category.
    EXPECT_EQ(xpath(file, "count(//property[contains(@name, 'empty')])"), "0");
    // A family's property: the family's name, "/", the property's name.
    EXPECT_EQ(property("BASE/NAME"), "2 xs:string Wand 1");
}

// The attribute options decide which properties a placement gets: its structure's
// parameters, and the mapped attributes of its BIM element, the first answering
// alternative of each output property, named with "/" between set and property.
TEST_F(CPIXMLWriter, AttributeOptionsChooseTheWrittenProperties) {
    // "Len" lists three sources: the first has no value in the element, the second gives the
    // length and the third the area. "Text" takes the same length but is declared a string.
    const std::string mappingFile =
        dir.write("mapping.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zvdatafile>\n<ifcoutmapping>\n"
                  "<outset name=\"Pset\"><outproperty name=\"Len\" type=\"FLOAT\" inproperty=\"missing\" "
                  "inproperty1=\"BIM_PROPERTY_LENGTH\" inproperty2=\"BIM_PROPERTY_AREA\"/>"
                  "<outproperty name=\"Text\" type=\"STRING\" inproperty=\"BIM_PROPERTY_LENGTH\"/></outset>\n"
                  "</ifcoutmapping>\n</zvdatafile>\n");
    TBIMAttributeMappingInterface mapping;
    ASSERT_TRUE(mapping.loadOutMapping(mappingFile));
    test::TTestContent element;
    element.properties[BIM_PROPERTY_LENGTH] = 12.5;
    // Would appear as Pset/Len=99 if a later source won over an earlier one that answers.
    element.properties[BIM_PROPERTY_AREA] = 99;
    // One row per combination. The three flags go into setExportAttribute, and the last text lists
    // the expected properties in file order as name=value, each followed by a blank.
    struct TCase {
        const char* name;
        bool parameters, mapped, withMapping;
        const char* properties;
    } cases[] = {
        {"all", true, true, true, "Farbe=rot Pset/Len=12.5 Pset/Text=12.5 "},
        {"parameters off", false, true, true, "Pset/Len=12.5 Pset/Text=12.5 "},
        {"mapping off", true, false, true, "Farbe=rot "},
        {"no mapping", true, true, false, "Farbe=rot "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToglExportStructure structure;
        // Made anew in each round, because beginStructure takes ownership of the parameters.
        auto parameters = std::make_unique<TDBParameters>(8);
        parameters->addSetParameterText("Farbe", "rot", 0, true, true, 0);
        const int64_t id =
            structure.beginStructure("Wall", newGuid(), GUID_NULL, 0, true, std::move(parameters), &element);
        structure.getContent(id)->add(rectangle.get(), newGuid(), GUID_NULL, false);
        structure.getStructure(id)->setSimple(true);
        const std::string file = dir.file("attributes.cpixml");
        ToglExportCPIXMLWriter writer(file, newGuid(), false, false, false);
        // The row "no mapping" asks for mapped attributes but passes a null mapping, and must then
        // yield the parameters alone.
        writer.setExportAttribute(true, c.parameters, c.mapped, c.withMapping ? &mapping : nullptr, false);
        writer.write(structure, false, false);
        ASSERT_EQ(writer.close(), 0);
        expectSchemaValid(file);
        std::string found;
        const int count = std::stoi(xpath(file, "count(//property)"));
        // XPath positions start at 1. With a single placement in the file, each property has to
        // refer to id 2.
        for (int i = 1; i <= count; ++i) {
            const std::string at = "//property[" + std::to_string(i) + "]";
            EXPECT_EQ(xpath(file, "string(" + at + "/@refID)"), "2");
            found += xpath(file, "concat(" + at + "/@name, '=', " + at + ")") + " ";
        }
        EXPECT_EQ(found, c.properties);
    }
    // Of the four rows, only the first two both switch the mapping on and supply one.
    EXPECT_EQ(warnings(), 2); // the missing first source, once per export that maps
}

TEST_F(CPIXMLWriter, FailedWriteIsReportedAndKeepsTheOldFile) {
    ToglExportStructure structure;
    test::addObjectStructure(structure, "Wall", rectangle.get(), translation(0, 0, 0));
    // The structure is built once and written anew for each path the helper tries. close() runs
    // inside the callback because its code is the result under test; the destructor's later call
    // merely repeats that code.
    test::expectFailedWritesKeepOldFile(dir, [&](const std::string& Apath) {
        ToglExportCPIXMLWriter writer(Apath, newGuid(), false, false, false);
        writer.write(structure, false, false);
        return writer.close();
    });
}

} // namespace
} // namespace vx
