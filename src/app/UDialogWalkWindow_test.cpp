// The dialogs of the whole window walked as a user walks them, each row of the table on an X
// server of its own with one start of the program: the dialog opened from the menu's
// shortcut, the toolbar or the project tree, moved to the screen's corner and enlarged, the
// rows of its property grid typed into at a person's pace, closed with OK and the project
// saved with Ctrl+S. What was saved is read back by xmllint; what was seen is judged on
// screenshots: no area of the dialog left unpainted (pure black) and push buttons that keep
// their height when the dialog grows.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "DialogWalkTest.h"
#include "TestSupport.h"
#include "WindowProgramTest.h"

using namespace vx;
using test::DialogWalkTest;
using test::TDialogWalk;
namespace fs = std::filesystem;

namespace {

constexpr const char* PROJECT = "--points 500 --width 500 --height 250 --sector 250";

const TDialogWalk WALKS[] = {
    {"ProjectSetUp",
     "xdotool key F2",
     "Project set-up",
     // The project page: a text and a multi-digit number.
     "at 400 176; typed 'Walk info'; at 400 284; typed 12; "
     // The generation page: a check box, a choice, a decimal and the sector grid's [...] button.
     "at 60 114; at 476 367; at 600 456; at 600 456; listed Down Return; at 600 474; typed 37.5; "
     "at 600 294; at 862 294; dialog 'Sector grid' && { shot sectorgrid e; xdotool key Escape; gone; }; "
     // Back on the project page, the output folder's [...] button and the folder typed into its
     // dialog.
     "at 60 66; at 400 248; at 850 248; dialog 'Choose a folder' && { shot folder e; "
     "xdotool type --delay 120 \"$P/out\"; xdotool key Return; gone; }",
     "740 668",
     {{"string(//project/@info)", "Walk info"},
      {"string(//project/@maxpart)", "12"},
      {"string(//create/@oversampling)", "true"},
      {"string(//create/@heighter)", "1"},
      {"string(//create/@idwr)", "37.5"},
      {"string(//project/@outpath)", "out/"}},
     {"sectorgrid", "folder"}},
    {"Rules",
     "xdotool key shift+F9",
     "Rules",
     // A new rule from the tree's bar, named in the rule's grid.
     "at 189 55; at 640 51; typed 'Walk rule'",
     "826 668",
     {{"string(//rootrule/rule/@name)", "Walk rule"}},
     {}},
    {"PictureProperties",
     // A picture inserted and chosen in the tree, its properties from the Edit menu's shortcut.
     "xdotool key shift+F2; dialog 'Default transformation' && { xdotool windowfocus --sync $e; "
     "xdotool key Return; gone; }; dialog Open && { xdotool windowfocus --sync $e; "
     "xdotool type --delay 20 \"$P/ortho.png\"; xdotool key Return; gone; }; at 112 195 w; xdotool key "
     "ctrl+p",
     "Picture ortho.png",
     // Both check boxes, then the geo-reference file shown by its button.
     "at 37 305; at 37 358; at 75 636; "
     "dialog ortho.tfw && { shot georeference e; xdotool key Escape; gone; }",
     "740 668",
     {{"string(//container[@name='pictures']/d/@transtest)", "true"},
      {"string(//container[@name='pictures']/d/@flags)", "0"}},
     {"georeference"},
     "40x20"},
};

TEST_P(DialogWalkTest, TheRowsTypedAreSavedAndTheDialogIsPaintedWhole) {
    const TDialogWalk& walk = GetParam();
    makeProject(PROJECT);
    fs::create_directories(file("out"));
    // A picture beside the points, placed by its world file.
    test::runCommand("convert -size 100x50 xc:'#3c8c3c' " + test::shellQuote(file("ortho.png")));
    m_dir.write("project/ortho.pgw", "5\n0\n0\n-5\n500002.5\n5400247.5\n");
    const std::string script =
        helpers() +
        // A click on the map gives the window the keys (there is no window manager to do it).
        "at 520 300 w; d=$w; " + walk.open + "; " + opened(walk.caption) + walk.actions +
        "; xdotool windowfocus --sync $d; at " + walk.ok + "; " + waitGone("d") +
        "echo CLOSED; xdotool windowfocus --sync $w; settled; xdotool key ctrl+s; "
        "holds \"$P/demo.vxpm\" zvdatafile; kill $pid";
    const std::string output = runWindow(script);
    ASSERT_NE(output.find("OPENED"), std::string::npos) << output;
    EXPECT_NE(output.find("CLOSED"), std::string::npos) << output;
    EXPECT_EQ(misjudged(walk.chips), "") << output;
    for (const char* shot : walk.opened)
        EXPECT_TRUE(fs::exists(file(std::string("shot-") + shot + ".png"))) << shot << " did not open\n"
                                                                            << output;
    for (const auto& [expression, expected] : walk.saved)
        EXPECT_EQ(saved(expression), expected) << expression << "\n" << test::readFile(file("demo.vxpm"));
}

INSTANTIATE_TEST_SUITE_P(Walk, DialogWalkTest, ::testing::ValuesIn(WALKS), test::dialogWalkName);

class WindowLayoutTest : public test::DialogWalkTest {};

// The preview's height buttons show their symbol (a hill in the accent colour of either
// scheme) from the first start on: five of them in the button bar, the pressed first one too.
TEST_F(WindowLayoutTest, ThePreviewsHeightButtonsShowTheirSymbol) {
    makeProject(PROJECT);
    const std::string shot = file("preview.png");
    const std::string output =
        runWindow(helpers() + "at 520 300 w; xdotool key F5; " + waitFor("Question", "q") + waitMapped("q") +
                  keys("q", "Return") + waitFor("Preview", "p") + waitMapped("p") +
                  "xdotool windowmove --sync $p 0 0; settled; import -window $p " + test::shellQuote(shot) +
                  "; kill $pid");
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    // The hills in the bar below the caption: separate clusters of accent pixels.
    const std::string hills = test::runPython(R"(
import sys
sys.path.insert(0, sys.argv[1])
import numpy as np
from scipy import ndimage
from judge_dialog import read_image
a = read_image(sys.argv[2])[:70]
accent = np.zeros(a.shape[:2], bool)
for colour in ((74, 158, 255), (31, 100, 200)):
    accent |= (a == np.array(colour)).all(axis=2)
labels, count = ndimage.label(accent, structure=np.ones((3, 3)))
print(sum(1 for box in ndimage.find_objects(labels) if box[1].stop - box[1].start >= 8), end='')
)",
                                              {std::string(VX_FIXTURES_DIR) + "/project", shot});
    EXPECT_EQ(hills, "5") << output;
}

