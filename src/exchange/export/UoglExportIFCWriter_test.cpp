/*
 * Exports small structures to IFC files and checks what comes out, mostly by importing the file
 * again and comparing names, boxes and property sets. Most tests build a structure from the
 * fixture's meshes, pass it to writeFile() with an optional set-up of the writer, and search the
 * model from readBack() with tree(), findObject() and setNames(). Python scripts and assimp give a
 * second opinion on the file's text that does not depend on the engine's own reader. Other tests
 * cover the one-call export of a single content and the handling of failed writes.
 */
#include "exchange/export/UoglExportIFCWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ExportTestTransformers.h"
#include "ExportWriterTestSupport.h"
#include "ObjectLibraryFilterCases.h"
#include "ObjectLibraryTestSets.h"
#include "OglRegistriesTest.h"
#include "RecordingProcessLog.h"
#include "SceneTestContent.h"
#include "SceneTestKinds.h"
#include "SceneTestPlacements.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "engine/binding/meshes.h"
#include "engine/binding/transformers.h"
#include "engine/binding/values.h"
#include "exchange/export/UBIMAttributeMapping.h"
#include "geometry/UDBParameters.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UOLibraryObjectParameters.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglMetadataSource.h"

namespace vx {
namespace {

using test::translation;

// Supplies the meshes and the helpers for the round trip through a file. Structures are given
// plain pointers to the meshes, so the fixture keeps the meshes alive until the test body has
// ended.
class IFCWriter : public test::SceneKindsTest {
protected:
    void SetUp() override {
        SceneKindsTest::SetUp();
        red = test::colorMaterial(1, 0, 0);
        // Spans x 0 to 2 and y 0 to 1 at height 5, so a placement at x 100 has to read back as 100
        // to 102.
        rectangle = test::makeRectangle(0, 0, 2, 1, 5, red);
        // Its items begin at x 10 and end at x 13, well apart from the rectangle.
        parts =
            test::makeThreeItems(10, red, test::colorMaterial(0, 1, 0, 0.5f), test::colorMaterial(0, 0, 1));
    }
    void TearDown() override {
        // Reverse order of SetUp(): the meshes go before the base class takes down what was there
        // ahead of them.
        rectangle.reset();
        parts.reset();
        SceneKindsTest::TearDown();
    }

    // Runs one whole export with a fresh project id and gives back the code of close(). Root
    // objects are never inhibited here. A write that does not give 0 fails the test but still goes
    // on to close().
    static int32_t writeFile(const std::string& Afile, ToglExportStructure& Astructure, TIfcVersion Aversion,
                             int32_t Amode, bool Aplain, bool Ageoreference = false,
                             const std::function<void(ToglExportIFCWriter&)>& Asetup = {}) {
        ToglExportIFCWriter writer(Afile, newGuid(), Aversion, 3);
        // Called before the write, since transformers and attribute options take effect while the
        // objects are made.
        if (Asetup)
            Asetup(writer);
        EXPECT_EQ(writer.write(Astructure, Amode, false, Aplain, Ageoreference), 0);
        // Closed by hand, because the code would be lost in the destructor.
        return writer.close();
    }
    // Imports the file through the engine; tests check the result for null before they use it.
    static std::unique_ptr<TIfcFile> readBack(const std::string& Afile) {
        const TLocation location(Afile);
        return TPortIfc::Factory::Get()->TryImport(&location);
    }
    // Every object below the root as "depth name", depth-first in child order.
    static std::vector<std::string> tree(const TIfcObject& Aroot) {
        std::vector<std::string> out;
        // A std::function rather than auto, because the lambda has to call itself by name.
        const std::function<void(const TIfcObject&, int)> walk = [&](const TIfcObject& Aobject, int Adepth) {
            for (int32_t i = 0; i < Aobject.GetNumChilds(); ++i) {
                const auto child = Aobject.GetChildAt(i);
                out.push_back(std::to_string(Adepth) + " " + child->GetName());
                walk(*child, Adepth + 1);
            }
        };
        // The root itself is not listed and its children count as depth 1, so a wall inside a
        // folder reads "2 Wall".
        walk(Aroot, 1);
        return out;
    }
    // Searches depth-first, comparing a child before its own descendants, and gives the first
    // match or null. Names looked up this way should therefore occur once in the structure.
    static std::unique_ptr<TIfcObject> findObject(const TIfcObject& Aroot, const std::string& Aname) {
        for (int32_t i = 0; i < Aroot.GetNumChilds(); ++i) {
            auto child = Aroot.GetChildAt(i);
            if (child->GetName() == Aname)
                return child;
            if (auto found = findObject(*child, Aname))
                return found;
        }
        return nullptr;
    }
    // Keeps order and duplicates, so a test can notice a set that was added twice.
    static std::vector<std::string> setNames(const TIfcObject& Aobject) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < Aobject.GetNumPropertySets(); ++i)
            out.push_back(Aobject.GetPropertySetAt(i)->GetName());
        return out;
    }

