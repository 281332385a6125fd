// Folders whose names are no UTF-8, as older Windows tools leave them on shares ("Stra\xDFe" in
// Latin-1): the console export runs every step on a project whose files lie in such a folder,
// or writes into one, finds every input by its bytes and writes the outputs where they belong,
// the same as for the same project in an ASCII folder; trees and buildings from such a folder
// are what their own judges expect.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "ConsoleTest.h"
#include "TestSupport.h"
#include "project/UvxPMApplicationBatch.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

using test::ConsoleTest;

// A project with a member of every kind (systems_project.py): height points, a picture with a
// world file, an outline area, a land-use shape import named by its absolute path, a POL
// building import, single trees and a forest.
constexpr const char* PROJECT = "--points 200 --width 300 --height 250 --sector 100 --cell 10 --x0 500000 "
                                "--y0 5400000 --target 'ETRS89 UTM32,9'";
constexpr const char* EXPORT_ALL = "CONSOLE EXPORT demo.vxpm DGM ENVIRONMENTS BUILDINGS TREES";

struct TNamesRow {
    const char* name;
    std::string project; // the project's folder, below the test's
    std::string outputs; // the folder the outputs go to, below the test's
    std::string outpath; // the project's output folder ("" for its own)
};

void PrintTo(const TNamesRow& Arow, std::ostream* Aout) {
    *Aout << Arow.name;
}

const TNamesRow ROWS[] = {
    {"ProjectInALatin1Folder",
     "Stra\xDF"
     "e",
     "Stra\xDF"
     "e",
     ""},
    {"ProjectBelowFoldersOfBrokenUtf8", "alt\xE2\x82/Vermessung \xC4nderung \xFF",
     "alt\xE2\x82/Vermessung \xC4nderung \xFF", ""},
    {"OutputsIntoALatin1Folder", "project", "Ausgabe \xC4", "../Ausgabe \xC4/"},
};

class ConsoleFileNamesTest : public test::ConsoleTest, public ::testing::WithParamInterface<TNamesRow> {
protected:
    // Makes the project in Afolder and exports it with every step into Aoutputs. GUIDs and the
    // clock are fixed, and every input carries the same time, so that only the place differs
    // between two exports.
    void exportIn(const std::string& Afolder, const std::string& Aoutputs, const std::string& Aoutpath) {
        makeProject(std::string(PROJECT) +
                        (Aoutpath.empty() ? "" : " --outpath " + test::shellQuote(Aoutpath)),
                    Afolder);
        test::runCommand("/usr/bin/python3 " +
                         test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/systems_project.py") +
                         " make " + test::shellQuote(m_dir.file(Afolder)) + " demo.vxpm");
        for (const auto& entry : fs::directory_iterator(m_dir.file(Afolder)))
            test::setFileTime(entry.path().string(), 1700000000);
        fs::create_directories(m_dir.file(Aoutputs));
        int exitCode = -1;
        const std::string output = test::runCommand(
            programCommand("-u DISPLAY -u WAYLAND_DISPLAY LD_PRELOAD=" + test::shellQuote(VX_FIXED_RANDOM) +
                               " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"",
                           EXPORT_ALL, Afolder),
            &exitCode);
        EXPECT_EQ(exitCode, BATCH_EXIT_DONE) << output;
    }
};

TEST_P(ConsoleFileNamesTest, EveryStepReadsAndWritesByTheFolderNamesBytes) {
    const TNamesRow& row = GetParam();
    const std::string reference = row.outpath.empty() ? "ascii" : "ascii out";
    exportIn("ascii", reference, row.outpath.empty() ? std::string() : "../ascii out/");
    exportIn(row.project, row.outputs, row.outpath);
    ASSERT_TRUE(fs::is_regular_file(m_dir.file(row.outputs + "/modell.rsp")));

    EXPECT_EQ(test::runCommand("/usr/bin/python3 " +
                               test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/same_export.py") +
                               " " + test::shellQuote(m_dir.file("ascii")) + " " +
                               test::shellQuote(m_dir.file(reference)) + " " +
                               test::shellQuote(m_dir.file(row.project)) + " " +
                               test::shellQuote(m_dir.file(row.outputs))),
              "ok\n");

    // Nothing went to a folder of a re-encoded name: the test's folder holds what it made.
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(m_dir.path()))
        folders.insert(entry.path().filename().string());
    std::set<std::string> made{"ascii", reference, "config", "project", "run"};
    for (const std::string& folder : {row.project, row.outputs})
        made.insert(folder.substr(0, folder.find('/')));
    EXPECT_EQ(folders, made);
}

// The members with fixtures of their own, each judged by its script in a Latin-1 folder: the
// trees of XYHT, BAA and outline files named by their full paths, and the buildings of POL
// and CityGML files.
TEST_F(ConsoleTest, TreesAndBuildingsOfALatin1FolderAreWhatTheirJudgesExpect) {
    struct TCase {
        const char* script;
        const char* project; // make_project.py's options
        const char* steps;
        const char* result; // the file the judge reads
    } cases[] = {
        {"trees_project.py",
         "--points 300 --width 1000 --height 500 --sector 500 --zero 500100.5,5400200.25,0", "DGM TREES",
         "trees.xml"},
        {"buildings_project.py",
         "--points 400 --width 600 --height 400 --sector 300 --heighter delaunay --zero "
         "500100.5,5400200.25,12.5",
         "DGM BUILDINGS", "buildings.res"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string folder = std::string("Stra\xDF"
                                               "e ") +
                                   c.result;
        const std::string script = test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/" + c.script);
        makeProject(c.project, folder);
        test::runCommand("/usr/bin/python3 " + script + " make " + test::shellQuote(m_dir.file(folder)) +
                         " demo.vxpm");
        const test::TChildResult result = run(std::string("CONSOLE EXPORT demo.vxpm ") + c.steps, folder);
        EXPECT_EQ(result.exitCode, BATCH_EXIT_DONE) << result.output;
        EXPECT_EQ(test::runCommand("/usr/bin/python3 " + script + " judge " +
                                   test::shellQuote(m_dir.file(folder)) + " " +
                                   test::shellQuote(m_dir.file(folder + "/" + c.result))),
                  "ok\n");
    }
}

INSTANTIATE_TEST_SUITE_P(FileNames, ConsoleFileNamesTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<TNamesRow>& Ainfo) { return Ainfo.param.name; });

} // namespace
