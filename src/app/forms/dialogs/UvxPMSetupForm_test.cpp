/*
 * Checks the dialog in both directions: what its rows show after setParameters, and what
 * makeParameters writes back into the fixture's transformation. A test either goes through
 * throughOk, which fills, edits and runs the dialog modally to OK, or calls the same methods
 * itself without running the form. Where code changes a mode or a preset, frmPVChangedData follows
 * before row visibility or the OK button is checked. The two last tests send keys and mouse events
 * to a shown window instead of setting rows directly.
 */
#include "app/forms/dialogs/UvxPMSetupForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UTrustee.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "project/UvxPMTransform.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResource.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"
#include "ui/trees/UObjChoiceForm.h"

#include <QTest>

using namespace vx;

namespace {

class SetupFormTest : public test::TDialogTest {
protected:
    // Google Test builds a new fixture for each test, so nothing carries over between tests;
    // within one test, repeated seed calls work on this same object.
    TvxPMTransform m_transform;

    // Shows the transformation, lets Aedit change the rows, ends the modal run with OK and
    // writes the rows back.
    void throughOk(TvxPMSetupForm& Aform, const std::function<void(TvxPMSetupForm&)>& Aedit = {}) {
        // Has to come before Aedit, because it fills the rows and would overwrite the edits.
        Aform.setParameters(m_transform);
        if (Aedit) {
            Aedit(Aform);
            // Lets the form react to the edited rows before OK; the defaults of a newly chosen
            // plan system arrive in this call.
            Aform.frmPVChangedData();
        }
        int32_t result = 0;
        // exec blocks until the dialog ends, so the OK press has to come from the callback that
        // runs while the dialog is shown.
        uitest::answerModal<TvxPMSetupForm>([](TvxPMSetupForm& Ashown) { Ashown.BOK->event(); },
                                            [&] { result = Aform.exec(); });
        // A failed ASSERT leaves only this helper: makeParameters is skipped and the calling test
        // goes on with the transformation as it was.
        ASSERT_EQ(result, DIALOG_OK);
        Aform.makeParameters(m_transform);
    }
    // For tests that look only at the transformation afterwards, since the form is gone on return.
    void throughOk(const std::function<void(TvxPMSetupForm&)>& Aedit = {}) {
        TvxPMSetupForm form(nullptr);
        throughOk(form, Aedit);
    }
    // Sets the source system and the mode. The second coordinate is fixed at 0.5, which differs
    // from the 0.0 that a system's default brings, so a test can tell a kept value from a loaded
    // one. The guard ends with this method, so the form's methods are later called without a lock
    // held by the test.
    void seed(int32_t Amode, const std::string& Aplansystem, double Alh) {
        TWriteGuard guard(m_transform);
        TvxPMTransformDataServer& server = TvxPMTransformDataServer::global();
        m_transform.setSourceSystem(server.getSystem(Aplansystem, Alh, 0.5));
        m_transform.setMode(Amode);
    }
    static void choose(TvxPMSetupForm& Aform, int32_t Arow, int32_t Achoice) {
        Aform.row(Arow)->setDataChoice(Achoice, true);
    }
    static void setFloat(TvxPMSetupForm& Aform, int32_t Arow, double Avalue) {
        Aform.row(Arow)->setDataFloat(Avalue, 5);
    }
};

// Walks 3 × 4 × 2 = 24 combinations on one form, so each state is reached from the previous one
// and a row left hidden by an earlier mode would show up.
TEST_F(SetupFormTest, RowsAreShownForTheChosenModes) {
    TvxPMSetupForm form(nullptr);
    form.setParameters(m_transform);
    for (int32_t mode = 0; mode <= 2; ++mode)
        for (int32_t pairs = 0; pairs <= 3; ++pairs)
            for (int32_t height = 0; height <= 1; ++height) {
                choose(form, SETUP_ROW_MODE, mode);
                choose(form, SETUP_ROW_MAPMODE, pairs);
                choose(form, SETUP_ROW_HEIGHTMODE, height);
                form.frmPVChangedData();
                SCOPED_TRACE(testing::Message() << mode << " " << pairs << " " << height);
                EXPECT_EQ(form.row(SETUP_ROW_GRID)->hide, mode != 1);
                EXPECT_EQ(form.row(SETUP_ROW_HELMERT)->hide, mode != 2);
                EXPECT_EQ(form.row(SETUP_ROW_DX)->hide, mode != 2);
                EXPECT_EQ(form.row(SETUP_ROW_POINTS)->hide, pairs == 0);
                // Group k is visible once at least k pairs are used. With pairs = 2, rows 62 and
                // 63 are shown and row 64 is hidden.
                for (int32_t k = 1; k <= 3; ++k) {
                    EXPECT_EQ(form.row(SETUP_ROW_Q1 + k - 1)->hide, pairs < k) << k;
                    // Checks a coordinate row below the group row: for k = 2 this is (65 + 1) × 10
                    // + 2 = 662, the y of Z2.
                    EXPECT_EQ(form.row((SETUP_ROW_Z1 + k - 1) * 10 + 2)->hide, pairs < k) << k;
                }
                EXPECT_EQ(form.row(SETUP_ROW_HEIGHT)->hide, height == 0);
                EXPECT_FALSE(form.row(SETUP_ROW_PLANSYSTEM)->hide);
            }
}

// Eight rounds of two kinds and four units. An untouched OK must give back an equal transformation
// and even the same shared objects, so neither the rows nor the unit conversion may change a
// value.
TEST_F(SetupFormTest, OwnHelmertParametersComeBackInEveryModeAndUnit) {
    const int32_t kinds[] = {HELMERT_ROTATE_FIRST | HELMERT_POSITION_VECTOR,
                             HELMERT_ROTATE_FIRST | HELMERT_COORDINATE_FRAME};
    // The order must match the choices of the unit row, because the index u is compared with that
    // row's choice below.
    const int32_t units[] = {HELMERT_ARCSECONDS, HELMERT_GON, HELMERT_MILLIDEGREES, HELMERT_MILLIGON};
    for (int32_t kind : kinds)
        for (size_t u = 0; u < std::size(units); ++u) {
            seed(TRANSFORM_MODE_HELMERT, "DHDN GK3", 9.0);
            {
                TWriteGuard guard(m_transform);
                TvxPMTransformDataServer& server = TvxPMTransformDataServer::global();
                // The last argument alternates the inverse flag: false for arcseconds and
                // millidegrees, true for gon and milligon.
                m_transform.setSourceHelmert(server.getHelmert(kind | units[u], 598.1, 73.7, 418.2, 0.202,
                                                               0.045, -2.455, 6.7, u % 2 == 1));
                m_transform.setMap(server.getMap(3, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}));
                m_transform.setHeightmode(1);
                m_transform.setHeightdelta(2.5);
            }
            std::unique_ptr<TvxPMTransform> before;
            {
                TReadGuard guard(m_transform);
                // A separate copy, because makeParameters later writes into m_transform itself and
                // there would be nothing left to compare with.
                before = m_transform.clone();
            }
            // Remembered before the dialog runs, so that the pointer checks below can tell the
            // same shared object from a merely equal one.
            TvxPMHelmert* helmert = m_transform.getSourceHelmert();
            TvxPMMap* map = m_transform.getMap();
            TvxPMSetupForm form(nullptr);
            throughOk(form);
            SCOPED_TRACE(testing::Message() << kind << " " << units[u]);
            EXPECT_EQ(form.row(SETUP_ROW_ROTATIONUNIT)->getDataChoice(true), static_cast<int32_t>(u))
                << "gon is the second unit";
            // Row 37 holds ex. It is compared with getEx and not with the member m_ex, because the
            // rows show rotations converted to the set's unit.
            EXPECT_EQ(form.row(SETUP_ROW_DX + 3)->getDataFloat(), helmert->getEx())
                << "rotations in the unit";
            EXPECT_TRUE(m_transform.isEqual(*before));
            EXPECT_EQ(m_transform.getSourceHelmert(), helmert) << "the same shared set";
            EXPECT_EQ(m_transform.getSourceHelmert()->m_mode, kind | units[u]);
            EXPECT_EQ(m_transform.getMap(), map);
            EXPECT_EQ(m_transform.getHeightdelta(), 2.5);
            EXPECT_EQ(m_transform.getSourceSystem()->m_lh, 9.0);
            // Still the seeded 0.5: showing a system that was already set must not load its
            // defaults.
            EXPECT_EQ(m_transform.getSourceSystem()->m_bh, 0.5);
        }
}