    // A folder "Corridor" holding the simple object "Wall" (the rectangle at x 100) and the
    // object "Gate" of three placements of the three-item object without names of their own.
    void buildCorridor(ToglExportStructure& Astructure) {
        const int64_t folder =
            Astructure.beginStructure("Corridor", newGuid(), GUID_NULL, 0, true, nullptr, nullptr);
        const int64_t wall =
            test::addObjectStructure(Astructure, "Wall", rectangle.get(), translation(100, 0, 0), folder);
        // Makes the wall one IFC object of its own name. Gate is not marked, so it becomes a group
        // with its placements as children.
        Astructure.getStructure(wall)->setSimple(true);
        const int64_t gate =
            test::addObjectStructure(Astructure, "Gate", parts.get(), translation(0, 0, 0), folder);
        // The call above already gave Gate its first placement; these two bring it to three, at y
        // 0, 10 and 20.
        Astructure.getContent(gate)->add(parts.get(), newGuid(), GUID_NULL, translation(0, 10, 0), false);
        Astructure.getContent(gate)->add(parts.get(), newGuid(), GUID_NULL, translation(0, 20, 0), false);
    }

    ToglMaterial* red = nullptr;
    std::unique_ptr<ToglObject> rectangle;
    std::unique_ptr<ToglObject> parts;
};

