// The program's own windows walked as a user walks them, each test on an X server of its own:
// the options, kept with the program's settings and shown again by its next start, and the
// batch editor, whose batch is built through its windows and saved as typed. Each window is
// moved to the screen's corner and enlarged like the dialogs of the project, and judged the
// same way: nothing left unpainted (pure black) and push buttons that keep their height.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <regex>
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
    // Closes the program as a user does, from its menu's shortcut.
    static std::string closeProgram() { return "xdotool windowfocus --sync $w; settled; xdotool key alt+F4"; }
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
    const std::string first =
        runWindow(helpers() + "at 520 300 w; xdotool key ctrl+F2; " + opened("Options") +
                  "at 540 89; at 540 89; listed Down Return; shot chosen; at 740 668; " + waitGone("d") +
                  "echo CLOSED; " + closeProgram());
    ASSERT_NE(first.find("OPENED"), std::string::npos) << first;
    EXPECT_NE(first.find("CLOSED"), std::string::npos) << first;
    EXPECT_NE(first.find("EXIT 0"), std::string::npos) << "the program did not end by itself\n" << first;
    EXPECT_EQ(misjudged(), "") << first;
    EXPECT_EQ(test::xmlXPath(settings("vireo.xml"), "string(//application/start[@name='VireoModel']/@mode)"),
              "1")
        << test::readFile(settings("vireo.xml"));
    EXPECT_EQ(test::readFile(file("demo.vxpm")), project);

    const std::string second =
        runWindow(helpers() + "at 520 300 w; xdotool key ctrl+F2; " + waitFor("Options", "d") +
                  waitMapped("d") + "settled; " + printGeometry("d", "OPTIONS") +
                  "xdotool windowfocus --sync $d; at 740 668; " + waitGone("d") + closeProgram());
    const std::optional<test::TScreenRect> options = test::screenRect(second, "OPTIONS");
    ASSERT_TRUE(options) << second;
    EXPECT_EQ(options->width, 900) << second;
    EXPECT_EQ(options->height, 700) << second;
    EXPECT_NE(second.find("EXIT 0"), std::string::npos) << second;
    EXPECT_EQ(test::xmlXPath(settings("vireo.xml"), "string(//application/start[@name='VireoModel']/@mode)"),
              "1")
        << "the second start did not show the start mode chosen\n"
        << test::readFile(settings("vireo.xml"));
}

