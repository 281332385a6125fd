/*
 * Exports small scenes to LandXML and checks the files by schema, by XPath and by loading them
 * back as ground models. The fixture builds one structure tree and a cut area, and exportModel
 * runs the usual order on them: transformer, cut, write, close. The other tests drive the writer
 * themselves to cover failing transformers, an export with nothing left and a write that fails.
 */
#include "exchange/export/UoglExportLandXMLWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ExportTestTransformers.h"
#include "ExportWriterTestSupport.h"
#include "OglRegistriesTest.h"
#include "RecordingProcessLog.h"
#include "SceneTestPlacements.h"
#include "core/UDBObject.h"
#include "formats/dgm/UDBDGM.h"
#include "geometry/UDBOutline2dmm.h"
#include "scene/graph/UoglExportStructure.h"

namespace vx {
namespace {

using test::translation;

// Matching by local-name() finds the elements whatever XML namespace the file declares.
constexpr const char* SURFACES = "//*[local-name()='Surface']";

class LandXMLWriter : public test::OglRegistriesTest {
protected:
    void SetUp() override {
        OglRegistriesTest::SetUp();
        ToglMaterial* red = test::colorMaterial(1, 0, 0);
        rectangle = test::makeRectangle(0, 0, 2, 1, 5, red);
        parts = test::makeThreeItems(10, red, test::colorMaterial(0, 1, 0), test::colorMaterial(0, 0, 1));
        // The square runs from -1 to 20 both ways. It is compared with positions before the move
        // to the target zero, which would put the kept rectangle near 100001, far outside it.
        for (const auto& p :
             {makeFloat2d(-1, -1), makeFloat2d(20, -1), makeFloat2d(20, 20), makeFloat2d(-1, 20)})
            area.add(p, 0);
        // A folder, a structure of two objects inside the area, and one the area leaves out.
        const int64_t folder =
            structure.beginStructure("Folder", newGuid(), GUID_NULL, 0, true, nullptr, nullptr);
        const int64_t kept = test::addObjectStructure(structure, "Terrain \"north\"", rectangle.get(),
                                                      translation(1, 2, 0), folder);
        structure.getContent(kept)->add(parts.get(), newGuid(), GUID_NULL, translation(0, 0, 0), false);
        test::addObjectStructure(structure, "Outside", rectangle.get(), translation(500, 0, 0), folder);
    }
    void TearDown() override {
        // The structure's records refer to the two objects, so it is emptied before they are
        // destroyed, and both are gone before the base fixture is torn down.
        structure.clear();
        rectangle.reset();
        parts.reset();
        OglRegistriesTest::TearDown();
    }
    std::string exportModel(const std::string& Aname, bool Axy) {
        const std::string file = dir.file(Aname);
        ToglExportLandXMLWriter writer(file, Axy);
        writer.setTransformer(projectZero, targetZero, nullptr, nullptr);
        writer.addCut(&area);
        EXPECT_EQ(writer.write(structure), 0);
        // The folder has no objects of its own and "Outside" is cut away, so one model is left of
        // the three structures.
        EXPECT_EQ(writer.dgms().maxind(), 1);
        // Closing here gives the error code to check and leaves the file complete before its path
        // is returned.
        EXPECT_EQ(writer.close(), 0);
        return file;
    }

