#include "app/forms/viewer/UobjviewerForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "ObjviewerTestFiles.h"
#include "ObjviewerTestSupport.h"
#include "RecordingOglEngine.h"
#include "app/forms/viewer/UObjviewerTree.h"
#include "app/forms/viewer/UobjviewerCopyData.h"
#include "app/forms/viewer/UobjviewerExportForm.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "forms/resources/UProcessLogDBView.h"
#include "platform/SpecialFolders.h"
#include "platform/UCopyDataMessage.h"
#include "render/UoglOrbitCamera.h"
#include "render/UoglScene.h"
#include "render/forms/UoglVPControl.h"
#include "resources/UProcessLog.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglSceneFileLoader.h"
#include "scene/objects/types/UoglSetup.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UStatusBarViewOwn.h"
#include "ui/trees/UTreeViewOwn.h"

namespace vx {
namespace {

TEST(ObjviewerThousands, GroupsOfThreeDigits) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1.000"}, {1234567, "1.234.567"}, {2147483647, "2.147.483.647"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(thousandsText(count), text);
}

// Sends the bytes of a file to the viewer's socket from a Python process, which closes the
// connection after them.
constexpr const char* SEND = R"(import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
s.sendall(open(sys.argv[2], "rb").read())
s.close()
)";

class ObjviewerForm : public test::ObjviewerTest {
protected:
    void SetUp() override {
        ObjviewerTest::SetUp();
        m_engine = std::make_unique<test::TRecordingOglEngine>();
        house = makeHouse();
        stream = dir.file("house.stream");
        TDataStreamFile out(stream, 2, 1);
        house->writeToStream(out, nullptr);
        ASSERT_TRUE(out.close());
    }
    void TearDown() override {
        house.reset();
        m_engine.reset();
        ObjviewerTest::TearDown();
    }