// A name outside the catalogue must survive an untouched OK together with its coordinates, instead
// of turning into one of the offered systems.
TEST_F(SetupFormTest, APlanSystemTheCatalogueDoesNotOfferIsKept) {
    seed(TRANSFORM_MODE_NONE, "Lunar Grid 7", 1.25);
    TvxPMSetupForm form(nullptr);
    throughOk(form);
    EXPECT_EQ(form.row(SETUP_ROW_PLANSYSTEM)->getDataChoiceText(), "Lunar Grid 7");
    EXPECT_EQ(form.row(SETUP_ROW_PLANSYSTEM)->getChoiceList().size(), 18u)
        << "its own line and the 17 offered";
    EXPECT_EQ(m_transform.getSourceSystem()->m_plansystem, "Lunar Grid 7");
    EXPECT_EQ(m_transform.getSourceSystem()->m_lh, 1.25);
    EXPECT_EQ(form.row(SETUP_ROW_PRESET)->getChoiceList().size(), 1u) << "no presets for an unknown datum";

    // Another system brings its own defaults; a system without them leaves the rows.
    seed(TRANSFORM_MODE_NONE, "DHDN GK3", 9.0);
    throughOk([](TvxPMSetupForm& Aform) {
        // DHDN GK3 is in the catalogue, so no extra line precedes the offered systems and index 3
        // is DHDN GK4. With a kept system in front, every index would move up by one.
        Aform.row(SETUP_ROW_PLANSYSTEM)
            ->setDataChoiceText(Aform.row(SETUP_ROW_PLANSYSTEM)->getChoiceList()[3]);
    });
    EXPECT_EQ(m_transform.getSourceSystem()->m_plansystem, "DHDN GK4");
    // The seeded 9.0 and 0.5 are replaced by the defaults of the new system, 12.0 and 0.0.
    EXPECT_EQ(m_transform.getSourceSystem()->m_lh, 12.0);
    EXPECT_EQ(m_transform.getSourceSystem()->m_bh, 0.0);
}

