// The buildings' dialogs walked as a user walks them: the new-buildings dialog of the Insert
// menu, the dialogs the project tree opens on a building group and on a POL import, with the
// texturing dialog and preview their buttons open, and the link dialog of a list's context
// menu. The members are inserted through the window from files the fixtures write beside the
// project.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "DialogWalkTest.h"
#include "TestSupport.h"

namespace test = vx::test;
using test::DialogWalkTest;
using test::TDialogWalk;

namespace {

// The default transformation the Insert commands ask for first, confirmed.
#define CONFIRM_TRANSFORMATION                                                                               \
    "dialog 'Default transformation' && { xdotool windowfocus --sync $e; xdotool key Return; gone; }"

const TDialogWalk ROWS[] = {
    {"NewBuildings",
     "/usr/bin/python3 \"$F/project/insert_members.py\" make \"$P\"; xdotool key "
     "shift+F7; " CONFIRM_TRANSFORMATION,
     "New buildings",
     // The CityGML format chosen from the list, its file from the file field's [...] button.
     "at 450 53; listed Down Down Down Return; shot format; at 870 100; "
     "dialog Open && { shot files e; xdotool windowfocus --sync $e; xdotool type --delay 120 "
     "\"$P/city.gml\"; xdotool key Return; gone; }; shot chosen",
     "740 668",
     {{"string(//container[@name='buildingsgroups']//*[@type='TvxPMBuildingsCityGML']/@name)", "city.gml"}},
     {"files"}},
    {"GroupProperties",
     // A group named in the new-buildings dialog, chosen in the tree, its properties from the
     // Edit menu's shortcut.
     "xdotool key shift+F7; " CONFIRM_TRANSFORMATION "; dialog 'New buildings' && { "
     "at 130 81 e; xdotool type --delay 120 'Walk town'; xdotool key Return; gone; }; at 100 193 w; "
     "xdotool key ctrl+p",
     "Buildings",
     // The name, then the texturing button and a mode chosen in the dialog it opens.
     "at 400 55; typed 'Walk group'; at 836 55; dialog Texturing && { shot texturing e; "
     "xdotool windowfocus --sync $e; xdotool key Down; settled; xdotool key Return; gone; }",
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
     "xdotool windowfocus --sync $n; xdotool key Down; settled; bw=$(xwininfo -id $n | awk '/Width/ {print "
     "$2}'); at $((bw - 30)) 99 n; dialog Open && { xdotool windowfocus --sync $e; "
     "xdotool type --delay 20 \"$P/house.pol\"; xdotool key Return; gone; }; xdotool windowfocus --sync $n; "
     "xdotool key Return; }; dialog 'POL buildings' && { xdotool windowfocus --sync $e; xdotool key Return; "
     "gone; }; at 100 193 w; xdotool key ctrl+p",
     "POL buildings",
     // A check box off, two decimals, the codes' check box on and three multi-digit codes, then
     // the texturing button and a mode chosen in the dialog it opens.
     // First, before any edit, the texturing dialog's preview: its caption and button bar are
     // shot, not its 3-D view, whose sky is black by design; the preview closes by its caption's
     // button (it takes no Escape), and after it the choice is applied and only OK closes the
     // texturing dialog.
     "at 62 328; dialog Texturing && { t=$e; at 360 84 t; dialog Preview && { "
     "g=$(xwininfo -id $e | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} "
     "/Width/ {w = $2} END {print w \"x60+\" x \"+\" y}'); import -window root -crop $g +repage "
     "\"$P/shot-preview.png\"; "
     "pw=$(xwininfo -id $e | awk '/Width/ {print $2}'); xdotool mousemove --window $e $((pw - 16)) 16 click "
     "1; gone; }; xdotool windowfocus --sync $t; xdotool key Return; gone t; }; "
     "at 37 81; at 570 108; typed 8.75; at 570 136; typed 14.25; at 25 175; at 350 231; typed 90; at 700 "
     "231; "
     "typed 4999; at 350 259; typed 12000; at 62 328; dialog Texturing && { shot texturing e; "
     "xdotool windowfocus --sync $e; xdotool key Down Down; settled; xdotool key Return; gone; }",
     "740 668",
     {{"string(//*[@name='house.pol']/@hghtrelative)", "false"},
      {"string(//*[@name='house.pol']/@hgtTL)", "8.75"},
      {"string(//*[@name='house.pol']/@hgtFL)", "14.25"},
      {"string(//*[@name='house.pol']/@generatemode)", "1"},
      {"string(//*[@name='house.pol']/@codeGL_from)", "90"},
      {"string(//*[@name='house.pol']/@codeGL_to)", "4999"},
      {"string(//*[@name='house.pol']/@codeOffsetTL)", "12000"},
      {"string(//*[@name='house.pol']/materials/texture/@mode)", "2"}},
     {"texturing", "preview"}},
};

INSTANTIATE_TEST_SUITE_P(Buildings, DialogWalkTest, ::testing::ValuesIn(ROWS), test::dialogWalkName);

using BuildingsLinkWalk = DialogWalkTest;

// The link dialog, opened from the tree's context menu of a CityGML list, with a land-use
// shape over the first of its two buildings: the environment's name typed, both check boxes
// checked, OK. The links file written beside the CityGML file (read by xmllint) names each
// building and links the first one to the shape; the dialog is judged like the walk's.
TEST_F(BuildingsLinkWalk, TheNamedLandUseIsLinkedAndTheDialogIsPaintedWhole) {
    makeProject("--points 500 --width 500 --height 250 --sector 250");
    const std::string project = file("");
    test::runCommand("/usr/bin/python3 " +
                     test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/insert_members.py") +
                     " make " + test::shellQuote(project));
    // The land use over the block, the first building (its corners 330/150 and 360/190 from
    // the points' lower left corner), not over the house beside it.
    test::runPython(R"py(
import os, sys
import numpy as np
from osgeo import ogr
x0, y0 = np.loadtxt(os.path.join(sys.argv[1], "demo.xyz"), ndmin=2)[:, :2].min(axis=0)
ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(os.path.join(sys.argv[1], "landuse.shp"))
layer = ds.CreateLayer("landuse", None, ogr.wkbPolygon)
feature = ogr.Feature(layer.GetLayerDefn())
ring = [(320, 140), (370, 140), (370, 200), (320, 200), (320, 140)]
feature.SetGeometry(ogr.CreateGeometryFromWkt(
    "POLYGON((%s))" % ",".join("%f %f" % (x0 + x, y0 + y) for x, y in ring)))
layer.CreateFeature(feature)
)py",
                    {project});
    const std::string script =
        helpers() +
        "at 520 300 w; d=$w; "
        // The buildings and the land use inserted from the Insert menu's shortcuts.
        "for kind in 'shift+F7 New buildings city.gml' 'shift+F10 New environment landuse.shp'; do set -- "
        "$kind; "
        "xdotool windowfocus --sync $w; xdotool key $1; " CONFIRM_TRANSFORMATION
        "; dialog \"$2 $3\" && { n=$e; "
        "xdotool windowfocus --sync $n; xdotool key Down Down Down; settled; "
        "bw=$(xwininfo -id $n | awk '/Width/ {print $2}'); at $((bw - 30)) 99 n; "
        "dialog Open && { xdotool windowfocus --sync $e; xdotool type --delay 20 \"$P/$4\"; "
        "xdotool key Return; gone; }; xdotool windowfocus --sync $n; xdotool key Return; gone n; }; done; "
        // A right click on the list's entry, its menu's link entry.
        "xdotool mousemove --window $w 100 193; settled; xdotool mousedown 3; xdotool mouseup 3; list; "
        "xdotool mousemove --window $w 204 239 click 1; " +
        opened("Link buildings to land use") +
        "at 520 53; typed landuse.shp; at 25 80; at 25 106; shot filled; at 740 668; " + waitGone("d") +
        "echo CLOSED; holds \"$P/city.meta.xml\" '<link'; kill $pid";
    const std::string output = runWindow(script);
    ASSERT_NE(output.find("OPENED"), std::string::npos) << output;
    EXPECT_NE(output.find("CLOSED"), std::string::npos) << output;
    EXPECT_EQ(misjudged(), "") << output;
    const std::string links = file("city.meta.xml");
    for (const auto& [expression, expected] : {std::pair<const char*, const char*>{"count(//building)", "2"},
                                               {"count(//building/link)", "1"},
                                               {"string(//building/link/info)", "landuse.shp"}})
        EXPECT_EQ(test::xmlXPath(links, expression), expected) << expression << "\n" << output;
}

} // namespace
