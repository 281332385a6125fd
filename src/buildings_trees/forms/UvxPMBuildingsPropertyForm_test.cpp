/*
 * Tests the dialog that gives buildings a texture mode, by setting the combo box, calling the
 * apply methods or firing a button's event, and then reading the modes back from the nodes. TTree
 * supplies a group, a list and a building, so that a node's own setting can be told apart from an
 * inherited one; giveMode and ownMode plant and read modes directly, past the dialog. The last
 * test works on a real file, whose building count shows whether it was read again.
 */
#include "buildings_trees/forms/UvxPMBuildingsPropertyForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "buildings_trees/buildings/UvxPMBuildings3DImport.h"
#include "buildings_trees/buildings/UvxPMBuildings3d.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "buildings_trees/forms/UvxPMBuildingsPreviewHook.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "ui/UButtonOwn.h"

#include <QComboBox>

using namespace vx;

namespace {

using BuildingsPropertyForm = test::TDialogTest;

// A group holding a drawn list with one building.
struct TTree {
    TvxPMBuildingsGroup group{nullptr, "Town"};
    TvxPMBuildingsPolyConstruct* list;
    TvxPMBuildingInterface* building;

    // The raw pointers are taken before the list moves into the group; moving a unique_ptr leaves
    // the object where it is, so they stay usable while the group keeps the list. The list starts
    // with no owner, and reading the group's mode through it depends on addBuildings making that
    // link.
    TTree() {
        auto owned = std::make_unique<TvxPMBuildingsPolyConstruct>(nullptr, "Street");
        list = owned.get();
        building = list->addBuilding(std::make_unique<TvxPMPolyBuilding>(list, "House"));
        group.addBuildings(std::move(owned));
    }
};

// -1 stands for no own material. hasMaterial is asked first because getMaterial also delivers an
// owner's setting, which would hide whether the node has one itself.
int32_t ownMode(const TvxPMBuildingInterface& Anode) {
    return Anode.hasMaterial() ? Anode.getOwnMaterial()->getTextureMode() : -1;
}

// Does no range check, so a test can plant modes the combo box has no item for, such as 7 or -5.
void giveMode(TvxPMBuildingInterface& Anode, int32_t Amode) {
    auto material = std::make_unique<TvxPMBuildingsMaterial>();
    material->setTextureMode(Amode);
    Anode.setMaterial(std::move(material));
}

TEST_F(BuildingsPropertyForm, TheComboShowsTheOwnModeAndItemZeroForAnyOther) {
    TvxPMBuildingsPropertyForm form(nullptr);
    ASSERT_EQ(form.CBtexturing->count(), 5);
    EXPECT_EQ(form.CBtexturing->itemText(0).toStdString(), "As the owner");
    EXPECT_EQ(form.windowTitle().toStdString(), "Texturing");
    const struct {
        int32_t own; // -1: no setting of its own
        int item;
    } cases[] = {{-1, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, 0}, {-5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.own);
        TTree tree;
        giveMode(tree.group, 2); // an owner's setting is not the node's own
        // -1 leaves the list without a material, so it cannot itself be planted as a mode; -5
        // serves as the negative one.
        if (c.own >= 0 || c.own < -1)
            giveMode(*tree.list, c.own);
        TvxPMBuildingsPropertyForm shown(nullptr);
        shown.setBuildingsParameters(*tree.list);
        EXPECT_EQ(shown.CBtexturing->currentIndex(), c.item);
    }
}

TEST_F(BuildingsPropertyForm, OKGivesTheNodeTheModeOrDropsItsOwnSetting) {
    const struct {
        int item;
        int32_t own; // -1: none
    } cases[] = {{0, -1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        TTree tree;
        // The 3 above and the 1 below differ so that the source of a mode shows: item 0 drops the
        // list's 1 and getMaterial then yields the group's 3, while item 2 yields 2 both ways.
        giveMode(tree.group, 3);
        giveMode(*tree.list, 1);
        TvxPMBuildingsPropertyForm form(nullptr);
        form.setBuildingsParameters(*tree.list);
        form.CBtexturing->setCurrentIndex(c.item);
        EXPECT_TRUE(form.BCancel->isEnabled());
        form.makeBuildingsParameters();
        EXPECT_EQ(ownMode(*tree.list), c.own);
        // Mode 0 leaves the list to its owner's setting.
        EXPECT_EQ(tree.list->getMaterial()->getTextureMode(), c.own < 0 ? 3 : c.own);
        EXPECT_FALSE(form.BCancel->isEnabled());
        EXPECT_EQ(ownMode(*tree.building), -1);
    }
}

TEST_F(BuildingsPropertyForm, ABuildingGetsItsOwnSettingNotItsList) {
    TTree tree;
    TvxPMBuildingsPropertyForm form(nullptr);
    giveMode(*tree.building, 4);
    form.setBuildingParameters(*tree.building);
    EXPECT_EQ(form.CBtexturing->currentIndex(), 4);
    form.CBtexturing->setCurrentIndex(2);
    form.makeBuildingParameters();
    EXPECT_EQ(ownMode(*tree.building), 2);
    EXPECT_EQ(ownMode(*tree.list), -1);
    // The list operations reach the building's list.
    form.CBtexturing->setCurrentIndex(3);
    form.makeBuildingsParameters();
    EXPECT_EQ(ownMode(*tree.list), 3);
}

TEST_F(BuildingsPropertyForm, ThePreviewShowsTheNodeWithTheChoiceApplied) {
    std::vector<std::pair<TvxPMBuildingInterface*, int32_t>> shown;
    // Records the node's own mode at the moment of the call, so an entry of 3 proves that the
    // choice was applied before the preview was shown.
    setBuildingsPreviewHook([&shown](QWidget*, TvxPMBuildingInterface* Abuildings) {
        shown.emplace_back(Abuildings, ownMode(*Abuildings));
    });
    TTree tree;
    {
        TvxPMBuildingsPropertyForm form(nullptr);
        form.setBuildingsParameters(tree.group);
        form.CBtexturing->setCurrentIndex(3);
        form.BPreview->event();
        EXPECT_FALSE(form.BCancel->isEnabled());
    }
    {
        TvxPMBuildingsPropertyForm form(nullptr);
        form.setBuildingParameters(*tree.building);
        form.CBtexturing->setCurrentIndex(1);
        form.BPreview->event();
    }
    // The hook would outlive the test, and it holds a reference to the local vector.
    setBuildingsPreviewHook({});
    const std::vector<std::pair<TvxPMBuildingInterface*, int32_t>> expected = {{&tree.group, 3},
                                                                               {tree.building, 1}};
    EXPECT_EQ(shown, expected);
}

// Mode 2 asks for the file's own textures: a list read from a 3-D file is read again (here
// it finds the building added to the file since), while a single building is left in place.
TEST_F(BuildingsPropertyForm, TheFilesOwnTexturesReadA3DListAgain) {
    // A square of 10 by 10 whose x starts at 500000 + Ax: house(2, 50) spans 500050 to 500060.
    // Anumber fills the last place of the id, so it must be a single digit.
    const auto house = [](int Anumber, int Ax) {
        const std::string x0 = std::to_string(500000 + Ax), x1 = std::to_string(500010 + Ax);
        return "<building uniqueId=\"{6F1C0000-0000-0000-0000-00000000000" + std::to_string(Anumber) +
               "}\"><ground><outer>" + x0 + " 5700010 0 " + x1 + " 5700010 0 " + x1 + " 5700020 0 " + x0 +
               " 5700020 0</outer></ground></building>";
    };
    const auto city = [](const std::string& Ahouses) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bfx version=\"1\" epsg=\"25832\">" + Ahouses +
               "</bfx>\n";
    };
    const std::string bfx = m_dir.write("city.bfx", city(house(1, 0)));
    TvxPMBuildingsBFX list;
    {
        TWriteGuard guard(list);
        list.load(bfx);
    }
    ASSERT_EQ(list.getBuildingCount(), 1);
    // The file changes under the same name while the list in memory still holds one building, so a
    // count of 2 below can only come from another reading.
    m_dir.write("city.bfx", city(house(1, 0) + house(2, 50)));
    TvxPMBuildingsPropertyForm form(nullptr);
    form.setBuildingsParameters(list);
    form.CBtexturing->setCurrentIndex(1);
    form.makeBuildingsParameters();
    EXPECT_EQ(list.getBuildingCount(), 1); // the default textures need no reading
    {
        // The inner scope ends this dialog before the list is read again, so its unowned pointer
        // to the building is not kept across that. getBuilding counts from 1.
        TvxPMBuildingsPropertyForm single(nullptr);
        single.setBuildingParameters(*list.getBuilding(1));
        single.CBtexturing->setCurrentIndex(2);
        single.makeBuildingParameters();
        EXPECT_EQ(list.getBuildingCount(), 1);
    }
    form.CBtexturing->setCurrentIndex(2);
    form.makeBuildingsParameters();
    ASSERT_EQ(list.getBuildingCount(), 2);
    EXPECT_EQ(list.getBuilding(2)->getId(), strToGuid("{6F1C0000-0000-0000-0000-000000000002}"));
    EXPECT_EQ(ownMode(list), 2);
}

} // namespace