TEST_F(SetupFormTest, APresetHidesTheParametersAndIsLoadedByName) {
    seed(TRANSFORM_MODE_HELMERT, "DHDN GK3", 9.0);
    TvxPMSetupForm form(nullptr);
    form.setParameters(m_transform);
    // Presets are filtered by source and target datum, so the count of three below holds only
    // while the fixture's project targets this datum.
    const std::string target = m_transform.getTargetProjection()->getDatum();
    ASSERT_EQ(target, "WGS84") << "the fixture's project";
    ASSERT_EQ(form.row(SETUP_ROW_PRESET)->getChoiceList().size(), 3u)
        << "own parameters and the two DHDN presets";
    // Choice 0 stands for the own parameters, so choice 2 is the second preset.
    throughOk(form, [](TvxPMSetupForm& Aform) { choose(Aform, SETUP_ROW_PRESET, 2); });
    // Rows 31 to 40: the kind, unit and inverse rows and the seven values. The preset row 30 stays
    // visible, otherwise the user could not go back to own parameters.
    for (int32_t id = SETUP_ROW_HELMERTMODE; id <= SETUP_ROW_SCALE; ++id)
        EXPECT_TRUE(form.row(id)->hide) << id;
    ASSERT_NE(m_transform.getSourceHelmert(), nullptr);
    EXPECT_EQ(m_transform.getSourceHelmert()->m_preset, "DHDN-WGS84 East");
    // This value comes from loading the preset; nothing was typed into the hidden rows.
    EXPECT_EQ(m_transform.getSourceHelmert()->m_dx, 612.4);

    // A second form starts without the first one's row state, so choice 2 can only be found from
    // the preset name stored in the set.
    TvxPMSetupForm again(nullptr);
    again.setParameters(m_transform);
    EXPECT_EQ(again.row(SETUP_ROW_PRESET)->getDataChoice(true), 2);
    choose(again, SETUP_ROW_PRESET, 0);
    again.frmPVChangedData();
    EXPECT_FALSE(again.row(SETUP_ROW_DX)->hide);
}

