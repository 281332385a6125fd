// The land-use dialogs of the whole window walked as a user walks them (the walk itself is
// the test of UDialogWalkWindow_test.cpp): the new-environment dialog with each kind of
// member it makes, and an import group's properties with the property-group dialog they open.

#include <gtest/gtest.h>

#include "DialogWalkTest.h"

using vx::test::DialogWalkTest;
using vx::test::TDialogWalk;

namespace {

// The Insert menu's land use from its shortcut, the default transformation confirmed; the
// fixture's files (a shape file of one polygon among them) lie in the project's folder.
#define NEW_LAND_USE                                                                                         \
    "/usr/bin/python3 $F/project/insert_members.py make $P; xdotool key shift+F10; "                         \
    "dialog 'Default transformation' && { xdotool windowfocus --sync $e; xdotool key Return; gone; }"

const TDialogWalk LANDUSE[] = {
    {"NewLandUseGroup",
     NEW_LAND_USE,
     "New environment",
     // The format list's first entry, a user group, named in the field it shows.
     "at 450 53; shot formats; at 450 54; shot named; at 450 82; typed 'Walk gardens'",
     "740 668",
     {{"string(//rootenvironment/environments/@name)", "Walk gardens"}},
     {}},
    {"NewLandUseImport",
     NEW_LAND_USE,
     "New environment",
     // One import group per shape file, the file chosen through the file field's button.
     "at 450 53; at 450 76; at 869 100; dialog Open && { shot files e; xdotool windowfocus --sync $e; "
     "xdotool type --delay 120 \"$P/landuse.shp\"; xdotool key Return; gone; }; shot chosen",
     "740 668",
     {{"string(//rootenvironment/environment/@type)", "TvxPMEnvironmentGroupImportShape"},
      {"string(//rootenvironment/environment/@name)", "landuse.shp"}},
     {"files"}},
    {"LandUseProperties",
     // A shape file imported as an import group, chosen in the tree, its properties from the
     // Edit menu's shortcut.
     NEW_LAND_USE
     "; dialog 'New environment' && { xdotool windowfocus --sync $e; xdotool key Down Down; settled; "
     "bw=$(xwininfo -id $e | awk '/Width/ {print $2}'); at $((bw - 30)) 99 e; dialog Open && { "
     "xdotool windowfocus --sync $e; xdotool type --delay 20 \"$P/landuse.shp\"; xdotool key Return; gone; "
     "}; "
     "dialog 'New environment'; xdotool windowfocus --sync $e; xdotool key Return; gone; }; "
     "at 112 195 w; xdotool key ctrl+p",
     "Environment properties",
     // The name, the tag's box and its number, the point size.
     "at 400 53; typed 'Walk plots'; at 251 211; at 500 229; typed 1234; at 500 175; typed 12.5; "
     // From the bottom up, so that the rows above stay where they are: the border's
     // transparency, its colour from the colour dialog and its style from the list.
     "at 251 391; at 500 409; typed 37; at 251 337; at 251 355; dialog 'Select Color' && { "
     "at 52 41 e; shot colour e; at 397 381 e; gone; }; "
     "at 251 319; at 500 337; at 500 337; listed Down Down Return; "
     // The range: the project area from the symbol button, then an outline file from its row's
     // button, whole areas only.
     "at 30 111; shot cut; at 500 265; at 500 265; listed Down Return; at 500 283; at 857 283; "
     "dialog Open && { shot outline e; xdotool windowfocus --sync $e; "
     "xdotool type --delay 120 \"$P/outline.txt\"; xdotool key Return; gone; }; at 251 301; "
     // The property groups, grown: a new group named, its fill's transparency, colour and style,
     // its range the project area with a minimum typed over it.
     "at 75 636; dialog 'Property groups' && { gw=$e; xdotool windowmove --sync $gw 0 0; grow gw; "
     "at 177 55 gw; at 700 84 gw; typed 'Walk style'; at 598 390 gw; at 700 408 gw; typed 25; at 598 336 gw; "
     "at 598 354 gw; "
     "dialog 'Select Color' && { at 76 41 e; at 397 381 e; gone; }; "
     "at 598 318 gw; at 700 336 gw; at 700 336 gw; listed Down Return; "
     "at 380 55 gw; at 700 173 gw; typed 500012.75; shot groups gw; at 827 658 gw; gone gw; }; "
     // Back in the grid, the new group chosen; the rules from their button.
     "at 251 157; at 500 175; at 500 175; listed Down Return; "
     "at 206 636; dialog Rules && { shot rules e; xdotool key Escape; gone; }",
     "740 668",
     {{"string(//rootenvironment/environment/@info)", "Walk plots"},
      {"string(//rootenvironment/environment/@pointsize)", "12.5"},
      {"string(//rootenvironment/environment/properties/@tag)", "1234"},
      {"string(//rootenvironment/environment/properties/@bordertransparency)", "94"},
      {"string(//rootenvironment/environment/properties/@bordercolor)", "170"},
      {"string(//rootenvironment/environment/properties/@borderstyle)", "2"},
      {"string(//rootenvironment/environment/properties/@range_outline)", "outline.txt"},
      {"string(//rootenvironment/environment/properties/@onlywhole)", "true"},
      {"string(//groupproperty/@name)", "Walk style"},
      {"string(//groupproperty/@filltransparency)", "64"},
      {"string(//groupproperty/@fillcolor)", "21760"},
      {"string(//groupproperty/@fillstyle)", "1"},
      {"substring-before(//groupproperty/@range_min, ';')", "500012.75"},
      {"string(//rootenvironment/environment/@groupproperties = //groupproperty/@id)", "true"}},
     {"colour", "outline", "groups", "rules"},
     // The colour dialog's black swatch.
     "20x16"},
};

INSTANTIATE_TEST_SUITE_P(LandUse, DialogWalkTest, ::testing::ValuesIn(LANDUSE), vx::test::dialogWalkName);

} // namespace
