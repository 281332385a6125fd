/*
 * Runs the exporter front against real output files and reads the results back, partly with
 * assimp, ezdxf and a Python check script. The shared fixture builds a small tree of folders
 * around a single tile, and most tests hand a fresh copy of it to an exporter, set zero or cut
 * where needed, write, and then look for known text or face counts. Constructing an exporter
 * already reworks the structure it is given, so whether a test reuses a structure or builds a new
 * one matters. The last two tests bypass the tree and use the static one-object writes, which pick
 * a writer by file extension.
 */
#include "exchange/export/UoglExporter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AssimpInfo.h"
#include "ExportWriterTestSupport.h"
#include "SceneRegistryTest.h"
#include "SceneTestPlacements.h"
#include "TestSupport.h"
#include "core/UFileUtils.h"
#include "core/UResultCodes.h"
#include "core/UStrUtils.h"
#include "geometry/UDBOutline2d.h"
#include "resources/UFormatRegistry.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {
namespace {

// The tile and its material are made after the base fixture is set up and the tile is freed before
// the base is torn down. Contents are given the bare tile pointer, so the tile has to outlive the
// structures; these are locals of the test bodies and are gone before TearDown.
class Exporter : public test::SceneRegistryTest {
protected:
    void SetUp() override {
        SceneRegistryTest::SetUp();
        // A file that cannot be made is not waited for: nothing else holds these files.
        previousPause = setFileRetryPause([](int) {});
        red = test::colorMaterial(1, 0, 0);
        tile = test::makeRectangle(0, 0, 1, 1, 0, red);
    }
    void TearDown() override {
        tile.reset();
        // The pause is set through a free function and not per exporter, so the earlier one is put
        // back for the tests that follow.
        setFileRetryPause(previousPause);
        SceneRegistryTest::TearDown();
    }

    // A folder "Fence" with "Panels" (the tile three times along x, from x = 0) and "Gate"
    // (the tile once at x = 500), and a folder "Empty" with nothing below it.
    void fill(ToglExportStructure& Astructure) {
        // The returned id is the parent handed to Panels and Gate below, which makes both of them
        // children of Fence.
        const int64_t fence =
            Astructure.beginStructure("Fence", newGuid(), GUID_NULL, 0, true, nullptr, nullptr);
        // Kept in the fixture because tests reach the three panel records through it. The id
        // belongs to the structure filled last, so look it up in that one.
        panels =
            test::addObjectStructure(Astructure, "Panels", tile.get(), test::translation(0, 0, 0), fence);
        // The first panel came with the structure itself, so the loop adds just the two at x = 10
        // and x = 20.
        for (int i = 1; i < 3; ++i)
            Astructure.getContent(panels)->add(tile.get(), newGuid(), GUID_NULL,
                                               test::translation(10.0 * i, 0, 0), false);
        test::addObjectStructure(Astructure, "Gate", tile.get(), test::translation(500, 0, 0), fence);
        // Gets no placement and no children, so that the flags test can see it removed.
        Astructure.beginStructure("Empty", newGuid(), GUID_NULL, 0, true, nullptr, nullptr);
    }