// Both versions pass the STEP check with every triangle written; read back, the folders
// stand as groups and the unnamed placements are numbered after their object.
TEST_F(IFCWriter, BothVersionsPassTheStepCheckAndReadBackAsTheTree) {
    // Mode 0 makes no prototypes, so each placement writes its own triangles: the rectangle's once
    // and those of the parts three times.
    const size_t triangles = test::objectTriangles(*rectangle, translation(0, 0, 0), {}).size() +
                             3 * test::objectTriangles(*parts, translation(0, 0, 0), {}).size();
    for (const TIfcVersion version : {TIfcVersion_Ifc2x3, TIfcVersion_Ifc4x1}) {
        SCOPED_TRACE(version);
        const std::string file = dir.file(version == TIfcVersion_Ifc2x3 ? "tree2x3.ifc" : "tree4.ifc");
        // Built anew for each version, so that both exports start from the same state.
        ToglExportStructure structure;
        buildCorridor(structure);
        ASSERT_EQ(writeFile(file, structure, version, 0, false), 0);
        const std::string check =
            test::runPython(test::readFile(VX_SOURCE_DIR "/tests/support/python/ifc_step_check.py"), {file});
        // Compares the beginning only, so a longer schema name that starts with IFC4 passes as
        // well.
        EXPECT_TRUE(check.starts_with(version == TIfcVersion_Ifc2x3 ? "schema=IFC2X3" : "schema=IFC4"))
            << check;
        // The blanks on both sides make the number match as a whole; without them 20 would also be
        // found in 120 or 200.
        EXPECT_NE(check.find(" triangles=" + std::to_string(triangles) + " "), std::string::npos) << check;
        // assimp's reader knows the IFC2X3 schema only.
        if (version == TIfcVersion_Ifc2x3) {
            const std::string info = test::runCommand("assimp info " + test::shellQuote(file) + " 2>&1");
            const size_t faces = info.find("Faces:");
            ASSERT_NE(faces, std::string::npos) << info;
            // "Faces:" has six characters, and std::stoul skips the blanks in front of the number
            // and stops behind it.
            EXPECT_EQ(std::stoul(info.substr(faces + 6)), triangles) << info;
        }
        const auto back = readBack(file);
        ASSERT_NE(back, nullptr);
        // Wall stands straight below the folder because it is simple, while Gate is a level of its
        // own above its numbered placements.
        EXPECT_EQ(tree(*back->AsType_IfcObject()),
                  (std::vector<std::string>{"1 Corridor", "2 Wall", "2 Gate", "3 _Gate 1", "3 _Gate 2",
                                            "3 _Gate 3"}));
        const auto wall = findObject(*back->AsType_IfcObject(), "Wall");
        ASSERT_NE(wall, nullptr);
        std::unique_ptr<TGeometry3D> geometry;
        ASSERT_EQ(wall->GetNumRepresentations(), 1);
        ASSERT_TRUE(wall->GetRepresentationAt(0)->TryGetGeometry(geometry));
        // The rectangle is 2 wide and placed at x 100, hence 100 to 102.
        const auto box = wall->CreateBBox();
        EXPECT_NEAR(box.min.x, 100, 1e-9);
        EXPECT_NEAR(box.max.x, 102, 1e-9);
    }
}

// A plain export puts every object straight below the root, whatever folders it has.
TEST_F(IFCWriter, PlainExportHangsEveryObjectBelowTheRoot) {
    const std::string file = dir.file("plain.ifc");
    ToglExportStructure structure;
    buildCorridor(structure);
    ASSERT_EQ(writeFile(file, structure, TIfcVersion_Ifc2x3, 0, true), 0);
    const auto back = readBack(file);
    ASSERT_NE(back, nullptr);
    // Corridor and Gate are both gone as levels, yet the placements still carry Gate's name and
    // their number within it.
    EXPECT_EQ(tree(*back->AsType_IfcObject()),
              (std::vector<std::string>{"1 Wall", "1 _Gate 1", "1 _Gate 2", "1 _Gate 3"}));
}

// An object used three times becomes one prototype placed per use; one used once stays a
// plain object. The placements read back where the structure had them (an object's extent
// takes in its children).
TEST_F(IFCWriter, PrototypesArePlacedSegments) {
    const std::string file = dir.file("prototypes.ifc");
    ToglExportStructure structure;
    // The names come from the x position: "Post 0", "Post 10" and "Post 20". All three share one
    // mesh, which makes it a prototype.
    for (const double x : {0.0, 10.0, 20.0})
        test::addObjectStructure(structure, "Post " + std::to_string(int(x)), rectangle.get(),
                                 translation(x, 5, 0));
    test::addObjectStructure(structure, "Once", parts.get(), translation(0, 0, 0));
    ASSERT_EQ(writeFile(file, structure, TIfcVersion_Ifc4x1, ToglExportIFCWriter::MODE_PROTOTYPES, false), 0);
    // Items and records count from 1 in the order they were added, so item 1 is the first post and
    // item 4 is "Once". The ids are still on the records after the write, which shows which path
    // each object took.
    EXPECT_GT(structure.getContent(structure.getItemData(1)->m_id)->getItemData(1)->m_prototypeId, 0);
    EXPECT_EQ(structure.getContent(structure.getItemData(4)->m_id)->getItemData(1)->m_prototypeId, 0);
    const auto back = readBack(file);
    ASSERT_NE(back, nullptr);
    for (const double x : {0.0, 10.0, 20.0}) {
        const auto post = findObject(*back->AsType_IfcObject(), "Post " + std::to_string(int(x)));
        ASSERT_NE(post, nullptr) << x;
        // Each post must lie at its own place, "Post 10" at x 10 to 12. A prototype written
        // without the matrix of its use would read back at 0 to 2 every time.
        const auto box = post->CreateBBox();
        EXPECT_NEAR(box.min.x, x, 1e-9);
        EXPECT_NEAR(box.max.x, x + 2, 1e-9);
        EXPECT_NEAR(box.min.y, 5, 1e-9);
    }
    const auto once = findObject(*back->AsType_IfcObject(), "Once");
    ASSERT_NE(once, nullptr);
    // Placed without a shift, the parts keep their own right edge at x 13.
    EXPECT_NEAR(once->CreateBBox().max.x, 13, 1e-9);
}