    const TFloat3d projectZero = makeFloat3d(3500000, 5700000, 100);
    const TFloat3d targetZero = makeFloat3d(3400000, 5600000, 0);
    std::unique_ptr<ToglObject> rectangle;
    std::unique_ptr<ToglObject> parts;
    TDBOutline2dmm area{8};
    ToglExportStructure structure;
};

// Written either way round and read back the same way: one surface named as its structure,
// valid by the schema of what the ground models write, with the exported triangles.
TEST_F(LandXMLWriter, SurfacePerKeptStructureReadsBackBothWays) {
    const std::string schema = std::string(VX_FIXTURES_DIR) + "/landxml/landxml-written.xsd";
    // Project zero minus target zero gives the offset: 3500000 - 3400000 = 100000, 5700000 -
    // 5600000 = 100000 and 100 - 0 = 100.
    std::vector<std::string> expected =
        test::objectTriangles(*rectangle, translation(1, 2, 0), makeFloat3d(100000, 100000, 100));
    for (const auto& t :
         test::objectTriangles(*parts, translation(0, 0, 0), makeFloat3d(100000, 100000, 100)))
        expected.push_back(t);
    // The triangles of both objects are compared as one sorted list, so the order in which they
    // were exported does not matter.
    std::sort(expected.begin(), expected.end());
    for (const bool xy : {true, false}) {
        SCOPED_TRACE(xy);
        const std::string file = exportModel(xy ? "xy.xml" : "yx.xml", xy);
        // Starts as a failure, so a command that never sets the code cannot pass. The 2>&1 brings
        // the messages of xmllint into the report shown when the check fails.
        int exitCode = -1;
        const std::string report =
            test::runCommand("xmllint --noout --nonet --schema " + test::shellQuote(schema) + " " +
                                 test::shellQuote(file) + " 2>&1",
                             &exitCode);
        EXPECT_EQ(exitCode, 0) << report;
        EXPECT_EQ(test::xmlXPath(file, std::string("count(") + SURFACES + ")"), "1");
        EXPECT_EQ(test::xmlXPath(file, std::string("string(") + SURFACES + "/@name)"), "Terrain \"north\"");
        // The first point as written: east first only with Axy.
        const std::string first = test::xmlXPath(file, "normalize-space(//*[local-name()='P'][1])");
        // The rectangle's corner at 0, 0 is placed at 1, 2 and moved by 100000, giving 100001 east
        // and 100002 north. The first number up to the space therefore tells the two orders apart.
        EXPECT_EQ(first.substr(0, first.find(' ')), xy ? "100001" : "100002") << first;

        std::unique_ptr<TDBDGM> back;
        // Loading with the flag used for writing undoes the swap, so both rounds are compared with
        // the same expected triangles.
        ASSERT_EQ(TDBDGM::load(file, false, back, xy), 0);
        EXPECT_EQ(test::modelTriangles(*back), expected);
    }
}

// Points pass the transformers; a point the coordinate transformer fails on keeps its
// plane position, and the export reports the failures once.
TEST_F(LandXMLWriter, PointsPassTheTransformersAndFailuresAreReportedOnce) {
    test::TWestFailingTransformer plane;
    test::TDoublingHeights heights;
    ToglExportStructure across;
    // The shift by -1 makes the rectangle span x from -1 to 1, so two of its corners fail in the
    // plane transformer and two pass.
    test::addObjectStructure(across, "Across", rectangle.get(), translation(-1, 0, 0));
    const std::string file = dir.file("transformed.xml");
    test::TApplicationLogScope scope;
    {
        ToglExportLandXMLWriter writer(file, true);
        // Heights are doubled before the target zero is taken off: 5 * 2 - 1 = 9, where the other
        // order would give 8.
        writer.setTransformer(TFloat3d{}, makeFloat3d(0, 0, 1), &plane, &heights);
        writer.write(across);
        ASSERT_EQ(writer.close(), 0);
        EXPECT_EQ(scope.log.lines.size(), 1u);
    }
    // Counted again after the writer is destroyed, since its destructor also calls close and must
    // not add a second warning.
    ASSERT_EQ(scope.log.lines.size(), 1u);
    EXPECT_EQ(scope.log.lines[0].first, PROCESSLOG_WARNING);
    EXPECT_NE(scope.log.lines[0].second.find("-1"), std::string::npos) << scope.log.lines[0].second;
    std::unique_ptr<TDBDGM> back;
    ASSERT_EQ(TDBDGM::load(file, false, back, true), 0);
    std::vector<std::string> points;
    for (int32_t i = 1; i <= back->vertices().maxind(); ++i) {
        const TFloat3d& p = *back->vertices().getItemVertex(i);
        points.push_back(test::pointText(p.x, p.y, p.z));
    }
    // Sorted as text, where '-' comes before '1', so the two failed corners lead the list. They
    // keep x = -1 but still get the height 9; the others are moved by 1000 and 2000.
    std::sort(points.begin(), points.end());
    EXPECT_EQ(points, (std::vector<std::string>{"-1.000 0.000 9.000", "-1.000 1.000 9.000",
                                                "1001.000 2000.000 9.000", "1001.000 2001.000 9.000"}));
}

TEST_F(LandXMLWriter, NothingKeptStillWritesAFile) {
    const std::string file = dir.file("none.xml");
    ToglExportLandXMLWriter writer(file, true);
    // This triangle near 900 misses the objects around the origin and also "Outside" at 500, so
    // write stores no model.
    TDBOutline2dmm far(8);
    for (const auto& p : {makeFloat2d(900, 900), makeFloat2d(901, 900), makeFloat2d(901, 901)})
        far.add(p, 0);
    writer.addCut(&far);
    EXPECT_EQ(writer.write(structure), 0);
    EXPECT_EQ(writer.dgms().maxind(), 0);
    ASSERT_EQ(writer.close(), 0);
    EXPECT_EQ(test::xmlXPath(file, std::string("count(") + SURFACES + ")"), "0");
}

TEST_F(LandXMLWriter, FailedWriteIsReportedAndKeepsTheOldFile) {
    test::expectFailedWritesKeepOldFile(dir, [&](const std::string& Apath) {
        ToglExportLandXMLWriter writer(Apath, true);
        writer.write(structure);
        // The code is returned from an explicit close because the destructor has no way to hand it
        // to the helper.
        return writer.close();
    });
}

} // namespace
} // namespace vx
