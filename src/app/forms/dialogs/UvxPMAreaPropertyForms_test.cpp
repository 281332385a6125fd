/*
 * Runs the rectangle and the outline property dialogs as modal dialogs and compares areas before
 * and after. A scripted answer presses buttons while exec() is running, including the ones that
 * open nested sub-dialogs, and makeParameters then writes the result back. The cases set the two
 * ways of editing apart: a confirmed sub-dialog of the rectangle dialog reaches only its copy, one
 * of the outline dialog reaches the area at once. The extent buttons measure the fixture's
 * project, which is empty at first and then filled under write guards.
 */
#include "app/forms/dialogs/UvxPMAreaPropertyForms.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "ProjectTestSources.h"
#include "app/forms/dialogs/UvxPMCombPropertyForm.h"
#include "core/UTrustee.h"
#include "pictures/UvxPMPictures.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMVertices.h"
#include "project/forms/UvxPMFormControls.h"
#include "project/forms/UvxPMGridPropertyForm.h"
#include "ui/UButtonOwn.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

using namespace vx;

namespace {

// A picture covering a box, without an image.
class TBoxPicture : public TvxPMPictureAbstract {
public:
    TBoxPicture(const TFloat2d& Amin, const TFloat2d& Amax) : m_min(Amin), m_max(Amax) {}
    std::string getName() const override { return "box"; }
    // Returns true without an image behind it, so the box given to the constructor takes part when
    // the extent of the pictures is measured.
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) const override {
        gmin = m_min;
        gmax = m_max;
        return true;
    }
    void getPixels(int32_t& pixelsx, int32_t& pixelsy) const override { pixelsx = pixelsy = 1; }
    std::string getFileExtanders() const override { return "*.box"; }
    bool hasData() const override { return true; }
    void load(const std::string&, const std::string&) override {}
    void doneConvert() override {}

private:
    TFloat2d m_min;
    TFloat2d m_max;
};

// A pair compares member by member and is printed by gtest with both values when an expectation
// fails.
std::pair<double, double> xy(const TFloat2d& Ap) {
    return {Ap.x, Ap.y};
}

class AreaPropertyFormTest : public test::TDialogTest {
protected:
    // A rectangle with every override switched on and records of its own.
    static std::unique_ptr<TvxPMAreaRectangle> seededRectangle() {
        auto area = std::make_unique<TvxPMAreaRectangle>("North");
        // The fractions here and in the cell size are sums of powers of two, so a trip through the
        // dialog's texts can be compared exactly, without a tolerance.
        area->setGmin(makeFloat2d(100.25, -20.5));
        area->setGmax(makeFloat2d(300.125, 40.0));
        area->setComplete(false);
        area->setPropgeo(true);
        area->setGeo(AREA_GEO_REMOVE);
        area->setPropcell(true);
        area->setCell({1, 0.125, 2.5});
        area->setProptex(true);
        area->setTex({1, 1024, 512});
        area->setPropcomb(true);
        // Neighbouring fields differ (4 and 5, 6.5 and 7.5, 64 and 128), so an x and y mixed up on
        // the way would show in a comparison.
        area->setCombine({3, 4, 5, 6.5, 7.5, 64, 128, 1, 2, 3, 256});
        // Clears the change mark after the setters, so a later getChanged() speaks only of what a
        // dialog did to the area.
        area->setUnChanged();
        return area;
    }

    // Compares the name and the override settings but not the corners, which the callers check on
    // their own through xy().
    static void expectSameSettings(const TvxPMAreaAbstract& Aexpected, const TvxPMAreaAbstract& Aactual) {
        EXPECT_EQ(Aactual.getName(), Aexpected.getName());
        EXPECT_EQ(Aactual.getComplete(), Aexpected.getComplete());
        EXPECT_EQ(Aactual.getPropgeo(), Aexpected.getPropgeo());
        EXPECT_EQ(Aactual.getGeo(), Aexpected.getGeo());
        EXPECT_EQ(Aactual.getPropcell(), Aexpected.getPropcell());
        EXPECT_EQ(Aactual.getCell(), Aexpected.getCell());
        EXPECT_EQ(Aactual.getProptex(), Aexpected.getProptex());
        EXPECT_EQ(Aactual.getTex(), Aexpected.getTex());
        EXPECT_EQ(Aactual.getPropcomb(), Aexpected.getPropcomb());
        EXPECT_EQ(Aactual.getCombine(), Aexpected.getCombine());
    }

    template <class TForm>
    static int32_t runAnswered(TForm& Aform, const std::function<void(TForm&)>& Ascript) {
        // The script is handed over together with the call of exec(), because exec() returns only
        // after the dialog has ended; the script itself must therefore press a button that ends
        // the run. If exec() is never reached, the result stays -1.
        int32_t result = -1;
        uitest::answerModal<TForm>(Ascript, [&] { result = Aform.exec(); });
        return result;
    }
};