    ToglMaterial* red = nullptr;
    std::unique_ptr<ToglObject> tile;
    // Structure id of Panels, set by fill; 0 until then.
    int64_t panels = 0;
    TFileRetryPause previousPause = nullptr;
};

// No write is called here: what is checked is the work of the exporter's constructor on the
// structure. With neither flag the three records and the instance list stay. Merge keeps three
// records but dissolves the instance list, and combine joins the three into one record without
// instances.
TEST_F(Exporter, PreparesTheStructureByItsFlags) {
    struct TCase {
        bool merge;
        bool combine;
        int32_t panelRecords;
        bool instancesLeft;
    };
    for (const TCase& c :
         {TCase{false, false, 3, true}, TCase{true, false, 3, false}, TCase{false, true, 1, false}}) {
        // The trace is the two flags as digits: "10" is the merge case, "01" the combine case.
        SCOPED_TRACE(std::to_string(c.merge) + std::to_string(c.combine));
        // Built anew for each case, since the constructor changes the structure in place and a
        // second case would start from the first one's result.
        ToglExportStructure structure;
        fill(structure);
        // The first panel is also an instance list of two more copies; the panels combine.
        structure.getContent(panels)->getItemData(1)->addInstance(test::translation(0, 40, 0));
        structure.getContent(panels)->getItemData(1)->addInstance(test::translation(0, 80, 0));
        // Marked in all three cases. The first two still expect three records, so the mark alone
        // joins nothing without the combine flag.
        structure.getStructure(panels)->m_combine = true;
        ToglExporter exporter(structure, dir.file("m.obj"), newGuid(), c.merge, c.combine);
        // A result of 0 means that no such folder is left. Fence holds no placement itself but
        // stays, because its child folders do.
        EXPECT_EQ(structure.searchFolderParent("Empty"), 0) << "empty folders always go";
        EXPECT_NE(structure.searchFolderParent("Fence"), 0);
        ToglExportStructureContent& records = *structure.getContent(panels);
        EXPECT_EQ(records.maxind(), c.panelRecords);
        EXPECT_EQ(records.getItemData(1)->m_instances != nullptr, c.instancesLeft);
    }
}

// Every format: the file is made, and the front's project zero and cut outline reach the
// writer (the gate at x = 500 lies outside the cut and has no geometry, the panels moved by the zero).
TEST_F(Exporter, EachFormatWritesWithTheFrontsSettings) {
    struct TCase {
        const char* file;
        std::function<int32_t(ToglExporter&)> write;
        // Text that the written file must contain, as a sign that the right writer ran.
        const char* signature;
    };
    const std::vector<TCase> cases = {
        {"m.cpixml", [](ToglExporter& e) { return e.writeCPIXML(false, false, true, false); }, "<objects "},
        {"m.xml", [](ToglExporter& e) { return e.writeLandXML(true); }, "<LandXML"},
        {"m.ifc", [](ToglExporter& e) { return e.writeIFC(0, false, true, false, TIfcVersion_Ifc2x3, 3); },
         "ISO-10303-21"},
        {"m.dxf", [](ToglExporter& e) { return e.writeDXF(false); }, "SECTION"},
        {"m.obj", [](ToglExporter& e) { return e.writeWavefront(0, true); }, "\nv "},
        {"b.obj", [](ToglExporter& e) { return e.writeWavefrontByMaterials(0, true); }, "\nv "},
    };
    // Declared before the loop because each exporter is handed its address; the outline has to
    // live as long as the exporters that use it.
    TDBOutline2d cut;
    // A rectangle from x = -5 to 100 and y = -5 to 5. It encloses the panels at x = 0, 10 and 20
    // and leaves out the gate at x = 500. It is given in the structure's own coordinates, before
    // the project zero is added.
    for (const auto& [x, y] : {std::pair{-5.0, -5.0}, {100.0, -5.0}, {100.0, 5.0}, {-5.0, 5.0}})
        cut.add(x, y, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        ToglExportStructure structure;
        fill(structure);
        ToglExporter exporter(structure, dir.file(c.file), newGuid(), false, false);
        // The first vector is the project zero. It moves the third panel from x = 20 to 1020 and
        // would move the gate from 500 to 1500, which are the two numbers searched for below.
        exporter.setTransformer(makeFloat3d(1000, 2000, 0), makeFloat3d(0, 0, 0), nullptr, nullptr);
        exporter.addCut(&cut);
        // Stops the test on failure, as the text checks below mean nothing without a complete
        // file.
        ASSERT_EQ(c.write(exporter), 0);
        const std::string text = test::readFile(dir.file(c.file));
        EXPECT_NE(text.find(c.signature), std::string::npos);
        EXPECT_NE(text.find("1020"), std::string::npos) << "the third panel moved by the project zero";
        EXPECT_EQ(text.find("1500"), std::string::npos) << "the gate outside the cut";
    }
}

// The faces of a drawing's polyface meshes, those of block references included: assimp reads
// no polyface meshes from DXF, so ezdxf counts them as "Faces: N", as assimp reports.
constexpr const char* DXF_FACES = R"(import sys, ezdxf
faces = 0
def count(e):
    global faces
    if e.dxftype() == 'INSERT':
        for v in e.virtual_entities():
            count(v)
    elif e.dxftype() == 'POLYLINE' and e.is_poly_face_mesh:
        faces += sum(1 for _ in e.faces())
for e in ezdxf.readfile(sys.argv[1]).modelspace():
    count(e)
print('Faces:', faces)
)";