TEST_F(SetupFormTest, ModeNoneDropsSetAndGridAndEveryPointIsRead) {
    seed(TRANSFORM_MODE_HELMERT, "DHDN GK3", 9.0);
    {
        TWriteGuard guard(m_transform);
        // A set has to be present at the start, otherwise the null check after OK would not show
        // that mode 0 removes it.
        m_transform.setSourceHelmert(
            TvxPMTransformDataServer::global().getHelmert(25, 1, 2, 3, 0, 0, 0, 0, false));
    }
    throughOk([](TvxPMSetupForm& Aform) {
        choose(Aform, SETUP_ROW_MODE, 0);
        // One pair leaves only Q1 and Z1 visible; the points of the other two pairs are filled
        // although their rows are hidden.
        choose(Aform, SETUP_ROW_MAPMODE, 1);
        // Each row gets its own number, so a mixed-up row would be noticed. For i = 4 the group is
        // 66 (Z2): row 661 gets 104 and row 662 gets 204.
        for (int32_t i = 0; i < 6; ++i) {
            setFloat(Aform, (SETUP_ROW_Q1 + i) * 10 + 1, 100.0 + i);
            setFloat(Aform, (SETUP_ROW_Q1 + i) * 10 + 2, 200.0 + i);
        }
    });
    EXPECT_EQ(m_transform.getMode(), TRANSFORM_MODE_NONE);
    EXPECT_EQ(m_transform.getSourceHelmert(), nullptr);
    EXPECT_EQ(m_transform.getNTv2(), nullptr);
    ASSERT_NE(m_transform.getMap(), nullptr);
    EXPECT_EQ(m_transform.getMap()->m_mode, 1);
    for (int32_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(m_transform.getMap()->getQ(k).x, 100.0 + k - 1) << "hidden points are read too";
        // Z groups start at i = 3, hence 203: for k = 2 the expected y is 204, as written to row
        // 662.
        EXPECT_EQ(m_transform.getMap()->getZ(k).y, 203.0 + k - 1);
    }
}

