// The buildings' dialogs walked as a user walks them: the new-buildings dialog of the Insert
// menu, and the dialogs the project tree opens on a building group and on a POL import, with
// the texturing dialog their buttons open. The members are inserted through the window from
// files the fixtures write beside the project.

#include <gtest/gtest.h>

#include "DialogWalkTest.h"

using vx::test::DialogWalkTest;
using vx::test::TDialogWalk;

namespace {

// The default transformation the Insert commands ask for first, confirmed.
#define CONFIRM_TRANSFORMATION                                                                               \
    "dialog 'Default transformation' && { xdotool windowfocus --sync $e; xdotool key Return; sleep 1; }"

const TDialogWalk ROWS[] = {
    {"NewBuildings",
     "/usr/bin/python3 \"$F/project/insert_members.py\" make \"$P\"; xdotool key "
     "shift+F7; " CONFIRM_TRANSFORMATION,
     "New buildings",
     // The CityGML format chosen from the list, its file from the file field's [...] button.
     "at 450 53; xdotool key Down Down Down Return; sleep 0.5; shot format; at 870 100; "
     "dialog Open && { shot files e; xdotool windowfocus --sync $e; xdotool type --delay 120 "
     "\"$P/city.gml\"; "
     "xdotool key Return; sleep 1; }; shot chosen",
     "740 668",
     {{"string(//container[@name='buildingsgroups']//*[@type='TvxPMBuildingsCityGML']/@name)", "city.gml"}},
     {"files"}},
    {"GroupProperties",
     // A group named in the new-buildings dialog, chosen in the tree, its properties from the
     // Edit menu's shortcut.
     "xdotool key shift+F7; " CONFIRM_TRANSFORMATION "; dialog 'New buildings' && { "
     "xdotool mousemove --window $e 130 81 click 1; xdotool type --delay 120 'Walk town'; xdotool key "
     "Return; "
     "sleep 1; }; xdotool mousemove --window $w 100 193 click 1; sleep 0.5; xdotool key ctrl+p",
     "Buildings",
     // The name, then the texturing button and a mode chosen in the dialog it opens.
     "at 400 55; typed 'Walk group'; at 836 55; dialog Texturing && { shot texturing e; "
     "xdotool windowfocus --sync $e; xdotool key Down; sleep 0.3; xdotool key Return; sleep 1; }",
     "740 668",
     {{"string(//container[@name='buildingsgroups']//*[@name='Walk group']/materials/texture/@mode)", "1"}},
     {"texturing"}},
    {"POLProperties",
     // A POL file of one house inserted with the settings it asks for as they come, chosen in
     // the tree, its properties from the Edit menu's shortcut.
     "/usr/bin/python3 -c \"import sys; sys.path.insert(0, sys.argv[1]); from buildings_project import card; "
     "open(sys.argv[2], 'w').write(card(100, [(500200 + x, 5400100 + y, 0) for x, y in "
     "((0, 0), (30, 0), (30, 20), (0, 20), (0, 0))]))\" \"$F/project\" \"$P/house.pol\"; "
     "xdotool key shift+F7; " CONFIRM_TRANSFORMATION "; dialog 'New buildings' && { n=$e; "
     "xdotool windowfocus --sync $n; xdotool key Down; sleep 0.5; bw=$(xwininfo -id $n | awk '/Width/ {print "
     "$2}'); "
     "xdotool mousemove --window $n $((bw - 30)) 99 click 1; dialog Open && { xdotool windowfocus --sync $e; "
     "xdotool type --delay 20 \"$P/house.pol\"; xdotool key Return; sleep 1; }; xdotool windowfocus --sync "
     "$n; "
     "xdotool key Return; }; dialog 'POL buildings' && { xdotool windowfocus --sync $e; xdotool key Return; "
     "sleep 2; }; xdotool mousemove --window $w 100 193 click 1; sleep 0.5; xdotool key ctrl+p",
     "POL buildings",
     // A check box off, two decimals, the codes' check box on and three multi-digit codes, then
     // the texturing button and a mode chosen in the dialog it opens.
     "at 37 81; at 570 108; typed 8.75; at 570 136; typed 14.25; at 25 175; at 350 231; typed 90; at 700 "
     "231; "
     "typed 4999; at 350 259; typed 12000; at 62 328; dialog Texturing && { shot texturing e; "
     "xdotool windowfocus --sync $e; xdotool key Down Down; sleep 0.3; xdotool key Return; sleep 1; }",
     "740 668",
     {{"string(//*[@name='house.pol']/@hghtrelative)", "false"},
      {"string(//*[@name='house.pol']/@hgtTL)", "8.75"},
      {"string(//*[@name='house.pol']/@hgtFL)", "14.25"},
      {"string(//*[@name='house.pol']/@generatemode)", "1"},
      {"string(//*[@name='house.pol']/@codeGL_from)", "90"},
      {"string(//*[@name='house.pol']/@codeGL_to)", "4999"},
      {"string(//*[@name='house.pol']/@codeOffsetTL)", "12000"},
      {"string(//*[@name='house.pol']/materials/texture/@mode)", "2"}},
     {"texturing"}},
};

INSTANTIATE_TEST_SUITE_P(Buildings, DialogWalkTest, ::testing::ValuesIn(ROWS), vx::test::dialogWalkName);

} // namespace
