/*
 * Checks the dialog that links buildings to a land use chosen by name, from its stored controls to
 * the link file its run writes. The fixture puts one set of parcels into the project and the same
 * judge's houses into a POL import, so the dialog and the judge work on equal input. The tests set
 * the dialog's controls directly, call its run and then read houses.meta.xml and the process log.
 * The link file stays in the test directory between runs, so the order of runs within a test
 * matters.
 */
#include "buildings_trees/forms/UvxPMBuildingsMetaForm.h"

#include <gtest/gtest.h>

#include "BuildingsLinkJudge.h"
#include "DialogTestSupport.h"
#include "ShapeImportTestSupport.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/import/UvxPMEnvironmentImportShape.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace vx;

namespace {

// The dialog tests' project with the parcels of the link judge as its land use, named
// "Parcels", and a POL import of the judge's houses.
class BuildingsMetaForm : public test::TDialogTest {
protected:
    BuildingsMetaForm() {
        m_shp = test::writeShapeFile(m_dir, "parcels.shp", test::LINK_PARCELS);
        auto parcels = std::make_unique<TvxPMEnvironmentImportShape>();
        m_parcels = parcels.get();
        {
            // The guard has its own block so that it is released before the parcels are moved into
            // the project's environments.
            TWriteGuard guard(*parcels);
            test::inProjectSystem(parcels->getTransform());
            parcels->load(m_shp);
            parcels->setName("Parcels");
        }
        auto& environments = dynamic_cast<TvxPMEnvironments&>(m_project->getEnvironments());
        TWriteGuard guard(environments);
        // Ownership passes to the project here; m_parcels keeps the plain pointer taken before the
        // move, which the tests compare and the judge reads.
        environments.addEnvironment(std::move(parcels));
        TWriteGuard houses(m_houses);
        m_houses.setGenmodeGeo(0);
        m_houses.load(m_dir.write("houses.pol", test::cardText(test::linkHouseCards())));
    }

    // Gives "ok" when the links agree with the judge's own search. Runs that start a new link file
    // pass false for AatLeast; runs that append to earlier links pass true.
    std::string judge(bool AcomparePoint, bool AatLeast) {
        std::vector<std::vector<test::TCardPoint>> rings;
        for (const test::TCard& card : test::linkHouseCards())
            rings.push_back(card.points);
        return test::judgeBuildingLinks(m_dir, m_shp, *m_parcels, m_houses, rings, AcomparePoint, AatLeast);
    }

    std::string m_shp;
    TvxPMEnvironmentImportShape* m_parcels = nullptr; // the project's
    TvxPMBuildingsPolyImportPOL m_houses;
};

TEST_F(BuildingsMetaForm, TheChoicesComeBackFromTheFormStateFile) {
    const std::string file = m_dir.file("dlgparam.xml");
    {
        // The form lives in a block because its state is looked for in the file only after it is
        // destroyed.
        TvxPMBuildingsMetaForm form(nullptr);
        EXPECT_EQ(form.windowTitle().toStdString(), "Link buildings to land use");
        EXPECT_FALSE(form.isComparePoint());
        EXPECT_FALSE(form.isAppend());
        form.SAreas->setText("Parcels");
        form.CBCompPoint->setChecked(true);
    }
    int exitCode = -1;
    test::runCommand("xmllint --noout " + test::shellQuote(file), &exitCode);
    EXPECT_EQ(exitCode, 0);
    const std::string element = "//form[@name='vxPMBuildingsMetaForm']";
    EXPECT_EQ(test::xmlXPath(file, "string(" + element + "/control[@name='SAreas']/@text)"), "Parcels");
    EXPECT_EQ(test::xmlXPath(file, "count(" + element + "/control[@name='CBCompPoint'])"), "1");
    EXPECT_EQ(test::xmlXPath(file, "count(" + element + "/control[@name='CBAppend'])"), "1");
    // A second form starts from the stored state: the two controls changed above come back
    // changed, and the append box, left alone, comes back unchecked.
    TvxPMBuildingsMetaForm form(nullptr);
    EXPECT_EQ(form.getEnvironmentsName(), "Parcels");
    EXPECT_TRUE(form.isComparePoint());
    EXPECT_FALSE(form.isAppend());
}

TEST_F(BuildingsMetaForm, TheEnvironmentIsFoundByItsName) {
    TvxPMBuildingsMetaForm form(nullptr);
    form.SAreas->setText("Parcels");
    EXPECT_EQ(form.getEnvironments(), m_parcels);
    form.SAreas->setText("Fields");
    EXPECT_EQ(form.getEnvironments(), nullptr);
    // No link run without it, and the name in the process log.
    EXPECT_FALSE(form.generateEnvironmentLink(m_houses));
    // Comparing the whole list shows that exactly one error was logged, with the name that was
    // typed.
    EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR),
              std::vector<std::string>{resourceText(TEXT_BUILDINGS_NO_ENVIRONMENT, {"Fields"})});
    EXPECT_FALSE(fileExists(m_dir.file("houses.meta.xml")));
}

// The links and error lists the dialog's run writes equal those shapely finds, in both search
// modes, and appending twice keeps one element per building.
TEST_F(BuildingsMetaForm, TheLinkRunFollowsTheCheckBoxes) {
    const std::string file = m_dir.file("houses.meta.xml");
    TvxPMBuildingsMetaForm form(nullptr);
    form.SAreas->setText("Parcels");
    // Append is off in both passes, so the second must not keep links of the first: the judge
    // compares with AatLeast false.
    for (const bool comparePoint : {true, false}) {
        SCOPED_TRACE(comparePoint ? "mean points" : "every vertex");
        form.CBCompPoint->setChecked(comparePoint);
        ASSERT_TRUE(form.generateEnvironmentLink(m_houses));
        EXPECT_EQ(judge(comparePoint, false), "ok");
        int exitCode = -1;
        test::runCommand("xmllint --noout " + test::shellQuote(file), &exitCode);
        EXPECT_EQ(exitCode, 0);
    }
    // Back to mean points without append, which leaves a known start of 3 links for the append
    // runs below.
    form.CBCompPoint->setChecked(true);
    ASSERT_TRUE(form.generateEnvironmentLink(m_houses));
    EXPECT_EQ(test::xmlXPath(file, "count(//link)"), "3");
    form.CBAppend->setChecked(true);
    form.CBCompPoint->setChecked(false);
    // The first run takes the file from 3 links to the 5 that the vertex search finds. The second
    // repeats it with the same settings and must still count 5 buildings and 5 links, so appended
    // results merge instead of piling up.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(form.generateEnvironmentLink(m_houses));
        EXPECT_EQ(judge(false, true), "ok");
        EXPECT_EQ(test::xmlXPath(file, "count(/*/building)"), "5");
        EXPECT_EQ(test::xmlXPath(file, "count(//link)"), "5");
        // Counts links whose number of info elements is not one; zero means that appending neither
        // doubled nor dropped an info.
        EXPECT_EQ(test::xmlXPath(file, "count(//link[count(info) != 1])"), "0");
    }
    EXPECT_TRUE(m_log.lines(PROCESSLOG_ERROR).empty());
}

} // namespace
