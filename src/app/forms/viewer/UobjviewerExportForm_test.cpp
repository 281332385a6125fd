#include "app/forms/viewer/UobjviewerExportForm.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <filesystem>
#include <string>
#include <vector>

#include "ObjviewerTestSupport.h"
#include "UiTestSupport.h"
#include "app/forms/UDesktopStartup.h"
#include "core/UDataStream.h"
#include "core/UStrUtils.h"
#include "project/forms/UvxPMFormControls.h"
#include "ui/UButtonOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

namespace vx {
namespace {

// ezdxf's audit finds nothing to fix; prints the number of polyface meshes and inserts.
constexpr const char* AUDIT_DXF = R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
aud = doc.audit()
assert not aud.errors and not aud.fixes, [e.message for e in aud.errors + aud.fixes]
print(len(doc.modelspace()))
)";

class ObjviewerExport : public test::ObjviewerTest {
protected:
    void SetUp() override {
        ObjviewerTest::SetUp();
        registerObjviewerExport();
        house = makeHouse();
    }
    void TearDown() override {
        house.reset();
        setObjviewerExportHook({});
        ObjviewerTest::TearDown();
    }

    // One export through a fresh dialog, as the viewer runs it.
    bool exportAs(int32_t Aformat, const std::string& Afile) {
        TobjviewerExportForm form(nullptr);
        form.CBFormat->setCurrentIndex(Aformat);
        form.setFilename(Afile);
        return form.doExport(*house);
    }
    int32_t count(ToglSceneNodeInterface& Anode, int32_t Akind, bool Aexpand) {
        return Anode.getCount(Akind, Aexpand, true);
    }
    int errors() const {
        int n = 0;
        for (const auto& line : log.lines)
            n += line.first == PROCESSLOG_ERROR;
        return n;
    }

    std::unique_ptr<ToglSceneNode> house;
};

int assimpCount(const std::string& Afile, const std::string& Akey) {
    const std::string info = test::runCommand("assimp info " + test::shellQuote(Afile) + " 2>/dev/null");
    const size_t at = info.find(Akey + ":");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + Akey.size() + 1));
}

// The house's cube and the shed's cube placed twice: 36 triangles. The plain variants keep
// the shed's second placement as an instance of the first, which only the program's own
// comments carry, so assimp reads each cube once; the variants by materials write every
// placement out. One material throughout.
TEST_F(ObjviewerExport, WavefrontVariantsReadBackByAssimp) {
    ASSERT_EQ(count(*house, 3, true), 36);
    const std::pair<int32_t, int> cases[] = {{OVEXPORT_OBJ, 24},
                                             {OVEXPORT_OBJ_PLAIN, 24},
                                             {OVEXPORT_OBJ_MATERIALS, 36},
                                             {OVEXPORT_OBJ_MATERIALS_PLAIN, 36}};
    for (const auto& [format, faces] : cases) {
        SCOPED_TRACE(format);
        const std::string file = dir.file("house" + std::to_string(format) + ".obj");
        ASSERT_TRUE(exportAs(format, file));
        EXPECT_EQ(assimpCount(file, "Faces"), faces);
        EXPECT_EQ(assimpCount(file, "Materials"), 1);
    }
}

TEST_F(ObjviewerExport, DXFWithBlocksPassesTheAudit) {
    const std::string file = dir.file("house.dxf");
    ASSERT_TRUE(exportAs(OVEXPORT_DXF, file));
    EXPECT_GT(std::stoi(test::runPython(AUDIT_DXF, {file})), 0);
}

// The project id of an IFC file: the GlobalId of its IfcProject.
std::string ifcProjectId(const std::string& Afile) {
    const std::string text = test::readFile(Afile);
    const size_t at = text.find("IFCPROJECT('");
    return at == std::string::npos ? std::string() : text.substr(at + 12, 22);
}

// Each export draws a project id of its own.
TEST_F(ObjviewerExport, TwoExportsCarryDifferentProjectIds) {
    ASSERT_TRUE(exportAs(OVEXPORT_IFC, dir.file("a.ifc")));
    ASSERT_TRUE(exportAs(OVEXPORT_IFC, dir.file("b.ifc")));
    const std::string first = ifcProjectId(dir.file("a.ifc"));
    ASSERT_EQ(first.size(), 22u);
    EXPECT_NE(first, ifcProjectId(dir.file("b.ifc")));

    std::vector<TGUID> ids;
    setObjviewerExportHook([&](ToglExportStructure&, const std::string&, const TGUID& AprojectId, int32_t) {
        ids.push_back(AprojectId);
        return 0;
    });
    ASSERT_TRUE(exportAs(OVEXPORT_OBJ, dir.file("c.obj")));
    ASSERT_TRUE(exportAs(OVEXPORT_OBJ, dir.file("c.obj")));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_FALSE(ids[0] == ids[1]);
    EXPECT_FALSE(ids[0] == GUID_NULL);
}

