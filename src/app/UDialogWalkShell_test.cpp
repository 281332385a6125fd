// The program's own windows walked as a user walks them, each test on an X server of its own:
// the options, kept with the program's settings and shown again by its next start, and the
// batch editor, whose batch is built through its windows and saved as typed. Each window is
// moved to the screen's corner and enlarged like the dialogs of the project, and judged the
// same way: nothing left unpainted (pure black) and push buttons that keep their height.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "DialogWalkTest.h"
#include "TestSupport.h"
#include "WindowProgramTest.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

constexpr const char* PROJECT = "--points 500 --width 500 --height 250 --sector 250";

class ShellWalkTest : public test::DialogWalkTest {
protected:
    // Shell that waits for the window captioned Acaption, keeps its id in $d, moves it to the
    // screen's corner, shoots it, enlarges it, shoots it again and gives it the keys.
    static std::string opened(const std::string& Acaption) {
        return waitFor(Acaption, "d") + waitMapped("d") +
               "echo OPENED; xdotool windowmove --sync $d 0 0; sleep 1; shot open; xdotool windowsize $d 900 "
               "700; sleep 1.5; shot grown; xdotool windowfocus --sync $d; ";
    }
    // Closes the program as a user does, from its menu's shortcut.
    static std::string closeProgram() {
        return "xdotool windowfocus --sync $w; sleep 0.3; xdotool key alt+F4";
    }
    // The screenshots judged as the dialog walk judges them.
    void judgeShots(const std::string& Aoutput) const {
        const std::string judge =
            "/usr/bin/python3 " +
            test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/judge_dialog.py") + " ";
        int exit = -1;
        const std::string buttons =
            test::runCommand(judge + "buttons " + test::shellQuote(file("shot-open.png")) + " " +
                                 test::shellQuote(file("shot-grown.png")) + " 2>&1",
                             &exit);
        EXPECT_EQ(exit, 0) << "the buttons keep their height\n" << buttons << Aoutput;
        for (const auto& entry : fs::directory_iterator(file(""))) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("shot-", 0) != 0)
                continue;
            const std::string black =
                test::runCommand(judge + "black " + test::shellQuote(entry.path().string()) + " 2>&1", &exit);
            EXPECT_EQ(exit, 0) << name << " shows unpainted areas\n" << black;
        }
    }
    // What xmllint prints for the XPath expression on Afile, without the line end.
    static std::string xpath(const std::string& Afile, const std::string& Aexpression) {
        std::string out = test::runCommand("xmllint --xpath " + test::shellQuote(Aexpression) + " " +
                                           test::shellQuote(Afile) + " 2>&1");
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    std::string settings(const std::string& Aname) const { return m_dir.file("config/vireo/" + Aname); }
};

// File > Options: the start mode chosen in the grid reaches the program's settings when the
// program ends, not the project, which stays as it was (else closing would ask to save it);
// the next start shows it, so that OK there keeps it, and opens the dialog at the size the
// user left it.
TEST_F(ShellWalkTest, TheStartModeChosenInTheOptionsIsKeptWithTheProgram) {
    makeProject(PROJECT);
    const std::string project = test::readFile(file("demo.vxpm"));
    // The grid's choice row below the label, its list opened by a second click and its other
    // entry taken.
    const std::string first = runWindow(
        helpers() + "xdotool mousemove --window $w 520 300 click 1; sleep 0.3; xdotool key ctrl+F2; " +
        opened("Options") +
        "at 540 89; at 540 89; xdotool key Down Return; sleep 0.3; shot chosen; at 740 668; " +
        waitGone("d") + "echo CLOSED; " + closeProgram());
    ASSERT_NE(first.find("OPENED"), std::string::npos) << first;
    EXPECT_NE(first.find("CLOSED"), std::string::npos) << first;
    EXPECT_NE(first.find("EXIT 0"), std::string::npos) << "the program did not end by itself\n" << first;
    judgeShots(first);
    EXPECT_EQ(xpath(settings("vireo.xml"), "string(//application/start[@name='VireoModel']/@mode)"), "1")
        << test::readFile(settings("vireo.xml"));
    EXPECT_EQ(test::readFile(file("demo.vxpm")), project);

    const std::string second = runWindow(
        helpers() + "xdotool mousemove --window $w 520 300 click 1; sleep 0.3; xdotool key ctrl+F2; " +
        waitFor("Options", "d") + waitMapped("d") + "sleep 1; " + printGeometry("d", "OPTIONS") +
        "xdotool windowfocus --sync $d; at 740 668; " + waitGone("d") + closeProgram());
    const std::optional<test::TScreenRect> options = test::screenRect(second, "OPTIONS");
    ASSERT_TRUE(options) << second;
    EXPECT_EQ(options->width, 900) << second;
    EXPECT_EQ(options->height, 700) << second;
    EXPECT_NE(second.find("EXIT 0"), std::string::npos) << second;
    EXPECT_EQ(xpath(settings("vireo.xml"), "string(//application/start[@name='VireoModel']/@mode)"), "1")
        << "the second start did not show the start mode chosen\n"
        << test::readFile(settings("vireo.xml"));
}

} // namespace
