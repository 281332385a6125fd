// The program as started, not as a test sets it up: the geodetic catalogue, the grid shift
// tables of its resource file, the catalogue's texts and the process log reach the export.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "ConsoleTest.h"
#include "GeoTestCatalogue.h"
#include "TestSupport.h"
#include "app/UStartup.h"

using namespace vx;

namespace {

using test::ConsoleTest;

// Height points of a smooth hill in DHDN Gauss-Krüger zone 3 (with the zone's prefix), 600 x
// 400 m near Karlsruhe, inside the BETA2007 grid.
std::string gk3Points(int Acount) {
    std::mt19937 numbers(94);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string text;
    char line[96];
    for (int i = 0; i < Acount; ++i) {
        const double dx = unit(numbers) * 600.0, dy = unit(numbers) * 400.0;
        const double z =
            120.0 + 30.0 * std::exp(-((dx - 300) * (dx - 300) + (dy - 200) * (dy - 200)) / 40000.0);
        std::snprintf(line, sizeof line, "%.3f %.3f %.3f\n", 3456000.0 + dx, 5430000.0 + dy, z);
        text += line;
    }
    return text;
}

// A project in ETRS89 UTM32 whose one height point source is in DHDN GK3, through Asource's
// datum change (the child elements and the mode of the source's "transform"); the Delaunay
// method, sectors of 250 m. Atarget adds to the project's own "transform".
std::string gk3Project(const std::string& Asource, const std::string& Atarget = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n<project resid=\"SHIFT\">\n"
           "<create heighter=\"1\"/><transform targetlpsystem=\"ETRS89 UTM32\" targetlh=\"9\">" +
           Atarget +
           "</transform>\n"
           "<container name=\"vertices\"><d type=\"TvxPMVertexImportBase\" name=\"gk3.xyz\" active=\"true\">"
           "<cell type=\"0\"/>" +
           Asource +
           "</d></container>\n"
           "<basegrid><sector type=\"2\" sizex=\"250\" sizey=\"250\"/><cell type=\"1\" setx=\"10\" "
           "sety=\"10\"/>"
           "<tex type=\"1\" setx=\"128\" sety=\"128\"/></basegrid>\n</project>\n</data>\n";
}

const char* const BETA2007_SOURCE = "<transform mode=\"1\"><sourcesystem plansystem=\"DHDN GK3\" lh=\"9\"/>"
                                    "<ntv2 source=\"BETA2007\"/></transform>";

// PROJ's way from DHDN GK3 through the BETA2007 grid (Debian's proj-data) into ETRS89 UTM32.
std::string beta2007Operation() {
    return "+proj=pipeline +step +inv " + test::projDefinition(31467) +
           " +step +proj=hgridshift +grids=BETA2007.gsb +step " + test::projDefinition(25832);
}

// Runs the judge of the export's positions against PROJ's with Aoperation.
std::string judged(const std::string& Afolder, const std::string& Aoperation, int& Aexit) {
    return test::runCommand(
        "/usr/bin/python3 " +
            test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/judge_datum_shift.py") + " " +
            test::shellQuote(Afolder) + " gk3.xyz modell.res " + test::shellQuote(Aoperation),
        &Aexit);
}

using StartupGeodesy = ConsoleTest;

TEST_F(StartupGeodesy, AGaussKruegerProjectExportsThroughTheBeta2007GridOfTheProgramsResources) {
    m_dir.write("project/gk3.xyz", gk3Points(400));
    m_dir.write("project/shift.vxpm", gk3Project(BETA2007_SOURCE));
    const test::TChildResult result = run("CONSOLE EXPORT shift.vxpm DGM");
    ASSERT_EQ(result.exitCode, BATCH_EXIT_DONE) << result.output;
    int exit = -1;
    const std::string verdict = judged(m_dir.file("project"), beta2007Operation(), exit);
    EXPECT_EQ(exit, 0) << verdict;
    EXPECT_EQ(verdict.rfind("extent ", 0), 0u) << verdict;
    // Neither the log nor the BIM storage holds a text key or a bare text number.
    const std::string log = test::readFile(m_dir.file("project/VireoModellog.txt"));
    EXPECT_EQ(log.find("IDS_"), std::string::npos) << log;
    const std::string storage =
        test::runCommand("sqlite3 " + test::shellQuote(m_dir.file("project/modell_bim.db")) + " .dump");
    EXPECT_NE(storage.find("CREATE TABLE"), std::string::npos);
    EXPECT_EQ(storage.find("IDS_"), std::string::npos);
}

// A plan system the catalogue lacks and a grid the resource files lack: the export fails as
// an input that cannot be read, and the process log says which and why.
TEST_F(StartupGeodesy, AnUnknownPlanSystemAndAMissingGridAreLinesOfTheProcessLog) {
    m_dir.write("project/gk3.xyz", gk3Points(50));
    struct TCase {
        const char* source;
        const char* line;
    } cases[] = {
        {"<transform mode=\"1\"><sourcesystem plansystem=\"Atlantis GK9\" lh=\"9\"/>"
         "<ntv2 source=\"BETA2007\"/></transform>",
         "Error: The plan system \"Atlantis GK9\" cannot be set up."},
        {"<transform mode=\"1\"><sourcesystem plansystem=\"DHDN GK3\" lh=\"9\"/>"
         "<ntv2 source=\"NOWHERE2007\"/></transform>",
         "Error: The NTv2 grid \"NOWHERE2007\" cannot be found."},
    };
    for (const TCase& c : cases) {
        m_dir.write("project/shift.vxpm", gk3Project(c.source));
        const test::TChildResult result = run("CONSOLE EXPORT shift.vxpm DGM");
        EXPECT_NE(result.exitCode, BATCH_EXIT_DONE) << result.output;
        const std::string log = test::readFile(m_dir.file("project/VireoModellog.txt"));
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(log.find("IDS_"), std::string::npos) << log;
    }
}

TEST_F(StartupGeodesy, AGaussKruegerProjectExportsThroughAHelmertSet) {
    m_dir.write("project/gk3.xyz", gk3Points(400));
    // DHDN to WGS84 by the catalogue's western set; ETRS89 taken as WGS84 by the target's set.
    m_dir.write("project/shift.vxpm",
                gk3Project("<transform mode=\"2\"><sourcesystem plansystem=\"DHDN GK3\" lh=\"9\"/>"
                           "<sourcehelmert preset=\"DHDN-WGS84 West\"/></transform>",
                           "<targethelmert preset=\"ETRS89-WGS84\"/>"));
    const test::TChildResult result = run("CONSOLE EXPORT shift.vxpm DGM");
    ASSERT_EQ(result.exitCode, BATCH_EXIT_DONE) << result.output;
    int exit = -1;
    const std::string verdict = judged(m_dir.file("project"), test::gk3ToUtm32Pipeline(), exit);
    EXPECT_EQ(exit, 0) << verdict;
}

} // namespace
