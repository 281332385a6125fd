#include "app/forms/dialogs/UvxPMAnpassenForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>

#include "DialogTestSupport.h"
#include "project/UvxPMConfig.h"
#include "project/forms/UvxPMFormControls.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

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
            TvxPMConfig config(true);
            config.save(*m_project);
        }
        std::string value = test::runCommand(
            "xmllint --xpath " + test::shellQuote("string(//application/start[@name='VireoModel']/@mode)") +
            " " + test::shellQuote(m_dir.file("vireo.xml")));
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
        if (result == DIALOG_OK)
            form.makeParameter();
        EXPECT_EQ(result, c.confirm ? DIALOG_OK : DIALOG_CANCEL);
        EXPECT_EQ(savedStartMode(), c.saved) << c.choice << c.confirm;
        EXPECT_FALSE(m_project->getChanged());
    }
}

// Enlarged, the dialog gives the room it gains to the grid, which stays right under its label;
// the label keeps its height, so that its text does not drift down into the middle.
TEST_F(AnpassenFormTest, AGrownDialogGivesItsRoomToTheGrid) {
    TvxPMAnpassenForm form(nullptr, m_project.get());
    form.setParameter();
    form.show();
    form.resize(900, 700);
    QApplication::processEvents();
    const QRect label = form.STOptions->geometry();
    const QRect grid = form.PV->geometry();
    EXPECT_LE(label.height(), form.STOptions->sizeHint().height() + 2) << label.height();
    EXPECT_LE(grid.top() - label.bottom(), 12);
    EXPECT_LE(form.BOK->geometry().top() - grid.bottom(), 24);
}

} // namespace
