// The terrain's dialogs walked through the whole window (see UDialogWalkWindow_test.cpp): the
// default transformation, the new height points' dialog and the elevation tile's dialog that
// Insert › Height points opens, the properties of a height-point source, the sector grid of the
// project set-up with its cell and texture sizes, and the options.

#include <gtest/gtest.h>

#include <string>

#include "DialogWalkTest.h"
#include "TestSupport.h"

using namespace vx;
using test::DialogWalkTest;
using test::TDialogWalk;

namespace {

const TDialogWalk ROWS[] = {
    {"VertexProperties",
     // An outline to leave out, then the tree's height-point source and its properties.
     "printf '500100 5400050\\n500200 5400050\\n500200 5400150\\n500100 5400050\\n' > $P/hole.txt; "
     "at 112 150 w; xdotool key ctrl+p",
     "Height points demo.xyz",
     // The outline bar's add button and the file typed into its dialog, the mode's check box,
     // then the cell size: its choice, a multi-digit and a decimal size.
     "at 845 88; dialog Open && { shot outline e; xdotool type --delay 20 \"$P/hole.txt\"; "
     "xdotool key Return; gone; }; at 37 115; "
     "at 62 636; dialog 'Cell size' && { xdotool windowfocus --sync $e; xdotool key Down; settled; "
     "xdotool key Tab; typed 12; typed 2.5; shot cell e; xdotool key Return; gone; }",
     "740 668",
     {{"string(//container[@name='vertices']/d/cell/@type)", "1"},
      {"string(//container[@name='vertices']/d/cell/@setx)", "12"},
      {"string(//container[@name='vertices']/d/cell/@sety)", "2.5"},
      {"string(//container[@name='vertices']/d/exceptions/outline/@name)", "hole.txt"},
      {"string(//container[@name='vertices']/d/exceptions/outline/@ksmode)", "1"}},
     {"outline", "cell"}},
    {"SectorGrid",
     // The project set-up, grown as its own row grows it, and its sector grid's [...] button.
     "xdotool key F2; dialog 'Project set-up'; s=$e; xdotool windowmove --sync $s 0 0; grow s; "
     "at 60 114 s; at 600 294 s; at 862 294 s",
     "Sector grid",
     // The choice of counts and two multi-digit counts, the check box, then the cell size's
     // decimals and the texture size's multi-digit pixels in the dialogs of their buttons.
     "at 480 68; listed Up Return; at 290 96; typed 12; typed 15; at 37 151; "
     "at 237 206; dialog 'Cell size' && { at 162 80 e; typed 2.5; typed 7.5; shot sgcell e; at 213 110 e; "
     "gone; }; "
     "at 660 206; dialog 'Texture size' && { at 120 80 e; typed 512; typed 1024; shot sgtex e; at 119 110 e; "
     "gone; }",
     // OK, then the project set-up's own OK, which keeps the sectors.
     "740 668; gone d; d=$s; at 740 668",
     {{"string(//basegrid/sector/@type)", "1"},
      {"string(//basegrid/sector/@cntx)", "12"},
      {"string(//basegrid/sector/@cnty)", "15"},
      {"string(//basegrid/sector/@cuttopics)", "true"},
      {"string(//basegrid/cell/@setx)", "2.5"},
      {"string(//basegrid/cell/@sety)", "7.5"},
      {"string(//basegrid/tex/@setx)", "512"},
      {"string(//basegrid/tex/@sety)", "1024"}},
     {"sgcell", "sgtex"}},
    {"DefaultTransformation",
     // Insert › Height points asks for the default transformation first.
     "xdotool key shift+F1",
     "Default transformation",
     // The choices of one identical point pair and of a height shift, then the pair typed
     // (multi-digit numbers and decimals) and the shift.
     "at 300 84; xdotool key F4; listed Down Return; at 300 102; xdotool key F4; listed Down Return; "
     "at 300 228; typed 500100; at 300 246; typed 5400050.25; "
     "at 300 282; typed 500102; at 300 300; typed 5400051.5; at 300 336; typed 1.75",
     // OK, then the new height points' dialog that follows it cancelled.
     "740 668; dialog 'New height points' && { xdotool windowfocus --sync $e; xdotool key Escape; gone; }",
     {{"string(//sourcedef/@heightmode)", "1"},
      {"string(//sourcedef/@heightdelta)", "1.75"},
      {"string(//sourcedef/map/@mode)", "1"},
      {"string(//sourcedef/map/@qa)", "500100; 5400050.25"},
      {"string(//sourcedef/map/@za)", "500102; 5400051.5"}},
     {}},
    {"NewHeightPoints",
     // A second point file, and the default transformation confirmed as it is.
     "head -n 50 $P/demo.xyz > $P/more.xyz; xdotool key shift+F1; dialog 'Default transformation' && { "
     "xdotool windowfocus --sync $e; xdotool key Return; gone; }",
     "New height points",
     // The format chosen from its list, the files' [...] button and the file typed into its
     // dialog.
     "at 450 53; listed Up Return; at 869 100; dialog Open && { shot files e; "
     "xdotool type --delay 20 \"$P/more.xyz\"; xdotool key Return; gone; }",
     "740 668",
     {{"count(//container[@name='vertices']/d)", "2"},
      {"string(//container[@name='vertices']/d[2]/@name)", "more.xyz"}},
     {"files"}},
    {"ElevationTile",
     // A tile of 121 x 121 heights, chosen as such in the new height points' dialog by its
     // list and the file typed into its field.
     "head -c 29282 /dev/zero > $P/N47E011.hgt; xdotool key shift+F1; dialog 'Default transformation' && { "
     "xdotool windowfocus --sync $e; xdotool key Return; gone; }; dialog 'New height points' && { "
     "xdotool windowmove --sync $e 0 0; grow e; at 450 53 e; listed Down Down Return; "
     "at 437 99 e; xdotool type --delay 20 \"$P/N47E011.hgt\"; xdotool key Tab; settled; at 740 668 e; }",
     "Elevation tile",
     // The southern row kept, then half a degree each way (decimals) at 15 arc seconds
     // (multi-digit): the same 120 intervals, so the tile still reads.
     "at 460 206; at 460 302; typed 0.5; typed 0.5; at 460 330; typed 15; typed 15",
     "740 668",
     {{"string(//d[@type='TvxPMVertexImportHGT']/hgt/@sizeb)", "0.5"},
      {"string(//d[@type='TvxPMVertexImportHGT']/hgt/@sizel)", "0.5"},
      {"string(//d[@type='TvxPMVertexImportHGT']/hgt/@resb)", "15"},
      {"string(//d[@type='TvxPMVertexImportHGT']/hgt/@resl)", "15"},
      {"string(//d[@type='TvxPMVertexImportHGT']/hgt/@borders)", "7"}},
     {}},
    {"Options",
     "xdotool key ctrl+F2",
     "Options",
     // The start mode's choice; what it changes lies outside the project (the test below).
     "at 300 89; xdotool key F4; listed Down Return",
     "740 668",
     {},
     {}},
};

class TerrainWalkTest : public DialogWalkTest {};

// The options' start mode chosen in the window reaches the program's configuration when the
// program is closed from its menu, and the project is left as it was.
TEST_F(TerrainWalkTest, TheStartModeChosenInTheOptionsIsKeptWhenTheProgramCloses) {
    makeProject("--points 500 --width 500 --height 250 --sector 250");
    const std::string project = test::readFile(file("demo.vxpm"));
    const std::string output =
        runWindow(helpers() + "at 520 300 w; xdotool key ctrl+F2; " + opened("Options") +
                  "at 300 89; xdotool key F4; listed Down Return; at 740 668; " + waitGone("d") +
                  "xdotool windowfocus --sync $w; settled; xdotool key alt+F4");
    ASSERT_NE(output.find("WINDOW"), std::string::npos) << output;
    EXPECT_NE(output.find("EXIT 0"), std::string::npos) << output;
    EXPECT_EQ(test::xmlXPath(m_dir.file("config/vireo/vireo.xml"),
                             "string(//application/start[@name='VireoModel']/@mode)"),
              "1")
        << output;
    EXPECT_EQ(test::readFile(file("demo.vxpm")), project);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Terrain, DialogWalkTest, ::testing::ValuesIn(ROWS), test::dialogWalkName);