// A prototype made from an object of the resource files carries the exportable sets of its
// library entry on every use; a set kept out of exports stays out, and an object used once
// (no prototype) or without library entry gets none.
TEST_F(IFCWriter, PrototypesOfLibraryObjectsCarryTheirParameterSets) {
    TOLibraryObjectParametersReader::install();
    // Adds a library with an entry for the lamp, so that the export has parameter sets to find
    // through the resource manager.
    const std::string library = test::writeLampLibrary(dir);
    int32_t error = 0;
    ASSERT_GT(getResourceManager()->addWithError(library, 0, error, true, true, 0, -1), 0) << error;
    // Both meshes claim the same library entry, but the rectangle is placed twice and the parts
    // once. Any difference in their sets can thus come only from one being a prototype and the
    // other not.
    rectangle->setMetadata(std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, "LAMP"));
    parts->setMetadata(std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, "LAMP"));
    // Placed twice further down, so it does become a prototype, but its resource name has no entry
    // in the library.
    auto unknown = test::makeRectangle(0, 0, 1, 1, 0, red);
    unknown->setMetadata(std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, "NOSUCH"));
    ToglExportStructure structure;
    for (const double x : {0.0, 10.0})
        test::addObjectStructure(structure, "Lamp " + std::to_string(int(x)), rectangle.get(),
                                 translation(x, 0, 0));
    test::addObjectStructure(structure, "Single", parts.get(), translation(0, 0, 0));
    for (const double x : {0.0, 10.0})
        test::addObjectStructure(structure, "Other " + std::to_string(int(x)), unknown.get(),
                                 translation(x, 9, 0));
    const std::string file = dir.file("library.ifc");
    ASSERT_EQ(writeFile(file, structure, TIfcVersion_Ifc2x3, ToglExportIFCWriter::MODE_PROTOTYPES, false), 0);
    // The file is written and the lookup no longer needed, so the global setting is cleared for
    // the tests that follow.
    setResourceObjectParameters(nullptr);
    const std::string check =
        test::runPython(test::readFile(VX_SOURCE_DIR "/tests/support/python/ifc_step_check.py"), {file});
    EXPECT_TRUE(check.starts_with("schema=IFC2X3")) << check;
    const auto back = readBack(file);
    ASSERT_NE(back, nullptr);
    for (const char* name : {"Lamp 0", "Lamp 10"}) {
        const auto lamp = findObject(*back->AsType_IfcObject(), name);
        ASSERT_NE(lamp, nullptr) << name;
        const std::vector<std::string> sets = setNames(*lamp);
        // Exactly one is expected: none would mean the library was not consulted, two that the
        // sets were added more than once per use.
        EXPECT_EQ(std::count(sets.begin(), sets.end(), "General"), 1) << name;
        EXPECT_EQ(std::count(sets.begin(), sets.end(), "Hidden"), 0) << name;
    }
    // Two different reasons for having no set: "Single" has a library entry but no prototype,
    // "Other 0" has a prototype but no entry.
    for (const char* name : {"Single", "Other 0"}) {
        const auto other = findObject(*back->AsType_IfcObject(), name);
        ASSERT_NE(other, nullptr) << name;
        const std::vector<std::string> sets = setNames(*other);
        EXPECT_EQ(std::count(sets.begin(), sets.end(), "General"), 0) << name;
    }
}

