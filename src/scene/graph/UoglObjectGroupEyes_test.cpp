/*
 * Checks the light point list and the placement table against values worked out by hand, against
 * numpy, and on groups that refer to each other in cycles or fan out exponentially. Groups are
 * built in a test document; where references must resolve, the document is turned into XML and the
 * model of a ToglObjectGroupXML connector is walked. The connector is given a bare pointer to the
 * XML root, so the owner of the root is declared first and destroyed last. Table rows are counted
 * from 1.
 */
#include "scene/graph/UoglObjectGroupEyes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ObjectGroupTestDocuments.h"
#include "RecordingProcessLog.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "scene/graph/UoglObjectGroup.h"

namespace vx {
namespace {

TEST(ToglObjectGroupEyes, LightPointsArePlacedAroundTheLocationAndMirrored) {
    test::TGroupDocument document;
    const int lamp = document.addGroup("lamp");
    const TGUID eyeId = document.addEye(lamp, "HEAD", {{{1, 2, 0}}}, {{{0, 0, 5}}}).getEyeId();
    // A plain component has no light point, so the list must still hold one row.
    document.addResource(lamp, "POST");
    struct TCase {
        bool negative;
        // The light point lies at (1, 2, 5) in the group. Unmirrored that gives 100 + 1, 200 + 5
        // and 2; mirrored, x and y change sign but the location does not, giving 100 - 1, 200 + 5
        // and -2.
        TFloat3d expected;
    } cases[] = {{false, {{{101, 205, 2}}}}, {true, {{{99, 205, -2}}}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.negative);
        std::unique_ptr<ToglObjectGroupEyes> eyes =
            document.group(lamp).getEyes({100, 200}, c.negative, nullptr);
        ASSERT_EQ(eyes->maxind(), 1);
        EXPECT_EQ(eyes->getItemData(1)->eyeId, eyeId);
        EXPECT_EQ(eyes->getItemData(1)->entity, document.group(lamp).getEntity(1));
        EXPECT_TRUE(eyes->getItemData(1)->eye.isEqual(c.expected, 1e-6));
        EXPECT_TRUE(eyes->containsEye(eyeId));
        EXPECT_FALSE(eyes->containsEye(GUID_NULL));
    }
}

TEST(ToglObjectGroupEyes, LightPointsOfReferencedGroupsFollowTheirPlacementAndZeroPoint) {
    // A mast with two arms, each a reference to the same lamp group turned by 180 degrees;
    // the lamp group's zero point sits under its head.
    test::TGroupDocument document;
    const int mast = document.addGroup("mast");
    const int lamp = document.addGroup("lamp", {{{1, 0, 0}}});
    // Zero point and head each add 1 in x, so the light lies 2 from the reference's position and
    // 0.5 below it: 10 - 0.5 = 9.5.
    document.addEye(lamp, "HEAD", {{{1, 0, 0}}}, {{{0, 0, -0.5}}});
    document.addReference(mast, lamp).setPos({{{0, 0, 10}}});
    auto& back = document.addReference(mast, lamp);
    back.setPos({{{0, 0, 10}}});
    // The half turn acts on the zero point as well as the head, which takes x from 2 to -2.
    back.setAlpha(std::numbers::pi);
    // An invisible reference is not entered, so two light points are expected from three
    // references.
    auto& hidden = document.addReference(mast, lamp);
    hidden.setVisible(false);
    auto root = document.xml();
    ToglObjectGroupXML connector(root.get());
    auto* model = static_cast<ToglObjectGroupEntities*>(connector.getModel());
    std::unique_ptr<ToglObjectGroupEyes> eyes = model->getEyes({0, 0}, false, &connector);
    ASSERT_EQ(eyes->maxind(), 2);
    // Placed (2, 0, 9.5) and (-2, 0, 9.5); stored as x, z, y.
    EXPECT_TRUE(eyes->getItemData(1)->eye.isEqual({{{2, 9.5, 0}}}, 1e-5));
    EXPECT_TRUE(eyes->getItemData(2)->eye.isEqual({{{-2, 9.5, 0}}}, 1e-5));
    // Without a connector references are not followed.
    EXPECT_EQ(document.group(mast).getEyes({0, 0}, false, nullptr)->maxind(), 0);
}

TEST(ToglObjectGroupMatrices, AReferenceToAGroupOfTwoGivesThreeRows) {
    test::TGroupDocument document;
    const int top = document.addGroup("top", {{{0, 0, 1}}});
    const int pair = document.addGroup("pair", {{{2, 0, 0}}});
    auto& reference = document.addReference(top, pair);
    reference.setPos({{{10, 0, 0}}});
    reference.setScale({{{2, 2, 2}}});
    reference.setAlpha(0.5);
    document.addResource(pair, "A", {{{1, 0, 0}}}).setAlpha(0.25);
    document.addResource(pair, "B", {{{0, 3, 0}}}).setScale({{{1, 1, 3}}});
    document.addResource(pair, "HIDDEN").setVisible(false);
    auto root = document.xml();
    ToglObjectGroupXML connector(root.get());
    auto* model = static_cast<ToglObjectGroupEntities*>(connector.getModel());
    std::unique_ptr<ToglObjectGroupMatrices> table = model->getMatrices(&connector);
    ASSERT_EQ(table->maxind(), 3);
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(table->getItemData(i)->color, 0x995599FFu);
        EXPECT_DOUBLE_EQ(table->getItemData(i)->pointsize, 0.02);
    }
    // These refer to rows inside the table; they stay usable because nothing is added afterwards.
    const ToglObjectGroupMatricesData& ref = *table->getItemData(1);
    const ToglObjectGroupMatricesData& a = *table->getItemData(2);
    const ToglObjectGroupMatricesData& b = *table->getItemData(3);
    EXPECT_EQ(ref.entity, model->getEntity(1));
    // Positions are plain sums with the zero points, scales products, angles sums.
    EXPECT_TRUE(ref.pos.isEqual({{{10, 0, 1}}}));
    // x is 10 from the reference, 2 from the zero point of "pair" and 1 from A; z is the zero
    // point of "top".
    EXPECT_TRUE(a.pos.isEqual({{{13, 0, 1}}}));
    EXPECT_TRUE(b.pos.isEqual({{{12, 3, 1}}}));
    // The reference's factor 2 meets B's own (1, 1, 3), giving 2, 2 and 2 * 3 = 6.
    EXPECT_TRUE(b.scale.isEqual({{{2, 2, 6}}}));
    // A adds its 0.25 to the reference's 0.5, while B has no angle of its own.
    EXPECT_DOUBLE_EQ(a.alphaXY, 0.75);
    EXPECT_DOUBLE_EQ(b.alphaXY, 0.5);
    // The matrices agree with the placement of the component: reference, zero point, entity.
    TFloat3d origin;
    // The origin of A lies 2 + 1 = 3 along x inside the reference, which doubles it to 6 and turns
    // it by 0.5: about (15.27, 2.88, 1), where the summed position says (13, 0, 1). A's own angle
    // plays no part, as it turns about that origin.
    TMatrixHelper::multiply(a.matrix, TFloat3d{}, origin);
    const double c = std::cos(0.5);
    const double s = std::sin(0.5);
    EXPECT_NEAR(origin.x, 10 + 2 * c * 3, 1e-5);
    EXPECT_NEAR(origin.y, 2 * s * 3, 1e-5);
    EXPECT_NEAR(origin.z, 1, 1e-6);

