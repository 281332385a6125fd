// The dialogs the window opens work on the project they are given, even while the process's
// project is another one.

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "ProjectTestSources.h"
#include "app/forms/dialogs/UvxPMAnpassenForm.h"
#include "app/forms/dialogs/UvxPMAreaPropertyForms.h"
#include "app/forms/dialogs/UvxPMOutlineNewForm.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "core/UTrustee.h"
#include "pictures/UBitmapTGA.h"
#include "pictures/UvxPMPictureNew.h"
#include "pictures/UvxPMPictures.h"
#include "pictures/forms/UvxPMPicPropertyForm.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMSectors.h"
#include "project/UvxPMVertices.h"
#include "project/forms/UvxPMGridPropertyForm.h"
#include "project/forms/UvxPMVertexNewForm.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UFileNameControl.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"
#include "ui/trees/UTreeViewEntry.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <functional>

using namespace vx;

namespace {

// Fixture that hands each dialog a project other than the process's. The constructor fills m_other
// with one sector and one height source, while the base's m_project stays empty, so a dialog that
// fell back on the process's project would show other values or change the wrong counts.
class DialogProjects : public test::TDialogTest {
protected:
    // The project the dialogs are given; the fixture's own is the process's project. Its
    // one sector, at 0..40 x 0..20, has a map preview.
    TvxPMProject m_other;

    DialogProjects() {
        {
            TvxPMSectors& sectors = m_other.getSectors();
            // Each write guard covers its own block: the lock on the sectors is given back before
            // the vertices are locked.
            TWriteGuard guard(sectors);
            sectors.setCell({1, 7.5, 2.25});
            auto sector =
                std::make_unique<TvxPMDBSector>(1, 1, makeFloat2d(0, 0), makeFloat2d(40, 20), 1, 1, 64, 64);
            // A preview id other than 0 is what previewKept() takes as a kept preview.
            sector->m_previewId =
                sectors.getPreviews().addDefault(makeFloat2d(0, 0), makeFloat2d(40, 20), 4, 4);
            sectors.addSector(std::move(sector));
        }
        TvxPMVertices& vertices = m_other.getVertices();
        TWriteGuard guard(vertices);
        // The box spans 10..30 x 20..40, and the rectangle case below expects its upper corner, 30
        // and 40.
        vertices.addVertex(std::make_unique<test::TBoxSource>(makeFloat2d(10, 20), makeFloat2d(30, 40)));
    }

    // The cast to a reference throws std::bad_cast if the project held another kind of picture
    // list, so a wrong type fails the test at once.
    TvxPMPictures& otherPictures() { return dynamic_cast<TvxPMPictures&>(m_other.getPictures()); }
    bool previewKept() { return m_other.getSectors().getSector(1)->m_previewId != 0; }

    // A Targa picture of 10 x 10 pixels of 1 m from (5, 5), within the sector.
    std::string picture() {
        TBitmapTGA bitmap;
        bitmap.setBpp(3);
        bitmap.setSize(10, 10);
        const std::string path = m_dir.file("ortho.tga");
        EXPECT_EQ(bitmap.save(path, 1, true), 0);
        // The world file names the centre of the upper left pixel. With 1 m pixels, 5.5 and 14.5
        // put the left edge at 5 and the top edge at 15, so ten pixels each way cover 5..15 x
        // 5..15.
        m_dir.write("ortho.tfw", "1\n0\n0\n-1\n5.5\n14.5\n");
        return path;
    }
};

// The cases run in table order on the same m_other and build on each other: the picture properties
// case needs the picture that the new pictures case imported. Keep the order when adding a case.
TEST_F(DialogProjects, EachDialogReadsAndChangesTheProjectItIsGiven) {
    const struct {
        const char* dialog;
        std::function<void()> run;
    } cases[] = {
        {"options",
         [&] {
             // Start mode 1 differs from the 0 of the process's project, so the row shows 1 only
             // if the form reads m_other.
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
             // One source comes from the fixture and one from the three points of the file.
             EXPECT_EQ(m_other.getVertices().getVertexCount(), 2);
         }},
        {"new outline area",
         [&] {
             std::unique_ptr<TvxPMAreaOutlineAbstract> area;
             {
                 // The form ends with this block, so the area has to stay usable without the form
                 // that made it.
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
             // The button opens the cell dialog modally, so the first function has to read the
             // hint and cancel the dialog while the second is still inside the click. The hint is
             // copied out because it is checked after the dialog has closed.
             uitest::answerModal<TvxPMCellPropertyForm>(
                 [&hint](TvxPMCellPropertyForm& Acell) {
                     hint = Acell.RGPType->toolTip();
                     Acell.BCancel->event();
                 },
                 [&] { form.BRPCells->event(); });
             // The cell size is the one the constructor gave m_other's sectors with setCell.
             EXPECT_TRUE(hint.contains("7.5 x 2.25")) << hint.toStdString();
         }},
        {"new pictures",
         [&] {
             {
                 TvxPMPictureNew importer(m_other);
                 importer.addNewPicture(picture());
             }
             EXPECT_EQ(otherPictures().getPictureCount(), 1);
             // The picture at 5..15 x 5..15 lies within sector 1, so the import drops that
             // sector's preview and its id is 0 again.
             EXPECT_FALSE(previewKept());
         }},
        {"picture properties",
         [&] {
             TvxPMSectors& sectors = m_other.getSectors();
             // The import case has cleared the preview; without a new one the check below would
             // pass whatever the form does.
             sectors.getSector(1)->m_previewId =
                 sectors.getPreviews().addDefault(makeFloat2d(0, 0), makeFloat2d(40, 20), 4, 4);
             // A failed ASSERT leaves only this lambda. The loop still checks the process's
             // project and goes on with the next case.
             ASSERT_EQ(otherPictures().getPictureCount(), 1);
             TvxPMPicPropertyForm form(nullptr, m_other);
             form.setParameters(*otherPictures().getPicture(1));
             form.makeParameters();
             EXPECT_FALSE(previewKept());
         }},
        {"project tree",
         [&] {
             TTreeViewOwn view(nullptr);
             TvxPMProjectTree tree(view, &m_other);
             tree.update();
             TvxPMVertexAbstract* source = m_other.getVertices().getVertex(1);
             // The tree is asked both ways: the source's id finds the entry, and the entry leads
             // back to the very same object.
             const TTreeViewEntry* entry = view.root()->search(source->getId(), true);
             ASSERT_NE(entry, nullptr);
             EXPECT_EQ(tree.getObject(entry), source);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        c.run();
        // The process's project saw none of it.
        EXPECT_EQ(m_project->getStartmode(), 0);
        // These counts hold after every case because nothing in the fixture adds to m_project.
        EXPECT_EQ(m_project->getVertices().getVertexCount(), 0);
        EXPECT_EQ(m_project->getAreas().getAreasCount(), 0);
        EXPECT_EQ(dynamic_cast<TvxPMPictures&>(m_project->getPictures()).getPictureCount(), 0);
    }
}

} // namespace