// A window made small keeps a map to work in: the log, shown at the height an earlier session
// left it, gives up its room first, down to its own minimum.
TEST_F(WindowLayoutTest, ASmallWindowKeepsItsMapAndShrinksTheLog) {
    makeProject(PROJECT);
    fs::create_directories(m_dir.file("config/vireo"));
    m_dir.write(
        "config/vireo/dlgparam.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zvdatafile><form name=\"vxProjectMakerForm\" "
        "left=\"0\" top=\"0\" width=\"865\" height=\"600\" plogheight=\"200\" view=\"8\"/></zvdatafile>\n");
    const std::string output =
        runWindow(helpers() + "xdotool windowsize --sync $w 520 360; settled; " +
                  printMap(file("small.png")) + printGeometry("w", "MAIN") + "kill $pid");
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    const std::optional<test::TScreenRect> map = test::screenRect(output, "MAP");
    const std::optional<test::TScreenRect> main = test::screenRect(output, "MAIN");
    ASSERT_TRUE(map && main) << output;
    EXPECT_EQ(main->height, 360) << output;
    // The map keeps at least 100 pixels each way; the log below it its 75 above the status
    // bar (24 high) and the splitter (6).
    EXPECT_GE(map->height, 100) << output;
    EXPECT_GE(map->width, 100) << output;
    EXPECT_LE(map->top + map->height - main->top, 360 - 24 - 75 - 6) << output;
}

} // namespace