// One structure written by one writer after another: each output holds every placement of
// the tile (4 of 2 triangles), whatever prototypes the writer before made of it, and the
// placements keep their BIM ids for the next writer.
TEST_F(Exporter, OneStructureWrittenAsDXFWithBlocksThenOBJThenIFCHasEveryMeshInEach) {
    int32_t error = 0;
    // The drawing's section texts.
    ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
    // Made once, outside the loop, unlike in the other tests: each writer has to cope with what
    // the one before left in the structure.
    ToglExportStructure structure;
    fill(structure);
    const TGUID bimId = newGuid();
    // Set on the second panel and compared after each write, so a writer that drops or replaces
    // the id is caught at its own step.
    structure.getContent(panels)->getItemData(2)->m_bimId = bimId;
    // The order is the point of the test. DXF with blocks goes first, and OBJ is written once more
    // at the end to show that the IFC export left the meshes usable too.
    const std::vector<std::pair<std::string, std::function<int32_t(ToglExporter&)>>> writes = {
        {"m.dxf", [](ToglExporter& e) { return e.writeDXF(true); }},
        {"m.obj", [](ToglExporter& e) { return e.writeWavefront(0, false); }},
        {"m.ifc", [](ToglExporter& e) { return e.writeIFC(0, false, false, false, TIfcVersion_Ifc2x3, 3); }},
        {"again.obj", [](ToglExporter& e) { return e.writeWavefront(0, false); }},
    };
    for (const auto& [file, write] : writes) {
        SCOPED_TRACE(file);
        // A new exporter over the same structure, so its constructor also runs again on what is
        // already there.
        ToglExporter exporter(structure, dir.file(file), newGuid(), false, false);
        ASSERT_EQ(write(exporter), 0);
        // Both branches yield a text with a "Faces" count, so one check below serves all formats.
        // The error stream is joined in so that a failed command shows its message.
        const std::string info =
            file.ends_with(".dxf")
                ? test::runPython(DXF_FACES, {dir.file(file)})
                : test::runCommand("assimp info " + test::shellQuote(dir.file(file)) + " 2>&1");
        // Three panels and one gate with two triangles each make 8. No cut is set here, so the
        // gate counts.
        EXPECT_EQ(test::assimpCount(info, "Faces"), 8) << info;
        if (file.ends_with(".obj"))
            EXPECT_EQ(test::readFile(dir.file(file)).find("#reference"), std::string::npos);
        EXPECT_EQ(structure.getContent(panels)->getItemData(2)->m_bimId, bimId);
    }
    const std::string check = test::runPython(
        test::readFile(VX_SOURCE_DIR "/tests/support/python/ifc_step_check.py"), {dir.file("m.ifc")});
    // The space after the 8 keeps a count such as 80 from matching.
    EXPECT_NE(check.find(" triangles=8 "), std::string::npos) << check;
}

