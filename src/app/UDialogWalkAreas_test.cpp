// The walk through the dialogs of areas: the rectangle areas that Insert adds over the sectors
// and over the selection and their properties from the tree, the sector combination that their
// [...] button opens, the new outline area read from an outline file and its properties. Each
// row runs the test of UDialogWalkWindow_test.cpp.

#include <gtest/gtest.h>

#include "DialogWalkTest.h"

using namespace vx;
using test::DialogWalkTest;
using test::TDialogWalk;

namespace {

// The outline files of the Insert commands' test beside the project, then Insert > Outline area
// with the default transformation confirmed; the new outline's dialog waits in $e.
#define NEW_OUTLINE                                                                                          \
    "/usr/bin/python3 $F/project/insert_members.py make $P; xdotool key shift+F5; "                          \
    "dialog 'Default transformation' && { xdotool windowfocus --sync $e; xdotool key Return; gone; }; "      \
    "dialog 'New outline area'"

const TDialogWalk ROWS[] = {
    {"RectangleOverTheSectors",
     "xdotool key shift+F3",
     "Rectangle area Sector extent",
     // A text; a decimal that the height points' button then replaces with their extent;
     // another decimal and a multi-digit number.
     "at 495 112; typed 'Walk site'; at 306 171; typed 500040.5; at 306 287; "
     "at 306 229; typed 500321.75; at 683 229; typed 5400200; "
     // The check boxes and the geometry's choice.
     "at 37 407; at 37 453; at 660 453; listed Down Return; "
     // Each [...]: an own cell size and an own texture size chosen and typed; the combination
     // has a row of its own.
     "at 37 502; at 660 502; dialog 'Cell size' && { shot cell e; at 225 53 e; listed Down Return; at 162 81 "
     "e; typed 12.5; typed 7.25; at 213 110 e; }; "
     "at 37 553; at 660 553; dialog 'Texture size' && { shot texture e; at 175 53 e; listed Down Return; at "
     "130 81 e; typed 512; typed 1024; at 117 110 e; }; "
     "at 37 604; at 660 604; dialog 'Combining sectors' && { shot combination e; xdotool key Escape; "
     "gone; }",
     "740 668",
     {{"string(//container[@name='areas']/d/@name)", "Walk site"},
      {"string(//container[@name='areas']/d/@minx)", "500000.113"},
      {"string(//container[@name='areas']/d/@miny)", "5400000.798"},
      {"string(//container[@name='areas']/d/@maxx)", "500321.75"},
      {"string(//container[@name='areas']/d/@maxy)", "5400200"},
      {"string(//container[@name='areas']/d/@complete)", "false"},
      {"string(//container[@name='areas']/d/property/@propgeo)", "true"},
      {"string(//container[@name='areas']/d/property/@geo)", "2"},
      {"string(//container[@name='areas']/d/property/@propcell)", "true"},
      {"string(//container[@name='areas']/d/property/cell/@setx)", "12.5"},
      {"string(//container[@name='areas']/d/property/cell/@sety)", "7.25"},
      {"string(//container[@name='areas']/d/property/@proptex)", "true"},
      {"string(//container[@name='areas']/d/property/tex/@setx)", "512"},
      {"string(//container[@name='areas']/d/property/tex/@sety)", "1024"},
      {"string(//container[@name='areas']/d/property/@propcomb)", "true"}},
     {"cell", "texture", "combination"}},
    {"RectangleOverTheSelection",
     // The height points chosen in the tree and the rectangle over them added as it is offered;
     // then that area chosen in the tree and its properties opened with the Edit menu's shortcut.
     "at 110 157 w; xdotool key shift+F4; "
     "dialog 'Rectangle area Extent of demo.xyz' && { at 247 402 e; gone; }; xdotool windowfocus --sync $w; "
     "at 110 193 w; xdotool key ctrl+p",
     "Rectangle area Extent of demo.xyz",
     "at 683 171; typed 5400100.25; at 37 407",
     "740 668",
     {{"string(//container[@name='areas']/d/@name)", "Extent of demo.xyz"},
      {"string(//container[@name='areas']/d/@minx)", "500000.113"},
      {"string(//container[@name='areas']/d/@miny)", "5400100.25"},
      {"string(//container[@name='areas']/d/@maxx)", "500498.163"},
      {"string(//container[@name='areas']/d/@maxy)", "5400248.437"},
      {"string(//container[@name='areas']/d/@complete)", "false"}},
     {}},
    {"CombiningSectors",
     // A new rectangle area's own combination checked and its [...] clicked; the area's dialog
     // waits in $r.
     "xdotool key shift+F3; dialog 'Rectangle area Sector extent'; r=$e; d=$r; at 37 359; at 290 359; d=$w",
     "Combining sectors",
     // The count constraint checked and its two boxes typed into, a decimal size, the same cell
     // size unchecked, both lists chosen anew and the texture size limited to a typed size.
     "at 37 86; at 440 86; typed 150; typed 250; at 440 118; typed 750.5; at 37 181; "
     "at 660 322; listed Up Return; at 450 526; listed Up Return; "
     "at 37 589; at 660 589; typed 2048; "
     // Its OK hands the record to the area's dialog, whose OK then adds the area.
     "at 740 668; gone d; d=$r",
     "247 402",
     {{"string(//container[@name='areas']/d/property/@propcomb)", "true"},
      {"string(//container[@name='areas']/d/property/combine/@constraints)", "23"},
      {"string(//container[@name='areas']/d/property/combine/@cntx)", "150"},
      {"string(//container[@name='areas']/d/property/combine/@cnty)", "250"},
      {"string(//container[@name='areas']/d/property/combine/@sizex)", "750.5"},
      {"string(//container[@name='areas']/d/property/combine/@geoaction)", "2"},
      {"string(//container[@name='areas']/d/property/combine/@texmode)", "3"},
      {"string(//container[@name='areas']/d/property/combine/@texmax)", "2048"}},
     {}},
    {"NewOutlineArea",
     NEW_OUTLINE,
     "New outline area",
     // The second format; the shape file chosen through the browse button, then the text file
     // typed over it, which the show button opens. OK reads it and opens the new area's
     // settings, where the area is made partial and its OK adds it.
     "at 450 53; listed Down Return; "
     "at 848 99; dialog Open && { shot browse e; xdotool type --delay 20 \"$P/landuse.shp\"; "
     "xdotool key Return; gone; }; at 400 99; typed \"$P/outline.txt\"; "
     "at 870 99; dialog outline.txt && { shot show e; xdotool key Escape; gone; }; "
     "at 740 668; dialog 'Outline area outline.txt'; d=$e; at 37 82",
     "192 245",
     {{"string(//container[@name='areas']/d/@name)", "outline.txt"},
      {"string(//container[@name='areas']/d/@xy)", "false"},
      {"string(//container[@name='areas']/d/@complete)", "false"}},
     {"browse", "show"}},
    {"OutlineAreaProperties",
     // The shape file's area added as it is offered, chosen in the tree, its properties opened
     // with the Edit menu's shortcut.
     NEW_OUTLINE
     "; n=$e; xdotool windowfocus --sync $n; xdotool key Down; settled; "
     "at 140 99 n; xdotool type --delay 20 \"$P/landuse.shp\"; "
     "xdotool key Tab Return; dialog 'Outline area landuse.shp' && { xdotool windowfocus --sync $e; "
     "xdotool key Return; gone; }; xdotool windowfocus --sync $w; at 110 193 w; xdotool key ctrl+p",
     "Outline area landuse.shp",
     // The check boxes, the geometry's choice and each [...]: an own cell size typed.
     "at 37 151; at 37 248; at 660 248; listed Down Down Return; "
     "at 37 348; at 660 348; dialog 'Cell size' && { shot cell e; at 225 53 e; listed Down Return; at 162 81 "
     "e; typed 3.5; typed 40; at 213 110 e; }; "
     "at 37 450; at 660 450; dialog 'Texture size' && { shot texture e; xdotool key Escape; gone; }; "
     "at 37 552; at 660 552; dialog 'Combining sectors' && { shot combination e; xdotool key Escape; "
     "gone; }",
     "740 668",
     {{"string(//container[@name='areas']/d/@name)", "landuse.shp"},
      {"string(//container[@name='areas']/d/@complete)", "false"},
      {"string(//container[@name='areas']/d/property/@propgeo)", "true"},
      {"string(//container[@name='areas']/d/property/@geo)", "3"},
      {"string(//container[@name='areas']/d/property/cell/@setx)", "3.5"},
      {"string(//container[@name='areas']/d/property/cell/@sety)", "40"},
      {"string(//container[@name='areas']/d/property/@proptex)", "true"},
      {"string(//container[@name='areas']/d/property/@propcomb)", "true"}},
     {"cell", "texture", "combination"}},
};

INSTANTIATE_TEST_SUITE_P(Areas, DialogWalkTest, ::testing::ValuesIn(ROWS), test::dialogWalkName);

} // namespace
