// The dialogs that write or show what the project holds, walked through the whole window as a
// user walks them: the picture builder of the File menu, the object viewer with its export,
// and the export and preview of the tree's selection from the Edit menu. Each is opened the
// way a user opens it, moved to the screen's corner, shot, enlarged and shot again; its rows
// are typed into at a person's pace, and what it wrote is judged by the tools that read such
// files (gdalinfo, ImageMagick, assimp) besides the screenshots and the saved project.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DialogWalkTest.h"
#include "TestSupport.h"
#include "WindowProgramTest.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

constexpr const char* PROJECT = "--points 500 --width 500 --height 250 --sector 250";

// The main window's menus, in its own coordinates: a head, then an entry of its list.
constexpr const char* FILE_MENU = "at 21 43 w; list; ";
constexpr const char* EDIT_MENU = "at 101 43 w; list; ";
constexpr const char* PICTURE_BUILDER = "at 88 285 w; ";
constexpr const char* EDIT_PREVIEW = "at 146 89 w; ";
constexpr const char* EDIT_EXPORT = "at 143 109 w; ";

// The picture inserted as the walk's other rows insert it; its entry is then the tree's
// fourth.
constexpr const char* INSERT_PICTURE =
    "xdotool key shift+F2; dialog 'Default transformation' && { xdotool windowfocus --sync $e; "
    "xdotool key Return; gone; }; dialog Open && { xdotool windowfocus --sync $e; "
    "xdotool type --delay 20 \"$P/ortho.png\"; xdotool key Return; gone; }; ";

// Single trees inserted from the file insert_members.py makes, into a new tree group; the
// source's entry is then the tree's sixth.
constexpr const char* INSERT_TREES =
    "xdotool key shift+F6; dialog 'Default transformation' && { xdotool windowfocus --sync $e; "
    "xdotool key Return; gone; }; dialog 'New trees' && { n=$e; xdotool windowfocus --sync $n; "
    "xdotool key Down; bw=$(xwininfo -id $n | awk '/Width/ {print $2}'); at $((bw - 30)) 99 n; }; "
    "dialog Open && { xdotool windowfocus --sync $e; "
    "xdotool type --delay 20 \"${P}trees.xyht\"; xdotool key Return; gone; }; "
    "xdotool windowfocus --sync $n; xdotool key Return; gone n; dialog 'New tree group' && { "
    "xdotool windowfocus --sync $e; xdotool key Return; gone; }; ";

// Saved with Ctrl+S from the main window, the file polled until it is the program's.
constexpr const char* SAVE = "xdotool key ctrl+s; holds \"$P/demo.vxpm\" zvdatafile; ";