// A file that cannot be written whole is an error from the front too, never 0, and the
// earlier export stays.
TEST_F(Exporter, FailedWritesAreReportedForEveryFormat) {
    // One call per format. The trace below shows the position in this list, counted from 0, so 2
    // is the IFC write.
    const std::vector<std::function<int32_t(ToglExporter&)>> writes = {
        [](ToglExporter& e) { return e.writeCPIXML(true, false, false, false); },
        [](ToglExporter& e) { return e.writeLandXML(false); },
        [](ToglExporter& e) { return e.writeIFC(0, false, false, false, TIfcVersion_Ifc4x1, 3); },
        [](ToglExporter& e) { return e.writeDXF(true); },
        [](ToglExporter& e) { return e.writeWavefront(0, false); },
        [](ToglExporter& e) { return e.writeWavefrontByMaterials(0, false); },
    };
    for (size_t k = 0; k < writes.size(); ++k) {
        SCOPED_TRACE(k);
        // The helper chooses the path and calls the lambda for it. Structure and exporter are
        // built inside, so no call sees what a failed one left behind.
        test::expectFailedWritesKeepOldFile(dir, [&](const std::string& Apath) {
            ToglExportStructure structure;
            fill(structure);
            ToglExporter exporter(structure, Apath, newGuid(), false, false);
            return writes[k](exporter);
        });
    }
}

// The zero written is the second vector of setTransformer, the target zero, not the project zero
// used in the format test.
TEST_F(Exporter, ZeroFileHoldsTheTargetZeroInOneLine) {
    struct TCase {
        TFloat3d zero;
        const char* line;
    };
    // Whole numbers come without decimals, large ones without an exponent, and 12.123456789 is
    // rounded to 12.12345679.
    for (const TCase& c : {TCase{makeFloat3d(1234.5, 0, 0), "Nullpunkt: X=1234.5, Y=0, Z=0"},
                           TCase{makeFloat3d(-0.125, 5600000, 12.123456789),
                                 "Nullpunkt: X=-0.125, Y=5600000, Z=12.12345679"}}) {
        SCOPED_TRACE(c.line);
        ToglExportStructure structure;
        // The name has two dots on purpose: just the last extension is replaced, giving
        // corridor.v1.zero.txt.
        ToglExporter exporter(structure, dir.file("corridor.v1.ifc"), newGuid(), false, false);
        exporter.setTransformer(makeFloat3d(0, 0, 0), c.zero, nullptr, nullptr);
        // Needs no model write before it; the structure is even empty.
        ASSERT_TRUE(exporter.writeZeroInfofile());
        EXPECT_EQ(test::readFile(dir.file("corridor.v1.zero.txt")), c.line) << "no mark, no line end";
    }
    ToglExportStructure structure;
    // The folder "missing" was not made, so the file cannot be created and the call has to answer
    // false.
    ToglExporter exporter(structure, dir.path() + "/missing/x.ifc", newGuid(), false, false);
    EXPECT_FALSE(exporter.writeZeroInfofile());
}

