// The dialogs the window opens work on the project they are given, even while the process's
// project is another one.

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "ProjectTestSources.h"
#include "app/forms/dialogs/UvxPMAnpassenForm.h"
#include "app/forms/dialogs/UvxPMAreaPropertyForms.h"
#include "app/forms/dialogs/UvxPMOutlineNewForm.h"
#include "core/UTrustee.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMVertices.h"
#include "project/forms/UvxPMGridPropertyForm.h"
#include "project/forms/UvxPMVertexNewForm.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UFileNameControl.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <functional>

using namespace vx;

namespace {

class DialogProjects : public test::TDialogTest {
protected:
    // The project the dialogs are given; the fixture's own is the process's project.
    TvxPMProject m_other;

    DialogProjects() {
        {
            TWriteGuard guard(m_other.getSectors());
            m_other.getSectors().setCell({1, 7.5, 2.25});
        }
        TvxPMVertices& vertices = m_other.getVertices();
        TWriteGuard guard(vertices);
        vertices.addVertex(std::make_unique<test::TBoxSource>(makeFloat2d(10, 20), makeFloat2d(30, 40)));
    }
};

TEST_F(DialogProjects, EachDialogReadsAndChangesTheProjectItIsGiven) {
    const struct {
        const char* dialog;
        std::function<void()> run;
    } cases[] = {
        {"options",
         [&] {
             m_other.setStartmode(1);
             TvxPMAnpassenForm form(nullptr, &m_other);
             form.setParameter();
             TParamViewEntry& row = *form.PV->root()->searchIdTag(OPTIONS_ROW_STARTMODE, 0, true);
             EXPECT_EQ(row.getDataChoice(true), 1);
             row.setDataChoice(0, true);
             form.makeParameter();
             EXPECT_EQ(m_other.getStartmode(), 0);
         }},
        {"new height points",
         [&] {
             TvxPMVertexNewForm form(nullptr, m_other);
             form.CBformat->setCurrentIndex(0);
             form.Ffile->SetFileName(m_dir.write("points.xyz", "1 2 3\n4 5 6\n7 9 8\n"));
             EXPECT_TRUE(form.generateNewVertex());
             EXPECT_EQ(m_other.getVertices().getVertexCount(), 2);
         }},
        {"new outline area",
         [&] {
             std::unique_ptr<TvxPMAreaOutlineAbstract> area;
             {
                 TvxPMOutlineNewForm form(nullptr, m_other);
                 form.CBformat->setCurrentIndex(0);
                 form.Ffile->SetFileName(m_dir.write("square.txt", "0 0\n4 0\n4 4\n"));
                 area = form.generateNewOutline();
             }
             ASSERT_NE(area, nullptr);
             TvxPMOutlineNewForm::add(m_other, std::move(area));
             EXPECT_EQ(m_other.getAreas().getAreasCount(), 1);
         }},
        {"rectangle area corners",
         [&] {
             TvxPMAreaRectangle area("corners");
             TvxPMRectanglePropertyForm form(nullptr, &m_other);
             form.setParameters(area);
             form.BRPPoints->event();
             EXPECT_EQ(form.SRPmaxx->text(), "30");
             EXPECT_EQ(form.SRPmaxy->text(), "40");
         }},
        {"outline area's cell size",
         [&] {
             TvxPMAreaRectangle area("cells");
             TvxPMOutlinePropertyForm form(nullptr, &m_other);
             form.setParameters(area);
             form.CBPCells->setChecked(true);
             QString hint;
             uitest::answerModal<TvxPMCellPropertyForm>(
                 [&hint](TvxPMCellPropertyForm& Acell) {
                     hint = Acell.RGPType->toolTip();
                     Acell.BCancel->event();
                 },
                 [&] { form.BRPCells->event(); });
             EXPECT_TRUE(hint.contains("7.5 x 2.25")) << hint.toStdString();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        c.run();
        // The process's project saw none of it.
        EXPECT_EQ(m_project->getStartmode(), 0);
        EXPECT_EQ(m_project->getVertices().getVertexCount(), 0);
        EXPECT_EQ(m_project->getAreas().getAreasCount(), 0);
    }
}

} // namespace
