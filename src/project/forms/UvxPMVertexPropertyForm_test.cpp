#include "project/forms/UvxPMVertexPropertyForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "GrownFormTest.h"
#include "core/UProcessLogInterface.h"
#include "core/UTrustee.h"
#include "project/UvxPMVertexImport.h"
#include "project/forms/UvxPMFormControls.h"
#include "project/forms/UvxPMGridPropertyForm.h"
#include "project/forms/UvxPMVertexNewForm.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>

using namespace vx;

namespace {

// Answers every file dialog with the files set, or as cancelled when there are none.
class TScriptedFiles final : public TCommonDialogServiceInterface {
public:
    // Stays in force for later dialogs until a test sets it anew; empty means the user cancelled.
    std::vector<std::string> files;
    // One entry per file dialog opened, cancelled ones included, so its size also counts the
    // calls.
    std::vector<std::string> filters;
    bool fileDialog(QWidget*, const TFileDialogRequest& Arequest, std::vector<std::string>& Afiles) override {
        filters.push_back(Arequest.filter);
        Afiles = files;
        return !files.empty();
    }
    bool folderDialog(QWidget*, const std::string&, std::string&) override { return false; }
    bool colorDialog(QWidget*, TColor&, TCustomColors&) override { return false; }
};

class VertexPropertyFormTest : public test::TDialogTest {
protected:
    // Declared before m_scopedFiles, which holds its address and so must be destroyed first.
    TScriptedFiles m_files;
    uitest::TScopedCommonDialogService m_scopedFiles{&m_files};
    TvxPMVertexImportBase m_source;
    // Both outline files repeat their first point at the end. That closes them, and load refuses
    // an outline that is not closed.
    std::string m_square = m_dir.write("square.txt", "0 0\n5 0\n5 5\n0 0\n");
    std::string m_triangle = m_dir.write("triangle.txt", "10 10\n20 10\n15 20\n10 10\n");

    VertexPropertyFormTest() {
        const std::string points = m_dir.write("points.xyz", "1 1 10\n12 12 20\n30 30 30\n");
        TWriteGuard guard(m_source);
        m_source.load(points);
        // Loading is preparation, so the source starts each test marked as unchanged.
        m_source.setUnChanged();
    }

