// The Rules dialog of the whole window at the size it opens with, used with real clicks and
// keys: a rule built from the column and operator lists and a typed value, saved with the
// project (read back by xmllint) and colouring its land use in the generated sector
// textures (decoded by ImageMagick).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "DialogWalkTest.h"
#include "TestSupport.h"
#include "resources/UResource.h"

using namespace vx;

namespace {

constexpr const char* PROJECT = "--points 500 --width 500 --height 250 --sector 250";

// Red in the lowest byte, as the styles store colours.
constexpr int32_t FOREST_RED = 0x0000FF;

class RulesWindowTest : public test::DialogWalkTest {
protected:
    // Land use over the points' extent, split where the sectors meet: forest in the west,
    // meadow in the east (a shape file written by OGR with the columns "ident" and "kind"),
    // imported by a group without rules, a style "Forest" filled in red, and the land use
    // drawn into the sector textures.
    void makeLandUseProject() const {
        makeProject(PROJECT);
        test::runCommand(
            "cd " + test::shellQuote(m_dir.file("project")) + " && /usr/bin/python3 -c " +
            test::shellQuote(
                "import numpy as np\n"
                "from osgeo import ogr\n"
                "p = np.loadtxt('demo.xyz', ndmin=2)\n"
                "x0, y0 = p[:, 0].min(), p[:, 1].min()\n"
                "ds = ogr.GetDriverByName('ESRI Shapefile').CreateDataSource('landuse.shp')\n"
                "layer = ds.CreateLayer('landuse', None, ogr.wkbPolygon, ['ENCODING=UTF-8'])\n"
                "layer.CreateField(ogr.FieldDefn('ident', ogr.OFTInteger))\n"
                "layer.CreateField(ogr.FieldDefn('kind', ogr.OFTString))\n"
                "for ident, kind, left, right in ((1, 'forest', -100, 250), (2, 'meadow', 250, 600)):\n"
                "    f = ogr.Feature(layer.GetLayerDefn())\n"
                "    a, b, c, d = x0 + left, y0 - 100, x0 + right, y0 + 350\n"
                "    f.SetGeometry(ogr.CreateGeometryFromWkt("
                "'POLYGON((%f %f,%f %f,%f %f,%f %f,%f %f))' % (a, b, c, b, c, d, a, d, a, b)))\n"
                "    f.SetField('ident', ident)\n"
                "    f.SetField('kind', kind)\n"
                "    layer.CreateFeature(f)\n"
                "ds = None\n"
                "text = open('demo.vxpm', encoding='utf-8').read()\n"
                "environments = ('<container name=\"environments\" "
                "id=\"{6A3E0C1D-2B4F-4A5E-9C7D-1E2F3A4B5C6D}\">'\n"
                "    '<groupproperties><groupproperty id=\"{0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}\" "
                "name=\"Forest\" '\n"
                "    'fillstyle=\"1\" fillcolor=\"" +
                std::to_string(FOREST_RED) +
                "\" filltransparency=\"0\" borderstyle=\"0\"/></groupproperties>'\n"
                "    '<rootrule/><rootenvironment id=\"{11111111-2222-4333-8444-555555555555}\" "
                "active=\"true\">'\n"
                "    '<environment type=\"TvxPMEnvironmentGroupImportShape\" '\n"
                "    'id=\"{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE}\" active=\"true\" name=\"landuse.shp\">'\n"
                "    '<transform/></environment></rootenvironment></container>')\n"
                "text = text.replace('<create ', '<create dgmenv=\"true\" ')\n"
                // The textures are drawn for a project with pictures; this one is not there.
                "environments += '<container name=\"pictures\"><d type=\"TvxPMPicture\" name=\"ortho.tif\" "
                "active=\"true\"/></container>'\n"
                "open('demo.vxpm', 'w', encoding='utf-8').write(text.replace('</project>', environments + "
                "'</project>'))\n"));
    }
    // The centre of each sector texture of the output, decoded by ImageMagick: "red green blue"
    // (the mean of the middle half) by the sector's column of the base grid.
    std::map<int32_t, std::string> textureCentres() const {
        std::map<int32_t, std::string> centres;
        TResource out;
        EXPECT_EQ(out.loadResourceFile(file("modell.res"), STREAM_MODE_READ), 0);
        for (int32_t i = 1; i <= out.getCount(); ++i) {
            const std::string id(out.getItemData(i)->id());
            TResourceBlock block;
            if (id.rfind("TDGM_", 0) != 0 || out.loadRes(i, block) != RES_TYPE_DDS)
                continue;
            const std::string dds =
                m_dir.write(id + ".dds", std::string(reinterpret_cast<const char*>(block.get()),
                                                     out.getItemData(i)->sizeUnPack));
            centres[std::stoi(id.substr(id.size() - 4), nullptr, 16)] =
                test::runCommand("/usr/bin/convert " + test::shellQuote("DDS:" + dds + "[0]") +
                                 " -gravity center -crop 50%x50%+0+0 +repage -scale 1x1! -depth 8 -format "
                                 "'%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]' info:");
        }
        return centres;
    }
};

// The dialog as it opens (moved to the screen's corner, not enlarged): a new rule, a
// definition, the style "Forest" chosen, the column "kind" chosen in its list and inserted,
// a blank typed, the operator "=" inserted and the value typed, OK, Ctrl+S, F5. The rule reads
// as built, and the western sector, under the forest, is drawn in the style's red; the eastern
// one, under the meadow, is not.
TEST_F(RulesWindowTest, ARuleBuiltWithTheInsertButtonsIsSavedAndColoursItsLandUse) {
    makeLandUseProject();
    // Each step waits for what the next one needs: the dialog shown, the screen at rest after a
    // click or typing, a drop-down list open before its keys and gone after them, the project
    // saved before F5, the generated output in place before the program is ended.
    const std::string output = runWindow(
        helpers() +
        // A click on the map gives the window the keys (there is no window manager to do it).
        "at 520 300 w; xdotool key shift+F9; " + waitFor("Rules", "d") + waitMapped("d") +
        "xdotool windowmove --sync $d 0 0; xdotool windowfocus --sync $d; settled; " +
        printGeometry("d", "RULES") +
        // The new rule, a definition for it, the column names of the land use collected.
        "at 189 55; at 342 121; at 655 121; "
        // The style from the rule's list, the column from its list (after \"ident\").
        "at 500 69; at 500 69; listed Down Return; "
        "at 510 120; listed Down Return; "
        // Insert the column name, a blank, insert the operator, the value.
        "at 581 121; xdotool type ' '; settled; at 750 121; xdotool type forest; settled; at 710 447; "
        "gone d; xdotool windowfocus --sync $w; xdotool key ctrl+s; holds \"$P/demo.vxpm\" formular; "
        "xdotool key F5; dialog Question && { xdotool windowfocus --sync $e; xdotool key Return; }; "
        // The run writes its outputs aside and moves each into the project's folder whole once
        // the generation is complete.
        "written \"$P/modell.res\"; [ -s \"$P/modell.res\" ] && echo GENERATED; kill $pid");
    ASSERT_NE(output.find("GENERATED"), std::string::npos) << output;
    EXPECT_EQ(output.find("NO LIST"), std::string::npos) << "a click meant to open a list did not\n"
                                                         << output;
    const std::optional<test::TScreenRect> rules = test::screenRect(output, "RULES");
    ASSERT_TRUE(rules) << output;
    EXPECT_EQ(rules->width, 784) << "the clicks are placed for the dialog's opening size";
    EXPECT_EQ(test::runCommand("xmllint --xpath 'string(//rootrule/rule/constraints/constraint/@formular)' " +
                               test::shellQuote(file("demo.vxpm"))),
              "kind = forest\n");
    EXPECT_EQ(
        test::runCommand("xmllint --xpath 'string(//rootrule/rule/@groupproperties = //groupproperty/@id)' " +
                         test::shellQuote(file("demo.vxpm"))),
        "true\n");
    const std::map<int32_t, std::string> centres = textureCentres();
    ASSERT_EQ(centres.size(), 2u) << output;
    EXPECT_EQ(centres.at(1), "255 0 0") << "the forest in the style's red";
    EXPECT_NE(centres.at(2), "255 0 0") << "the meadow keeps the texture's own colour";
}

} // namespace