    TMatrix shift;
    TMatrixHelper::translate(0, 0, 100, shift);
    // A copy is needed because multiply changes the row that a refers to.
    const TMatrix before = a.matrix;
    table->multiply(shift);
    // Element 14 holds the z translation, so shifting by 100 from the left adds exactly that; the
    // summed position must not follow.
    EXPECT_FLOAT_EQ(table->getItemData(2)->matrix[14], before[14] + 100);
    EXPECT_TRUE(table->getItemData(2)->pos.isEqual({{{13, 0, 1}}}));
}

TEST(ToglObjectGroupMatrices, TransformTurnsPositionsAgainstTheGrowingAngle) {
    ToglObjectGroupMatrices table;
    TMatrix ident;
    TMatrixHelper::ident(ident);
    table.add(ident, {{{1, 0, 0}}}, {{{1, 1, 1}}}, 0.25, nullptr, 0, 1);
    table.add(ident, {{{0, 2, 3}}}, {{{2, 1, 1}}}, 0, nullptr, 0, 1);
    table.transform({{{10, 20, 30}}}, {{{1, 1, 1}}}, std::numbers::pi / 2);
    // A quarter turn takes (1, 0, 0) to (0, -1, 0), and the move makes it (10, 19, 30).
    EXPECT_TRUE(table.getItemData(1)->pos.isEqual({{{10, 19, 30}}}, 1e-12));
    EXPECT_NEAR(table.getItemData(1)->alphaXY, 0.25 + std::numbers::pi / 2, 1e-15);
    // Here (0, 2, 3) turns to (2, 0, 3) before the move.
    EXPECT_TRUE(table.getItemData(2)->pos.isEqual({{{12, 20, 33}}}, 1e-12));
    // Works on the result of the first call, with no turn or move: (12, 20, 33) times (2, 3, 4) is
    // (24, 60, 132).
    table.transform({}, {{{2, 3, 4}}}, 0);
    EXPECT_TRUE(table.getItemData(2)->pos.isEqual({{{24, 60, 132}}}, 1e-12));
    EXPECT_TRUE(table.getItemData(2)->scale.isEqual({{{4, 3, 4}}}));
    EXPECT_TRUE(TMatrixHelper::isIdent(table.getItemData(2)->matrix)) << "matrices stay";
}

TEST(ToglObjectGroupMatrices, RandomGroupsArePlacedAsNumpyPlacesThem) {
    for (const uint32_t seed : {7u, 31u, 2024u}) {
        SCOPED_TRACE(seed);
        const test::TGroupDocument document = test::randomGroupDocument(seed, 5, 6);
        test::TTempDir dir;
        // Written to a file and read back, so that numpy and the walk start from the same text.
        const std::string file = document.write(dir, "random.xml");
        const std::vector<test::TPlacedRow> expected = test::numpyPlacements(file, true);
        TXMLFile reread;
        ASSERT_TRUE(reread.load(file, DECODING_UTF8, ENCODING_WESTERN));
        ToglObjectGroupXML connector(reread.getRoot());
        auto* model = static_cast<ToglObjectGroupEntities*>(connector.getModel());
        std::unique_ptr<ToglObjectGroupMatrices> table = model->getMatrices(&connector);
        // Must stop the test on a mismatch, because the loop below indexes the expected rows by
        // the table's count. Those are counted from 0, hence i - 1.
        ASSERT_EQ(table->maxind(), static_cast<int32_t>(expected.size()));
        ASSERT_GT(table->maxind(), 20) << "the document should reach several levels";
        for (int32_t i = 1; i <= table->maxind(); ++i) {
            SCOPED_TRACE(i);
            const ToglObjectGroupMatricesData& row = *table->getItemData(i);
            EXPECT_EQ(dynamic_cast<ToglObjectGroupEntityReference*>(row.entity) != nullptr,
                      expected[static_cast<size_t>(i - 1)].reference);
            test::expectSamePlacement(row.matrix, expected[static_cast<size_t>(i - 1)].matrix);
        }
    }
}

TEST(ToglObjectGroupMatrices, CyclesArePlacedOncePerPath) {
    // main -> A, main -> B, A -> B, B -> A: the paths are main-A-B, main-B-A.
    test::TGroupDocument document;
    const int main = document.addGroup("main");
    const int a = document.addGroup("A");
    const int b = document.addGroup("B");
    document.addReference(main, a);
    document.addReference(main, b);
    document.addReference(a, b);
    document.addReference(b, a);
    // Leads back to the group the walk began with, which must count as already on the path.
    document.addReference(b, main);
    document.addResource(a, "IN_A");
    document.addResource(b, "IN_B");
    auto root = document.xml();
    ToglObjectGroupXML connector(root.get());
    auto* model = static_cast<ToglObjectGroupEntities*>(connector.getModel());
    std::unique_ptr<ToglObjectGroupMatrices> table = model->getMatrices(&connector);
    std::string visited;
    for (int32_t i = 1; i <= table->maxind(); ++i) {
        auto* entity = table->getItemData(i)->entity;
        // The cast gives null for a reference, so references show as "ref" and components by their
        // resource id.
        auto* resource = dynamic_cast<ToglObjectGroupEntityResource*>(entity);
        visited += resource ? resource->getRid() + " " : "ref ";
    }
    // main: ref A { ref B { ref A(skip, row only), ref main(skip), IN_B }, IN_A },
    //       ref B { ref A { ref B(skip), IN_A }, ref main(skip), IN_B }
    EXPECT_EQ(visited, "ref ref ref ref IN_B IN_A ref ref ref IN_A ref IN_B ");
}

TEST(ToglObjectGroupMatrices, FanOutIsCutAtTheBoundAndLoggedOnce) {
    // Every level references the next twice: 2^30 paths, far beyond the bound.
    test::TGroupDocument document;
    constexpr int LEVELS = 30;
    for (int level = 0; level < LEVELS; ++level)
        document.addGroup("level " + std::to_string(level));
    // The last level gets no reference, only the light point, so each light point found stands for
    // one complete path.
    for (int level = 0; level + 1 < LEVELS; ++level) {
        document.addReference(level, level + 1);
        document.addReference(level, level + 1);
    }
    document.addEye(LEVELS - 1, "HEAD", {}, {{{0, 0, 1}}});
    auto root = document.xml();
    test::TRecordingProcessLog log;
    // The application holds a bare pointer to this local log, so it is reset before the log goes
    // out of scope.
    application().processLog = &log;
    ToglObjectGroupXML connector(root.get());
    auto* model = static_cast<ToglObjectGroupEntities*>(connector.getModel());
    std::unique_ptr<ToglObjectGroupEyes> eyes = model->getEyes({0, 0}, false, &connector);
    application().processLog = nullptr;
    // Going depth first, the walk reaches the last level early, so some light points are found.
    // References use up placements too, which keeps their number below the bound.
    EXPECT_GT(eyes->maxind(), 0);
    EXPECT_LT(eyes->maxind(), OBJECTGROUP_MAX_PLACEMENTS);
    // One line, however many placements are refused after the cut; the test stops here if there is
    // none to read.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, PROCESSLOG_WARNING);
    EXPECT_NE(log.lines[0].second.find(std::to_string(OBJECTGROUP_MAX_PLACEMENTS)), std::string::npos);

    // A walk within the bound logs nothing.
    test::TRecordingProcessLog quiet;
    application().processLog = &quiet;
    EXPECT_EQ(document.group(LEVELS - 1).getMatrices(&connector)->maxind(), 1);
    application().processLog = nullptr;
    EXPECT_TRUE(quiet.lines.empty());
}

TEST(ToglObjectGroupWalk, RefusesEverythingAfterTheBound) {
    ToglObjectGroupWalk walk(3);
    EXPECT_TRUE(walk.place());
    EXPECT_TRUE(walk.place());
    EXPECT_TRUE(walk.place());
    // Using up the bound exactly is not a cut; only the first refused placement makes it one.
    EXPECT_FALSE(walk.isCut());
    EXPECT_FALSE(walk.place());
    EXPECT_FALSE(walk.place());
    EXPECT_TRUE(walk.isCut());
    // Refused placements are not counted.
    EXPECT_EQ(walk.placed(), 3);
}

} // namespace
} // namespace vx
