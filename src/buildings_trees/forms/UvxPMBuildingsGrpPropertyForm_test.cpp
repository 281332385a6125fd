/*
 * Checks the naming dialog without showing it: names are typed into its field and its make methods
 * are called directly, while the texturing dialog it opens is answered by a prepared function. One
 * test goes through the kinds of node and their right to be renamed, the other through the
 * texturing button. The nodes live on the stack of each test and outlast the dialogs that point to
 * them.
 */
#include "buildings_trees/forms/UvxPMBuildingsGrpPropertyForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "buildings_trees/forms/UvxPMBuildingsPropertyForm.h"
#include "core/UTrustee.h"
#include "ui/UButtonOwn.h"

#include <QComboBox>
#include <QLineEdit>

using namespace vx;

namespace {

using BuildingsGrpPropertyForm = test::TDialogTest;

// Only a POL import keeps its name, that of its file; groups, drawn lists and buildings take
// the one typed.
TEST_F(BuildingsGrpPropertyForm, OnlyFileListsKeepTheirName) {
    TvxPMBuildingsGroup group(nullptr, "Town");
    TvxPMBuildingsPolyConstruct drawn(nullptr, "Street");
    // The list takes ownership of the building, and the returned pointer is used for as long as
    // the list exists.
    TvxPMBuildingInterface* house = drawn.addBuilding(std::make_unique<TvxPMPolyBuilding>(&drawn, "House"));
    TvxPMBuildingsPolyImportPOL import;
    {
        TWriteGuard guard(import);
        import.load(m_dir.write("houses.pol", ""));
    }
    // Read after loading, since the name comes from the file.
    const std::string file = import.getName();
    const struct {
        const char* what;
        TvxPMBuildingInterface* node;
        // Pointers to the set and make methods let one loop run lists and buildings through the
        // same steps. The group's own setter takes another parameter type and is therefore tested
        // after the loop.
        void (TvxPMBuildingsGrpPropertyForm::*set)(TvxPMBuildingInterface&);
        void (TvxPMBuildingsGrpPropertyForm::*make)();
        std::string shown;
        bool editable;
        std::string after;
    } cases[] = {
        {"drawn list", &drawn, &TvxPMBuildingsGrpPropertyForm::setBuildingsParameter,
         &TvxPMBuildingsGrpPropertyForm::makeBuildingsParameter, "Street", true, "Renamed"},
        {"POL import", &import, &TvxPMBuildingsGrpPropertyForm::setBuildingsParameter,
         &TvxPMBuildingsGrpPropertyForm::makeBuildingsParameter, file, false, file},
        {"group as a list", &group, &TvxPMBuildingsGrpPropertyForm::setBuildingsParameter,
         &TvxPMBuildingsGrpPropertyForm::makeBuildingsParameter, "Town", false, "Town"},
        {"building", house, &TvxPMBuildingsGrpPropertyForm::setBuildingParameter,
         &TvxPMBuildingsGrpPropertyForm::makeBuildingParameter, "House", true, "Renamed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so no node or editing right is carried over from the one
        // before.
        TvxPMBuildingsGrpPropertyForm form(nullptr);
        (form.*c.set)(*c.node);
        EXPECT_EQ(form.Sname->text().toStdString(), c.shown);
        EXPECT_EQ(form.Sname->isEnabled(), c.editable);
        EXPECT_EQ(form.canChangeName(), c.editable);
        // Text can be set by code even in a disabled field, so this reaches the check in the make
        // method and does not merely test that the field is locked.
        form.Sname->setText("Renamed");
        (form.*c.make)();
        EXPECT_EQ(c.node->getName(), c.after);
    }
    TvxPMBuildingsGrpPropertyForm form(nullptr);
    // The same group that was locked when passed as a list can be renamed through its own setter.
    // The loop left it as "Town", so "City" must come from this call.
    form.setBuildingsGroupParameter(group);
    EXPECT_TRUE(form.Sname->isEnabled());
    form.Sname->setText("City");
    form.makeBuildingsGroupParameter();
    EXPECT_EQ(group.getName(), "City");
    // The constructor sets a resource name as the title, so the plain word shows that the
    // translation ran.
    EXPECT_EQ(form.windowTitle().toStdString(), "Buildings");
}

// The texturing button edits the building when one is set, else the list; only OK there
// applies the choice.
TEST_F(BuildingsGrpPropertyForm, TheTexturingButtonAppliesOnlyAfterOK) {
    TvxPMBuildingsPolyConstruct drawn(nullptr, "Street");
    TvxPMBuildingInterface* house = drawn.addBuilding(std::make_unique<TvxPMPolyBuilding>(&drawn, "House"));
    // Returns the function that answers the texturing dialog: it selects an entry and then presses
    // OK or Cancel. Both arguments are captured by value because the function runs after this call
    // has returned.
    const auto choose = [](int Aitem, bool Aok) {
        return [Aitem, Aok](TvxPMBuildingsPropertyForm& Atexturing) {
            Atexturing.CBtexturing->setCurrentIndex(Aitem);
            (Aok ? Atexturing.BOK : Atexturing.BCancel)->event();
        };
    };
    {
        TvxPMBuildingsGrpPropertyForm form(nullptr);
        form.setBuildingParameter(*house);
        // Cancel comes first, while the building has no material yet, so a choice applied by
        // mistake would be visible.
        uitest::answerModal<TvxPMBuildingsPropertyForm>(choose(3, false), [&] { form.BProperty->event(); });
        EXPECT_FALSE(house->hasMaterial());
        uitest::answerModal<TvxPMBuildingsPropertyForm>(choose(3, true), [&] { form.BProperty->event(); });
        ASSERT_TRUE(house->hasMaterial());
        EXPECT_EQ(house->getOwnMaterial()->getTextureMode(), 3);
        // The building was edited, so the list it belongs to must stay without a material.
        EXPECT_FALSE(drawn.hasMaterial());
    }
    TvxPMBuildingsGrpPropertyForm form(nullptr);
    form.setBuildingsParameter(drawn);
    uitest::answerModal<TvxPMBuildingsPropertyForm>(choose(4, true), [&] { form.BProperty->event(); });
    ASSERT_TRUE(drawn.hasMaterial());
    EXPECT_EQ(drawn.getOwnMaterial()->getTextureMode(), 4);
    // Giving the list mode 4 does not overwrite the building's own mode 3.
    EXPECT_EQ(house->getOwnMaterial()->getTextureMode(), 3);
}

} // namespace
