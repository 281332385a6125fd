// The preview window headless: its content nodes, framing, buttons, picks and the output
// files it opens, over a generated model and tree groups of models in a resource file.

#include "app/forms/shell/UvxPMPreviewForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "DialogTestSupport.h"
#include "EnvironmentTestSupport.h"
#include "PreviewTestProject.h"
#include "StartedProgram.h"
#include "TreesTestSources.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "buildings_trees/forms/UvxPMBuildingsPreviewHook.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "geometry/UDBPolygon.h"
#include "render/UoglOrbitCamera.h"
#include "render/UoglScene.h"
#include "render/forms/UoglVPControl.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadataSourceManager.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/types/UoglSetup.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UStatusBarViewOwn.h"

namespace vx {
namespace {

class PreviewForm : public test::TDialogTest {
protected:
    // The project's output goes through the started program's resource manager.
    PreviewForm() : m_program(std::make_unique<test::TStartedProgram>(m_dir)) {
        createOglRegistries();
        createMetadataSourceManager();
        m_project = std::make_unique<test::TPreviewProject>();
        vxPMProject = m_project.get();
    }
    ~PreviewForm() override {
        vxPMProject = nullptr;
        m_project.reset();
        freeMetadataSourceManager();
        freeOglRegistries();
        m_program.reset();
    }

    std::unique_ptr<test::TStartedProgram> m_program;

    // A group of one source whose trees of type Atype show the model Arid.
    std::unique_ptr<TvxPMTreesGroup> treeGroup(const std::string& Arid, std::vector<TFloat2d> Apositions) {
        auto group = std::make_unique<TvxPMTreesGroup>(Arid);
        const int32_t entry = group->table().addEntry("Type");
        group->table().setRid(entry, Arid);
        auto source = std::make_unique<test::TTestTrees>();
        for (const TFloat2d& at : Apositions)
            source->addTree(at.x, at.y, "Type", 0, 10);
        source->setOwner(group.get());
        group->addTrees(std::move(source));
        group->calcTreesActive(0);
        return group;
    }

