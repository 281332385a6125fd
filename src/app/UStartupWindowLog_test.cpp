// The desktop program's generation (F5) writes the process log file beside its outputs with
// the lines the console's export writes, driven through the built program's window on an X
// server of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "ConsoleTest.h"
#include "TestSupport.h"
#include "app/UStartup.h"
#include "project/UvxPMApplicationBatch.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

using test::ConsoleTest;

class WindowLogTest : public ConsoleTest {
protected:
    // Starts the program on demo.vxpm in Afolder under Xvfb, waits for its main window (its id
    // in $w), runs Ascript there and ends the program by its process id.
    std::string runWindow(const std::string& Ascript, const std::string& Afolder = "project") const {
        const std::string log = test::shellQuote(m_dir.file("window.log"));
        const std::string script =
            programCommand("ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1", "demo.vxpm", Afolder) +
            " >" + log +
            " 2>&1 & pid=$!; w=; i=0; while [ $i -lt 1200 ] && [ -z \"$w\" ] && kill -0 $pid 2>/dev/null; do "
            "w=$(xwininfo -root -tree 2>/dev/null | grep '\"VireoModel [0-9][^\"]*\\]\"' | awk '{print $1}' "
            "| head -n 1); sleep 0.05; i=$((i+1)); done; if [ -n \"$w\" ]; then echo WINDOW; sleep 1; " +
            Ascript + "; else echo 'NO WINDOW'; cat " + log +
            "; fi; if kill -0 $pid 2>/dev/null; then kill $pid; fi; wait $pid; exit 0";
        return test::runCommand(xvfbRun() + "sh -c " + test::shellQuote(script) + " 2>&1");
    }
    // The console's export of the project in Afolder, then the window's F5 on it: the window's
    // log holds the run's own lines, each a line of the console's log.
    void expectF5LikeTheConsole(const std::string& Afolder) const;
    // Waits up to a minute for a window captioned Acaption; its id in $Avariable.
    static std::string waitFor(const std::string& Acaption, const std::string& Avariable) {
        return Avariable + "=; i=0; while [ $i -lt 600 ] && [ -z \"$" + Avariable + "\" ]; do " + Avariable +
               "=$(xwininfo -root -tree 2>/dev/null | grep '\"" + Acaption +
               "\"' | awk '{print $1}' | head -n 1); sleep 0.1; i=$((i+1)); done; ";
    }
};

void WindowLogTest::expectF5LikeTheConsole(const std::string& Afolder) const {
    const test::TChildResult exported = run("CONSOLE EXPORT demo.vxpm DGM", Afolder);
    ASSERT_EQ(exported.exitCode, BATCH_EXIT_DONE) << exported.output;
    const std::string logFile = m_dir.file(Afolder + "/" + CONSOLE_LOG_NAME);
    const std::set<std::string> console = test::logTexts(logFile);
    ASSERT_TRUE(console.count("Dump: The generation is complete.")) << test::readFile(logFile);
    fs::remove(logFile);

    const std::string output =
        runWindow("xdotool mousemove --window $w 520 300 click 1; sleep 0.3; xdotool key F5; " +
                      waitFor("Question", "q") + "xdotool mousemove --window $q 59 89 click 1; " +
                      waitFor("Preview", "p") + "[ -n \"$p\" ] && echo PREVIEW",
                  Afolder);
    ASSERT_NE(output.find("PREVIEW"), std::string::npos) << output;
    ASSERT_TRUE(fs::is_regular_file(logFile)) << output;
    const std::set<std::string> window = test::logTexts(logFile);
    // The run's own lines, with their class words as the console writes them; every one of
    // them is a line the console's export of the same project wrote.
    for (const char* line : {"Dump: Generating the terrain ...", "Dump: The generation is complete."})
        EXPECT_TRUE(window.count(line)) << line << "\n" << test::readFile(logFile);
    for (const std::string& line : window)
        EXPECT_TRUE(console.count(line)) << "\"" << line << "\" is no line of the console's log";
}

TEST_F(WindowLogTest, F5WritesTheProcessLogFileWithTheLinesOfTheConsolesExport) {
    makeProject("--points 500 --width 500 --height 250 --sector 250");
    expectF5LikeTheConsole("project");
}

// A project whose folder is named in Latin-1 and whose picture and land use the window draws
// into the sector textures: F5 reads its files by their bytes, as the console does.
TEST_F(WindowLogTest, F5GeneratesAProjectInALatin1FolderAsTheConsoleDoes) {
    const std::string folder = "Stra\xDF"
                               "e";
    makeProject("--points 200 --width 300 --height 250 --sector 100 --cell 10 --target 'ETRS89 UTM32,9'",
                folder);
    test::runCommand("/usr/bin/python3 " +
                     test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/systems_project.py") +
                     " make " + test::shellQuote(m_dir.file(folder)) + " demo.vxpm");
    expectF5LikeTheConsole(folder);
    EXPECT_TRUE(fs::is_regular_file(m_dir.file(folder + "/modell.rsp")));
}

} // namespace
