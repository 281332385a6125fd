// A project reopens as it was saved, whatever its target system and its sources' systems: a
// project with one member of each kind is opened and saved in a new process, opened and saved
// once more in another, and exported by the program. Where every member lies after each
// opening, and where the export puts the model and the trees, is judged against PROJ's cct on
// the files' own coordinates.

#include "app/UStartup.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ConsoleTest.h"
#include "GeoTestCatalogue.h"
#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "core/UStrNumbers.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMVertices.h"

using namespace vx;

namespace {

struct TSystemsRow {
    const char* name;
    std::string options; // make_project.py's: where the points lie, the systems, the datum change
    // PROJ's operation from the files' system to the target; none when they are one system.
    std::string (*operation)();
    // The project's folder below the test's.
    std::string folder = "project";
};

void PrintTo(const TSystemsRow& Arow, std::ostream* Aout) {
    *Aout << Arow.name;
}

// Gauss-Krüger zone 4 on DHDN by the "DHDN-WGS84 East" set, WGS84 taken as ETRS89, to UTM 33.
std::string gk4ToUtm33Helmert() {
    return "+proj=pipeline +step +inv " + test::projDefinition(31468) +
           " +step +proj=cart +ellps=bessel"
           " +step +proj=helmert +x=612.4 +y=77 +z=440.2 +rx=-0.054 +ry=0.057 +rz=-2.797 +s=2.55"
           " +convention=position_vector +step +inv +proj=cart +ellps=WGS84 +step " +
           test::projDefinition(25833);
}

// Gauss-Krüger zone 3 on DHDN through the BETA2007 grid (Debian's proj-data) to ETRS89 UTM 32.
std::string gk3ToUtm32Beta2007() {
    return "+proj=pipeline +step +inv " + test::projDefinition(31467) +
           " +step +proj=hgridshift +grids=BETA2007.gsb +step " + test::projDefinition(25832);
}

std::vector<TSystemsRow> rows() {
    return {
        {"EtrsUtm32", "--x0 500000 --y0 5400000 --target 'ETRS89 UTM32,9'", nullptr},
        {"EtrsUtm33", "--x0 400000 --y0 5700000 --target 'ETRS89 UTM33,15'", nullptr},
        {"DhdnGk3ToEtrsUtm32ByBeta2007",
         "--x0 3456000 --y0 5430000 --target 'ETRS89 UTM32,9' --source 'DHDN GK3,9' --datum ntv2:BETA2007",
         gk3ToUtm32Beta2007},
        {"DhdnGk4ToEtrsUtm33ByHelmert",
         "--x0 4595000 --y0 5820000 --target 'ETRS89 UTM33,15' --target-helmert ETRS89-WGS84 "
         "--source 'DHDN GK4,12' --datum 'helmert:DHDN-WGS84 East'",
         gk4ToUtm33Helmert},
        {"OldDefault", "--x0 500000 --y0 5400000", nullptr},
        // A folder of an old share, named in Latin-1: the land use names its file by the
        // absolute path, which the project file keeps byte for byte.
        {"EtrsUtm32InALatin1Folder", "--x0 500000 --y0 5400000 --target 'ETRS89 UTM32,9'", nullptr,
         "Stra\xDF"
         "e"},
    };
}

// A line "member minx miny maxx maxy" when the member gives a box.
std::string boxLine(const char* Amember, bool Afound, const TFloat2d& Amin, const TFloat2d& Amax) {
    if (!Afound)
        return {};
    return std::string(Amember) + " " + floatToStrFixed(Amin.x, 6) + " " + floatToStrFixed(Amin.y, 6) + " " +
           floatToStrFixed(Amax.x, 6) + " " + floatToStrFixed(Amax.y, 6) + "\n";
}

// Where each member of the project lies, in project coordinates, as systems_project.py judges.
std::string memberBoxes(TvxPMProject& Aproject) {
    std::string lines;
    TFloat2d gmin{}, gmax{};
    lines += boxLine("vertices", Aproject.getVertices().getMinmax(gmin, gmax, true), gmin, gmax);
    lines += boxLine("pictures", Aproject.getPictures().getExtent(gmin, gmax), gmin, gmax);
    TvxPMAreas& areas = Aproject.getAreas();
    lines +=
        boxLine("areas", areas.getAreasCount() == 1 && areas.getArea(1)->getMinmax(gmin, gmax), gmin, gmax);
    auto& trees = dynamic_cast<TvxPMTrees&>(Aproject.getTrees());
    lines +=
        boxLine("trees", trees.getTreesGroupCount() == 2 && trees.getTreesGroup(1)->getMinmax(gmin, gmax),
                gmin, gmax);
    lines +=
        boxLine("forest", trees.getTreesGroupCount() == 2 && trees.getTreesGroup(2)->getMinmax(gmin, gmax),
                gmin, gmax);
    auto& buildings = dynamic_cast<TvxPMBuildings&>(Aproject.getBuildings());
    lines += boxLine("buildings", buildings.getBuildings().getMinmax(gmin, gmax), gmin, gmax);
    auto& environments = dynamic_cast<TvxPMEnvironments&>(Aproject.getEnvironments());
    lines += boxLine("environments", environments.getRoot().getMinMax(gmin, gmax), gmin, gmax);
    return lines;
}

class ConsoleSystemsTest : public test::ConsoleTest, public ::testing::WithParamInterface<TSystemsRow> {
protected:
    std::string folder() const { return m_dir.file(GetParam().folder); }

