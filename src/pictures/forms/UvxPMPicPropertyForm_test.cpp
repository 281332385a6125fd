/*
 * Drives the picture property dialog as a user would and checks both what it shows and what
 * reaches the picture. The tests fill a form from a picture, change controls directly or by
 * simulated clicks, end it through the OK or Cancel button, and call makeParameters themselves
 * where values are to be stored. Colour choices come from a scripted dialog service, while real
 * picture and world files in a test directory serve the geo-reference and preview tests.
 */
#include "pictures/forms/UvxPMPicPropertyForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "core/UFileUtils.h"
#include "core/UTrustee.h"
#include "pictures/UBitmapTGA.h"
#include "pictures/UvxPMPicture.h"
#include "pictures/UvxPMPictures.h"
#include "project/UvxPMSectors.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UEditorForm.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSlider>

#include <memory>
#include <optional>
#include <string>

using namespace vx;

namespace {

constexpr int32_t MAX = TvxPMPicPropertyForm::TRACK_MAXIMUM;

// A colour dialog that picks what the test says, or is cancelled when it says nothing.
class TScriptedColours : public TCommonDialogServiceInterface {
public:
    // Stays in force for later openings until the test changes it; an empty value means cancel.
    std::optional<TColor> pick;
    // The colour the form passed in, kept to show that the dialog opens on the panel's current
    // colour. The start value -1 is no 24-bit colour, so it cannot be mistaken for one that was
    // offered.
    TColor offered = -1;
    int32_t opened = 0;
    bool fileDialog(QWidget*, const TFileDialogRequest&, std::vector<std::string>&) override { return false; }
    bool folderDialog(QWidget*, const std::string&, std::string&) override { return false; }
    bool colorDialog(QWidget*, TColor& Acolor, TCustomColors&) override {
        ++opened;
        // Recorded before Acolor may be overwritten by the pick.
        offered = Acolor;
        if (pick)
            Acolor = *pick;
        return pick.has_value();
    }
};

// Gives the tests a picture backed by files and a way to end the modal dialog. The directory and
// the project they use come from the base class.
class PicPropertyFormTest : public test::TDialogTest {
protected:
    // A loaded Targa picture 100 x 50 with 1 m pixels from (1000, 2000); with Aworld a
    // world file beside it (its geo-reference, which the dialog shows).
    std::unique_ptr<TvxPMPicture> loadedPicture(bool Aworld = true) {
        // World files give the centre of the upper left pixel. With 1 m pixels, 1000.5 puts the
        // left edge at 1000 and 2049.5 the top edge at 2050; 100 x 50 pixels then cover x 1000 to
        // 1100 and y 2000 to 2050.
        TBitmapTGA bitmap;
        bitmap.setBpp(3);
        bitmap.setSize(100, 50);
        const std::string path = m_dir.file("ortho.tga");
        EXPECT_EQ(bitmap.save(path, 1, true), 0);
        if (Aworld)
            m_dir.write("ortho.tfw", "1\n0\n0\n-1\n1000.5\n2049.5\n");
        auto picture = std::make_unique<TvxPMPicture>();
        picture->load(path, "");
        return picture;
    }