TEST_F(AreaPropertyFormTest, RectanglesComeBackFromAnUntouchedOkAndSwappedCornersAreSorted) {
    std::unique_ptr<TvxPMAreaRectangle> seeded = seededRectangle();
    TvxPMAreaRectangle area;
    // The dialog works with this second area, so the seeded one stays untouched as the reference
    // for the comparison.
    area.assign(*seeded);
    TvxPMRectanglePropertyForm form(nullptr, m_project.get());
    form.setParameters(area);
    EXPECT_TRUE(form.windowTitle().contains("North"));
    EXPECT_EQ(form.SRPminx->text(), "100.25");
    EXPECT_EQ(runAnswered<TvxPMRectanglePropertyForm>(form, [](auto& Ashown) { Ashown.BOK->event(); }),
              DIALOG_OK);
    form.makeParameters(area);
    expectSameSettings(*seeded, area);
    EXPECT_EQ(xy(area.getGmin()), xy(seeded->getGmin()));
    EXPECT_EQ(xy(area.getGmax()), xy(seeded->getGmax()));

    // Corners typed the wrong way round, with either decimal separator.
    form.setParameters(area);
    form.SRPminx->setText("500,5");
    form.SRPmaxx->setText("-10");
    form.SRPminy->setText("7");
    // An unreadable text counts as 0, so y is typed as 7 and 0 and comes back as 0 and 7, while x
    // is typed as 500.5 and -10 and comes back as -10 and 500.5.
    form.SRPmaxy->setText("x");
    form.SRPName->setText("South");
    form.CBRPPartial->setChecked(false);
    // The position in the list is the mode's own value, so the constant can be used as the index.
    form.CBPGeoMode->setCurrentIndex(AREA_GEO_ADD);
    form.makeParameters(area);
    EXPECT_EQ(xy(area.getGmin()), std::make_pair(-10.0, 0.0));
    EXPECT_EQ(xy(area.getGmax()), std::make_pair(500.5, 7.0));
    EXPECT_EQ(area.getName(), "South");
    // The check box shows the reverse of the stored flag: unchecking partial sectors makes the
    // area complete.
    EXPECT_TRUE(area.getComplete());
    EXPECT_EQ(area.getGeo(), AREA_GEO_ADD);
}

TEST_F(AreaPropertyFormTest, CheckBoxesEnableTheirControls) {
    TvxPMAreaRectangle area("plain");
    TvxPMRectanglePropertyForm rectangle(nullptr, m_project.get());
    rectangle.setParameters(area);
    TvxPMAreaRectangle other("plain");
    TvxPMOutlinePropertyForm outline(nullptr, m_project.get());
    outline.setParameters(other);
    // Both dialogs inherit the block and its check boxes, so the same checks run through the base
    // class pointer.
    for (TvxPMAreaPropertyBlockForm* form : {static_cast<TvxPMAreaPropertyBlockForm*>(&rectangle),
                                             static_cast<TvxPMAreaPropertyBlockForm*>(&outline)}) {
        const std::pair<QCheckBox*, QWidget*> pairs[] = {{form->CBPGeo, form->CBPGeoMode},
                                                         {form->CBPCells, form->BRPCells},
                                                         {form->CBPTexs, form->BRPTexs},
                                                         {form->CBPComb, form->BRPComb}};
        for (const auto& [check, control] : pairs) {
            // The plain area has no override switched on, so each control starts disabled, and
            // setChecked() alone must enable it through the dialog's event handler.
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
            check->setChecked(true);
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        }
    }
    // Filling the dialog runs the handler only once, at the end: a seeded area shows its
    // switches enabled without any sub-dialog having been opened.
    std::unique_ptr<TvxPMAreaRectangle> seeded = seededRectangle();
    rectangle.setParameters(*seeded);
    EXPECT_TRUE(rectangle.BRPComb->isEnabled());
    EXPECT_FALSE(rectangle.changed());
}

TEST_F(AreaPropertyFormTest, CancellingTheRectangleDialogDiscardsConfirmedSubDialogs) {
    std::unique_ptr<TvxPMAreaRectangle> area = seededRectangle();
    TvxPMRectanglePropertyForm form(nullptr, m_project.get());
    form.setParameters(*area);
    const int32_t result =
        runAnswered<TvxPMRectanglePropertyForm>(form, [](TvxPMRectanglePropertyForm& Ashown) {
            // The inner answer is set up while the outer dialog is still running, because
            // BRPCells->event() does not return until the cell dialog has been closed by its own
            // OK.
            uitest::answerModal<TvxPMCellPropertyForm>(
                [](TvxPMCellPropertyForm& Acell) {
                    EXPECT_TRUE(Acell.RGPType->isEnabled()) << "areas may follow the default";
                    EXPECT_EQ(Acell.SGPCellSizeX->text(), "0.125");
                    Acell.SGPCellSizeX->setText("4");
                    Acell.BOK->event();
                },
                [&] { Ashown.BRPCells->event(); });
            EXPECT_TRUE(Ashown.changed());
            // Only the x size was typed over: 0.125 became 4, while the leading 1 and the y size
            // 2.5 came through the sub-dialog unchanged.
            EXPECT_EQ(Ashown.copy().getCell(), (TvxPMCellProperty{1, 4.0, 2.5}));
            Ashown.BCancel->event();
        });
    EXPECT_EQ(result, DIALOG_CANCEL);
    // Without a call of makeParameters the area keeps its 0.125 and is not marked as changed,
    // although the copy already held 4.
    EXPECT_EQ(area->getCell(), (TvxPMCellProperty{1, 0.125, 2.5}));
    EXPECT_FALSE(area->getChanged());
}

