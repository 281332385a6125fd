/*
 * These tests drive the cell, texture and sector grid dialogs as a user would, by setting their
 * controls and ending modal runs with their buttons, then compare the records read back. They also
 * check when the project's sectors change: confirming a dialog leaves them alone, and
 * makeParameters of the grid dialog writes them. The last two tests enlarge the dialogs and
 * measure the gaps between controls.
 */
#include "project/forms/UvxPMGridPropertyForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "GrownFormTest.h"
#include "core/UTrustee.h"
#include "project/UvxPMSectors.h"
#include "project/forms/UvxPMFormControls.h"
#include "ui/UButtonOwn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using namespace vx;

namespace {

// Gives the tests the sectors of the fixture's project and a way to confirm a modal dialog. Tests
// that modify the sectors do so under a write guard.
class GridPropertyFormTest : public test::TDialogTest {
protected:
    TvxPMSectors& sectors() { return m_project->getSectors(); }

    // Runs Aform modally and ends the run with OK; the run's result.
    template <class TForm>
    static int32_t confirm(TForm& Aform) {
        // exec blocks until the dialog closes, so the OK click is handed over as the answer for
        // the shown form. Starting at 0 keeps a run that never delivered a result distinct from
        // DIALOG_OK.
        int32_t result = 0;
        uitest::answerModal<TForm>([](TForm& Ashown) { Ashown.BOK->event(); },
                                   [&] { result = Aform.exec(); });
        return result;
    }
};

// Checks the round trip from record to text and back with exact equality. 12345.12345678 uses all
// 8 decimals that numberText may write, and 0.1 sits right on the lower limit without being
// changed.
TEST_F(GridPropertyFormTest, CellRecordsComeBackFromAnUntouchedOk) {
    struct TCase {
        TvxPMCellProperty cell;
        bool allowdefault;
        TvxPMCellProperty expected;
    } cases[] = {
        {{1, 0.125, 2.5}, true, {1, 0.125, 2.5}},
        {{1, 12345.12345678, 0.1}, false, {1, 12345.12345678, 0.1}},
        {{0, 0.0, 0.0}, true, {0, 0.0, 0.0}},
        // Opened where only own sizes count, a record following the default keeps the size it
        // stood for instead of dropping to the smallest cells.
        {{0, 0.0, 0.0}, false, {1, SECTOR_BASE_CELL, SECTOR_BASE_CELL}},
    };
    for (const TCase& c : cases) {
        // A new dialog per case, because setParameters leaves the inputs alone for a default
        // record and text from an earlier case would remain.
        TvxPMCellPropertyForm form(nullptr, &sectors());
        form.setParameters(c.cell, c.allowdefault);
        EXPECT_EQ(form.RGPType->isEnabled(), c.allowdefault);
        // Enabled state follows the record as shown, not as passed in: {0, 0, 0} without the
        // default choice has its inputs enabled.
        EXPECT_EQ(form.SGPCellSizeX->isEnabled(), c.expected.typ == 1) << c.cell.setX;
        EXPECT_EQ(form.STGPCellSize->isEnabled(), c.expected.typ == 1) << c.cell.setX;
        ASSERT_EQ(confirm(form), DIALOG_OK);
        EXPECT_EQ(form.makeParameters(), c.expected) << c.cell.typ << " " << c.cell.setX;
    }
}

TEST_F(GridPropertyFormTest, TypedSizesAreReadAndLimited) {
    // The same two texts go into both dialogs, which read them differently: "0,5" is 0.5 as a cell
    // size, but no whole number, so the texture size falls to 1. Likewise "10000" is a valid cell
    // size and is cut to 8192 pixels.
    struct TCase {
        const char* x;
        const char* y;
        TvxPMCellProperty cell;
        TvxPMTexProperty tex;
    } cases[] = {
        {"0.05", "0,5", {1, 0.1, 0.5}, {1, 1, 1}},
        {"10000", " 2048 ", {1, 10000.0, 2048.0}, {1, 8192, 2048}},
        {"0", "12a", {1, 0.1, 0.1}, {1, 1, 1}},
        {"", "-3", {1, 0.1, 0.1}, {1, 1, 1}},
    };
    for (const TCase& c : cases) {
        TvxPMCellPropertyForm cell(nullptr, &sectors());
        // Valid own sizes come first, so the inputs are enabled and a limit seen in the result
        // stems from the typed text.
        cell.setParameters({1, 1.0, 1.0}, true);
        cell.SGPCellSizeX->setText(c.x);
        cell.SGPCellSizeY->setText(c.y);
        EXPECT_EQ(cell.makeParameters(), c.cell) << c.x << " " << c.y;
        TvxPMTexPropertyForm tex(nullptr, &sectors());
        tex.setParameters({1, 64, 64}, true);
        tex.CBTexX->setEditText(c.x);
        tex.CBTeXY->setEditText(c.y);
        EXPECT_EQ(tex.makeParameters(), c.tex) << c.x << " " << c.y;
    }
}

// Covers the default choice: the hint takes its numbers from the sectors, while the returned
// record carries none.
TEST_F(GridPropertyFormTest, TextureRecordsComeBackAndTheDefaultNamesTheProjectSizes) {
    {
        // Cell and texture sizes differ from each other and between X and Y, so a hint with
        // mixed-up records or swapped axes would fail.
        TWriteGuard guard(sectors());
        sectors().setCell({1, 7.5, 2.25});
        sectors().setTex({1, 1024, 256});
    }
    TvxPMTexPropertyForm tex(nullptr, &sectors());
    EXPECT_EQ(tex.RTPType->count(), 2);
    // Read before setParameters, so this is the constructor's preset rather than a value from a
    // record.
    EXPECT_EQ(tex.CBTexX->currentText(), "256");
    tex.setParameters({0, 0, 0}, true);
    EXPECT_FALSE(tex.CBTexX->isEnabled());
    EXPECT_FALSE(tex.STTex->isEnabled());
    EXPECT_TRUE(tex.RTPType->toolTip().contains("1024 x 256")) << tex.RTPType->toolTip().toStdString();
    ASSERT_EQ(confirm(tex), DIALOG_OK);
    // The preset 256 is still in the disabled inputs, yet the default record comes back with zero
    // sizes.
    EXPECT_EQ(tex.makeParameters(), (TvxPMTexProperty{0, 0, 0}));
    // The type list switches the sizes on.
    tex.RTPType->setCurrentIndex(1);
    // No explicit refresh here: the change of index alone has to reach frmActions.
    EXPECT_TRUE(tex.CBTeXY->isEnabled());

    TvxPMCellPropertyForm cell(nullptr, &sectors());
    cell.setParameters({0, 0.0, 0.0}, true);
    EXPECT_TRUE(cell.RGPType->toolTip().contains("7.5 x 2.25")) << cell.RGPType->toolTip().toStdString();

    // The second record pairs the largest with the smallest permitted size, so both bounds are
    // shown to be included.
    for (const TvxPMTexProperty& record : {TvxPMTexProperty{1, 2048, 1024}, TvxPMTexProperty{1, 8192, 1}}) {
        TvxPMTexPropertyForm form(nullptr, &sectors());
        form.setParameters(record, false);
        ASSERT_EQ(confirm(form), DIALOG_OK);
        EXPECT_EQ(form.makeParameters(), record);
    }
    // The sectors hold 1024 by 256 at this point, but without the default choice the dialog has to
    // show the base texture size, not theirs.
    TvxPMTexPropertyForm base(nullptr, &sectors());
    base.setParameters({0, 0, 0}, false);
    EXPECT_EQ(base.makeParameters(), (TvxPMTexProperty{1, SECTOR_BASE_TEX, SECTOR_BASE_TEX}));
}

// Runs each grid kind through load, OK and store. The first three rows type nothing and expect the
// record back unchanged, including the counts and sizes that kind 0 does not use.
TEST_F(GridPropertyFormTest, SectorGridsComeBackAndAreLimited) {
    struct TCase {
        TvxPMSectorBaseGridProperty grid;
        const char* x; // typed into the fields of the grid's kind, null to leave them
        const char* y;
        TvxPMSectorBaseGridProperty expected;
    } cases[] = {
        {{0, true, 4, 5, 300.0, 200.0}, nullptr, nullptr, {0, true, 4, 5, 300.0, 200.0}},
        {{1, false, 3, 7, 0.0, 0.0}, nullptr, nullptr, {1, false, 3, 7, 0.0, 0.0}},
        {{2, true, 0, 0, 1000.125, 1234.5}, nullptr, nullptr, {2, true, 0, 0, 1000.125, 1234.5}},
        {{1, false, 3, 7, 0.0, 0.0}, "1", "12a", {1, false, 2, 2, 0.0, 0.0}},
        {{2, false, 0, 0, 10.0, 10.0}, "0.2", "0,75", {2, false, 0, 0, 0.25, 0.75}},
    };
    for (const TCase& c : cases) {
        {
            TWriteGuard guard(sectors());
            sectors().setBaseGrid(c.grid);
            sectors().setCell({1, 2.5, 2.5});
            sectors().setTex({1, 512, 256});
            // Clears the mark left by the setters above, so that getChanged below reports what the
            // dialog does.
            sectors().setUnChanged();
        }
        TvxPMGridPropertyForm form(nullptr);
        form.setParameters(sectors());
        // The list index and the stored typ use the same numbers for the three kinds, 0, 1 and 2.
        EXPECT_EQ(form.RGPSecSize->currentIndex(), c.grid.typ);
        EXPECT_EQ(form.SGPSecSizeCX->isEnabled(), c.grid.typ == 1);
        EXPECT_EQ(form.STGPSecSizeS->isEnabled(), c.grid.typ == 2);
        if (c.x != nullptr) {
            // Typing goes into the inputs of the grid's own kind. For counts, "1" and the
            // unreadable "12a" both become 2; for sizes, "0.2" becomes 0.25 and "0,75" is kept as
            // 0.75.
            QLineEdit* x = c.grid.typ == 1 ? form.SGPSecSizeCX : form.SGPSecSizeSX;
            QLineEdit* y = c.grid.typ == 1 ? form.SGPSecSizeCY : form.SGPSecSizeSY;
            x->setText(c.x);
            y->setText(c.y);
        }
        ASSERT_EQ(confirm(form), DIALOG_OK);
        EXPECT_FALSE(sectors().getChanged()) << "nothing is written before makeParameters";
        form.makeParameters(sectors());
        // Taken after makeParameters, which needs the write guard itself, and released at the end
        // of the pass before the next one writes.
        TReadGuard guard(sectors());
        const TvxPMSectorBaseGridProperty& stored = sectors().getBaseGrid();
        EXPECT_EQ(stored.typ, c.expected.typ);
        EXPECT_EQ(stored.cutToPics, c.expected.cutToPics);
        EXPECT_EQ(stored.scntx, c.expected.scntx) << c.grid.typ;
        EXPECT_EQ(stored.scnty, c.expected.scnty) << c.grid.typ;
        EXPECT_EQ(stored.ssizex, c.expected.ssizex) << c.grid.typ;
        EXPECT_EQ(stored.ssizey, c.expected.ssizey) << c.grid.typ;
        // Neither sub-dialog was opened, so the cell and texture copies have to return as they
        // were loaded.
        EXPECT_EQ(sectors().getCell(), (TvxPMCellProperty{1, 2.5, 2.5}));
        EXPECT_EQ(sectors().getTex(), (TvxPMTexProperty{1, 512, 256}));
    }
}

// Follows the information line through typing and changes of kind, with a texture of 2048 by 1024
// pixels.
TEST_F(GridPropertyFormTest, InformationAndTypedValuesFollowTheList) {
    {
        TWriteGuard guard(sectors());
        sectors().setBaseGrid({2, false, 0, 0, 1000.0, 500.0});
        sectors().setTex({1, 2048, 1024});
    }
    TvxPMGridPropertyForm form(nullptr);
    form.setParameters(sectors());
    // 1000 / 2048 and 500 / 1024 are both 0.48828..., shown with 4 decimals.
    EXPECT_TRUE(form.STInfo->text().contains("0.4883 x 0.4883")) << form.STInfo->text().toStdString();
    // Setting the text sends textChanged, which recomputes the line at once: 2048 / 2048 is 1, and
    // Y keeps its value.
    form.SGPSecSizeSX->setText("2048");
    EXPECT_TRUE(form.STInfo->text().contains("1 x 0.4883")) << form.STInfo->text().toStdString();
    // Counts, then sizes again: the typed values stay, and the information with them.
    form.RGPSecSize->setCurrentIndex(1);
    EXPECT_TRUE(form.STInfo->text().isEmpty());
    // Typed while counts are selected and left in the input; the list then returns to sizes, so
    // the 6 must not reach the record.
    form.SGPSecSizeCX->setText("6");
    form.RGPSecSize->setCurrentIndex(2);
    EXPECT_EQ(form.SGPSecSizeSX->text(), "2048");
    EXPECT_TRUE(form.STInfo->text().contains("1 x 0.4883"));
    form.makeParameters(sectors());
    EXPECT_EQ(sectors().getBaseGrid().ssizex, 2048.0);
    EXPECT_EQ(sectors().getBaseGrid().scntx, 0) << "counts of an unused kind are not stored";
}

// Opens both sub-dialogs from the grid dialog and tells apart three places: the open sub-dialog,
// the grid dialog's copies and the sectors themselves.
TEST_F(GridPropertyFormTest, CellAndTextureButtonsChangeOnlyTheWorkingCopies) {
    {
        TWriteGuard guard(sectors());
        sectors().setBaseGrid({2, false, 0, 0, 1000.0, 500.0});
        sectors().setCell({0, 0.0, 0.0});
        sectors().setTex({0, 0, 0});
        sectors().setUnChanged();
    }
    TvxPMGridPropertyForm form(nullptr);
    form.setParameters(sectors());
    // Sector sizes are set, but the texture follows the base, and that alone keeps the line empty.
    EXPECT_TRUE(form.STInfo->text().isEmpty());
    // The cell dialog shows the size the base stands for, with the type fixed to own sizes.
    uitest::answerModal<TvxPMCellPropertyForm>(
        [](TvxPMCellPropertyForm& Acell) {
            EXPECT_FALSE(Acell.RGPType->isEnabled());
            EXPECT_EQ(Acell.SGPCellSizeX->text(), "10");
            // Y alone is changed, so the record expected afterwards mixes the base size in X with
            // the typed 2.5.
            Acell.SGPCellSizeY->setText("2.5");
            Acell.BOK->event();
        },
        [&] { form.BCell->event(); });
    EXPECT_EQ(form.cell(), (TvxPMCellProperty{1, SECTOR_BASE_CELL, 2.5}));
    uitest::answerModal<TvxPMTexPropertyForm>(
        [](TvxPMTexPropertyForm& Atex) {
            EXPECT_EQ(Atex.CBTexX->currentText(), "128");
            Atex.CBTexX->setEditText("2048");
            Atex.CBTeXY->setEditText("1024");
            Atex.BOK->event();
        },
        [&] { form.BTex->event(); });
    EXPECT_EQ(form.tex(), (TvxPMTexProperty{1, 2048, 1024}));
    // The grid dialog's own inputs were not touched; the line appears because frmActions refreshes
    // it after the sub-dialog has closed.
    EXPECT_TRUE(form.STInfo->text().contains("0.4883 x 0.4883")) << form.STInfo->text().toStdString();
    // A cancelled dialog leaves the copy.
    uitest::answerModal<TvxPMTexPropertyForm>(
        [](TvxPMTexPropertyForm& Atex) {
            Atex.CBTexX->setEditText("16");
            Atex.BCancel->event();
        },
        [&] { form.BTex->event(); });
    EXPECT_EQ(form.tex(), (TvxPMTexProperty{1, 2048, 1024}));
    // Two confirmed sub-dialogs and a cancelled one have altered copies at most; the sectors still
    // hold their default records until makeParameters below.
    EXPECT_FALSE(sectors().getChanged());
    EXPECT_EQ(sectors().getCell(), (TvxPMCellProperty{0, 0.0, 0.0}));
    form.makeParameters(sectors());
    EXPECT_TRUE(sectors().getChanged());
    EXPECT_EQ(sectors().getCell(), (TvxPMCellProperty{1, SECTOR_BASE_CELL, 2.5}));
    EXPECT_EQ(sectors().getTex(), (TvxPMTexProperty{1, 2048, 1024}));
}

// Enlarged, the dialog keeps each group's rows together and its room above OK and Cancel: the
// sizes under their list, the buttons' information under the buttons, the second group under
// the first.
TEST_F(GridPropertyFormTest, AGrownDialogKeepsItsRowsTogether) {
    TvxPMGridPropertyForm form(nullptr);
    form.setParameters(sectors());
    // The gaps are measured on the enlarged form, where spare height would show up between rows if
    // the layout spread it evenly.
    test::grow(form, 900, 700);
    EXPECT_LE(test::gapBelow(*form.RGPSecSize, *form.SGPSecSizeCX), 12);
    EXPECT_LE(test::gapBelow(*form.SGPSecSizeSX, *form.CBGPSecCutpic), 12);
    EXPECT_LE(test::gapBelow(*form.Pgrid, *form.Pcelltex), 12);
    EXPECT_LE(test::gapBelow(*form.BCell, *form.STInfo), 12);
    // The lower bound shows where the added height went: into the stretched row between the second
    // group and the buttons.
    EXPECT_GE(test::gapBelow(*form.Pcelltex, *form.BOK), 300);
}

// So do the cell and texture size dialogs: the sizes right under their list.
TEST_F(GridPropertyFormTest, GrownCellAndTextureDialogsKeepTheSizesUnderTheList) {
    // Both dialogs get their rows from the same layout helper, so the same limits are applied to
    // each.
    TvxPMCellPropertyForm cell(nullptr, &sectors());
    cell.setParameters({1, 2.5, 7.5}, true);
    test::grow(cell, 900, 700);
    EXPECT_LE(test::gapBelow(*cell.RGPType, *cell.SGPCellSizeX), 12);
    EXPECT_GE(test::gapBelow(*cell.SGPCellSizeX, *cell.BOK), 500);
    TvxPMTexPropertyForm tex(nullptr, &sectors());
    tex.setParameters({1, 512, 1024}, true);
    test::grow(tex, 900, 700);
    EXPECT_LE(test::gapBelow(*tex.RTPType, *tex.CBTexX), 12);
    EXPECT_GE(test::gapBelow(*tex.CBTexX, *tex.BOK), 500);
}

} // namespace