    // Presses the chosen button while exec is running and returns exec's result. It does not call
    // makeParameters, so a test that expects stored values has to do that next.
    static int32_t run(TvxPMPicPropertyForm& Aform, bool Aok) {
        int32_t result = 0;
        uitest::answerModal<TvxPMPicPropertyForm>(
            [Aok](TvxPMPicPropertyForm& Ashown) { (Aok ? Ashown.BOK : Ashown.BCancel)->event(); },
            [&] { result = Aform.exec(); });
        return result;
    }
};

// Each row goes through a full round trip: picture to controls, optional edits, OK, and controls
// back to picture.
TEST_F(PicPropertyFormTest, ValuesShownAndStoredBack) {
    struct Case {
        const char* what;
        bool trans;
        uint32_t transcol;
        int32_t level, flags;
        // shown
        int32_t tolerance, levelPos;
        TColor panel;
        // changed in the dialog (-1: left alone)
        int32_t setTolerance, setLevel;
        int setInclude; // -1 left alone, 0 or 1
        // stored
        uint32_t storedTranscol;
        int32_t storedLevel, storedFlags;
    };
    // Stored values follow from the slider scaling. Tolerance position 25 gives 25 * 254 / 100 + 1
    // = 64, which is 0x40 in the top byte; level position 50 gives 50 * 255 / 100 = 127. Rows that
    // start with tolerance byte 0 and leave the slider alone expect byte 1 afterwards.
    const Case cases[] = {
        {"transcol 0", false, 0, 0, 1, 0, 0, clBlack, -1, -1, -1, 0x01000000u, 0, 1},
        {"level 255 at the maximum", false, 0, 255, 1, 0, MAX, clBlack, -1, -1, -1, 0x01000000u, 255, 1},
        {"position 50 of 100", false, 0, 0, 1, 0, 0, clBlack, -1, 50, -1, 0x01000000u, 127, 1},
        // Red 0x12, green 0x34, blue 0x56; the tolerance byte 128 opens at 50 and comes back.
        {"colour and tolerance", true, 0x80123456u, 128, 1, 50, 50, 0x563412, -1, -1, -1, 0x80123456u, 127,
         1},
        {"highest tolerance", true, 0xFF0000FFu, 0, 1, MAX, 0, 0xFF0000, -1, -1, -1, 0xFF0000FFu, 0, 1},
        {"tolerance typed", true, 0x00123456u, 0, 1, 0, 0, 0x563412, 25, -1, -1, 0x40123456u, 0, 1},
        {"other flag bits kept", false, 0, 0, 7, 0, 0, clBlack, -1, -1, 0, 0x01000000u, 0, 6},
        {"extent flag set again", false, 0, 0, 6, 0, 0, clBlack, -1, -1, 1, 0x01000000u, 0, 7},
    };
    for (const Case& c : cases) {
        // A fresh picture and form per row, so no slider position or flag carries over from the
        // row before.
        TvxPMPictureKept picture;
        picture.setTrans(c.trans);
        picture.setTranscol(static_cast<int32_t>(c.transcol));
        picture.setLevel(c.level);
        picture.setFlags(c.flags);
        TvxPMPicPropertyForm form(nullptr, *m_project);
        form.setParameters(picture);
        EXPECT_EQ(form.CBColTrs->isChecked(), c.trans) << c.what;
        EXPECT_EQ(form.TBColTrsTol->value(), c.tolerance) << c.what;
        EXPECT_EQ(form.TBtransparency->value(), c.levelPos) << c.what;
        EXPECT_EQ(form.PColTrs->color(), c.panel) << c.what;
        EXPECT_EQ(form.CBccinclude->isChecked(), (c.flags & 1) != 0) << c.what;
        // Also covers rows where the level stays at position 0, for which the slider itself sends
        // no change signal.
        EXPECT_EQ(form.TBtransparency->toolTip(), QString::number(c.levelPos)) << c.what;
        if (c.setTolerance >= 0)
            form.TBColTrsTol->setValue(c.setTolerance);
        if (c.setLevel >= 0)
            form.TBtransparency->setValue(c.setLevel);
        if (c.setInclude >= 0)
            form.CBccinclude->setChecked(c.setInclude == 1);
        // Checked after the edits, so it shows that moving the slider refreshes the tip without a
        // further call.
        EXPECT_EQ(form.TBColTrsTol->toolTip(), QString::number(form.TBColTrsTol->value())) << c.what;
        ASSERT_EQ(run(form, true), DIALOG_OK);
        form.makeParameters();
        EXPECT_EQ(picture.getTrans(), c.trans) << c.what;
        EXPECT_EQ(static_cast<uint32_t>(picture.getTranscol()), c.storedTranscol) << c.what;
        EXPECT_EQ(picture.getLevel(), c.storedLevel) << c.what;
        EXPECT_EQ(picture.getFlags(), c.storedFlags) << c.what;
    }
}

// Changes the controls, including a colour pick that ticks the transparency box, and then cancels.
// The picture must keep its values and also its unchanged mark.
TEST_F(PicPropertyFormTest, CancelChangesNothing) {
    TScriptedColours colours;
    colours.pick = 0x00FF00;
    // Declared after colours and therefore destroyed before it, so the service is never left
    // registered with a dead object.
    uitest::TScopedCommonDialogService scoped(&colours);
    TvxPMPictureKept picture;
    picture.setTranscol(static_cast<int32_t>(0x80123456u));
    picture.setLevel(10);
    picture.setFlags(1);
    // The setters above may mark the picture as changed, so the mark is cleared here; otherwise
    // the last check could not tell whether the form had written anything.
    picture.setUnChanged();
    TvxPMPicPropertyForm form(nullptr, *m_project);
    form.setParameters(picture);
    form.TBtransparency->setValue(90);
    form.TBColTrsTol->setValue(3);
    form.CBccinclude->setChecked(false);
    // Runs the same path as a click on the panel, without showing the form.
    form.frmAktionen(form.PColTrs);
    EXPECT_EQ(run(form, false), DIALOG_CANCEL);
    EXPECT_FALSE(picture.getTrans());
    EXPECT_EQ(static_cast<uint32_t>(picture.getTranscol()), 0x80123456u);
    EXPECT_EQ(picture.getLevel(), 10);
    EXPECT_EQ(picture.getFlags(), 1);
    EXPECT_FALSE(picture.getChanged());
}

// Follows one colour through display, a cancelled choice, an accepted choice and storage.
TEST_F(PicPropertyFormTest, PanelPaintsTheColourAndTheColourDialogChoosesIt) {
    TScriptedColours colours;
    uitest::TScopedCommonDialogService scoped(&colours);
    TvxPMPictureKept picture;
    // The picture keeps red in the high colour byte and the panel keeps it in the low one, so
    // 0x123456 is expected on the panel as 0x563412.
    picture.setTranscol(0x00123456);
    TvxPMPicPropertyForm form(nullptr, *m_project);
    form.setParameters(picture);
    form.show();
    const QImage painted = uitest::grabbed(*form.PColTrs);
    // Sampled at the centre, away from the outline drawn in the text colour.
    EXPECT_EQ(uitest::pixel(painted, painted.width() / 2, painted.height() / 2), 0x563412);
    EXPECT_FALSE(form.CBColTrs->isChecked());

    // Cancelled: nothing changes.
    uitest::click(form.PColTrs, QPoint(5, 5));
    EXPECT_EQ(colours.opened, 1);
    EXPECT_EQ(colours.offered, 0x563412);
    EXPECT_EQ(form.PColTrs->color(), 0x563412);
    EXPECT_FALSE(form.CBColTrs->isChecked());

    // A colour picked: the panel shows it and the transparent colour is switched on.
    colours.pick = 0x0000FF;
    uitest::click(form.PColTrs, QPoint(5, 5));
    EXPECT_EQ(colours.opened, 2);
    EXPECT_EQ(form.PColTrs->color(), 0x0000FF);
    EXPECT_TRUE(form.CBColTrs->isChecked());
    const QImage repainted = uitest::grabbed(*form.PColTrs);
    EXPECT_EQ(uitest::pixel(repainted, repainted.width() / 2, repainted.height() / 2), 0x0000FF);
    form.makeParameters();
    EXPECT_TRUE(picture.getTrans());
    // The panel's 0x0000FF becomes 0xFF0000 in the picture, and the tolerance slider at 0 adds the
    // top byte 0x01.
    EXPECT_EQ(static_cast<uint32_t>(picture.getTranscol()), 0x01FF0000u)
        << "pure red, red and blue exchanged";
}

// Covers three states: no world file, a world file that opens in the editor, and one deleted while
// the form is open.
TEST_F(PicPropertyFormTest, GeoReferenceButtonShowsTheFileReadOnly) {
    {
        auto without = loadedPicture(false);
        TvxPMPicPropertyForm form(nullptr, *m_project);
        form.setParameters(*without);
        EXPECT_FALSE(form.Btfw->isEnabled());
    }
    auto picture = loadedPicture(true);
    ASSERT_TRUE(picture->hasData());
    TvxPMPicPropertyForm form(nullptr, *m_project);
    form.setParameters(*picture);
    EXPECT_EQ(form.windowTitle().toStdString(),
              resourceText(TEXT_PICTURE_DIALOG_CAPTION, {picture->getName()}));
    ASSERT_TRUE(form.Btfw->isEnabled());
    std::string shown;
    bool readOnly = false;
    uitest::answerModal<TEditorForm>(
        [&](TEditorForm& Aeditor) {
            // Trimming removes the final line break, which is why the expected text below ends
            // without one.
            shown = Aeditor.MText()->toPlainText().trimmed().toStdString();
            readOnly = Aeditor.MText()->isReadOnly();
            // Ends the editor's modal loop; without it the press on the button would not return.
            Aeditor.close();
        },
        [&] { form.Btfw->event(); });
    EXPECT_EQ(shown, "1\n0\n0\n-1\n1000.5\n2049.5");
    EXPECT_TRUE(readOnly);

    // Gone meanwhile: the button does nothing (a window would fail the guarded wait).
    fileDeleteRetry(m_dir.file("ortho.tfw"));
    // The button is still enabled because that state was set in setParameters, so this press
    // reaches the check for the file's existence.
    form.Btfw->event();
}

// Places one sector inside the picture and one beyond it, and expects only the first to lose its
// preview although no value was edited.
TEST_F(PicPropertyFormTest, OkDropsThePreviewsOfCoveredSectors) {
    TvxPMSectors& sectors = m_project->getSectors();
    // The picture covers x 1000 to 1100 and y 2000 to 2050. The first box lies wholly within that;
    // the second starts at x = 1200, 100 m past the right edge.
    const TFloat2d boxes[][2] = {{{1010, 2010}, {1050, 2040}}, {{1200, 2000}, {1250, 2050}}};
    for (const auto& box : boxes) {
        auto sector =
            std::make_unique<TvxPMDBSector>(1, sectors.getSectorCount() + 1, box[0], box[1], 1, 1, 64, 64);
        // Set before the sector is moved into the list, since the local pointer is null
        // afterwards.
        sector->m_previewId = sectors.getPreviews().addDefault(box[0], box[1], 4, 4);
        sectors.addSector(std::move(sector));
    }
    auto picture = loadedPicture();
    TvxPMPicPropertyForm form(nullptr, *m_project);
    form.setParameters(*picture);
    ASSERT_EQ(run(form, true), DIALOG_OK);
    form.makeParameters();
    // Sectors are looked up by the numbers given above, starting at 1. A preview id of 0 means
    // that the sector has none.
    EXPECT_EQ(sectors.getSector(1)->m_previewId, 0);
    EXPECT_NE(sectors.getSector(2)->m_previewId, 0);
}

} // namespace