    TvxPMVertexExceptions& outlines() { return m_source.getExceptions(); }
    // Outlines get their numbers in the order of the calls, the first being 1. A failed ASSERT_EQ
    // leaves only this helper, and the test itself goes on.
    void addOutline(const std::string& Afile, int32_t Amode) {
        auto outline = std::make_unique<TvxPMVertexException>();
        outline->setKsmode(Amode);
        ASSERT_EQ(outline->load(Afile), 0);
        outlines().addException(std::move(outline));
    }
    std::vector<std::string> outlineFiles() {
        std::vector<std::string> names;
        // Only the last part of the path is compared, because the stored name is relative to the
        // current folder and would differ from run to run.
        for (int32_t i = 1; i <= outlines().getExceptionCount(); ++i)
            names.push_back(std::filesystem::path(outlines().getException(i)->getFilename()).filename());
        return names;
    }
    static std::vector<std::string> listed(const TvxPMVertexPropertyForm& Aform) {
        std::vector<std::string> names;
        for (int i = 0; i < Aform.CBOutlines->count(); ++i)
            names.push_back(std::filesystem::path(Aform.CBOutlines->itemText(i).toStdString()).filename());
        return names;
    }
    static bool deleteEnabled(TvxPMVertexPropertyForm& Aform) {
        return Aform.buttons->buttons().search(VERTEX_OUTLINE_DELETE)->enable;
    }
    static void pressEscape(QWidget& Aform) {
        // sendEvent delivers the key at once and does not take ownership, so the event can live on
        // the stack.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&Aform, &key);
    }
};

TEST_F(VertexPropertyFormTest, TheListShowsTheOutlinesAndTheModeBoxTheChosenOnesMode) {
    addOutline(m_square, 0);
    addOutline(m_triangle, 1);
    TvxPMVertexPropertyForm form(nullptr, &m_project->getSectors());
    form.setParameters(m_source);
    EXPECT_NE(form.windowTitle().toStdString().find("points.xyz"), std::string::npos);
    EXPECT_EQ(listed(form), (std::vector<std::string>{"square.txt", "triangle.txt"}));
    EXPECT_EQ(form.CBOutlines->currentIndex(), 0);
    EXPECT_FALSE(form.CBOLKSMode->isChecked());
    EXPECT_TRUE(form.CBOLKSMode->isEnabled());
    EXPECT_TRUE(deleteEnabled(form));
    EXPECT_TRUE(form.BCancel->isEnabled());

    // Choosing an outline shows its mode and changes nothing.
    form.CBOutlines->setCurrentIndex(1);
    EXPECT_TRUE(form.CBOLKSMode->isChecked());
    EXPECT_EQ(form.actions(), 0);
    EXPECT_TRUE(form.BCancel->isEnabled());

    // The box sets the chosen outline's mode only, and from then on Cancel is gone.
    form.CBOLKSMode->click();
    EXPECT_EQ(outlines().getException(2)->getKsmode(), 0);
    EXPECT_EQ(outlines().getException(1)->getKsmode(), 0);
    EXPECT_EQ(form.actions(), VERTEX_ACTION_OUTLINES);
    EXPECT_FALSE(form.BCancel->isEnabled());
    EXPECT_TRUE(m_source.getChanged());
    // Outline 1 has mode 0, so the box is cleared first and the click then sets mode 1.
    form.CBOutlines->setCurrentIndex(0);
    form.CBOLKSMode->click();
    EXPECT_EQ(outlines().getException(1)->getKsmode(), 1);

    // Shown anew, the list keeps the chosen entry and the box its outline's mode.
    form.CBOutlines->setCurrentIndex(1);
    form.updateOutlines();
    EXPECT_EQ(form.CBOutlines->currentIndex(), 1);
    EXPECT_FALSE(form.CBOLKSMode->isChecked());
    EXPECT_EQ(outlines().getException(2)->getKsmode(), 0);
}

TEST_F(VertexPropertyFormTest, WithoutAnOutlineTheModeBoxAndDeleteAreDisabled) {
    TvxPMVertexPropertyForm form(nullptr, &m_project->getSectors());
    form.setParameters(m_source);
    EXPECT_EQ(form.CBOutlines->count(), 0);
    EXPECT_FALSE(form.CBOLKSMode->isEnabled());
    EXPECT_FALSE(deleteEnabled(form));
    // Called directly, as the button is disabled. The list index is -1, so nothing is deleted and
    // no action bit is set.
    form.frmButtonsClick(VERTEX_OUTLINE_DELETE);
    EXPECT_EQ(form.actions(), 0);
    EXPECT_TRUE(form.BCancel->isEnabled());
}

TEST_F(VertexPropertyFormTest, AnAddedOutlineTakesTheBoxsModeAndAnUnreadableOneIsLoggedAndLeftOut) {
    {
        // A cancelled file dialog and outlines that cannot be read (one that is not closed, one
        // that is gone) change nothing, and Cancel stays.
        TvxPMVertexPropertyForm form(nullptr, &m_project->getSectors());
        form.setParameters(m_source);
        // m_files.files is still empty, so this first call is the cancelled dialog.
        form.frmButtonsClick(VERTEX_OUTLINE_ADD);
        const std::string unreadable[] = {m_dir.write("open.txt", "0 0\n5 0\n5 5\n"), m_dir.file("gone.txt")};
        for (const std::string& file : unreadable) {
            m_files.files = {file};
            form.frmButtonsClick(VERTEX_OUTLINE_ADD);
        }
        EXPECT_EQ(outlines().getExceptionCount(), 0);
        EXPECT_EQ(form.CBOutlines->count(), 0);
        EXPECT_EQ(form.actions(), 0);
        EXPECT_TRUE(form.BCancel->isEnabled());
        const std::vector<std::string> errors = m_log.lines(PROCESSLOG_ERROR);
        // Two errors for three dialogs: cancelling logs nothing, and each unreadable file logs one
        // line.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find("open.txt"), std::string::npos);
        EXPECT_NE(errors[1].find("gone.txt"), std::string::npos);
        // The dialog was opened three times, once cancelled and twice with an unreadable file.
        ASSERT_EQ(m_files.filters.size(), 3u);
        EXPECT_EQ(m_files.filters[0], getDialogFilter(OUTLINE_FILE_PATTERNS));
    }
    TvxPMVertexPropertyForm form(nullptr, &m_project->getSectors());
    form.setParameters(m_source);
    m_files.files = {m_square};
    form.frmButtonsClick(VERTEX_OUTLINE_ADD);
    EXPECT_EQ(outlineFiles(), (std::vector<std::string>{"square.txt"}));
    EXPECT_EQ(listed(form), outlineFiles());
    EXPECT_EQ(form.actions(), VERTEX_ACTION_OUTLINES);
    EXPECT_FALSE(form.BCancel->isEnabled());
    EXPECT_TRUE(deleteEnabled(form));
    // The stored name is relative to the current folder, and reads again.
    const std::string stored = outlines().getException(1)->getFilename();
    EXPECT_TRUE(std::filesystem::equivalent(stored, m_square)) << stored;
    EXPECT_TRUE(std::filesystem::path(stored).is_relative()) << stored;
    // The outline holds its points as well as its name.
    EXPECT_NE(outlines().getException(1)->getOutline(), nullptr);

    // The click gives the first outline mode 1 and leaves the box checked, and that is the mode
    // the next added outline takes.
    form.CBOLKSMode->click();
    m_files.files = {m_triangle};
    form.frmButtonsClick(VERTEX_OUTLINE_ADD);
    EXPECT_EQ(outlineFiles(), (std::vector<std::string>{"square.txt", "triangle.txt"}));
    EXPECT_EQ(outlines().getException(2)->getKsmode(), 1);
}

TEST_F(VertexPropertyFormTest, DeleteRemovesTheChosenOutline) {
    addOutline(m_square, 0);
    addOutline(m_triangle, 1);
    TvxPMVertexPropertyForm form(nullptr, &m_project->getSectors());
    form.setParameters(m_source);
    // The last entry is chosen, so after the deletion its index no longer exists and the dialog
    // has to fall back to entry 0.
    form.CBOutlines->setCurrentIndex(1);
    form.frmButtonsClick(VERTEX_OUTLINE_DELETE);
    EXPECT_EQ(outlineFiles(), (std::vector<std::string>{"square.txt"}));
    EXPECT_EQ(listed(form), outlineFiles());
    EXPECT_EQ(form.CBOutlines->currentIndex(), 0);
    // The box showed mode 1 of the deleted outline and must now show mode 0 of the remaining one.
    EXPECT_FALSE(form.CBOLKSMode->isChecked());
    EXPECT_EQ(form.actions(), VERTEX_ACTION_OUTLINES);
    EXPECT_FALSE(form.BCancel->isEnabled());
    // Deleting the last outline empties the list, which must disable both controls again.
    form.frmButtonsClick(VERTEX_OUTLINE_DELETE);
    EXPECT_EQ(outlines().getExceptionCount(), 0);
    EXPECT_FALSE(deleteEnabled(form));
    EXPECT_FALSE(form.CBOLKSMode->isEnabled());
}

TEST_F(VertexPropertyFormTest, TheCellDialogReplacesTheCellOnlyOnOk) {
    TvxPMVertexPropertyForm form(nullptr, &m_project->getSectors());
    form.setParameters(m_source);
    // The first run fills in valid values and then cancels, so a cell that changed anyway would be
    // noticed. BCells->event() opens the dialog, and the callback ends it.
    uitest::answerModal<TvxPMCellPropertyForm>(
        [](TvxPMCellPropertyForm& Adialog) {
            // The project default can be chosen.
            EXPECT_TRUE(Adialog.RGPType->isEnabled());
            Adialog.RGPType->setCurrentIndex(1);
            Adialog.SGPCellSizeX->setText("2,5");
            Adialog.SGPCellSizeY->setText("3");
            Adialog.BCancel->event();
        },
        [&] { form.BCells->event(); });
    // A source that was given no cell still holds the default one.
    EXPECT_EQ(m_source.getCell(), TvxPMCellProperty{});
    EXPECT_EQ(form.actions(), 0);
    EXPECT_TRUE(form.BCancel->isEnabled());

    uitest::answerModal<TvxPMCellPropertyForm>(
        [](TvxPMCellPropertyForm& Adialog) {
            Adialog.RGPType->setCurrentIndex(1);
            // The decimal comma is accepted: "2,5" arrives in the cell as 2.5.
            Adialog.SGPCellSizeX->setText("2,5");
            Adialog.SGPCellSizeY->setText("3");
            Adialog.BOK->event();
        },
        [&] { form.BCells->event(); });
    EXPECT_EQ(m_source.getCell(), (TvxPMCellProperty{1, 2.5, 3.0}));
    EXPECT_EQ(form.actions(), VERTEX_ACTION_CELL);
    EXPECT_FALSE(form.BCancel->isEnabled());
}

TEST_F(VertexPropertyFormTest, OnceSomethingChangedEscapeIsIgnoredAndClosingConfirms) {
    addOutline(m_square, 0);
    // Without a change Escape ends the dialog with a result other than OK. With one, Escape leaves
    // it open and close() ends it as OK.
    const struct {
        bool change;
        bool endsAsOk;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        TvxPMVertexPropertyForm form(nullptr, &m_project->getSectors());
        form.setParameters(m_source);
        int32_t result = -1;
        bool openAfterEscape = false;
        uitest::answerModal<TvxPMVertexPropertyForm>(
            [&](TvxPMVertexPropertyForm& Ashown) {
                if (c.change)
                    Ashown.CBOLKSMode->click();
                pressEscape(Ashown);
                openAfterEscape = Ashown.isVisible();
                // When Escape was ignored the dialog is still running, and exec would not return
                // without this close.
                if (openAfterEscape)
                    Ashown.close();
            },
            [&] { result = form.exec(); });
        EXPECT_EQ(openAfterEscape, c.change);
        if (c.endsAsOk)
            EXPECT_EQ(result, DIALOG_OK);
        else
            EXPECT_NE(result, DIALOG_OK);
    }
}

// The dialogs come back where they were left, through elements of their own in the shared
// form-state file.
TEST_F(VertexPropertyFormTest, TheDialogsComeBackWhereTheyWereLeft) {
    // Amake is called twice: the first form saves its position when the inner block destroys it,
    // and the second loads it in its constructor.
    const auto placed = [](auto Amake, QPoint Aat) {
        {
            auto form = Amake();
            form->move(Aat);
        }
        return Amake()->pos();
    };
    EXPECT_EQ(
        placed(
            [this] { return std::make_unique<TvxPMVertexPropertyForm>(nullptr, &m_project->getSectors()); },
            QPoint(14, 9)),
        QPoint(14, 9));
    EXPECT_EQ(placed([] { return std::make_unique<TvxPMLoadHGTPropertyForm>(nullptr); }, QPoint(21, 6)),
              QPoint(21, 6));
    const std::string state = m_dir.file("dlgparam.xml");
    // Each form was created and destroyed twice, yet has one element, so saving again reuses the
    // element instead of adding another.
    EXPECT_EQ(test::xmlXPath(state, "count(//*[@name='vxPMVertexPropertyForm'])"), "1");
    EXPECT_EQ(test::xmlXPath(state, "count(//*[@name='vxLoadHGTPropertyForm'])"), "1");
}

// Enlarged, the dialog keeps the outlines' label, list and mode box together at the top of
// their group, the label at its own height.
TEST_F(VertexPropertyFormTest, AGrownDialogKeepsTheOutlinesUnderTheirLabel) {
    addOutline(m_square, 1);
    TvxPMVertexPropertyForm form(nullptr, &m_project->getSectors());
    form.setParameters(m_source);
    // The size is far beyond what the controls need, so spare height has to go somewhere; the
    // limits below, in pixels, fail if it ends up between the controls.
    test::grow(form, 900, 700);
    EXPECT_LE(form.STOutlines->height(), form.STOutlines->sizeHint().height() + 2);
    EXPECT_LE(test::gapBelow(*form.STOutlines, *form.CBOutlines), 12);
    EXPECT_LE(test::gapBelow(*form.CBOutlines, *form.CBOLKSMode), 12);
}

} // namespace