    std::string output() const { return m_dir.file("out"); }
};

ToglSceneNodeInterface* contentNode(TvxPMPreviewForm& Aform, const TGUID& Aid) {
    return Aform.scene()->scene()->getChildId(Aid, true);
}

int32_t contentCount(ToglSceneNodeInterface* Anode) {
    return dynamic_cast<ToglSceneNode&>(*Anode).getNode()->contents()->getContentCount();
}

// Both groups' trees go to the one "Trees" node, each model's instances made into one
// object; the model comes into a node of its own, and the focus is on the model from then on.
TEST_F(PreviewForm, ContentNodesAreFoundByTheirIds) {
    ASSERT_NO_FATAL_FAILURE(test::generatePreviewModel(*m_project, output(), "MODELL"));
    ASSERT_NO_FATAL_FAILURE(test::openPreviewTreeModels(m_dir.file("models.res")));
    auto tall = treeGroup("T_TALL", {{1010, 2010}, {1020, 2010}});
    auto flat = treeGroup("T_FLAT", {{1050, 2050}});
    TvxPMPreviewForm form(nullptr, m_project.get());
    ToglSceneNodeInterface* root = form.scene()->scene();
    EXPECT_EQ(form.getFocusNode(), nullptr);
    EXPECT_EQ(dynamic_cast<ToglSceneNode&>(*root).getNode()->contents()->getContentCount(), 1) << "the axes";

    form.setTreesGroup(tall.get());
    form.setTreesGroup(flat.get());
    ASSERT_EQ(root->getChildCount(), 1);
    ToglSceneNodeInterface* trees = contentNode(form, PREVIEW_TREES_ID);
    ASSERT_NE(trees, nullptr);
    EXPECT_EQ(trees->getName(), "Trees");
    EXPECT_EQ(contentCount(trees), 2) << "one object per model";
    EXPECT_EQ(form.getFocusNode(), trees);

    form.setModel();
    ASSERT_EQ(root->getChildCount(), 2);
    ToglSceneNodeInterface* model = contentNode(form, PREVIEW_MODEL_ID);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getName(), "Model");
    EXPECT_EQ(contentCount(model), 1) << "the one sector";
    EXPECT_EQ(form.getFocusNode(), model);
}

// ShowModal frames the first content node: the camera looks at the centre of its bounding
// sphere from twice its radius. The model's box comes from the plane's heights.
TEST_F(PreviewForm, ShowModalFramesTheModelAtTwiceItsRadius) {
    ASSERT_NO_FATAL_FAILURE(test::generatePreviewModel(*m_project, output(), "MODELL"));
    ASSERT_NO_FATAL_FAILURE(test::openPreviewTreeModels(m_dir.file("models.res")));
    auto flat = treeGroup("T_FLAT", {{1500, 2500}});
    TvxPMPreviewForm form(nullptr, m_project.get());
    form.setTreesGroup(flat.get());
    form.setModel();
    const TBoundingSphere* sphere = contentNode(form, PREVIEW_MODEL_ID)->getBoundSphere();
    int32_t result = -1;
    uitest::answerModal<TvxPMPreviewForm>(
        [&](TvxPMPreviewForm& Ashown) {
            EXPECT_EQ(&Ashown, &form);
            Ashown.done(1);
        },
        [&] { result = form.ShowModal(); });
    EXPECT_EQ(result, 1);
    const double z0 = test::previewPlane(test::PREVIEW_X0, test::PREVIEW_Y0);
    const double z1 = test::previewPlane(test::PREVIEW_X1, test::PREVIEW_Y1);
    EXPECT_NEAR(sphere->center.x, 1050, 1e-6);
    EXPECT_NEAR(sphere->center.y, 2050, 1e-6);
    EXPECT_NEAR(sphere->center.z, (z0 + z1) / 2, 1e-3);
    EXPECT_NEAR(sphere->radius, std::sqrt(100 * 100 + 100 * 100 + (z1 - z0) * (z1 - z0)) / 2, 1e-3);
    ToglOrbitCamera& camera = *form.camera();
    camera.update();
    TFloat3d eye, target;
    camera.getData(eye, target);
    EXPECT_NEAR(target.x, sphere->center.x, 1e-6);
    EXPECT_NEAR(target.y, sphere->center.y, 1e-6);
    EXPECT_NEAR(target.z, sphere->center.z, 1e-6);
    EXPECT_NEAR(camera.getDistancetgt(), 2 * sphere->radius, 1e-6);
}

// A house of the list on a 10 m square at (Ax, Ay), 6 m high.
TvxPMPolyBuilding& addHouse(TvxPMBuildingsPoly& Alist, double Ax, double Ay) {
    auto polygon = std::make_unique<TDBPolygon3d>(Alist.getPolygons().points(), false);
    for (const auto& [x, y] : {std::pair{Ax, Ay}, {Ax + 10, Ay}, {Ax + 10, Ay + 10}, {Ax, Ay + 10}, {Ax, Ay}})
        polygon->add(makeFloat2d(x, y), 6, 1);
    auto& house = static_cast<TvxPMPolyBuilding&>(
        *Alist.addBuilding(std::make_unique<TvxPMPolyBuilding>(&Alist, "house")));
    house.ground().add(Alist.addPoly(std::move(polygon)));
    return house;
}

// A list adds a node of its own below "Buildings", a single building a content of the
// node itself; the buildings come before the environments when framing.
TEST_F(PreviewForm, BuildingsGoToTheBuildingsNode) {
    TvxPMBuildingsPolyConstruct list;
    addHouse(list, 1000, 2000);
    TvxPMPolyBuilding& single = addHouse(list, 1050, 2000);
    TvxPMPreviewForm form(nullptr, m_project.get());
    form.setBuildings(&list);
    ToglSceneNodeInterface* buildings = contentNode(form, PREVIEW_BUILDINGS_ID);
    ASSERT_NE(buildings, nullptr);
    EXPECT_EQ(buildings->getName(), "Buildings");
    ASSERT_EQ(buildings->getChildCount(), 1);
    EXPECT_TRUE(buildings->getChild(1)->hasData());
    EXPECT_EQ(contentCount(buildings), 0);
    form.setBuilding(&single);
    EXPECT_EQ(contentCount(buildings), 1);
    EXPECT_EQ(form.getFocusNode(), buildings);
    EXPECT_FALSE(list.isReading()) << "the list's lock is given back";
    EXPECT_FALSE(single.isReading()) << "the building's lock is given back";
}

// An environment's objects go to "Environments", which a preview without model, trees and
// buildings is framed on; a kind that is neither a single environment nor a group adds
// nothing.
TEST_F(PreviewForm, AnEnvironmentOnlyPreviewIsFramedOnItsNode) {
    ASSERT_NO_FATAL_FAILURE(test::generatePreviewModel(*m_project, output(), "MODELL"));
    test::TTestLeaf leaf("Area");
    auto own = std::make_unique<TvxPMEnvironmentProperty>();
    own->setValue(ENVPROP_FILLSTYLE, 1);
    leaf.setProperties(std::move(own));
    leaf.addRing(1, 1020, 2020, 1040, 2060);
    TvxPMPreviewForm form(nullptr, m_project.get());
    form.setEnvironment(nullptr);
    EXPECT_EQ(contentNode(form, PREVIEW_ENVIRONMENTS_ID)->getChildCount(), 0);
    form.setEnvironment(&leaf);
    ToglSceneNodeInterface* environments = contentNode(form, PREVIEW_ENVIRONMENTS_ID);
    ASSERT_EQ(environments->getChildCount(), 1);
    EXPECT_EQ(form.getFocusNode(), environments);
    form.scene()->scene()->validateBound();
    form.frmPanic();
    const TBoundingSphere* sphere = environments->getBoundSphere();
    EXPECT_NEAR(sphere->center.x, 1030, 1);
    EXPECT_NEAR(sphere->center.y, 2040, 1);
    EXPECT_NEAR(form.camera()->getDistancetgt(), 2 * sphere->radius, 1e-6);
}

// Without content nodes the scene root (the axes) is framed.
TEST_F(PreviewForm, AnEmptyPreviewFramesTheAxes) {
    TvxPMPreviewForm form(nullptr, m_project.get());
    form.scene()->scene()->validateBound();
    form.frmPanic();
    const TBoundingSphere* sphere = form.scene()->scene()->getBoundSphere();
    ASSERT_GT(sphere->radius, 0);
    EXPECT_NEAR(form.camera()->getDistancetgt(), 2 * sphere->radius, 1e-6);
}

// The buttons as a user presses them: command 1 toggles between draw modes 3 and 2, and
// commands 2 to 6 give the height factors 1 to 5, releasing each other.
TEST_F(PreviewForm, ButtonsSetDrawModeAndHeightFactor) {
    TvxPMPreviewForm form(nullptr, m_project.get());
    form.show();
    form.buttons->grab();
    auto press = [&](int32_t Acommand) {
        for (const TButtonBarViewOwnActionRegion& region : form.buttons->regions())
            if (region.button && region.button->command() == Acommand) {
                const QPoint centre((region.rect.Left + region.rect.Right) / 2,
                                    (region.rect.Top + region.rect.Bottom) / 2);
                uitest::mouse(form.buttons, QEvent::MouseMove, centre, Qt::NoButton);
                uitest::click(form.buttons, centre);
                return;
            }
        ADD_FAILURE() << "no button " << Acommand;
    };
    EXPECT_TRUE(form.buttons->tryIsDown(TvxPMPreviewForm::CMD_HEIGHT1));
    EXPECT_DOUBLE_EQ(form.camera()->getMulz(), 1.0);
    EXPECT_EQ(form.panel()->getSetup()->m_drawmode, ToglSetup::DRAW_FILLED);

    press(TvxPMPreviewForm::CMD_LINES);
    EXPECT_EQ(form.panel()->getSetup()->m_drawmode, ToglSetup::DRAW_FILLED_EDGES);
    press(TvxPMPreviewForm::CMD_LINES);
    EXPECT_EQ(form.panel()->getSetup()->m_drawmode, ToglSetup::DRAW_FILLED);

    for (int32_t command = TvxPMPreviewForm::CMD_HEIGHT5; command >= TvxPMPreviewForm::CMD_HEIGHT1;
         --command) {
        press(command);
        EXPECT_DOUBLE_EQ(form.camera()->getMulz(), command - 1.0) << command;
        for (int32_t other = TvxPMPreviewForm::CMD_HEIGHT1; other <= TvxPMPreviewForm::CMD_HEIGHT5; ++other)
            EXPECT_EQ(form.buttons->tryIsDown(other), other == command) << command << " " << other;
    }
    press(4);
    press(2);
    EXPECT_DOUBLE_EQ(form.camera()->getMulz(), 1.0) << "3 then 2";
    EXPECT_EQ(form.panel()->getSetup()->m_drawmode, ToglSetup::DRAW_FILLED) << "heights leave the draw mode";
}

// The run's output files are in the resource manager while the window lives and only then.
TEST_F(PreviewForm, OutputFilesAreOpenOnlyWhileTheWindowLives) {
    ASSERT_NO_FATAL_FAILURE(test::generatePreviewModel(*m_project, output(), "MODELL"));
    const std::string file = output() + "/modell.res";
    ASSERT_TRUE(std::filesystem::exists(file));
    TResourceManager& resources = *getResourceManager();
    EXPECT_EQ(resources.findResourceFilenamePath(file), 0);
    EXPECT_FALSE(resources.hasResource("ONDGM_MODELL"));
    {
        TvxPMPreviewForm form(nullptr, m_project.get());
        EXPECT_GT(resources.findResourceFilenamePath(file), 0);
        EXPECT_TRUE(resources.hasResource("ONDGM_MODELL"));
        form.setModel();
        EXPECT_EQ(contentCount(contentNode(form, PREVIEW_MODEL_ID)), 1);
    }
    EXPECT_EQ(resources.findResourceFilenamePath(file), 0);
    EXPECT_FALSE(resources.hasResource("ONDGM_MODELL"));
}

// A pick clears the status entry.
TEST_F(PreviewForm, APickClearsTheStatusEntry) {
    ASSERT_NO_FATAL_FAILURE(test::generatePreviewModel(*m_project, output(), "MODELL"));
    TvxPMPreviewForm form(nullptr, m_project.get());
    form.setModel();
    TStatusBarViewEntry& entry = *form.statbar->getEntry(0);
    entry.setText("earlier");
    auto* model = dynamic_cast<ToglSceneNode*>(contentNode(form, PREVIEW_MODEL_ID));
    form.panel()->pick(model->getNode()->contents()->getContent(1), true);
    EXPECT_TRUE(form.panel()->hasPicked());
    EXPECT_EQ(entry.text(), "");
}

// The building dialogs reach the window through their hook once it is registered.
TEST_F(PreviewForm, TheBuildingsHookOpensThePreview) {
    registerBuildingsPreview();
    bool shown = false;
    uitest::answerModal<TvxPMPreviewForm>(
        [&](TvxPMPreviewForm& Aform) {
            shown = true;
            Aform.done(1);
        },
        [&] { EXPECT_TRUE(showBuildingsPreview(nullptr, nullptr)); });
    EXPECT_TRUE(shown);
    setBuildingsPreviewHook({});
    EXPECT_FALSE(showBuildingsPreview(nullptr, nullptr));
}

// Where the preview opens: beside its owner on the roomier side, else in the corner farthest
// from the point the user watches that leaves it visible, else at the designed position.
TEST(PreviewPlace, BesideTheOwnerElseInACornerThatLeavesTheMapCentreVisible) {
    const QRect full(0, 0, 1920, 1080);
    const QRect small(0, 0, 1024, 768);
    const struct {
        const char* name;
        QRect work;
        QRect owner;
        QPoint keep;
        QSize size;
        QPoint expected;
    } cases[] = {
        {"room on the right only", full, {0, 0, 800, 700}, {500, 350}, {600, 400}, {800, 0}},
        {"room on the left only", full, {1100, 100, 800, 700}, {1500, 450}, {600, 400}, {500, 100}},
        {"more room on the left", full, {700, 50, 600, 600}, {1000, 350}, {600, 400}, {100, 50}},
        {"kept inside the work area's height", full, {0, 900, 800, 180}, {400, 990}, {600, 400}, {800, 680}},
        {"on a second screen",
         {1920, 0, 1280, 1024},
         {1920, 0, 600, 500},
         {2220, 250},
         {577, 347},
         {2520, 0}},
        {"no room beside: the farthest corner", small, {0, 0, 1000, 740}, {630, 370}, {577, 347}, {0, 421}},
        {"the farthest corner of a centre above", small, {0, 0, 1000, 740}, {630, 200}, {577, 347}, {0, 421}},
        {"the farthest corner of a centre to the left",
         small,
         {0, 0, 1000, 740},
         {300, 600},
         {577, 347},
         {447, 0}},
        {"every corner covers the centre",
         {0, 0, 700, 400},
         {0, 0, 700, 400},
         {350, 200},
         {600, 350},
         PREVIEW_DESIGNED_POSITION},
        {"larger than the work area",
         {0, 0, 500, 300},
         {0, 0, 500, 300},
         {250, 150},
         {577, 347},
         PREVIEW_DESIGNED_POSITION},
    };
    for (const auto& c : cases) {
        const QPoint at = previewPlace(c.work, c.owner, c.keep, c.size);
        EXPECT_EQ(at, c.expected) << c.name;
        if (at != PREVIEW_DESIGNED_POSITION)
            EXPECT_FALSE(QRect(at, c.size).contains(c.keep)) << c.name;
    }
}

} // namespace
} // namespace vx
