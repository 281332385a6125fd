/*
 * Checks the DXF importer against triangles that ezdxf reads from the same drawing, so the
 * expected values do not come from the importer's own code. Each geometry test has a script
 * produce the drawing and print its triangles as text, loads the file, and compares both triangle
 * lists, or the bounds with fixed numbers. The scene test filters the text by layer name, because
 * each layer with faces is expected as a node of its own. The last test covers the two outcomes
 * without triangles: a readable drawing that has none, and a file that is no drawing.
 */
#include "exchange/import/UoglImportDXF.h"

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "OglRegistriesTest.h"
#include "TestSupport.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {
namespace {

class ImportDXF : public test::OglRegistriesTest {
protected:
    // The fixture drawing; ezdxf's triangles by layer, as it reads them back.
    std::string drawing(std::string& triangles) {
        const std::string file = dir.file("faces.dxf");
        triangles =
            test::runCommand("/usr/bin/python3 " VX_FIXTURES_DIR "/dxf/ezdxf_import_faces.py " + file);
        // The script must have run before the path is handed out, because it is the script that
        // puts the drawing there.
        return file;
    }
    static std::string layerLines(const std::string& Atriangles, const std::string& Alayer) {
        std::istringstream in(Atriangles);
        std::string out;
        std::string line;
        // The blank after the name belongs to the match, so a layer "Wall" would not collect the
        // lines of "Walls". Searching backwards from position 0 can match only at the start of the
        // line.
        while (std::getline(in, line))
            if (line.rfind(Alayer + " ", 0) == 0)
                out += line + "\n";
        return out;
    }
};

using test::runCommand;

TEST_F(ImportDXF, TrianglesAfterTheFrameEqualTheDrawings) {
    std::string source;
    const std::string file = drawing(source);
    const TFloat3d zero{1000, 2000, 0};
    const TFloat3d pan{1, 1, 1};
    // The frame expected of the importer: scale first, then pan and import zero unscaled. An x of
    // 3 becomes 3 * 2 + 1 + 1000 = 1007.
    auto place = [&](double& x, double& y, double& z) {
        x = x * 2 + pan.x + zero.x;
        y = y * 2 + pan.y + zero.y;
        z = z * 2 + pan.z + zero.z;
    };
    ToglImportDXF dxf({.filename = file, .importZero = zero, .pan = pan, .scale = {2, 2, 2}});
    ASSERT_TRUE(dxf.isValid());
    // Keeps the corner order of the drawing. Without this call the triangles come out reversed, as
    // DefaultOrientationTurnsEveryTriangleRound expects.
    dxf.setDirfaces(2);
    ToglObject merged;
    ASSERT_TRUE(dxf.load(merged));
    EXPECT_EQ(test::trianglesOf(merged), test::trianglesFromText(source, 1, place));

    ToglImportDXF layered({.filename = file, .importZero = zero, .pan = pan, .scale = {2, 2, 2}});
    layered.setDirfaces(2);
    // Declared before the scene that receives its address, so it is destroyed after it.
    ToglObjects registry;
    ToglSceneNode scene(&registry, "", 0);
    ASSERT_TRUE(layered.load(scene, false));
    ASSERT_EQ(scene.getChildCount(), 2) << "the layer of lines makes no node";
    for (int32_t i = 1; i <= 2; ++i) {
        ToglSceneNode& child = *scene.getSceneChild(i);
        SCOPED_TRACE(child.name());
        ToglObject all;
        ToglContents& contents = *child.getNode()->contents();
        // A layer may hold several meshes, so its contents are merged before the comparison.
        // Children and contents both count from 1.
        for (int32_t c = 1; c <= contents.maxind(); ++c)
            all.addObject(*contents.getContentObject(c));
        EXPECT_EQ(test::trianglesOf(all),
                  test::trianglesFromText(layerLines(source, child.name()), 1, place));
    }
    // Either child may be the one called Walls, so the order of the layers is left open.
    EXPECT_EQ(scene.getSceneChild(1)->name() == "Walls" || scene.getSceneChild(2)->name() == "Walls", true)
        << "layer names lose their surrounding blanks";
}

TEST_F(ImportDXF, DefaultOrientationTurnsEveryTriangleRound) {
    std::string source;
    const std::string file = drawing(source);
    ToglImportDXF dxf({.filename = file, .scale = {1, 1, 1}});
    ToglObject merged;
    ASSERT_TRUE(dxf.load(merged));
    auto reversed = [](const std::vector<test::TTriangle9>& Atriangles) {
        std::vector<test::TTriangle9> out;
        // Corners a, b, c become c, b, a. That changes how the triangles sort, so each is
        // normalised again and the list sorted again before the element-wise comparison.
        for (const auto& t : Atriangles)
            out.push_back(test::normalTriangle({t[6], t[7], t[8], t[3], t[4], t[5], t[0], t[1], t[2]}));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(test::trianglesOf(merged),
              reversed(test::trianglesFromText(source, 1, [](double&, double&, double&) {})));
}

TEST_F(ImportDXF, BoundsWithImportAndTargetZero) {
    std::string source;
    const std::string file = drawing(source);
    ToglImportDXF dxf({.filename = file, .importZero = {1000, 2000, 0}, .scale = {1, 1, 1}});
    TBBox3d local;
    ASSERT_TRUE(dxf.getLocalBounding(local));
    // The faces span 0 to 12, 0 to 13 and 0 to 5, so the import zero moves the largest x to 12 +
    // 1000 = 1012.
    EXPECT_TRUE(local.min.isEqual(makeFloat3d(1000, 2000, 0)));
    EXPECT_TRUE(local.max.isEqual(makeFloat3d(1012, 2013, 5)));
    dxf.setZero({1000, 2000, 0});
    TBBox3d global;
    ASSERT_TRUE(dxf.getBounding(global));
    // Only the global bounds subtract the target zero: 1012 - 1000 gives 12 again.
    EXPECT_TRUE(global.min.isEqual(makeFloat3d(0, 0, 0)));
    EXPECT_TRUE(global.max.isEqual(makeFloat3d(12, 13, 5)));
}

TEST_F(ImportDXF, DrawingsWithoutFacesAndUnreadableOnes) {
    const std::string lines =
        dir.write("lines.dxf", runCommand("/usr/bin/python3 -c " +
                                          test::shellQuote("import ezdxf,sys\n"
                                                           "d=ezdxf.new('R2000')\n"
                                                           "d.modelspace().add_line((0,0),(1,1))\n"
                                                           "d.write(sys.stdout)\n")));
    ToglImportDXF onlyLines({.filename = lines, .scale = {1, 1, 1}});
    ToglObject object;
    // Having no faces is not a failure: loading succeeds and leaves the object and the scene
    // empty.
    EXPECT_TRUE(onlyLines.load(object));
    EXPECT_EQ(object.maxind(), 0);
    ToglObjects registry;
    ToglSceneNode scene(&registry, "", 0);
    EXPECT_TRUE(onlyLines.load(scene, false));
    EXPECT_EQ(scene.getChildCount(), 0);

    ToglImportDXF garbage({.filename = dir.write("bad.dxf", "no drawing at all"), .scale = {1, 1, 1}});
    EXPECT_FALSE(garbage.isValid());
    EXPECT_FALSE(garbage.load(object));
    ToglNode node(&registry);
    EXPECT_FALSE(garbage.load(node));
    TBBox3d box;
    // Non-zero values beforehand show that a failed query resets the box to zero instead of
    // leaving it as it was.
    box.init(5, 5, 5);
    EXPECT_FALSE(garbage.getBounding(box));
    EXPECT_TRUE(box.max.isEqual(makeFloat3d(0, 0, 0)));
}

} // namespace
} // namespace vx