// Each tile of the builder: its size in pixels, the size of a pixel, its top-left corner as
// the world file places it, and the colour at its centre ("missing" when it was not written).
constexpr const char* READ_TILES = R"(
import json, os, subprocess, sys
for suffix in sys.argv[2:]:
    name = sys.argv[1] + suffix
    if not (os.path.exists(name + '.tif') and os.path.exists(name + '.tfw')):
        print(suffix, 'missing')
        continue
    info = json.loads(subprocess.run(['gdalinfo', '-json', name + '.tif'], capture_output=True, text=True).stdout)
    w, h = info['size']
    g = info.get('geoTransform', [0, 0, 0, 0, 0, 0])
    colour = subprocess.run(['convert', name + '.tif', '-format', '%%[pixel:p{%d,%d}]' % (w // 2, h // 2), 'info:'],
                            capture_output=True, text=True).stdout
    print(suffix, w, h, repr(g[1]), repr(g[5]), repr(g[0]), repr(g[3]), colour)
)";

// The sizes of the object viewer's 3-D view at its first size and enlarged, where black is
// its background.
constexpr const char* VIEWER_VIEWS = "486x386 682x488";

// The sizes of the preview's 3-D view at its first size and enlarged.
constexpr const char* PREVIEW_VIEWS = "561x249 884x596";

struct TTile {
    int width = 0, height = 0;
    double pixelX = 0, pixelY = 0, left = 0, top = 0;
    std::string colour;
    double bottom() const { return top + height * pixelY; }
};

class ViewerWalkTest : public test::DialogWalkTest {
protected:
    void SetUp() override {
        makeProject(PROJECT);
        fs::create_directories(file("out"));
        // A picture over the points, placed by its world file.
        test::runCommand("convert -size 100x50 xc:'#3c8c3c' " + test::shellQuote(file("ortho.png")));
        m_dir.write("project/ortho.pgw", "5\n0\n0\n-5\n500002.5\n5400247.5\n");
    }

    // Runs the program: Aopen on the main window ($w) opens the window captioned Acaption,
    // whose first place is printed ("FIRST left top width height") before it is moved to the
    // screen's corner, shot ("open"), enlarged and shot again ("grown"); Aactions run in it
    // ($d) and close it; Aafter runs on the main window before the program is ended.
    std::string walk(const std::string& Aopen, const std::string& Acaption, const std::string& Aactions,
                     const std::string& Aafter) const {
        return runWindow(helpers() + "at 520 300 w; d=$w; " + Aopen + "\n" + opened(Acaption) + Aactions +
                         "\n" + waitGone("d") + "echo CLOSED; xdotool windowfocus --sync $w; settled; " +
                         Aafter + "\nkill $pid");
    }

    // Opens the file Asource (a path the shell expands) in the object viewer from the main
    // window, exports what it shows as OBJ with materials to out/view.obj, closes the viewer
    // and saves the project.
    std::string viewAndExport(const std::string& Asource) const {
        return walk(
            "xdotool key ctrl+v", "Object viewer [0-9.]*",
            "at 21 47; dialog Open && { shot openfile e; xdotool windowfocus --sync $e; "
            "xdotool type --delay 20 \"" +
                Asource +
                "\"; xdotool key Return; gone; }; "
                "xdotool mousemove --window $d 500 300 click --repeat 2 1; settled; viewer=$d; at 106 47; "
                "dialog Export && { d=$e; xdotool windowmove --sync $d 0 0; shot export; "
                "at 198 53; listed Down Down Return; at 320 78; at 370 78; "
                "dialog 'Save as' && { shot savefile e; xdotool windowfocus --sync $e; "
                "xdotool type --delay 20 \"${P}out/view.obj\"; xdotool key Return; gone; }; "
                "xwininfo -id $d 2>/dev/null | grep -q IsViewable && { echo EXPORT STAYED; xdotool "
                "windowfocus --sync $d; at 323 157; gone d; }; }; d=$viewer; xdotool windowfocus --sync "
                "$d; at 884 16",
            SAVE);
    }

    // The window's first place lies wholly on the 1024 x 768 screen.
    static void expectOnScreen(const std::string& Aoutput) {
        const std::optional<test::TScreenRect> first = test::screenRect(Aoutput, "FIRST");
        ASSERT_TRUE(first) << Aoutput;
        EXPECT_TRUE(first->left >= 0 && first->top >= 0 && first->left + first->width <= 1024 &&
                    first->top + first->height <= 768)
            << "first shown at " << first->left << "," << first->top << " " << first->width << "x"
            << first->height;
    }

    // What xmllint prints for Aexpression on the form state the dialogs keep.
    std::string kept(const std::string& Aexpression) const {
        return test::xmlXPath(m_dir.file("config/vireo/dlgparam.xml"), Aexpression);
    }
};

// The builder over the picture, opened from the File menu: a choice of tiling, tile sizes and a
// pixel length typed key by key, the output name, a world file and TIFF. Its four tiles are
// read back by gdalinfo: 250 x 125 units at 2.5 units a pixel, the last column cut to the
// sectors' extent, rows and columns meeting edge to edge, the picture's colour inside; the form
// keeps what was typed for the next time.
TEST_F(ViewerWalkTest, ThePictureBuilderWritesTheTilesTyped) {
    const std::string output =
        walk(std::string(INSERT_PICTURE) + FILE_MENU + PICTURE_BUILDER, "Picture builder",
             "at 480 84; listed Down Down Return; at 290 172; typed 250; at 678 172; typed 125; "
             "at 580 393; typed 2.5; at 495 582; typed \"${P}out/tile\"; "
             "at 495 610; listed Down Return; at 495 638; listed Down Down Return; at 740 667",
             SAVE);
    ASSERT_NE(output.find("OPENED"), std::string::npos) << output;
    EXPECT_NE(output.find("CLOSED"), std::string::npos) << "the builder did not finish\n" << output;
    expectOnScreen(output);
    EXPECT_EQ(misjudged(), "");

    std::map<std::string, TTile> tiles;
    std::istringstream lines(
        test::runPython(READ_TILES, {file("out/tile"), "000000", "000001", "001000", "001001"}));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string suffix;
        TTile tile;
        if (fields >> suffix >> tile.width >> tile.height >> tile.pixelX >> tile.pixelY >> tile.left >>
            tile.top >> tile.colour)
            tiles[suffix] = tile;
        else
            ADD_FAILURE() << line;
    }
    ASSERT_EQ(tiles.size(), 4u);
    const TTile& first = tiles["000000"];
    EXPECT_EQ(first.width, 100);
    EXPECT_EQ(first.height, 50);
    EXPECT_DOUBLE_EQ(first.pixelX, 2.5);
    EXPECT_DOUBLE_EQ(first.pixelY, -2.5);
    EXPECT_GT(first.left, 500000 - 1);
    // The second column begins 250 units east, cut at the extent's end; the second row lies
    // on the first.
    const TTile& east = tiles["000001"];
    EXPECT_NEAR(east.left, first.left + 250, 1e-6);
    EXPECT_NEAR(east.top, first.top, 1e-6);
    EXPECT_LE(east.width * east.pixelX, 250 + 1e-6);
    EXPECT_GT(east.width, 90);
    for (const char* north : {"001000", "001001"}) {
        EXPECT_NEAR(tiles[north].bottom(), first.top, 1e-6) << north;
        EXPECT_GT(tiles[north].height, 40) << north;
    }
    EXPECT_NEAR(tiles["001001"].left, east.left, 1e-6);
    for (const auto& [suffix, tile] : tiles)
        EXPECT_EQ(tile.colour, "srgb(60,140,60)") << suffix;

    const std::string form = "//form[@name='vxPMPicBuilderForm']/control[@name='";
    EXPECT_EQ(kept("string(" + form + "CBParts']/@index)"), "2");
    EXPECT_EQ(kept("string(" + form + "SPartsBX']/@text)"), "250");
    EXPECT_EQ(kept("string(" + form + "SPartsBY']/@text)"), "125");
    EXPECT_EQ(kept("string(" + form + "CBAuflRes']/@text)"), "2.5");
    EXPECT_EQ(kept("string(" + form + "Sfilename']/@text)"), file("out/tile"));
    EXPECT_EQ(kept("string(" + form + "CBtfw']/@index)"), "1");
    EXPECT_EQ(kept("string(" + form + "CBFormat']/@index)"), "2");
    EXPECT_EQ(saved("count(//container[@name='pictures']/d)"), "1") << test::readFile(file("demo.vxpm"));
}