// The attribute options choose the sets: the structure's parameters under the default set
// name, the mapped attributes of its element in the mapping's sets.
TEST_F(IFCWriter, AttributeOptionsChooseThePropertySets) {
    // Maps the element's length to a property "Len" in a set "Pset"; both names are looked for
    // again in the file read back.
    const std::string mappingFile =
        dir.write("mapping.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zvdatafile>\n<ifcoutmapping>\n"
                                 "<outset name=\"Pset\"><outproperty name=\"Len\" type=\"FLOAT\" "
                                 "inproperty=\"BIM_PROPERTY_LENGTH\"/></outset>\n"
                                 "</ifcoutmapping>\n</zvdatafile>\n");
    // The writer gets only a pointer to the mapping, and the structure one to the element, so both
    // are declared outside the loop and outlive every export in it.
    TBIMAttributeMappingInterface mapping;
    ASSERT_TRUE(mapping.loadOutMapping(mappingFile));
    test::TTestContent element;
    element.properties[BIM_PROPERTY_LENGTH] = 12.5;
    // One combination of options with the set names it should give, listed in the order the writer
    // adds them: parameters before mapping.
    struct TCase {
        const char* name;
        bool parameters, mapped;
        std::vector<std::string> sets;
    } cases[] = {
        {"both", true, true, {"Properties", "Pset"}},
        {"mapping on, parameters off", false, true, {"Pset"}},
        {"parameters only", true, false, {"Properties"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToglExportStructure structure;
        // Made again for each case, because the structure takes over ownership.
        auto parameters = std::make_unique<TDBParameters>(8);
        parameters->addSetParameterText("Farbe", "rot", 0, true, true, 0);
        const int64_t id =
            structure.beginStructure("Wall", newGuid(), GUID_NULL, 0, true, std::move(parameters), &element);
        structure.getContent(id)->add(rectangle.get(), newGuid(), GUID_NULL, false);
        // As a simple structure the wall takes parameters and element itself; otherwise they would
        // go to a group around it.
        structure.getStructure(id)->setSimple(true);
        const std::string file = dir.file("attributes.ifc");
        ASSERT_EQ(writeFile(file, structure, TIfcVersion_Ifc2x3, 0, false, false,
                            [&](ToglExportIFCWriter& Awriter) {
                                // BIM attributes are on in every case but add nothing, since
                                // neither the structure nor its record has a BIM id.
                                Awriter.setExportAttribute(true, c.parameters, c.mapped, &mapping, false);
                            }),
                  0);
        const auto back = readBack(file);
        ASSERT_NE(back, nullptr);
        const auto wall = findObject(*back->AsType_IfcObject(), "Wall");
        ASSERT_NE(wall, nullptr);
        EXPECT_EQ(setNames(*wall), c.sets);
        for (int32_t i = 0; i < wall->GetNumPropertySets(); ++i) {
            const auto set = wall->GetPropertySetAt(i);
            // Checks the content as well as the names: "Pset" holds the element's number and the
            // other set the text parameter.
            if (set->GetName() == "Pset") {
                ASSERT_EQ(set->GetNumProperties(), 1);
                EXPECT_EQ(set->GetPropertyAt(0)->GetName(), "Len");
                EXPECT_DOUBLE_EQ(set->GetPropertyAt(0)->GetFloat64(), 12.5);
            } else {
                ASSERT_EQ(set->GetNumProperties(), 1);
                EXPECT_EQ(set->GetPropertyAt(0)->GetUString(), "rot");
            }
        }
    }
}

// The geo-reference of the file as "eastings northings height": IFC4's map conversion, or
// the project's property set of that name in IFC2X3; "none" without either.
constexpr const char* GEO_REFERENCE = R"PY(import re, sys
text = open(sys.argv[1]).read()
m = re.search(r"IFCMAPCONVERSION\(#\d+,#\d+,([^,]+),([^,]+),([^,]+),", text)
if m:
    print(' '.join('%.3f' % float(v) for v in m.groups()))
else:
    values = dict(re.findall(r"IFCPROPERTYSINGLEVALUE\('(Eastings|Northings|OrthogonalHeight)',\$,IFCREAL\(([^)]+)\)", text))
    print(' '.join('%.3f' % float(values[k]) for k in ('Eastings', 'Northings', 'OrthogonalHeight')) if values else 'none')
)PY";

// The BIM object of a structure, found in the open storages, gives one set per family of its
// attributes; with BIM attributes off there is none.
TEST_F(IFCWriter, BIMObjectsGivePropertySets) {
    // Opened first, because the writer reaches the BIM objects through this global manager and
    // skips them when there is none.
    TBIMDatabaseManager::openBIMDatabaseManager();
    bool existed = false;
    TBIMStorageManager* storage = TBIMDatabaseManager::get()->add(dir.file("walls_bim.db"), existed, false);
    ASSERT_NE(storage, nullptr);
    TGUID bimId{};
    {
        // The block ends the life of this handle; only the id goes on to the export, which has to
        // find the object by it.
        const std::unique_ptr<TBIMObject> wall = storage->GetStorage()->CreateObject();
        bimId = wall->GetID();
        bimAddBaseFamily(*wall);
        wall->SetUString(TBIM_ATTRIBUTE_BASE_NAME, "Wand 1");
    }
    // Tries the writer's own lookup beforehand, so that a failure here is not mistaken for one of
    // the export.
    ASSERT_NE(TBIMDatabaseManager::get()->TryGetBIMObjectbyBIMId(bimId), nullptr);
    for (const bool bim : {true, false}) {
        SCOPED_TRACE(bim);
        ToglExportStructure structure;
        const int64_t id = structure.beginStructure("Wall", newGuid(), bimId, 0, true, nullptr, nullptr);
        structure.getContent(id)->add(rectangle.get(), newGuid(), GUID_NULL, false);
        structure.getStructure(id)->setSimple(true);
        const std::string file = dir.file("bim.ifc");
        ASSERT_EQ(writeFile(file, structure, TIfcVersion_Ifc2x3, 0, false, false,
                            [&](ToglExportIFCWriter& Awriter) {
                                // Parameters and mapping are switched on but have nothing to work
                                // with, no parameters and a null mapping, so only the first option
                                // can change the result.
                                Awriter.setExportAttribute(bim, true, true, nullptr, false);
                            }),
                  0);
        const auto back = readBack(file);
        ASSERT_NE(back, nullptr);
        const auto wall = findObject(*back->AsType_IfcObject(), "Wall");
        ASSERT_NE(wall, nullptr);
        // Gathers every property of every set as "set/name=value". Comparing the whole string also
        // proves that no further set or property was written.
        std::string found;
        for (int32_t i = 0; i < wall->GetNumPropertySets(); ++i) {
            const auto set = wall->GetPropertySetAt(i);
            for (int32_t k = 0; k < set->GetNumProperties(); ++k)
                found += set->GetName() + "/" + set->GetPropertyAt(k)->GetName() + "=" +
                         set->GetPropertyAt(k)->GetUString() + " ";
        }
        EXPECT_EQ(found, bim ? "BIM/NAME=Wand 1 " : "");
    }
    // Only after both passes, since the writer looks up the BIM object even when its attributes
    // are switched off.
    TBIMDatabaseManager::closeBIMDatabaseManager();
}

// A mesh made from a shape carries that shape's row of the table as the set "GIS".
TEST_F(IFCWriter, ShapeAttributesBecomeAGisSet) {
    auto* shapes = hold(std::make_unique<ToglMetadataSourceShapes>());
    TGUID fieldId;
    createGuid(fieldId);
    // A table with one text column and one row, the least that can show a value passing from shape
    // to file.
    auto name = std::make_unique<TDBShapeFieldString>(fieldId, "NAME");
    name->addData("A 7");
    shapes->source().fields().addField(std::move(name));
    auto road = test::makeRectangle(0, 0, 2, 1, 5, red);
    road->setMetadata(std::make_unique<ToglMetadataImportShape>(1, "SHP", 0, shapes));
    ToglExportStructure structure;
    const int64_t id = test::addObjectStructure(structure, "Road", road.get(), translation(0, 0, 0));
    // Puts the mesh's attributes on "Road" itself; as a group it would hold them one level lower,
    // on a child.
    structure.getStructure(id)->setSimple(true);
    const std::string file = dir.file("gis.ifc");
    ASSERT_EQ(writeFile(file, structure, TIfcVersion_Ifc4x1, 0, false), 0);
    const auto back = readBack(file);
    ASSERT_NE(back, nullptr);
    const auto object = findObject(*back->AsType_IfcObject(), "Road");
    ASSERT_NE(object, nullptr);
    // No set-up function is given to the writer, so the set appears without any option being asked
    // for, and it is the only one.
    ASSERT_EQ(setNames(*object), std::vector<std::string>{"GIS"});
    const auto set = object->GetPropertySetAt(0);
    ASSERT_EQ(set->GetNumProperties(), 1);
    EXPECT_EQ(set->GetPropertyAt(0)->GetName(), "NAME");
    EXPECT_EQ(set->GetPropertyAt(0)->GetUString(), "A 7");
}

// With geo-reference the file carries the target zero as its origin; without, the model has
// no geo system and is written as it stands.
TEST_F(IFCWriter, GeoReferenceCarriesTheTargetZero) {
    for (const TIfcVersion version : {TIfcVersion_Ifc2x3, TIfcVersion_Ifc4x1})
        for (const bool georeference : {true, false}) {
            SCOPED_TRACE(std::to_string(version) + (georeference ? " geo" : " plain"));
            const std::string file = dir.file("geo.ifc");
            ToglExportStructure structure;
            test::addObjectStructure(structure, "Wall", rectangle.get(), translation(0, 0, 0));
            ASSERT_EQ(writeFile(file, structure, version, 0, false, georeference,
                                [](ToglExportIFCWriter& Awriter) {
                                    // The offset between the two zeros moves a point at 0, 0 to
                                    // 1000, -1000: 500000 less 499000, and 5000000 less 5001000.
                                    Awriter.setTransformer(makeFloat3d(500000, 5000000, 10),
                                                           makeFloat3d(499000, 5001000, 0), nullptr, nullptr);
                                }),
                      0);
            // The last number is the target's height 0; the project's height of 10 goes into the
            // points and not into the reference.
            EXPECT_EQ(test::runPython(GEO_REFERENCE, {file}),
                      georeference ? "499000.000 5001000.000 0.000\n" : "none\n");
            // The points are moved from the project's zero to the target's.
            const auto back = readBack(file);
            ASSERT_NE(back, nullptr);
            const auto wall = findObject(*back->AsType_IfcObject(), "Wall");
            ASSERT_NE(wall, nullptr);
            // Expected with and without geo-reference alike: the reference only adds an origin to
            // the file and does not move the points.
            EXPECT_NEAR(wall->CreateBBox().min.x, 1000, 1e-6);
            EXPECT_NEAR(wall->CreateBBox().min.y, -1000, 1e-6);
        }
}

// Points pass the transformers; those the plane transformer fails on keep their position,
// and the export reports all failures of its objects once, with the first failed point.
TEST_F(IFCWriter, TransformerFailuresAreCountedOverTheExportAndReportedOnce) {
    // Handed to the writer as plain pointers, so both transformers have to live until writeFile()
    // has returned.
    test::TWestFailingTransformer plane;
    test::TDoublingHeights heights;
    ToglExportStructure structure;
    // Two objects with failing points, so that one message per object would show up as two lines
    // in the log.
    test::addObjectStructure(structure, "West", rectangle.get(), translation(-7, 0, 0));
    test::addObjectStructure(structure, "AlsoWest", rectangle.get(), translation(-9, 0, 0));
    test::addObjectStructure(structure, "East", rectangle.get(), translation(50, 0, 0));
    const std::string file = dir.file("transformed.ifc");
    // Set up before the export, because the message is logged while the writer closes.
    test::TApplicationLogScope scope;
    ASSERT_EQ(writeFile(file, structure, TIfcVersion_Ifc2x3, 0, false, false,
                        [&](ToglExportIFCWriter& Awriter) {
                            Awriter.setTransformer(TFloat3d{}, makeFloat3d(0, 0, 1), &plane, &heights);
                        }),
              0);
    // One line for both western objects: failures are gathered over the whole export and logged at
    // its end.
    ASSERT_EQ(scope.log.lines.size(), 1u);
    EXPECT_EQ(scope.log.lines[0].first, PROCESSLOG_WARNING);
    // The first failing point belongs to "West", which is added before "AlsoWest"; finding -9
    // alone would mean that a later one was kept.
    EXPECT_NE(scope.log.lines[0].second.find("-7"), std::string::npos) << scope.log.lines[0].second;
    const auto back = readBack(file);
    ASSERT_NE(back, nullptr);
    const auto west = findObject(*back->AsType_IfcObject(), "West");
    const auto east = findObject(*back->AsType_IfcObject(), "East");
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    EXPECT_NEAR(west->CreateBBox().min.x, -7, 1e-9);
    // The eastern object shows that the plane transformer was really applied: x 50 became 1050 and
    // y 0 became 2000, while "West" above kept its -7.
    EXPECT_NEAR(east->CreateBBox().min.x, 1050, 1e-9);
    EXPECT_NEAR(east->CreateBBox().min.y, 2000, 1e-9);
}

// A content written on its own becomes an object of the caller's name holding the content's
// placement, under the content's id.
TEST_F(IFCWriter, OneContentIntoAFileOfItsOwn) {
    ToglContents list;
    list.addStaticIdent(objects.add(test::makeRectangle(0, 0, 2, 1, 5, red)));
    // Contents count from 1. The pointer is borrowed from the list, which stays alive until the
    // end of the test.
    ToglContentInterface* content = list.getContent(1);
    const std::string file = dir.file("single.ifc");
    ASSERT_EQ(ToglExportIFCWriter::write(file, newGuid(), TIfcVersion_Ifc2x3, "Board", *content, 3), 0);
    const auto back = readBack(file);
    ASSERT_NE(back, nullptr);
    const auto board = findObject(*back->AsType_IfcObject(), "Board");
    ASSERT_NE(board, nullptr);
    // The id passes through the structure to the IFC object unchanged, so an exported object can
    // be traced back to its content.
    EXPECT_EQ(board->GetGuid(), content->getId());
    EXPECT_NEAR(board->CreateBBox().max.x, 2, 1e-9);
}

// The helper chooses the paths and judges the codes it gets back. The function has to return the
// result of close(), because write() only fills the model in memory and gives 0 whatever happens
// to the file.
TEST_F(IFCWriter, FailedWriteIsReportedAndKeepsTheOldFile) {
    ToglExportStructure structure;
    // Built once and shared by all attempts, while each attempt gets a writer of its own, since a
    // closed writer only repeats its first code.
    test::addObjectStructure(structure, "Wall", rectangle.get(), translation(0, 0, 0));
    test::expectFailedWritesKeepOldFile(dir, [&](const std::string& Apath) {
        ToglExportIFCWriter writer(Apath, newGuid(), TIfcVersion_Ifc2x3, 3);
        writer.write(structure, 0, false, false, false);
        return writer.close();
    });
}

} // namespace
} // namespace vx