// File > Batch editor: a batch of two steps built through the editor's windows at a person's
// pace, saved by the editor's button and read back by xmllint: a zero step from the new-step
// dialog, its project chosen by its field's [...] button, its point typed key by key (a
// multi-digit number and decimals), taken out of the run by its check box and named in the
// rename dialog; then a generate step, its project typed, its content chosen from the list and
// its target typed. Every button of the editor's bar shows its symbol, the disabled ones in
// grey; the closed editor remembers the batch file for its next opening.
TEST_F(ShellWalkTest, ABatchBuiltInTheEditorIsSavedAsTyped) {
    makeProject(PROJECT);
    const std::string batch = file("walk.vxbatch");
    const std::string output = runWindow(
        helpers() + "at 520 300 w; xdotool key F12; " + opened("Batch editor") +
        "at 31 55; dialog 'New step' && { shot newstep e; xdotool windowfocus --sync $e; "
        "xdotool key Down Down Return; gone; }; "
        "at 870 186; dialog Open && { shot project e; xdotool type --delay 20 \"$P/demo.vxpm\"; "
        "xdotool key Return; gone; }; "
        "at 160 240; typed 4500123; at 450 240; typed 5800007.25; at 740 240; typed 31.5; at 25 141; "
        "at 140 55; dialog 'Rename step' && { shot rename e; xdotool windowfocus --sync $e; xdotool key "
        "ctrl+a; "
        "xdotool type --delay 120 'Walk zero'; xdotool key Return; gone; }; "
        "at 31 55; dialog 'New step' && { xdotool windowfocus --sync $e; xdotool key Up Return; gone; }; "
        "at 437 186; typed demo.vxpm; at 450 240; at 450 262; at 437 286; typed buildings.bfx; "
        "at 870 286; dialog Open && { shot target e; xdotool key Escape; gone; }; "
        // Back on the first step by the previous-step button, the mouse off the bar.
        "at 93 55; xdotool mousemove --window $d 450 400; shot previous; "
        "at 866 55; dialog 'Save as' && { shot save e; xdotool type --delay 20 \"$P/walk.vxbatch\"; "
        "xdotool key Return; gone; }; "
        "at 836 668; " +
        waitGone("d") + "echo CLOSED; kill $pid");
    ASSERT_NE(output.find("OPENED"), std::string::npos) << output;
    EXPECT_NE(output.find("CLOSED"), std::string::npos) << output;
    EXPECT_EQ(misjudged(), "") << output;
    for (const char* shot : {"newstep", "project", "rename", "target", "save"})
        EXPECT_TRUE(fs::exists(file(std::string("shot-") + shot + ".png"))) << shot << " did not open\n"
                                                                            << output;
    // The bar's symbols, told apart by the columns between them that hold nothing but the
    // bar's ground: ten buttons.
    const std::string symbols =
        test::runPython(R"(
import sys
sys.path.insert(0, sys.argv[1])
import numpy as np
from judge_dialog import read_image
bar = read_image(sys.argv[2])[44:67, 18:882]
ground = bar[0, 0]
ink = (np.abs(bar - ground).sum(axis=2) > 40).any(axis=0)
print(int(np.count_nonzero(ink[1:] & ~ink[:-1]) + ink[0]), end='')
)",
                        {std::string(VX_FIXTURES_DIR) + "/project", file("shot-previous.png")});
    EXPECT_EQ(symbols, "10") << output;
    ASSERT_TRUE(fs::exists(batch)) << output;
    const std::string zero = "//batch[@name='VireoModel']/command[1]";
    const std::string generate = "//batch[@name='VireoModel']/command[2]";
    const std::pair<std::string, std::string> expected[] = {
        {"count(//batch/command)", "2"},
        {"string(" + zero + "/@type)", "TvxPMBatchCommandZero"},
        {"string(" + zero + "/@name)", "Walk zero"},
        {"string(" + zero + "/@vxpm)", file("demo.vxpm")},
        {"string(" + zero + "/@zero)", "4500123; 5800007.25; 31.5"},
        {"string(" + zero + "/@active)", "false"},
        {"string(" + generate + "/@type)", "TvxPMBatchCommandGenerate"},
        {"string(" + generate + "/@vxpm)", file("demo.vxpm")},
        {"string(" + generate + "/@content)", "2"},
        {"string(" + generate + "/@target)", "buildings.bfx"},
        {"count(" + generate + "/@active)", "0"},
    };
    for (const auto& [expression, value] : expected)
        EXPECT_EQ(test::xmlXPath(batch, expression), value) << expression << "\n" << test::readFile(batch);
    EXPECT_EQ(test::xmlXPath(settings("dlgparam.xml"), "string(//form[@name='vxPMBatcherForm']/@filename)"),
              batch)
        << test::readFile(settings("dlgparam.xml"));
}

// View > About: the window opened from its shortcut, enlarged and painted whole; Escape closes
// it, and so does its frame's close button when it opens again where and as large as the user
// left it (a window left in the screen's very corner counts as never placed and is centred).
TEST_F(ShellWalkTest, TheAboutWindowClosesByEscapeAndByItsButton) {
    makeProject(PROJECT);
    const std::string output = runWindow(
        helpers() + "at 520 300 w; xdotool key alt+F1; " + opened("About VireoModel") +
        "xdotool windowmove --sync $d 40 30; settled; xdotool key Escape; " + waitGone("d") +
        "xwininfo -id $d >/dev/null 2>&1 && xwininfo -id $d | grep -q IsViewable || echo ESCAPED; "
        "xdotool windowfocus --sync $w; settled; xdotool key alt+F1; " +
        waitFor("About VireoModel", "d") + waitMapped("d") + "settled; " + printGeometry("d", "ABOUT") +
        "at 884 16; " + waitGone("d") +
        "xwininfo -id $d >/dev/null 2>&1 && xwininfo -id $d | grep -q IsViewable || echo CLOSED; kill $pid");
    ASSERT_NE(output.find("OPENED"), std::string::npos) << output;
    EXPECT_NE(output.find("ESCAPED"), std::string::npos) << output;
    EXPECT_NE(output.find("CLOSED"), std::string::npos) << output;
    const std::optional<test::TScreenRect> about = test::screenRect(output, "ABOUT");
    ASSERT_TRUE(about) << output;
    EXPECT_EQ(about->left, 40) << output;
    EXPECT_EQ(about->top, 30) << output;
    EXPECT_EQ(about->width, 900) << output;
    EXPECT_EQ(about->height, 700) << output;
    EXPECT_EQ(misjudged("", false), "") << output;
}