// The scene stream reads back into a node with the same counts, expanded or not.
TEST_F(ObjviewerExport, SceneStreamReadsBackWithEqualCounts) {
    const std::string file = dir.file("house.stream");
    ASSERT_TRUE(exportAs(OVEXPORT_SCENESTREAM, file));
    ToglSceneNode back(&objects);
    back.loadFromStream(file, nullptr);
    for (int32_t kind = 0; kind <= 3; ++kind)
        for (bool expand : {false, true})
            EXPECT_EQ(count(back, kind, expand), count(*house, kind, expand)) << kind << expand;
    EXPECT_NE(back.getChildName("shed", true), nullptr);
}

// Without the exporter the six file formats only log; the scene stream needs none. No
// chosen format writes nothing and logs nothing.
TEST_F(ObjviewerExport, WithoutExporterOnlyTheSceneStreamIsWritten) {
    setObjviewerExportHook({});
    for (int32_t format : {OVEXPORT_OBJ, OVEXPORT_OBJ_PLAIN, OVEXPORT_OBJ_MATERIALS,
                           OVEXPORT_OBJ_MATERIALS_PLAIN, OVEXPORT_DXF, OVEXPORT_IFC}) {
        const int before = errors();
        const std::string file = dir.file("x" + std::to_string(format));
        EXPECT_FALSE(exportAs(format, file)) << format;
        EXPECT_FALSE(std::filesystem::exists(file)) << format;
        EXPECT_EQ(errors(), before + 1) << format;
    }
    const int before = errors();
    EXPECT_FALSE(exportAs(-1, dir.file("none.obj")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.obj")));
    EXPECT_EQ(errors(), before);
    EXPECT_TRUE(exportAs(OVEXPORT_SCENESTREAM, dir.file("s.stream")));
    EXPECT_GT(std::filesystem::file_size(dir.file("s.stream")), 0u);
}

// A stream that cannot be written is reported, and the old file stays.
TEST_F(ObjviewerExport, AnUnwritableStreamIsReported) {
    const std::string file = dir.file("missing/house.stream");
    const int before = errors();
    EXPECT_FALSE(exportAs(OVEXPORT_SCENESTREAM, file));
    EXPECT_EQ(errors(), before + 1);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The dialog runs modally, closes with OK, and offers the chosen format and file again.
TEST_F(ObjviewerExport, TheFormatAndFileComeBack) {
    const std::string target = dir.file("kept.obj");
    {
        TobjviewerExportForm form(nullptr);
        EXPECT_EQ(form.CBFormat->count(), 7);
        int32_t result = 0;
        uitest::answerModal<TobjviewerExportForm>(
            [&](TobjviewerExportForm& Ashown) {
                Ashown.CBFormat->setCurrentIndex(OVEXPORT_DXF);
                Ashown.setFilename(target);
                Ashown.BOK->event();
            },
            [&] { result = form.exec(); });
        EXPECT_EQ(result, DIALOG_OK);
    }
    const std::string state = dialogStateFile();
    EXPECT_EQ(test::xmlXPath(state, "string(//*[@name='objviewerExportForm']/@filename)"), target);
    TobjviewerExportForm again(nullptr);
    EXPECT_EQ(again.CBFormat->currentIndex(), OVEXPORT_DXF);
    EXPECT_EQ(again.getFilename(), target);
}

// The file dialogs as Qt's answer them: an open dialog takes only a file that exists, a save
// dialog any name.
class TTargetDialogs final : public TCommonDialogServiceInterface {
public:
    std::string target;
    std::vector<TFileDialogRequest> requests;

    bool fileDialog(QWidget*, const TFileDialogRequest& Arequest, std::vector<std::string>& Afiles) override {
        requests.push_back(Arequest);
        if (!Arequest.save && !std::filesystem::exists(target))
            return false;
        Afiles = {target};
        return true;
    }
    bool folderDialog(QWidget*, const std::string&, std::string&) override { return false; }
    bool colorDialog(QWidget*, TColor&, TCustomColors&) override { return false; }
};

// The target file's [...] asks for a file to write, so a new file can be chosen there (an
// open dialog refused every name that did not exist yet), and the export goes into it.
TEST_F(ObjviewerExport, TheTargetFilesChooserTakesANewFile) {
    TTargetDialogs dialogs;
    dialogs.target = dir.file("new.obj");
    uitest::TScopedCommonDialogService installed(&dialogs);
    TobjviewerExportForm form(nullptr);
    form.PV->setSelected(form.PV->root()->searchIdTag(OVEXPORT_ROW_FILE, 0, true), false, false);
    form.PV->extendedAction();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_TRUE(dialogs.requests[0].save);
    EXPECT_EQ(form.getFilename(), dialogs.target);
    ASSERT_TRUE(form.doExport(*house));
    EXPECT_EQ(assimpCount(dialogs.target, "Faces"), 24);
}

} // namespace
} // namespace vx
