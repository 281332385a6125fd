// The dialogs of the tree members walked as a user walks them: the dialog that inserts tree
// sources, and the properties of a tree group and of a forest-polygon import with the
// conversion table, the object chooser and the file dialogs their buttons open. The members
// come from the files insert_members.py writes beside the project (single trees with heights
// and species, a closed outline, a land-use shape file), inserted through the window.

#include <gtest/gtest.h>

#include <string>

#include "DialogWalkTest.h"

using vx::test::DialogWalkTest;
using vx::test::TDialogWalk;

namespace {

// The files to insert, then Insert > Trees with the default transformation confirmed.
#define TREES_INSERT                                                                                         \
    "/usr/bin/python3 \"$F/project/insert_members.py\" make \"$P\"; xdotool key shift+F6; "                  \
    "dialog 'Default transformation' && { xdotool windowfocus --sync $e; xdotool key Return; gone; }"
// The new-trees dialog at its own size: the format DOWNS entries below the first, its browse
// button, the file typed into the file dialog, OK, and the new group's name confirmed.
#define TREES_FILE(DOWNS, FILE)                                                                              \
    TREES_INSERT                                                                                             \
    "; dialog 'New trees' && { xdotool windowfocus --sync $e; xdotool key " DOWNS "; settled; "              \
    "bw=$(xwininfo -id $e | awk '/Width/ {print $2}'); n=$e; at $((bw - 30)) 99 n; }; "                      \
    "dialog Open && { xdotool windowfocus --sync $e; xdotool type --delay 20 \"$P/" FILE "\"; "              \
    "xdotool key Return; gone; xdotool windowfocus --sync $n; xdotool key Return; }; "                       \
    "dialog 'New tree group' && { xdotool windowfocus --sync $e; xdotool key Return; gone; }; "
// The tree's entries once a group holds one source: the group, its source.
#define TREES_GROUP_ENTRY "at 107 193 w; "
#define TREES_SOURCE_ENTRY "at 118 211 w; "
// The trees' sources in the saved project.
#define SOURCE "//container[@name='treesgroups']/d/container[@name='trees']/d"

const TDialogWalk ROWS[] = {
    {"TreesNew",
     TREES_INSERT,
     "New trees",
     // The format list's shape-file entry, its check box and both texts, then the browse
     // button and the shape file typed into its dialog.
     "at 400 53; at 100 186; at 25 125; at 500 152; typed 'NUTZUNG=\"Wald\"'; at 500 180; typed HOEHE; "
     "at 869 100; dialog Open && { shot files e; xdotool windowfocus --sync $e; "
     "xdotool type --delay 20 \"$P/landuse.shp\"; xdotool key Return; gone; }",
     // Without a group chosen in the tree OK asks for the new group's name.
     "740 668; dialog 'New tree group' && { xdotool windowfocus --sync $e; xdotool key Return; gone; }",
     {{"string(" SOURCE "/@type)", "TvxPMTreesPolyImportShape"},
      {"string(" SOURCE "/@name)", "landuse.shp"},
      {"string(" SOURCE "/@orientate)", "false"},
      {"string(" SOURCE "/@fieldnameendheight)", "HOEHE"},
      {"string(" SOURCE "/constraints/constraint/@formular)", "NUTZUNG=\"Wald\""}},
     {"files"}},
    {"TreesGroup",
     // The single trees of an XYHT file in a new group, whose properties the Edit menu's
     // shortcut opens.
     TREES_FILE("Down", "trees.xyht") TREES_GROUP_ENTRY "xdotool key ctrl+p",
     "Trees",
     // The name; the range's kind an outline file and its browse button; then a rectangle set
     // to the project area by the button above the grid, two corners typed and the only-whole
     // check box.
     "at 420 55; typed 'Walk group'; "
     "at 400 133; at 400 133; list; at 300 180; at 500 151; at 866 151; "
     "dialog Open && { shot outline e; xdotool windowfocus --sync $e; xdotool key Escape; gone; };"
     "at 400 133; at 400 133; listed Up Return; at 30 86; "
     "at 500 151; typed 500010.5; at 500 205; typed 5400200; at 181 224; "
     // The conversion table behind Properties...: the types of the group's trees added by its
     // bar, then the model chooser of the type's row (the pointer leaves the bar's hint first).
     "at 836 55; dialog 'Conversion table' && { shot table e; k=$d; d=$e; at 57 75; "
     "xdotool mousemove --window $d 200 300; settled; at 200 103; at 367 103; "
     "dialog '\\[*Choose an object\\]*' && { shot chooser e; xdotool windowfocus --sync $e; xdotool key "
     "Escape; gone; }; at 236 352; gone d; d=$k; "
     "}",
     "740 668",
     {{"string(//container[@name='treesgroups']/d/@name)", "Walk group"},
      {"substring-before(//container[@name='treesgroups']/d/range/@range_min, ';')", "500010.5"},
      {"substring-after(//container[@name='treesgroups']/d/range/@range_max, '; ')", "5400200"},
      {"string(//container[@name='treesgroups']/d/range/@onlywhole)", "true"},
      {"string(" SOURCE "/@name)", "trees.xyht"}},
     {"outline", "table", "chooser"}},
    {"TreesForestPolygon",
     // A forest outline imported into a new group, the import's properties from the shortcut.
     TREES_FILE("Down Down Down Down", "outline.txt") TREES_SOURCE_ENTRY "xdotool key ctrl+p",
     "Forest polygon",
     // A type added in the source's conversion table and chosen; the density and the end
     // height; the heights from a file of points chosen with the row's button.
     "at 740 55; dialog 'Conversion table' && { shot table e; k=$d; d=$e; at 104 75; "
     "dialog 'New tree type' && { xdotool windowfocus --sync $e; xdotool type --delay 120 Linde; "
     "xdotool key Return; gone; }; at 236 352; gone d; d=$k; }; "
     "at 494 170; at 449 273; at 500 392; typed 120; at 500 410; typed 18.5; "
     "at 500 392; at 500 428; at 500 428; at 400 453; at 500 446; at 866 446; "
     "dialog Open && { shot heights e; xdotool windowfocus --sync $e; "
     "xdotool type --delay 20 \"$P/outline.txt\"; xdotool key Return; gone; }",
     "740 668",
     {{"string(" SOURCE "/properties/@type)", "TvxPMTreesPolyPropertyAbsEndHeight"},
      {"string(" SOURCE "/properties/@types)", "Linde"},
      {"string(" SOURCE "/properties/@density)", "120"},
      {"string(" SOURCE "/properties/@endheight)", "18.5"},
      {"string(" SOURCE "/properties/@filename)", "outline.txt"}},
     {"table", "heights"}},
};

INSTANTIATE_TEST_SUITE_P(Trees, DialogWalkTest, ::testing::ValuesIn(ROWS), vx::test::dialogWalkName);

} // namespace