    // In a new process started as the program starts: opens Aproject, writes it as Asaved and
    // gives where its members lay, or the errors the opening logged.
    std::string reopenAndSave(const std::string& Aproject, const std::string& Asaved) const {
        return inProgramWithProject(GetParam().folder, Aproject, [&](TvxPMProject& project) {
            std::string answer;
            {
                TReadGuard guard(project);
                if (!project.save(Asaved))
                    answer += "not saved\n";
            }
            return answer + memberBoxes(project);
        });
    }
    // The judge's verdict on a program's report of its members, or on the export without one.
    std::string judge(const std::string& Areport = {}) const {
        std::string verdict = test::runCommand(
            "/usr/bin/python3 " +
            test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/systems_project.py") + " judge " +
            test::shellQuote(folder()) + " " +
            (Areport.empty() ? std::string("-") : test::shellQuote(m_dir.write("report.txt", Areport))) +
            " " + test::shellQuote(GetParam().operation ? GetParam().operation() : std::string()));
        while (!verdict.empty() && verdict.back() == '\n')
            verdict.pop_back();
        return verdict;
    }
};

// The header's date is the time of writing; everything else stays as it was.
std::string withoutDate(const std::string& Atext) {
    return std::regex_replace(Atext, std::regex("date=\"[^\"]*\""), "date=\"\"");
}

TEST_P(ConsoleSystemsTest, AProjectReopensAndExportsWhereItsFilesLie) {
    makeProject("--points 200 --width 300 --height 250 --sector 100 --cell 10 " + GetParam().options,
                GetParam().folder);
    test::runCommand("/usr/bin/python3 " +
                     test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/systems_project.py") +
                     " make " + test::shellQuote(folder()) + " demo.vxpm");

    // Opened and saved under a name of its own, then opened and saved over itself.
    const std::string first = reopenAndSave("demo.vxpm", "saved.vxpm");
    EXPECT_EQ(first.find("error:"), std::string::npos) << first;
    EXPECT_EQ(judge(first), "ok");
    const std::string saved = test::readFile(folder() + "/saved.vxpm");
    // Well-formed XML (UTF-8 throughout), whatever the bytes of the names it keeps.
    EXPECT_EQ(test::runCommand("xmllint --noout " + test::shellQuote(folder() + "/saved.vxpm") +
                               " 2>&1 && echo ok"),
              "ok\n");
    const std::string second = reopenAndSave("saved.vxpm", "saved.vxpm");
    EXPECT_EQ(second.find("error:"), std::string::npos) << second;
    EXPECT_EQ(judge(second), "ok");
    EXPECT_EQ(withoutDate(test::readFile(folder() + "/saved.vxpm")), withoutDate(saved));

    const test::TChildResult exported =
        run("CONSOLE EXPORT saved.vxpm DGM ENVIRONMENTS BUILDINGS TREES", GetParam().folder);
    ASSERT_EQ(exported.exitCode, BATCH_EXIT_DONE) << exported.output;
    EXPECT_EQ(judge(), "ok");
}

// Every field a member stores, each set to a value other than the one read in its absence,
// comes back from an opening and a save as written, and a second opening and save in a new
// process writes the same bytes.
TEST_P(ConsoleSystemsTest, EveryStoredFieldOfEveryMemberReopensAsWritten) {
    makeProject("--points 200 --width 300 --height 250 --sector 100 --cell 10 " + GetParam().options,
                GetParam().folder);
    const std::string script = test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/systems_project.py");
    test::runCommand("/usr/bin/python3 " + script + " make " + test::shellQuote(folder()) +
                     " demo.vxpm --every-field");

    const std::string first = reopenAndSave("demo.vxpm", "saved.vxpm");
    EXPECT_EQ(first.find("not "), std::string::npos) << first;
    const std::string saved = test::readFile(folder() + "/saved.vxpm");
    EXPECT_EQ(test::runCommand("/usr/bin/python3 " + script + " fields " +
                               test::shellQuote(folder() + "/demo.vxpm") + " " +
                               test::shellQuote(folder() + "/saved.vxpm")),
              "ok\n");
    const std::string second = reopenAndSave("saved.vxpm", "saved.vxpm");
    EXPECT_EQ(second.find("not "), std::string::npos) << second;
    EXPECT_EQ(withoutDate(test::readFile(folder() + "/saved.vxpm")), withoutDate(saved));
}

INSTANTIATE_TEST_SUITE_P(Systems, ConsoleSystemsTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<TSystemsRow>& Ainfo) { return Ainfo.param.name; });

} // namespace
