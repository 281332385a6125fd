// The land-use dialogs of the whole window walked as a user walks them (the walk itself is
// the test of UDialogWalkWindow_test.cpp): the new-environment dialog with each kind of
// member it makes.

#include <gtest/gtest.h>

#include "DialogWalkTest.h"

using vx::test::DialogWalkTest;
using vx::test::TDialogWalk;

namespace {

// The Insert menu's land use from its shortcut, the default transformation confirmed; the
// fixture's files (a shape file of one polygon among them) lie in the project's folder.
#define NEW_LAND_USE                                                                                         \
    "/usr/bin/python3 $F/project/insert_members.py make $P; xdotool key shift+F10; "                         \
    "dialog 'Default transformation' && { xdotool windowfocus --sync $e; xdotool key Return; sleep 1; }"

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
     "xdotool type --delay 120 \"$P/landuse.shp\"; xdotool key Return; sleep 1; }; shot chosen",
     "740 668",
     {{"string(//rootenvironment/environment/@type)", "TvxPMEnvironmentGroupImportShape"},
      {"string(//rootenvironment/environment/@name)", "landuse.shp"}},
     {"files"}},
};

INSTANTIATE_TEST_SUITE_P(LandUse, DialogWalkTest, ::testing::ValuesIn(LANDUSE), vx::test::dialogWalkName);

} // namespace
