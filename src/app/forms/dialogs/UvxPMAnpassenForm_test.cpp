/*
 * Checks that a start mode chosen in the dialog lands in the configuration file without marking
 * the project changed, and that extra height goes to the grid. The first test answers the modal
 * dialog from a callback, takes the choice over after OK, and reads the saved file back with
 * xmllint. The second grows the form and measures the widgets, with no modal run.
 */
#include "app/forms/dialogs/UvxPMAnpassenForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "GrownFormTest.h"
#include "project/UvxPMConfig.h"
#include "project/forms/UvxPMFormControls.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QLabel>

using namespace vx;

namespace {

class AnpassenFormTest : public test::TDialogTest {
protected:
    static TParamViewEntry& startRow(TvxPMAnpassenForm& Aform) {
        return *Aform.PV->root()->searchIdTag(OPTIONS_ROW_STARTMODE, 0, true);
    }
    // The start mode in the configuration file, read by xmllint.
    std::string savedStartMode() {
        {
            // Saves the project's present mode afresh on every call, so the value read back shows
            // what the project holds, after Cancel as well as after OK.
            TvxPMConfig config(true);
            config.save(*m_project);
        }
        std::string value = test::runCommand(
            "xmllint --xpath " + test::shellQuote("string(//application/start[@name='VireoModel']/@mode)") +
            " " + test::shellQuote(m_dir.file("vireo.xml")));
        // xmllint ends its output with a line break, and "1" with a line break would not equal the
        // expected "1".
        while (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    }
};

TEST_F(AnpassenFormTest, TheStartModeReachesTheConfigurationNotTheProject) {
    m_project->setStartmode(1);
    // Saved, so that any change the dialog made would show.
    ASSERT_TRUE(m_project->save(m_dir.file("options.vxpm")));
    ASSERT_FALSE(m_project->getChanged());
    // The cases share one project, so their order matters: from mode 1, cancelling choice 0 leaves
    // 1, confirming it gives 0, and confirming choice 1 brings back 1.
    struct TCase {
        int32_t choice;
        bool confirm;
        const char* saved;
    } cases[] = {{0, false, "1"}, {0, true, "0"}, {1, true, "1"}};
    for (const TCase& c : cases) {
        TvxPMAnpassenForm form(nullptr, m_project.get());
        form.setParameter();
        EXPECT_EQ(startRow(form).getDataChoice(true), m_project->getStartmode());
        EXPECT_EQ(startRow(form).getChoiceList().size(), 2u);
        int32_t result = 0;
        uitest::answerModal<TvxPMAnpassenForm>(
            [&c](TvxPMAnpassenForm& Ashown) {
                startRow(Ashown).setDataChoice(c.choice, true);
                (c.confirm ? Ashown.BOK : Ashown.BCancel)->event();
            },
            [&] { result = form.exec(); });
        // Taking the choice over is the caller's part, so the test does it as the program would,
        // on OK alone.
        if (result == DIALOG_OK)
            form.makeParameter();
        EXPECT_EQ(result, c.confirm ? DIALOG_OK : DIALOG_CANCEL);
        EXPECT_EQ(savedStartMode(), c.saved) << c.choice << c.confirm;
        EXPECT_FALSE(m_project->getChanged());
    }
}

// Enlarged, the dialog gives its room to the grid: the label stays on top of it at its own
// height instead of floating halfway down.
TEST_F(AnpassenFormTest, AGrownDialogGivesItsRoomToTheGrid) {
    TvxPMAnpassenForm form(nullptr, m_project.get());
    form.setParameter();
    test::grow(form, 900, 700);
    EXPECT_LE(form.STOptions->height(), form.STOptions->sizeHint().height() + 2);
    EXPECT_LE(test::gapBelow(*form.STOptions, *form.PV), 12);
    EXPECT_GE(form.PV->height(), 500);
}

} // namespace