    static std::string state() { return application().userDataFolder + "dlgparam.xml"; }
    static std::string attribute(const std::string& Aname) {
        return test::xmlXPath(state(), "string(//form[@name='objviewerForm']/@" + Aname + ")");
    }
    static std::string xpath(const std::string& Aexpression) { return test::xmlXPath(state(), Aexpression); }
    static std::vector<std::string> lines(TobjviewerForm& Aform, int32_t Aflag) {
        std::vector<std::string> found;
        const TDBProcessLogStrings& all = Aform.log()->lines();
        for (int32_t i = 1; i <= all.maxind(); ++i)
            if (all.getFlag(i) == Aflag)
                // Without the time in front.
                found.push_back(all.getLine(i).substr(all.getLine(i).find(": ") + 2));
        return found;
    }
    static std::vector<std::string> idents(TobjviewerForm& Aform) {
        std::vector<std::string> found;
        TObjviewerSources& sources = Aform.tree()->sources();
        for (int32_t i = 1; i <= sources.getSourceCount(); ++i)
            found.push_back(std::string(sources.getSource(i)->className()) + " " +
                            sources.getSource(i)->getIdent());
        return found;
    }
    // Runs the event loop until Acondition holds; false after five seconds.
    static bool waitFor(const std::function<bool()>& Acondition) {
        QElapsedTimer timer;
        timer.start();
        while (!Acondition() && timer.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return Acondition();
    }

    std::unique_ptr<ToglSceneNode> house;
    std::string stream;

private:
    std::unique_ptr<test::TRecordingOglEngine> m_engine;
};

// Without any state both panels show, no display switch is pressed and the view is filled;
// the state written back holds the defaults, and a changed state comes back.
TEST_F(ObjviewerForm, TheWindowStateComesBack) {
    TFloat3d eye{}, target{};
    int32_t width = 0;
    {
        TobjviewerForm form(nullptr);
        EXPECT_TRUE(form.buttons->tryIsDown(OV_CMD_TREE));
        EXPECT_TRUE(form.buttons->tryIsDown(OV_CMD_LOG));
        EXPECT_FALSE(form.buttons->tryIsDown(OV_CMD_ACTIVE));
        EXPECT_FALSE(form.PTV->isHidden());
        EXPECT_FALSE(form.Plog->isHidden());
        EXPECT_EQ(form.panel()->getSetup()->m_drawmode, ToglSetup::DRAW_FILLED);
        width = form.treeWidth();
        EXPECT_GT(width, 0);
        // Lines, axes, the log panel off; the camera somewhere else.
        for (int32_t command : {OV_CMD_LINES, OV_CMD_AXES, OV_CMD_LOG}) {
            form.buttons->tryToggleDown(command);
            form.frmButtonsActions(command);
        }
        EXPECT_EQ(form.panel()->getSetup()->m_drawmode, ToglSetup::DRAW_LINES);
        EXPECT_TRUE(form.Plog->isHidden());
        auto* camera = dynamic_cast<ToglOrbitCamera*>(form.panel()->getCamera());
        ASSERT_NE(camera, nullptr);
        camera->setPosition(makeFloat3d(12, 34, 5));
        camera->setDistance(80);
        camera->getDatatgt(eye, target);
    }
    EXPECT_EQ(attribute("look"), "10");
    EXPECT_EQ(attribute("visibles"), "1");
    EXPECT_EQ(attribute("plwidth"), std::to_string(width));
    EXPECT_EQ(xpath("count(//form[@name='objviewerForm']/camera)"), "1");
    EXPECT_EQ(xpath("count(//form[@name='objviewerForm']/content)"), "0") << "loadSources never ran";
    {
        TobjviewerForm form(nullptr);
        EXPECT_TRUE(form.buttons->tryIsDown(OV_CMD_LINES));
        EXPECT_TRUE(form.buttons->tryIsDown(OV_CMD_AXES));
        EXPECT_FALSE(form.buttons->tryIsDown(OV_CMD_NORMALS));
        EXPECT_EQ(form.panel()->getSetup()->m_drawmode, ToglSetup::DRAW_LINES);
        EXPECT_TRUE(form.Plog->isHidden());
        EXPECT_FALSE(form.PTV->isHidden());
        TFloat3d eye2{}, target2{};
        form.panel()->getCamera()->getDatatgt(eye2, target2);
        EXPECT_NEAR(target2.x, target.x, 1e-9);
        EXPECT_NEAR(target2.y, target.y, 1e-9);
        EXPECT_NEAR(eye2.z, eye.z, 1e-9);
    }
    // "visibles" missing: both panels, button 12 released.
    {
        TXMLFile xml;
        ASSERT_TRUE(xml.load(state(), DECODING_UTF8, ENCODING_WESTERN));
        xml.getRoot()->getChild("form", "name", "objviewerForm", false)->deleteParam("visibles");
        ASSERT_EQ(xml.write(state(), DECODING_UTF8, ENCODING_WESTERN), 0);
    }
    TobjviewerForm form(nullptr);
    EXPECT_FALSE(form.PTV->isHidden());
    EXPECT_FALSE(form.Plog->isHidden());
    EXPECT_FALSE(form.buttons->tryIsDown(OV_CMD_ACTIVE));
}

// A window closed as it opened writes the defaults: both panels, no switch pressed.
// Every button of the viewer's bars shows a symbol of the program's strips in either scheme
// (the tree panel's and the axes' buttons were empty squares).
TEST_F(ObjviewerForm, EveryButtonShowsASymbol) {
    TobjviewerForm form(nullptr);
    for (const char* strip : {"buttons18.bmp", "buttons18l.bmp"}) {
        const QImage symbols(QString::fromStdString(std::string(VX_SOURCE_DIR) + "/data/bitmaps/" + strip));
        ASSERT_FALSE(symbols.isNull()) << strip;
        // The top-left pixel is the strip's transparent ground.
        const QRgb ground = symbols.pixel(0, 0);
        for (TButtonBarOwn* bar : {form.buttons, form.buttonstree})
            for (int32_t i = 1; i <= bar->buttons().maxind(); ++i) {
                const auto* button = dynamic_cast<TButtonBarViewEntryButton*>(bar->buttons().getButtonInd(i));
                if (button == nullptr)
                    continue;
                ASSERT_LT((button->imageindex + 1) * 18, symbols.width() + 1) << strip;
                int ink = 0;
                for (int y = 0; y < 18; ++y)
                    for (int x = 0; x < 18; ++x)
                        ink += symbols.pixel(button->imageindex * 18 + x, y) != ground;
                EXPECT_GT(ink, 12) << strip << ": image " << button->imageindex << " of command "
                                   << button->command();
            }
    }
}

TEST_F(ObjviewerForm, AnUntouchedWindowWritesTheDefaults) {
    { TobjviewerForm form(nullptr); }
    EXPECT_EQ(attribute("visibles"), "3");
    EXPECT_EQ(attribute("look"), "0");
    EXPECT_FALSE(attribute("logheight").empty());
}

// A double click frames the shown node at twice its radius, but never farther than 7500;
// the status bar shows the camera's eye and target.
TEST_F(ObjviewerForm, ADoubleClickFramesTheShownNode) {
    for (const float size : {2.0f, 20000.0f}) {
        SCOPED_TRACE(size);
        ToglSceneNode node(&objects, "block");
        auto block = std::make_unique<ToglObject>(8);
        test::addCube(*block, 0, 0, 0, size);
        node.getNode()->addObjectStaticIdent(std::move(block));
        node.calcBound();
        const TBoundingSphere sphere = *node.getBoundSphere();
        const std::string file = dir.file("block.stream");
        {
            TDataStreamFile out(file, 2, 1);
            node.writeToStream(out, nullptr);
            ASSERT_TRUE(out.close());
        }
        TobjviewerForm form(nullptr);
        form.add(file, true);
        form.frmPanic();
        auto* camera = dynamic_cast<ToglOrbitCamera*>(form.panel()->getCamera());
        ASSERT_NE(camera, nullptr);
        EXPECT_NEAR(camera->getDistancetgt(), std::min(2 * sphere.radius, OV_MAX_FRAME_DISTANCE), 1e-6);
        TFloat3d eye{}, target{};
        camera->getDatatgt(eye, target);
        EXPECT_NEAR(target.x, sphere.center.x, 1e-6);
        EXPECT_NEAR(target.z, sphere.center.z, 1e-6);
        const std::string text = form.statusbar->getEntry(2)->text();
        EXPECT_TRUE(text.starts_with("( ")) << text;
        EXPECT_NE(text.find(" ) - ( "), std::string::npos) << text;
    }
}

// Once loadSources ran, closing stores what is open; the next window shows it again.
TEST_F(ObjviewerForm, TheContentIsStoredOnlyAfterLoading) {
    {
        TobjviewerForm form(nullptr);
        form.loadSources();
        EXPECT_EQ(form.appmode(), 1);
        form.add(stream, true);
    }
    EXPECT_EQ(xpath("count(//form[@name='objviewerForm']/content/sources/source)"), "1");
    EXPECT_EQ(xpath("string(//form[@name='objviewerForm']/content/sources/source/@source)"), stream);
    {
        TobjviewerForm form(nullptr);
        EXPECT_EQ(form.tree()->sources().getSourceCount(), 0);
        form.add(dir.file("other.stream"), true);
    }
    EXPECT_EQ(xpath("string(//form[@name='objviewerForm']/content/sources/source/@source)"), stream)
        << "a window that never loaded leaves the stored content alone";
    TobjviewerForm form(nullptr);
    form.loadSources();
    EXPECT_EQ(idents(form), (std::vector<std::string>{"TObjviewerSourceSceneStream " + stream}));
}

// By upper-case extension: a resource file, any extension found inside the pattern list of
// 3-D files (so ".land" and even ".o"), and ".stream" as a scene stream only.
TEST_F(ObjviewerForm, AddTakesTheFileByItsExtension) {
    struct TCase {
        const char* file;
        const char* kind;
    } cases[] = {{"a.obj", "TObjviewerSourceObjfile"},
                 {"b.LAND", "TObjviewerSourceObjfile"},
                 {"c.o", "TObjviewerSourceObjfile"},
                 {"d.xml", "TObjviewerSourceObjfile"},
                 {"e.Stream", "TObjviewerSourceSceneStream"},
                 {"noext", nullptr},
                 {"f.txt", nullptr},
                 {"g.streams", nullptr}};
    for (const TCase& c : cases) {
        TobjviewerForm form(nullptr);
        form.add(dir.file(c.file), true);
        const std::vector<std::string> found = idents(form);
        if (c.kind == nullptr) {
            EXPECT_TRUE(found.empty()) << c.file;
            continue;
        }
        EXPECT_EQ(found, (std::vector<std::string>{std::string(c.kind) + " " + dir.file(c.file)})) << c.file;
    }
}

// A node shown while button 12 is pressed (here because the last window closed so) becomes
// the active scene node; releasing the button leaves none. Buttons 6, 7, 8 and 12 need a
// shown node, button 3 a selected source.
TEST_F(ObjviewerForm, TheShownNodeIsActiveWhileButton12IsPressed) {
    {
        TobjviewerForm first(nullptr);
        first.buttons->trySetDown(OV_CMD_ACTIVE, true);
    }
    EXPECT_EQ(attribute("visibles"), "7");
    TobjviewerForm form(nullptr);
    EXPECT_FALSE(form.buttons->tryIsEnable(OV_CMD_ACTIVE));
    EXPECT_FALSE(form.buttons->tryIsEnable(OV_CMD_DELETE));
    EXPECT_TRUE(form.buttons->tryIsDown(OV_CMD_ACTIVE));
    form.add(stream, true);
    ToglSceneNodeInterface* view = form.getView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(form.scene()->getActiveScene(), view);
    for (int32_t command : {OV_CMD_NORMALS, OV_CMD_LINES, OV_CMD_FILLED_LINES, OV_CMD_ACTIVE, OV_CMD_DELETE})
        EXPECT_TRUE(form.buttons->tryIsEnable(command)) << command;
    form.buttons->tryToggleDown(OV_CMD_ACTIVE);
    form.frmButtonsActions(OV_CMD_ACTIVE);
    EXPECT_EQ(form.scene()->getActiveScene(), nullptr);
    EXPECT_EQ(form.statusbar->getEntry(0)->text(), stream);

    // Normals and axes rebuild the scene around the same view.
    form.buttons->tryToggleDown(OV_CMD_NORMALS);
    form.frmButtonsActions(OV_CMD_NORMALS);
    ASSERT_NE(form.getView(), nullptr);
    EXPECT_NE(form.scene()->scene()->getChildName("Normals", false), nullptr);
    EXPECT_EQ(form.scene()->scene()->getChildCount(), 2);
    form.buttons->tryToggleDown(OV_CMD_NORMALS);
    form.frmButtonsActions(OV_CMD_NORMALS);
    EXPECT_EQ(form.scene()->scene()->getChildName("Normals", false), nullptr);
    EXPECT_EQ(form.scene()->scene()->getChildCount(), 1);
}

// The statistics count the shown node, once as placed and once as often as shown.
TEST_F(ObjviewerForm, StatisticsMatchTheShownContents) {
    TobjviewerForm form(nullptr);
    form.add(stream, true);
    ASSERT_NE(form.getView(), nullptr);
    form.frmButtonsActions(OV_CMD_STATISTICS);
    const std::vector<std::string> dumps = lines(form, PROCESSLOG_DUMP);
    ASSERT_EQ(dumps.size(), 2u);
    // Three cubes of 8 vertices and 12 triangles each, counted on the written house.
    auto count = [&](int32_t Akind, bool Aexpand) {
        return thousandsText(house->getCount(Akind, Aexpand, true));
    };
    EXPECT_EQ(count(3, true), "36");
    EXPECT_EQ(dumps[0], resourceText(TEXT_OV_STATISTICS,
                                     {count(0, false), count(1, false), count(2, false), count(3, false)}));
    EXPECT_EQ(dumps[1],
              resourceText(TEXT_OV_STATISTICS_EXPANDED, {count(1, true), count(2, true), count(3, true)}));
}

// What cannot be shown is reported: a file gone since, and a 3-D file without importer.
TEST_F(ObjviewerForm, WhatCannotBeShownIsLogged) {
    const std::string model = dir.write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string gone = dir.write("gone.stream", "");
    TobjviewerForm form(nullptr);
    // The import layer registers its loader when the program starts; taken away, no model
    // file gives a node.
    const ToglSceneFileLoader loader = sceneFileLoader();
    ASSERT_TRUE(loader);
    registerSceneFileLoader({});
    form.add(model, true);
    registerSceneFileLoader(loader);
    EXPECT_EQ(form.getView(), nullptr);
    EXPECT_EQ(lines(form, PROCESSLOG_ERROR),
              (std::vector<std::string>{resourceText(TEXT_OV_NO_NODE, {"m.obj"})}));
    EXPECT_EQ(form.statusbar->getEntry(0)->text(), model);
    std::filesystem::remove(gone);
    form.tree()->addSceneStreamFile(gone, true);
    EXPECT_EQ(lines(form, PROCESSLOG_ERROR).back(), resourceText(TEXT_OV_SOURCE_GONE, {"gone.stream"}));
    EXPECT_EQ(form.statusbar->getEntry(0)->text(), "");
}

// The export command writes the shown node; the scene stream reads back as a source with
// the same counts.
TEST_F(ObjviewerForm, TheShownNodeExportsAsASceneStream) {
    const std::string copy = dir.file("copy.stream");
    TobjviewerForm form(nullptr);
    form.add(stream, true);
    uitest::answerModal<TobjviewerExportForm>(
        [&](TobjviewerExportForm& Adialog) {
            Adialog.CBFormat->setCurrentIndex(OVEXPORT_SCENESTREAM);
            Adialog.setFilename(copy);
            Adialog.BOK->event();
        },
        [&] { form.frmButtonsActions(OV_CMD_EXPORT); });
    TObjviewerSourceSceneStream source(copy);
    ToglScene scene;
    std::unique_ptr<ToglSceneNodeInterface> back = source.load(scene);
    ASSERT_NE(back, nullptr);
    for (int32_t kind = 0; kind <= 3; ++kind)
        EXPECT_EQ(back->getCount(kind, true, true), house->getCount(kind, true, true)) << kind;
}

// The viewer closes and stores only the resource files it opened itself: a file the
// project opened (with the manager tag 1) stays open and out of the viewer's state.
TEST_F(ObjviewerForm, TheProjectsResourceFilesAreNotTheViewers) {
    const std::string project = dir.file("project.res");
    const std::string own = dir.file("own.res");
    for (const std::string& file : {project, own})
        test::writeObjviewerRes(file, {{"OBJ_" + getFileName(file), RES_TYPE_OBJECT, "Bodies\\Cube", "x"}},
                                "R");
    TResourceManager& manager = *getResourceManager();
    ASSERT_GT(manager.add(project, 0, true, true, 1, -1), 0);
    {
        TobjviewerForm form(nullptr);
        form.loadSources();
        form.add(own, true);
        EXPECT_NE(manager.searchFile(own), nullptr);
        form.saveSources();
        EXPECT_EQ(xpath("count(//form[@name='objviewerForm']/content/resources/res)"), "1");
        EXPECT_NE(xpath("string(//form[@name='objviewerForm']/content/resources/res/@name)").find("own.res"),
                  std::string::npos);
        // Resetting to the default file closes the viewer's files, not the project's.
        form.frmButtonsActions(OV_CMD_RESET);
        EXPECT_EQ(manager.searchFile(own), nullptr);
        EXPECT_NE(manager.searchFile(project), nullptr);
        form.add(own, true);
    }
    EXPECT_EQ(manager.searchFile(own), nullptr);
    EXPECT_NE(manager.searchFile(project), nullptr);
}

class ObjviewerSocket : public ObjviewerForm {
protected:
    void send(const std::string& Abytes) { test::runPython(SEND, {socket(), dir.write("message", Abytes)}); }
    std::string socket() const { return runtimeFolder() + "vireomodel/" + OBJVIEWER_SOCKET_NAME; }
    void SetUp() override {
        ObjviewerForm::SetUp();
        form = std::make_unique<TobjviewerForm>(nullptr);
        ASSERT_TRUE(form->openCopyData());
    }
    void TearDown() override {
        form.reset();
        ObjviewerForm::TearDown();
    }
    std::unique_ptr<TobjviewerForm> form;
};

// Two names in one message: both are added in order, the first one selected.
TEST_F(ObjviewerSocket, TwoNamesAreAddedAndTheFirstSelected) {
    const std::string model = dir.file("b.obj");
    send(stream + "|" + model);
    ASSERT_TRUE(waitFor([&] { return form->tree()->sources().getSourceCount() == 2; }));
    EXPECT_EQ(idents(*form), (std::vector<std::string>{"TObjviewerSourceSceneStream " + stream,
                                                       "TObjviewerSourceObjfile " + model}));
    ASSERT_NE(form->tree()->getSelectedSource(), nullptr);
    EXPECT_EQ(form->tree()->getSelectedSource()->getIdent(), stream);
    EXPECT_NE(form->getView(), nullptr);
}

// A message over the limit is refused whole and reported; another user never gets in,
// even through a socket opened to everyone.
TEST_F(ObjviewerSocket, OversizedMessagesAndOtherUsersAreRefused) {
    std::string big = stream;
    while (big.size() <= COPYDATA_MESSAGE_LIMIT)
        big += "|" + stream;
    send(big);
    ASSERT_TRUE(waitFor([&] { return lines(*form, PROCESSLOG_WARNING).size() == 1; }));
    EXPECT_EQ(form->tree()->sources().getSourceCount(), 0);

    const std::string path = socket();
    const std::string bytes = stream;
    test::TChildResult child = test::runAsNobody([&] { return test::sendToSocket(path, bytes); });
    if (child.output == test::NOBODY_REFUSED)
        GTEST_SKIP() << "cannot become nobody";
    EXPECT_EQ(child.output, "no connection") << "the folder as made keeps others out";
    for (const std::string& folder : {dir.path(), runtimeFolder(), runtimeFolder() + "vireomodel", socket()})
        test::setMode(folder, 0777);
    child = test::runAsNobody([&] { return test::sendToSocket(path, bytes); });
    EXPECT_EQ(child.output, "sent") << "the socket itself is open to everyone now";
    ASSERT_TRUE(waitFor([&] { return form->copyData()->refusedPeers() == 1; }));
    EXPECT_EQ(form->tree()->sources().getSourceCount(), 0);
    send(stream);
    ASSERT_TRUE(waitFor([&] { return form->tree()->sources().getSourceCount() == 1; }))
        << "the same user still gets in";
    EXPECT_EQ(idents(*form), (std::vector<std::string>{"TObjviewerSourceSceneStream " + stream}));
}

} // namespace
} // namespace vx
