/*
 * Tests the POL settings dialog in both directions: settings planted on an import must appear in
 * the controls, and what the controls hold must arrive in an import. TPolSettings carries a whole
 * set, which give writes to an import and settingsOf reads back, so that a check compares it as
 * one value. The later tests type bad text and look at the mark and the OK button, then open the
 * texturing dialog modally to see what it leaves behind.
 */
#include "buildings_trees/forms/UvxPMBuildingsPropertyPolyPOLForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "buildings_trees/forms/UvxPMBuildingsPropertyForm.h"
#include "ui/UButtonOwn.h"
#include "ui/UPalette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace vx;

namespace {

using BuildingsPropertyPolyPOLForm = test::TDialogTest;

// The test rows and settingsOf fill this by position, so the field order must not change without
// them. genmode 1 switches the line codes on; overwrite adds 1 for the eaves and 2 for the ridge.
struct TPolSettings {
    int32_t genmode;
    int32_t from, to, offsetTL, offsetFL;
    bool relative;
    int32_t overwrite;
    double hgtTL, hgtFL;
};

void give(TvxPMBuildingsPolyImportPOL& Aimport, const TPolSettings& Asettings) {
    Aimport.setGenmodeGeo(Asettings.genmode);
    Aimport.setCodeGL_from(Asettings.from);
    Aimport.setCodeGL_to(Asettings.to);
    Aimport.setCodeOffsetTL(Asettings.offsetTL);
    Aimport.setCodeOffsetFL(Asettings.offsetFL);
    Aimport.setHghtrelative(Asettings.relative);
    Aimport.setHghtoverwrite(Asettings.overwrite);
    Aimport.setHgtTL(Asettings.hgtTL);
    Aimport.setHgtFL(Asettings.hgtFL);
}

TPolSettings settingsOf(const TvxPMBuildingsPolyImportPOL& Aimport) {
    return {Aimport.getGenmodeGeo(),    Aimport.getCodeGL_from(),  Aimport.getCodeGL_to(),
            Aimport.getCodeOffsetTL(),  Aimport.getCodeOffsetFL(), Aimport.getHghtrelative(),
            Aimport.getHghtoverwrite(), Aimport.getHgtTL(),        Aimport.getHgtFL()};
}

// Heights are compared exactly, so 12.12345678 passes only if no digit is lost on the way through
// the text field.
bool operator==(const TPolSettings& Aa, const TPolSettings& Ab) {
    return Aa.genmode == Ab.genmode && Aa.from == Ab.from && Aa.to == Ab.to && Aa.offsetTL == Ab.offsetTL &&
           Aa.offsetFL == Ab.offsetFL && Aa.relative == Ab.relative && Aa.overwrite == Ab.overwrite &&
           Aa.hgtTL == Ab.hgtTL && Aa.hgtFL == Ab.hgtFL;
}

std::ostream& operator<<(std::ostream& Aout, const TPolSettings& As) {
    return Aout << As.genmode << " " << As.from << "-" << As.to << " " << As.offsetTL << " " << As.offsetFL
                << " " << As.relative << " " << As.overwrite << " " << As.hgtTL << " " << As.hgtFL;
}

bool marked(QLineEdit* Aedit) {
    return Aedit->palette().color(QPalette::Base) == toQColor(schemeMarkBack);
}

TEST_F(BuildingsPropertyPolyPOLForm, SettingsGoIntoTheControlsAndBack) {
    // Together the rows cover the overwrite values 0 to 3 and both code modes. The second has
    // overwrite 0 but heights of 2.125 and 7.5, so the values of disabled fields must come through
    // as well.
    const TPolSettings cases[] = {
        {0, 100, 9999, 10000, 20000, true, 3, 3.0, 6.0},
        {1, -5, 12, 300, 600, false, 0, 2.125, 7.5},
        {1, 1, 2, 3, 4, true, 1, 12.12345678, 0},
        {0, 0, 0, 0, 0, false, 2, 0.5, 1e4},
    };
    for (const TPolSettings& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        TvxPMBuildingsPolyImportPOL shown;
        give(shown, c);
        TvxPMBuildingsPropertyPolyPOLForm form(nullptr);
        form.setParameters(shown);
        EXPECT_EQ(form.changed(), 0u);
        EXPECT_EQ(form.CBcodegen->isChecked(), c.genmode == 1);
        EXPECT_EQ(form.ScodeGLA->text().toStdString(), std::to_string(c.from));
        EXPECT_EQ(form.CBhgtowTL->isChecked(), (c.overwrite & 1) != 0);
        EXPECT_EQ(form.CBhgtowFL->isChecked(), (c.overwrite & 2) != 0);
        // The controls take part as their check boxes say.
        EXPECT_EQ(form.ShgtTL->isEnabled(), (c.overwrite & 1) != 0);
        EXPECT_EQ(form.ShgtFL->isEnabled(), (c.overwrite & 2) != 0);
        for (QLineEdit* code : {form.ScodeGLA, form.ScodeGLB, form.ScodeTL, form.ScodeFL})
            EXPECT_EQ(code->isEnabled(), c.genmode == 1);
        EXPECT_TRUE(form.BOK->isEnabled());

        // A second import takes the values, since the first already holds the expected ones and
        // would hide a setter that is never called.
        TvxPMBuildingsPolyImportPOL written;
        form.makeParameters(written);
        EXPECT_EQ(settingsOf(written), c);
    }
}

TEST_F(BuildingsPropertyPolyPOLForm, TypedValuesAreWrittenWithEitherSeparator) {
    TvxPMBuildingsPolyImportPOL import;
    TvxPMBuildingsPropertyPolyPOLForm form(nullptr);
    form.setParameters(import);
    form.CBcodegen->setChecked(true);
    form.CBhgtowTL->setChecked(true);
    form.CBhgtowFL->setChecked(false);
    form.CBhgtrel->setChecked(false);
    // Comma and dot both separate decimals. The 8.5 is written even though the ridge box is clear.
    form.ShgtTL->setText("4,75");
    form.ShgtFL->setText("8.5");
    // Spaces are cut off, an empty field counts as 0 and $ starts a hexadecimal number, so $10
    // becomes 16.
    form.ScodeGLA->setText(" 7 ");
    form.ScodeGLB->setText("70");
    form.ScodeTL->setText("");
    form.ScodeFL->setText("$10");
    EXPECT_EQ(form.changed(), POL_FORM_EDITED);
    ASSERT_TRUE(form.BOK->isEnabled());
    form.makeParameters(import);
    EXPECT_EQ(settingsOf(import), (TPolSettings{1, 7, 70, 0, 16, false, 1, 4.75, 8.5}));
    EXPECT_TRUE(import.getChanged());
}

// A field that does not read is marked and keeps OK disabled; a field that takes no part is
// not judged, and its value stays the import's.
TEST_F(BuildingsPropertyPolyPOLForm, AFieldThatDoesNotReadIsMarkedAndBlocksOK) {
    TvxPMBuildingsPolyImportPOL import;
    // Codes on and overwrite 1 make all the fields but the ridge height take part, so each of the
    // other five can be tried below.
    give(import, {1, 100, 9999, 10000, 20000, true, 1, 3.0, 6.0});
    TvxPMBuildingsPropertyPolyPOLForm form(nullptr);
    form.setParameters(import);
    form.resize(420, 360);
    form.show();
    // The rows fail for different reasons: letters or a second separator, heights beyond the
    // single-precision limit of about 3.4e38, a fraction where an integer is due, and 99999999999
    // beyond the 32-bit limit of 2147483647.
    const struct {
        QLineEdit* edit;
        const char* text;
    } cases[] = {{form.ShgtTL, "3,5,1"},        {form.ShgtTL, "abc"},   {form.ShgtTL, "1e300"},
                 {form.ShgtTL, "-4e38"},        {form.ScodeGLA, "1.5"}, {form.ScodeGLB, "12x"},
                 {form.ScodeTL, "99999999999"}, {form.ScodeFL, "--1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString before = c.edit->text();
        c.edit->setText(c.text);
        EXPECT_TRUE(marked(c.edit));
        EXPECT_FALSE(form.BOK->isEnabled());
        // The mark is what the field paints behind its text.
        const QImage painted = uitest::grabbed(*c.edit);
        // Sampled 6 pixels from the right edge at half height, where these short texts, which
        // start at the left, do not reach.
        EXPECT_EQ(uitest::pixel(painted, painted.width() - 6, painted.height() / 2), schemeMarkBack);
        c.edit->setText(before);
        EXPECT_FALSE(marked(c.edit));
        EXPECT_TRUE(form.BOK->isEnabled());
    }
    // The ridge height takes no part while its box is clear.
    form.ShgtFL->setText("nonsense");
    EXPECT_FALSE(marked(form.ShgtFL));
    EXPECT_TRUE(form.BOK->isEnabled());
    // Nothing new is typed: ticking the box is enough to make the text already there count.
    form.CBhgtowFL->setChecked(true);
    EXPECT_TRUE(marked(form.ShgtFL));
    EXPECT_FALSE(form.BOK->isEnabled());
    // A ridge no single-precision coordinate holds is refused as the letters were, and is not
    // written back either.
    form.ShgtFL->setText("1e300");
    EXPECT_TRUE(marked(form.ShgtFL));
    EXPECT_FALSE(form.BOK->isEnabled());
    form.CBhgtowFL->setChecked(false);
    // 1e300 is still in the field. It no longer blocks OK, but makeParameters passes over it, so
    // the 6.0 given at the start remains.
    form.makeParameters(import);
    EXPECT_EQ(import.getHgtFL(), 6.0);
    EXPECT_EQ(import.getHghtoverwrite(), 1);
}

TEST_F(BuildingsPropertyPolyPOLForm, AnEditDisablesThePreviewAndAppliedTexturesDisableCancel) {
    TvxPMBuildingsPolyImportPOL import;
    TvxPMBuildingsPropertyPolyPOLForm form(nullptr);
    form.setParameters(import);
    bool preview = false;
    // Cancelled: nothing applied.
    uitest::answerModal<TvxPMBuildingsPropertyForm>(
        [&preview](TvxPMBuildingsPropertyForm& Atexturing) {
            // Read while the dialog is open, since it is a local object of frmAction and gone once
            // that returns.
            preview = Atexturing.BPreview->isEnabled();
            Atexturing.BCancel->event();
        },
        [&] { form.Bproperty->event(); });
    EXPECT_TRUE(preview);
    EXPECT_EQ(form.changed(), 0u);
    EXPECT_TRUE(form.BCancel->isEnabled());

    form.ScodeTL->setText("12");
    EXPECT_EQ(form.changed(), POL_FORM_EDITED);
    uitest::answerModal<TvxPMBuildingsPropertyForm>(
        [&preview](TvxPMBuildingsPropertyForm& Atexturing) {
            preview = Atexturing.BPreview->isEnabled();
            Atexturing.CBtexturing->setCurrentIndex(3);
            Atexturing.BOK->event();
        },
        [&] { form.Bproperty->event(); });
    EXPECT_FALSE(preview);
    // 1 | 2 = 3: the edit is still unwritten while the texturing is already applied.
    EXPECT_EQ(form.changed(), POL_FORM_EDITED | POL_FORM_TEXTURING_APPLIED);
    EXPECT_FALSE(form.BCancel->isEnabled());
    // makeParameters is not called in this test, so the material can only have come from the
    // texturing dialog.
    ASSERT_TRUE(import.hasMaterial());
    EXPECT_EQ(import.getOwnMaterial()->getTextureMode(), 3);
    EXPECT_EQ(form.windowTitle().toStdString(), "POL buildings");
}

} // namespace