TEST_F(SetupFormTest, AGridShiftNeedsATableChosenInTheObjectChoiceDialog) {
    const std::string file = m_dir.file("grids.res");
    {
        // The inner block ends the writer's lifetime before the manager opens the same file.
        TResourceWrite writer;
        writer.newFile(file, 0, 0);
        TResforgeInventory inventory;
        inventory.newInventory("grids.res", "Grids");
        // Four bytes are enough as content, because the test only picks the table by its id and
        // never shifts a point with it.
        ASSERT_EQ(writer.write("BETA2007", "grid", 4, RES_TYPE_NTV2TABLE, 0, false), 0);
        inventory.addEntry("BETA2007", "Germany\\BeTA 2007", RES_TYPE_NTV2TABLE);
        ASSERT_EQ(inventory.write(writer, TEncodingEncoder::getDefaultEncoding()), 0);
    }
    TResourceManager manager;
    ASSERT_EQ(manager.add(file, 0, true, true, 0, -1), 1);

    seed(TRANSFORM_MODE_NONE, "DHDN GK3", 9.0);
    TvxPMSetupForm form(nullptr, &manager);
    form.setParameters(m_transform);
    EXPECT_TRUE(form.BOK->isEnabled());
    choose(form, SETUP_ROW_MODE, TRANSFORM_MODE_NTV2);
    form.frmPVChangedData();
    EXPECT_FALSE(form.BOK->isEnabled()) << "no table chosen";
    // The inverse row serves as the reference for the normal background, so the test needs no
    // fixed colour: the table row differs while no table is chosen and matches again afterwards.
    EXPECT_NE(form.row(SETUP_ROW_GRIDTABLE)->getBackColor(false),
              form.row(SETUP_ROW_GRIDINVERSE)->getBackColor(false));

    // extendedAction is given no row, so the table row has to be selected first.
    form.PV->setSelected(form.row(SETUP_ROW_GRIDTABLE), false, false);
    // A cancelled choice changes nothing.
    uitest::answerModal<TObjChoiceForm>([](TObjChoiceForm& Achoice) { Achoice.BCancel->event(); },
                                        [&] { form.PV->extendedAction(); });
    EXPECT_TRUE(form.sourceNTv2RId().empty());
    EXPECT_FALSE(form.BOK->isEnabled());
    uitest::answerModal<TObjChoiceForm>(
        [](TObjChoiceForm& Achoice) {
            Achoice.setSelection("BETA2007");
            Achoice.BOK->event();
        },
        [&] { form.PV->extendedAction(); });
    EXPECT_EQ(form.sourceNTv2RId(), "BETA2007");
    EXPECT_EQ(form.row(SETUP_ROW_GRIDTABLE)->getDataExtendText(), manager.getDescription("BETA2007", 0));
    // Without this check, the comparison above would also pass if both texts were empty.
    EXPECT_NE(form.row(SETUP_ROW_GRIDTABLE)->getDataExtendText(), "");
    // The test does not call frmPVChangedData here, so choosing the table must by itself enable OK
    // and reset the background.
    EXPECT_TRUE(form.BOK->isEnabled());
    EXPECT_EQ(form.row(SETUP_ROW_GRIDTABLE)->getBackColor(false),
              form.row(SETUP_ROW_GRIDINVERSE)->getBackColor(false));
    form.row(SETUP_ROW_GRIDINVERSE)->setDataBool(true);
    form.makeParameters(m_transform);
    ASSERT_NE(m_transform.getNTv2(), nullptr);
    EXPECT_EQ(m_transform.getNTv2()->m_source, "BETA2007");
    EXPECT_TRUE(m_transform.getNTv2()->m_inverse);

    TvxPMSetupForm again(nullptr, &manager);
    again.setParameters(m_transform);
    EXPECT_EQ(again.sourceNTv2RId(), "BETA2007");
    EXPECT_EQ(again.row(SETUP_ROW_GRIDTABLE)->getDataExtendText(), manager.getDescription("BETA2007", 0));
    EXPECT_TRUE(again.row(SETUP_ROW_GRIDINVERSE)->getDataBool());
    EXPECT_TRUE(again.BOK->isEnabled());
}

// The Helmert rows take numbers typed key by key, as a user types them.
TEST_F(SetupFormTest, HelmertValuesTypedKeyByKeyLandWhole) {
    seed(TRANSFORM_MODE_HELMERT, "DHDN GK3", 9.0);
    TvxPMSetupForm form(nullptr);
    form.setParameters(m_transform);
    // Typed keys go to the active window, so the test stops here if the form cannot be activated.
    ASSERT_TRUE(uitest::showActive(form));
    // Ctrl+A selects the shown number, so that the typed one replaces it instead of being added to
    // it.
    uitest::typeIntoRow(*form.PV, *form.row(SETUP_ROW_DX), "{Ctrl+A}598.1{Tab}");
    EXPECT_EQ(form.PV->selected(), form.row(SETUP_ROW_DX + 1)) << "Tab moves on";
    // Names no row: the keys go where the focus is, so this relies on the Tab before having moved
    // on to dy; the next Tab leads to dz.
    uitest::typeKeys("{Ctrl+A}73.7{Tab}{Ctrl+A}418.2{enter}");
    uitest::typeIntoRow(*form.PV, *form.row(SETUP_ROW_SCALE), "{Ctrl+A}6.7{enter}");
    form.makeParameters(m_transform);
    const TvxPMHelmert* helmert = m_transform.getSourceHelmert();
    ASSERT_NE(helmert, nullptr);
    EXPECT_EQ(helmert->m_dx, 598.1);
    EXPECT_EQ(helmert->m_dy, 73.7);
    EXPECT_EQ(helmert->m_dz, 418.2);
    EXPECT_EQ(helmert->m_m, 6.7);
}