// The object viewer from its shortcut: a 3-D file opened through its own open button, framed
// by a double click, then exported through its export dialog, where the format is chosen and
// the target file named through the row's [...], which asks for a file to write. assimp reads
// the written file back with every triangle of the STL file; the viewer and its export keep
// what was opened and chosen for the next time. The viewer's 3-D view has a black background:
// its area may show black.
TEST_F(ViewerWalkTest, TheObjectViewerOpensAFileAndExportsIt) {
    const std::string output = viewAndExport("$F/stl/terrain.stl");
    ASSERT_NE(output.find("OPENED"), std::string::npos) << output;
    EXPECT_NE(output.find("CLOSED"), std::string::npos) << output;
    expectOnScreen(output);
    // The viewer has bars of symbols and no push buttons.
    EXPECT_EQ(misjudged(VIEWER_VIEWS, false), "");
    for (const char* shot : {"openfile", "export", "savefile"})
        EXPECT_TRUE(fs::exists(file(std::string("shot-") + shot + ".png"))) << shot << " did not open\n"
                                                                            << output;
    const auto faces = [](const std::string& Afile) {
        return test::runCommand("assimp info " + test::shellQuote(Afile) +
                                " 2>/dev/null | awk '/^Faces:/ {print $2}'");
    };
    const std::string expected = faces(std::string(VX_FIXTURES_DIR) + "/stl/terrain.stl");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(faces(file("out/view.obj")), expected);
    EXPECT_EQ(kept("string(//form[@name='objviewerExportForm']/@filename)"), file("out/view.obj"));
    EXPECT_EQ(kept("string(//form[@name='objviewerExportForm']/control[@name='CBFormat']/@index)"), "2");
    EXPECT_EQ(kept("count(//form[@name='objviewerForm']//*[contains(@source, 'terrain.stl')])"), "1")
        << test::readFile(m_dir.file("config/vireo/dlgparam.xml"));
}