// One content or one scene: the format by the extension in any letter case; any other
// extension writes nothing and answers 30.
TEST_F(Exporter, OneObjectWritesChooseTheFormatByExtension) {
    ToglContents list;
    list.addStaticIdent(objects.add(test::makeRectangle(0, 0, 2, 1, 5, red)));
    ToglContentInterface& content = *list.getContent(1);
    ToglSceneNode scene(&objects, "Scene");
    ASSERT_NE(scene.getNode()->addObjectStaticIdent(test::makeRectangle(0, 0, 2, 1, 5, red)), nullptr);
    struct TCase {
        const char* file;
        bool scene;
        int32_t result;
        // Null marks the cases that must leave no file behind.
        const char* signature;
    };
    const std::vector<TCase> cases = {
        {"a.ifc", false, 0, "ISO-10303-21"}, {"b.Obj", false, 0, "\nv "},
        {"c.cpixml", false, 0, "<objects "}, {"d.IFC", false, 0, "IFCPROJECT"},
        {"e.dxf", false, 30, nullptr},       {"f", false, 30, nullptr},
        {"g.OBJ", true, 0, "\nv "},          {"h.ifc", true, 30, nullptr},
        {"i.cpixml", true, 30, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = dir.file(c.file);
        // Two overloads share the name; the type of the last object decides between the content
        // and the scene writers.
        const int32_t result = c.scene ? ToglExporter::write(file, newGuid(), "Board", scene)
                                       : ToglExporter::write(file, newGuid(), "Board", content, nullptr);
        EXPECT_EQ(result, c.result);
        if (!c.signature) {
            EXPECT_FALSE(fileExists(file));
            continue;
        }
        EXPECT_NE(test::readFile(file).find(c.signature), std::string::npos);
    }
}

// The one-object writes take their writer from the format registry: a format registered for an
// extension is reached with the write's arguments, and one extension has one writer per kind.
TEST_F(Exporter, OneObjectWritesTakeTheRegisteredWriter) {
    ToglContents list;
    list.addStaticIdent(objects.add(test::makeRectangle(0, 0, 2, 1, 5, red)));
    ToglContentInterface& content = *list.getContent(1);
    ToglSceneNode scene(&objects, "Scene");
    TFormatRegistry& formats = TFormatRegistry::instance();
    const TGUID project = newGuid();
    // Filled by both test writers through a reference, so one string shows which of them ran and
    // with which arguments.
    std::string seen;
    ASSERT_TRUE(
        formats.add({"test content", "*.tst", TFormatKind::contentFile, nullptr,
                     TContentFileWriter([&](const std::string& Afilename, const TGUID& AprojectId,
                                            const std::string& Aobjectname, ToglContentInterface& Acontent) {
                         // The address is compared, so the writer must be given this very content
                         // and not a copy of it.
                         seen = Afilename + " " + Aobjectname + (AprojectId == project ? " project" : "") +
                                (&Acontent == &content ? " content" : "");
                         // Two different results, 5 here and 6 for the scene, show that write
                         // returns the writer's own answer and that the right kind was chosen.
                         return 5;
                     })}));
    // The same pattern as above is accepted, because the kind differs: one extension may have a
    // content writer and a scene writer.
    ASSERT_TRUE(
        formats.add({"test scene", "*.tst", TFormatKind::sceneFile, nullptr,
                     TSceneFileWriter([&](const std::string& Afilename, const TGUID& AprojectId,
                                          const std::string& Aobjectname, ToglSceneNodeInterface& Ascene) {
                         seen = Afilename + " " + Aobjectname + (AprojectId == project ? " project" : "") +
                                (&Ascene == &scene ? " scene" : "");
                         return 6;
                     })}));
    // Refused since OBJ already has a content writer. The last check of the test confirms that the
    // earlier entry is still the one found.
    EXPECT_FALSE(formats.add({"other", "*.obj", TFormatKind::contentFile, nullptr,
                              TContentFileWriter([](const std::string&, const TGUID&, const std::string&,
                                                    ToglContentInterface&) { return 0; })}));
    // The pattern "*.tst" matches "TST" as well, while the writer receives the name with its
    // letters unchanged.
    EXPECT_EQ(ToglExporter::write("a.TST", project, "Board", content, nullptr), 5);
    EXPECT_EQ(seen, "a.TST Board project content");
    EXPECT_EQ(ToglExporter::write("b.tst", project, "Site", scene), 6);
    EXPECT_EQ(seen, "b.tst Site project scene");
    // The registry is one shared instance and the writers hold references to locals of this test,
    // so both must be taken out before it ends.
    formats.remove("test content", TFormatKind::contentFile);
    formats.remove("test scene", TFormatKind::sceneFile);
    EXPECT_EQ(ToglExporter::write("a.tst", project, "Board", content, nullptr), RESULT_UNSUPPORTED);
    EXPECT_EQ(ToglExporter::write("b.tst", project, "Site", scene), RESULT_UNSUPPORTED);
    EXPECT_EQ(formats.find("c.obj", TFormatKind::contentFile)->format, "Wavefront OBJ");
}

} // namespace
} // namespace vx