// File > Work folder and File > Roof textures of OBJ files: each opens its chooser, and what is
// chosen takes effect. The folder chosen becomes the work folder, whose last project opens
// (the one left is remembered in its own folder); the OBJ model chosen from the File menu gets
// its roof-textured copy beside it, which assimp reads.
TEST_F(ShellWalkTest, TheWorkFolderAndTheRoofModelChosenTakeEffect) {
    makeProject(PROJECT);
    makeProject(PROJECT, "other");
    fs::rename(m_dir.file("other/demo.vxpm"), m_dir.file("other/second.vxpm"));
    m_dir.write(
        "other/vireo.project.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zvdatafile><applications><app name=\"VireoModel\" "
        "lastproject=\"second.vxpm\"/></applications></zvdatafile>\n");
    const std::string model = m_dir.file("other/box.obj");
    m_dir.write("other/box.obj", "o box\nv 0 0 0\nv 10 0 0\nv 10 0 6\nv 0 0 6\nv 0 4 0\nv 10 4 0\nv 10 4 6\n"
                                 "v 0 4 6\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n");
    const std::string output =
        runWindow(helpers() + "O=" + test::shellQuote(m_dir.file("other")) +
                  "; at 520 300 w; xdotool key ctrl+o; "
                  "dialog 'Choose a folder' && { shot folder e; xdotool type --delay 20 \"$O\"; xdotool key "
                  "Return; }; " +
                  waitFor("VireoModel [0-9.]* \\[ second.vxpm \\]", "s") +
                  "[ -n \"$s\" ] && echo SWITCHED; settled; d=$w; at 24 44; list; at 121 326; "
                  "dialog Open && { shot model e; xdotool type --delay 20 " +
                  test::shellQuote(model) + "; xdotool key Return; }; written \"$O/box_new.obj\"; kill $pid");
    EXPECT_NE(output.find("SWITCHED"), std::string::npos) << output;
    EXPECT_EQ(misjudged("", false), "") << output;
    for (const char* shot : {"folder", "model"})
        EXPECT_TRUE(fs::exists(file(std::string("shot-") + shot + ".png"))) << shot << " did not open\n"
                                                                            << output;
    EXPECT_EQ(test::xmlXPath(file("vireo.project.xml"), "string(//app[@name='VireoModel']/@lastproject)"),
              "demo.vxpm");
    const std::string info =
        test::runCommand("assimp info " + test::shellQuote(m_dir.file("other/box_new.obj")) + " 2>/dev/null");
    EXPECT_NE(info.find("Meshes:"), std::string::npos) << info << output;
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Faces:\s+4\b)"))) << info;
}

// File > Noise isophones: the receiver levels chosen in its file dialog (an 11 x 11 grid in the
// project's area, tab-separated with decimal commas, levels falling from the middle), absolute
// levels by the first question's No, the day's isophones by Yes and the name the save dialog
// proposes, the night's declined: the day's shape file holds isophones and limits, which
// ogrinfo reads, and no night file is written.
TEST_F(ShellWalkTest, TheNoiseLevelsChosenGiveTheDaysIsophones) {
    makeProject(PROJECT);
    std::string levels;
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 11; ++j) {
            const double drop = 0.5 * std::hypot(10 * i - 50, 10 * j - 50);
            const std::string day = std::to_string(80 - drop), night = std::to_string(70 - drop);
            levels += std::to_string(500100 + 10 * i) + "\t" + std::to_string(5400050 + 10 * j) + "\t3\t0\t" +
                      day + "\t" + night + "\n";
        }
    std::replace(levels.begin(), levels.end(), '.', ',');
    m_dir.write("project/levels.txt", levels);
    const std::string output = runWindow(
        helpers() +
        "at 520 300 w; xdotool key F6; "
        "dialog Open && { shot levels e; xdotool type --delay 20 \"$P/levels.txt\"; xdotool key Return; "
        "}; dialog Question && { shot kind e; xdotool windowfocus --sync $e; xdotool key alt+n; gone; "
        "}; dialog Question && { xdotool windowfocus --sync $e; xdotool key Return; gone; }; "
        "dialog 'Save as' && { shot shape e; xdotool key Return; gone; }; "
        "dialog Question && { xdotool windowfocus --sync $e; xdotool key alt+n; gone; }; "
        "written \"$P/levels.day.shp\" \"$P/levels.day.dbf\"; kill $pid");
    EXPECT_EQ(misjudged("", false), "") << output;
    for (const char* shot : {"levels", "kind", "shape"})
        EXPECT_TRUE(fs::exists(file(std::string("shot-") + shot + ".png"))) << shot << " did not open\n"
                                                                            << output;
    const std::string info =
        test::runCommand("ogrinfo -ro -al " + test::shellQuote(file("levels.day.shp")) + " 2>&1");
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(LEVEL \(Integer(64)?\) = [1-9])"))) << info << output;
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(BImSchV \(Integer(64)?\) = [1-9])"))) << info;
    EXPECT_FALSE(fs::exists(file("levels.night.shp")));
}

} // namespace