// A building element whose body is a Boolean difference of two triangulated face sets, the
// first of which lists a corner no triangle uses (as exporters leave behind), opened in the
// object viewer and exported: the cut is made, so the exported body bounds the 2 x 2 x 2 block
// less the 1 x 1 shaft through it, as admesh measures the export converted by assimp.
TEST_F(ViewerWalkTest, TheObjectViewerCutsABodyWhoseFaceSetListsASpareCorner) {
    m_dir.write("project/cut.ifc", R"(ISO-10303-21;
HEADER;
FILE_DESCRIPTION(('cut block'),'2;1');
FILE_NAME('cut.ifc','2026-12-18T00:00:00',(''),(''),'','','');
FILE_SCHEMA(('IFC4'));
ENDSEC;
DATA;
#1=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);
#2=IFCUNITASSIGNMENT((#1));
#3=IFCCARTESIANPOINT((0.,0.,0.));
#4=IFCAXIS2PLACEMENT3D(#3,$,$);
#5=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#4,$);
#6=IFCPROJECT('0CutBlockWithSpare0001',$,'Cut',$,$,$,$,(#5),#2);
#7=IFCCARTESIANPOINT((120.,80.,15.));
#8=IFCLOCALPLACEMENT($,#21);
#9=IFCSITE('0CutBlockWithSpare0002',$,'Site',$,$,#8,$,$,.ELEMENT.,$,$,$,$,$);
#10=IFCRELAGGREGATES('0CutBlockWithSpare0003',$,$,$,#6,(#9));
#11=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(2.,0.,0.),(2.,2.,0.),(0.,2.,0.),(0.,0.,2.),(2.,0.,2.),(2.,2.,2.),(0.,2.,2.),(9.,9.,9.)));
#12=IFCTRIANGULATEDFACESET(#11,$,.T.,((1,4,3),(1,3,2),(5,6,7),(5,7,8),(1,2,6),(1,6,5),(2,3,7),(2,7,6),(3,4,8),(3,8,7),(4,1,5),(4,5,8)),$);
#13=IFCCARTESIANPOINTLIST3D(((0.5,0.5,-1.),(1.5,0.5,-1.),(1.5,1.5,-1.),(0.5,1.5,-1.),(0.5,0.5,3.),(1.5,0.5,3.),(1.5,1.5,3.),(0.5,1.5,3.)));
#14=IFCTRIANGULATEDFACESET(#13,$,.T.,((1,4,3),(1,3,2),(5,6,7),(5,7,8),(1,2,6),(1,6,5),(2,3,7),(2,7,6),(3,4,8),(3,8,7),(4,1,5),(4,5,8)),$);
#15=IFCBOOLEANRESULT(.DIFFERENCE.,#12,#14);
#16=IFCSHAPEREPRESENTATION(#5,'Body','CSG',(#15));
#17=IFCPRODUCTDEFINITIONSHAPE($,$,(#16));
#18=IFCLOCALPLACEMENT(#8,#4);
#19=IFCBUILDINGELEMENTPROXY('0CutBlockWithSpare0004',$,'Block',$,$,#18,#17,$,$);
#20=IFCRELCONTAINEDINSPATIALSTRUCTURE('0CutBlockWithSpare0005',$,$,$,(#19),#9);
#21=IFCAXIS2PLACEMENT3D(#7,$,$);
ENDSEC;
END-ISO-10303-21;
)");
    const std::string output = viewAndExport("${P}cut.ifc");
    ASSERT_NE(output.find("OPENED"), std::string::npos) << output;
    EXPECT_NE(output.find("CLOSED"), std::string::npos) << output;
    const std::string stl = file("out/view.stl");
    test::runCommand("assimp export " + test::shellQuote(file("out/view.obj")) + " " + test::shellQuote(stl) +
                     " >/dev/null 2>&1");
    const std::string volume =
        test::runCommand("admesh " + test::shellQuote(stl) + " 2>&1 | awk '/Volume/ {print $NF}'");
    ASSERT_FALSE(volume.empty()) << test::readFile(file("out/view.obj"));
    EXPECT_NEAR(std::stod(volume), 6.0, 1e-3) << test::readFile(file("out/view.obj"));
}