TEST_F(AreaPropertyFormTest, TheOutlineDialogChangesTheAreaAtOnceAndCannotBeCancelledThen) {
    std::unique_ptr<TvxPMAreaRectangle> area = seededRectangle();
    TvxPMOutlinePropertyForm form(nullptr, m_project.get());
    form.setParameters(*area);
    EXPECT_TRUE(form.BCancel->isEnabled());
    const int32_t result = runAnswered<TvxPMOutlinePropertyForm>(form, [&](TvxPMOutlinePropertyForm& Ashown) {
        // A cancelled sub-dialog changes nothing.
        uitest::answerModal<TvxPMTexPropertyForm>([](TvxPMTexPropertyForm& Atex) { Atex.BCancel->event(); },
                                                  [&] { Ashown.BRPTexs->event(); });
        EXPECT_TRUE(Ashown.BCancel->isEnabled());
        uitest::answerModal<TvxPMCombPropertyForm>(
            [](TvxPMCombPropertyForm& Acomb) {
                // The seeded record holds 1 here, so finding 3 afterwards proves that the
                // sub-dialog's value arrived.
                Acomb.CBCombGeo->setCurrentIndex(3);
                Acomb.BOK->event();
            },
            [&] { Ashown.BRPComb->event(); });
        EXPECT_EQ(area->getCombine().geoaction, 3) << "in the area before the dialog is closed";
        EXPECT_TRUE(area->getChanged());
        EXPECT_FALSE(Ashown.BCancel->isEnabled());
        // Neither Escape nor closing ends the run now.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&Ashown, &escape);
        Ashown.close();
        // The run must still be going on here; otherwise the OK below would not be what ends it,
        // and the result could not tell the two apart.
        EXPECT_TRUE(Ashown.runsModally());
        Ashown.CBPComb->setChecked(false);
        Ashown.BOK->event();
    });
    EXPECT_EQ(result, DIALOG_OK);
    form.makeParameters();
    EXPECT_FALSE(area->getPropcomb());
    // Switching the override off does not erase its record: the 3 stays in the area while
    // getPropcomb() is false.
    EXPECT_EQ(area->getCombine().geoaction, 3);
}

TEST_F(AreaPropertyFormTest, ExtentButtonsTakeTheQueriesCornersWhateverTheyAnswer) {
    TvxPMAreaRectangle area("extent");
    TvxPMRectanglePropertyForm form(nullptr, m_project.get());
    form.setParameters(area);
    // Reads the four boxes afresh on each call, in the order min x, min y, max x, max y, which the
    // expected lists below follow.
    const auto corners = [&form] {
        return std::vector<std::string>{
            form.SRPminx->text().toStdString(), form.SRPminy->text().toStdString(),
            form.SRPmaxx->text().toStdString(), form.SRPmaxy->text().toStdString()};
    };
    // Nothing to measure: both corners become the empty extent's point.
    form.SRPminx->setText("99");
    form.BRPPoints->event();
    EXPECT_EQ(corners(), (std::vector<std::string>{"0", "0", "0", "0"}));
    form.SRPmaxy->setText("99");
    form.BRPPics->event();
    EXPECT_EQ(corners(), (std::vector<std::string>{"0", "0", "0", "0"}));

    {
        // The guard lives only in this block, so the write lock is released before the button
        // below starts its query.
        TvxPMVertices& vertices = m_project->getVertices();
        TWriteGuard guard(vertices);
        vertices.addVertex(
            std::make_unique<test::TBoxSource>(makeFloat2d(10.12345, 20), makeFloat2d(30, 40.5)));
        vertices.addVertex(std::make_unique<test::TBoxSource>(makeFloat2d(-5, 25), makeFloat2d(15, 45)));
    }
    form.BRPPoints->event();
    // The corners enclose both boxes, each taken on its own: x from the smaller of 10.12345 and -5
    // to the larger of 30 and 15, y from the smaller of 20 and 25 to the larger of 40.5 and 45.
    EXPECT_EQ(corners(), (std::vector<std::string>{"-5", "20", "30", "45"}));
    // A cast to a reference throws std::bad_cast if the project holds another type, so the test
    // fails here instead of going on with a null pointer.
    auto& pictures = dynamic_cast<TvxPMPictures&>(m_project->getPictures());
    {
        TWriteGuard guard(pictures);
        pictures.addPicture(std::make_unique<TBoxPicture>(makeFloat2d(1.0006, 2), makeFloat2d(3, 4)));
    }
    form.BRPPics->event();
    // The pictures' extent replaces the one of the vertices rather than being joined with it, and
    // 1.0006 is shown rounded to three decimals as 1.001.
    EXPECT_EQ(corners(), (std::vector<std::string>{"1.001", "2", "3", "4"}));
}

} // namespace