// The table row's button opens the object choice by a click, by Enter and F4 on the row and by
// a double click on its value, where the program's own BETA2007 table is offered; the table
// chosen there lands in the row and the transformation.
TEST_F(SetupFormTest, TheTableOpensItsChoiceByClickEnterF4AndDoubleClick) {
    TResourceManager manager;
    ASSERT_EQ(manager.add(VX_VIREO_RES, 0, true, true, 0, -1), 1);
    // Each way runs with a form of its own and must lead to the same choice dialog and the same
    // result.
    const char* const ways[] = {"click", "Enter", "F4", "double click"};
    for (const std::string way : ways) {
        SCOPED_TRACE(way);
        seed(TRANSFORM_MODE_NONE, "DHDN GK3", 9.0);
        TvxPMSetupForm form(nullptr, &manager);
        form.setParameters(m_transform);
        choose(form, SETUP_ROW_MODE, TRANSFORM_MODE_NTV2);
        form.frmPVChangedData();
        ASSERT_TRUE(uitest::showActive(form));
        TParamViewOwn& grid = *form.PV;
        TParamViewEntry* table = form.row(SETUP_ROW_GRIDTABLE);
        grid.setSelected(table, false, false);
        // Brings the row into view first, because the click positions below are computed from
        // where the row lies in the grid.
        grid.showSelected();
        uitest::grabbed(grid);
        const int32_t middle = grid.getEntryTop(table) + grid.lineheight() / 2;
        // 20 pixels right of the split lies in the value column; the other point, 20 pixels from
        // the left edge, lies in the caption column.
        const QPoint value(grid.split() + 20, middle);
        const QPoint caption(20, middle);
        uitest::answerModal<TObjChoiceForm>(
            [](TObjChoiceForm& Achoice) {
                Achoice.setSelection("BETA2007");
                Achoice.BOK->event();
            },
            [&] {
                if (way == "click") {
                    uitest::click(&grid, value);
                    TButtonOwn* button = grid.button();
                    // The button is expected only after the click on the value. A failure here
                    // leaves the lambda, not the whole test.
                    ASSERT_TRUE(button->isVisible());
                    // Through the window, as the X server delivers it, so that the press and the
                    // release reach the widgets the way a user's do.
                    QTest::mouseClick(button, Qt::LeftButton, {},
                                      QPoint(button->width() / 2, button->height() / 2));
                } else if (way == "double click") {
                    uitest::click(&grid, value);
                    uitest::mouse(&grid, QEvent::MouseButtonDblClick, value, Qt::LeftButton);
                } else {
                    // The caption is clicked rather than the value, so the opening can be credited
                    // to the key alone.
                    uitest::click(&grid, caption);
                    uitest::typeKeys(way == "Enter" ? "{enter}" : "{F4}");
                }
            });
        EXPECT_EQ(form.sourceNTv2RId(), "BETA2007");
        EXPECT_TRUE(form.BOK->isEnabled());
        // Matters most for Enter, which must open the choice and not also end the setup form
        // through OK.
        EXPECT_EQ(form.result(), 0) << "OK was not pressed";
        form.makeParameters(m_transform);
        ASSERT_NE(m_transform.getNTv2(), nullptr);
        EXPECT_EQ(m_transform.getNTv2()->m_source, "BETA2007");
    }
}

} // namespace