// Edit › Export on the points' entry asks where to write them and writes every point of the
// sectors' extent (all of them here) as it was read; on the picture's entry it offers nothing,
// and Ctrl+S then saves the project (the entry only shows the key it shares with Save).
TEST_F(ViewerWalkTest, EditExportWritesTheChosenPointsAndNothingForAPicture) {
    const std::string output =
        walk(std::string("at 112 156 w; ") + EDIT_MENU + EDIT_EXPORT, "Save as",
             "xdotool key ctrl+a; xdotool type --delay 120 \"${P}out/points.txt\"; xdotool key Return",
             std::string(INSERT_PICTURE) + "at 112 195 w; " + EDIT_MENU + EDIT_EXPORT +
                 waitFor("Save as", "s", 20) +
                 "[ -z \"$s\" ] && echo 'NOTHING FOR THE PICTURE'; xdotool key Escape; settled; " + SAVE);
    ASSERT_NE(output.find("OPENED"), std::string::npos) << output;
    EXPECT_NE(output.find("CLOSED"), std::string::npos) << output;
    EXPECT_NE(output.find("NOTHING FOR THE PICTURE"), std::string::npos) << output;
    // The file dialog's buttons carry symbols: no flat faces for the button judge.
    EXPECT_EQ(misjudged("", false), "");
    // The rows as numbers: how many were written, and how many of them the points file holds.
    const std::string rows = test::runPython(R"(
import sys
def rows(name):
    return [tuple(round(float(v), 3) for v in line.split()) for line in open(name) if line.strip()]
written, read = rows(sys.argv[1]), set(rows(sys.argv[2]))
print(len(written), len(read), sum(r in read for r in written), end='')
)",
                                             {file("out/points.txt"), file("demo.xyz")});
    EXPECT_EQ(rows, "500 500 500");
    EXPECT_EQ(saved("count(//container[@name='pictures']/d)"), "1") << test::readFile(file("demo.vxpm"));
}

// Edit › Preview on the entry of a tree source inserted from a file: the preview opens over
// the window, takes a height button and a double click, and closes by its glyph; the project
// keeps the trees. Its 3-D view has a black background.
TEST_F(ViewerWalkTest, EditPreviewOpensOnTheChosenTrees) {
    test::runCommand("/usr/bin/python3 " +
                     test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/insert_members.py") +
                     " make " + test::shellQuote(file("")));
    const std::string output =
        walk(std::string(INSERT_TREES) + "at 113 210 w; " + EDIT_MENU + EDIT_PREVIEW, "Preview",
             "at 82 47; xdotool mousemove --window $d 450 350 click --repeat 2 1; settled; at 884 16", SAVE);
    ASSERT_NE(output.find("OPENED"), std::string::npos) << output;
    EXPECT_NE(output.find("CLOSED"), std::string::npos) << output;
    expectOnScreen(output);
    EXPECT_EQ(misjudged(PREVIEW_VIEWS, false), "");
    EXPECT_EQ(saved("count(//container[@name='treesgroups']/d/container[@name='trees']/d[contains(@name, "
                    "'trees.xyht')])"),
              "1")
        << test::readFile(file("demo.vxpm"));
}

} // namespace
