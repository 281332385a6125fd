// The built program in window mode, each run on an X server of its own.

#include "app/UStartup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "ConsoleTest.h"
#include "TestSupport.h"
#include "project/UvxPMApplicationBatch.h"
#include "project/UvxPMProjectInterface.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

using test::ConsoleTest;
using test::EMPTY_PROJECT;

class WindowStartTest : public ConsoleTest {
protected:
    // Runs the program with Aargs in Afolder under Xvfb until its main window shows, ends it by
    // its process id and answers the window's caption (empty when none came up in time).
    std::string captionOfRun(const std::string& Aargs, const std::string& Afolder = "project") {
        const std::string script =
            programCommand("ASAN_OPTIONS=detect_leaks=0", Aargs, Afolder) +
            " >/dev/null 2>&1 & pid=$!; i=0; while [ $i -lt 1200 ]; do "
            "t=$(xwininfo -root -tree 2>/dev/null | grep -o '\"VireoModel [0-9][^\"]*\\]\"' | head -n 1); "
            "if [ -n \"$t\" ]; then echo \"CAPTION $t\"; break; fi; sleep 0.05; i=$((i+1)); done; "
            "kill $pid; wait $pid; exit 0";
        const std::string output = test::runCommand(xvfbRun() + "sh -c " + test::shellQuote(script));
        const size_t start = output.find('"');
        const size_t end = output.rfind('"');
        return start == std::string::npos || end == start ? std::string()
                                                          : output.substr(start + 1, end - start - 1);
    }
    // The configured start mode.
    void configureStart(int32_t Amode) {
        fs::create_directories(m_dir.file("config/vireo"));
        m_dir.write(
            "config/vireo/vireo.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><application><start name=\"projectBuilder\" "
            "mode=\"" +
                std::to_string(Amode) + "\"/></application></data>");
    }
};

// Without a display, and with one named that does not answer (an X display where nothing
// listens, a Wayland socket that is not there), the window mode says so in the same one line
// and ends with the usage code; Qt never gets to abort the process.
TEST_F(WindowStartTest, WithoutADisplayItSaysSoInOneLine) {
    const struct {
        const char* name;
        const char* environment;
    } cases[] = {
        {"no display", "-u DISPLAY -u WAYLAND_DISPLAY"},
        {"an X display nobody listens on", "-u WAYLAND_DISPLAY DISPLAY=127.0.0.1:99"},
        {"a Wayland display without its socket", "-u DISPLAY WAYLAND_DISPLAY=wayland-gone"},
        {"both named, neither there", "DISPLAY=127.0.0.1:99 WAYLAND_DISPLAY=wayland-gone"},
    };
    std::string first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TChildResult result;
        result.output =
            test::runCommand(programCommand(c.environment, "p.vxpm", "project"), &result.exitCode);
        EXPECT_EQ(result.exitCode, BATCH_EXIT_USAGE) << result.output;
        EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
        EXPECT_EQ(result.output.rfind("vireomodel: ", 0), 0u) << result.output;
        EXPECT_NE(result.output.find("display"), std::string::npos) << result.output;
        if (first.empty())
            first = result.output;
        EXPECT_EQ(result.output, first) << "the same line as without a display";
    }
}

// Exactly one argument is the project; none, or two and more, leave it to the start mode.
// "CONSOLE" opens the console only as the first argument, in capitals. Each case starts the
// program on its own X server, so the cases are tests of their own and run side by side.
struct TWindowStartCase {
    int32_t startMode;
    const char* args;
    const char* project;
};

// Names the case in test output.
void PrintTo(const TWindowStartCase& Acase, std::ostream* Aout) {
    *Aout << "start mode " << Acase.startMode << ", arguments \"" << Acase.args << "\"";
}

class WindowStartCases : public WindowStartTest, public ::testing::WithParamInterface<TWindowStartCase> {};

TEST_P(WindowStartCases, TheArgumentsAndTheStartModeChooseTheFirstProject) {
    const TWindowStartCase& c = GetParam();
    fs::create_directories(m_dir.file("project/sub"));
    m_dir.write("project/sub/p.vxpm", EMPTY_PROJECT);
    m_dir.write("project/last.vxpm", EMPTY_PROJECT);
    m_dir.write("project/damaged.vxpm", "<?xml version=\"1.0\"?><data><project><open></data>");
    configureStart(c.startMode);
    const std::string caption = captionOfRun(c.args);
    ASSERT_FALSE(caption.empty()) << "no main window came up";
    EXPECT_NE(caption.find(std::string(" [ ") + c.project), std::string::npos) << caption;
    EXPECT_EQ(caption.rfind("VireoModel ", 0), 0u) << caption;
    EXPECT_EQ(caption.find(", changed"), std::string::npos) << caption;
}

INSTANTIATE_TEST_SUITE_P(Starts, WindowStartCases,
                         ::testing::Values(
                             // No last project is recorded: start mode 0 starts a new one.
                             TWindowStartCase{0, "", PROJECT_DEFAULT_FILENAME},
                             TWindowStartCase{1, "", PROJECT_DEFAULT_FILENAME},
                             TWindowStartCase{2, "", PROJECT_DEFAULT_FILENAME},
                             TWindowStartCase{1, "sub/p.vxpm", "p.vxpm"},
                             TWindowStartCase{0, "sub/p.vxpm last.vxpm", PROJECT_DEFAULT_FILENAME},
                             TWindowStartCase{1, "sub/p.vxpm last.vxpm", PROJECT_DEFAULT_FILENAME},
                             TWindowStartCase{1, "console", PROJECT_DEFAULT_FILENAME},
                             TWindowStartCase{1, "x CONSOLE", PROJECT_DEFAULT_FILENAME},
                             // A project that cannot be read leaves the window with what the load left.
                             TWindowStartCase{1, "damaged.vxpm", PROJECT_DEFAULT_FILENAME}),
                         [](const ::testing::TestParamInfo<TWindowStartCase>& Ainfo) {
                             return "Case" + std::to_string(Ainfo.index);
                         });

} // namespace
