/*
 * Checks the turning of a scene node into a quadtree of hidden child nodes, and the cells beneath
 * it on their own. The fixture places unit squares at chosen centres, and the tests read the
 * centres back from the resulting nodes. The first three tests go through convertScene, where the
 * contents decide the root rectangle. The last two build a root cell by hand, so that the dividing
 * lines and the nearest quarter are known exactly.
 */
#include "buildings_trees/buildings/UQTCells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "RecordingProcessLog.h"
#include "SceneRegistryTest.h"
#include "SceneTestObjects.h"
#include "SceneTestPlacements.h"
#include "core/UProcessLogInterface.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {
namespace {

// Offers one shared unit square and a scene node with the tag 7, both on the registry of the base
// fixture. Child numbers and content numbers count from 1 here, unlike the quarters, which count
// from 0.
class QTCells : public test::SceneRegistryTest {
protected:
    void SetUp() override {
        SceneRegistryTest::SetUp();
        square = objects.add(test::makeRectangle(0, 0, 1, 1, 0, nullptr));
        scene = std::make_unique<ToglSceneNode>(&objects, "Buildings", 7);
    }
    void TearDown() override {
        // The node was built on the base fixture's registry, so it has to go before the base class
        // takes that down.
        scene.reset();
        SceneRegistryTest::TearDown();
    }

    // A unit square centred on (Ax, Ay) in Anode's own contents.
    ToglContentInterface* place(ToglSceneNode& Anode, double Ax, double Ay) {
        // The square spans 0 to 1 on both axes, so half a unit is taken off: a centre of (20, 20)
        // puts its corner at (19.5, 19.5).
        return Anode.getNode()->contents()->defineAndAddSingleContent(
            square, test::translation(Ax - 0.5, Ay - 0.5, 0), GUID_NULL, 0, 0);
    }

    static TFloat2d centreOf(ToglContentInterface& Acontent) {
        const TBBox3d& box = *Acontent.getBoundBox();
        return makeFloat2d((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2);
    }

    // Every node of the tree below and with Anode, depth first.
    static void walk(ToglSceneNode& Anode, const std::function<void(ToglSceneNode&)>& Avisit) {
        Avisit(Anode);
        for (int32_t i = 1; i <= Anode.getChildCount(); ++i)
            walk(*Anode.getSceneChild(i), Avisit);
    }

    // The centres of the whole tree, sorted so that two trees compare equal whatever the order of
    // their nodes. Duplicates stay in the list, so a content that was lost or copied twice shows
    // up as a difference.
    static std::vector<std::pair<double, double>> centresIn(ToglSceneNode& Anode) {
        std::vector<std::pair<double, double>> out;
        walk(Anode, [&](ToglSceneNode& Anext) {
            ToglContents& contents = *Anext.getNode()->contents();
            for (int32_t i = 1; i <= contents.maxind(); ++i) {
                const TFloat2d c = centreOf(*contents.getContent(i));
                out.emplace_back(c.x, c.y);
            }
        });
        std::sort(out.begin(), out.end());
        return out;
    }

    ToglObject* square = nullptr;
    std::unique_ptr<ToglSceneNode> scene;
};

// Each content of the scene and its children lands in exactly one node of the result; the
// result keeps the name, tag and id, and the old child nodes are gone.
TEST_F(QTCells, EveryContentLandsInOneNodeOfTheResult) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> along(0, 1000), across(0, 400);
    auto child = std::make_unique<ToglSceneNode>(&objects, "Part", 0);
    // A third of the contents, 500 of 1500, go to the child and 1000 to the scene itself, so the
    // conversion has to gather from both levels.
    for (int i = 0; i < 1500; ++i)
        place(i % 3 ? *scene : *child, along(random), across(random));
    scene->addChild(std::move(child));
    const std::vector<std::pair<double, double>> before = centresIn(*scene);
    const std::unique_ptr<ToglSceneNode> tree = TQTContents::convertScene(*scene);
    EXPECT_EQ(tree->name(), "Buildings");
    EXPECT_EQ(tree->tag(), 7);
    EXPECT_EQ(tree->id(), scene->id());
    EXPECT_EQ(tree->getChildName("Part", true), nullptr);
    EXPECT_EQ(centresIn(*tree), before);
}

// Leaves are at most 100 by 100 units and hold at most 101 contents; every child is hidden
// and named after its parent and its quarter's digit.
TEST_F(QTCells, LeavesAreSmallAndNamedAfterTheirQuarters) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> along(0, 1000), across(0, 1000);
    for (int i = 0; i < 4000; ++i)
        place(*scene, along(random), across(random));
    // A dense patch, so that a small cell splits on its number of contents alone.
    for (int i = 0; i < 300; ++i)
        place(*scene, 10 + i % 17 * 0.5, 10 + i / 17 * 0.5);
    const std::unique_ptr<ToglSceneNode> tree = TQTContents::convertScene(*scene);
    int leaves = 0;
    walk(*tree, [&](ToglSceneNode& Anode) {
        for (int32_t i = 1; i <= Anode.getChildCount(); ++i) {
            ToglSceneNode& sub = *Anode.getSceneChild(i);
            EXPECT_TRUE(sub.getNode()->isHide()) << sub.name();
            EXPECT_EQ(sub.name().substr(0, sub.name().size() - 1), Anode.name());
            EXPECT_NE(std::string("0123").find(sub.name().back()), std::string::npos);
        }
        if (Anode.getChildCount() > 0) {
            EXPECT_EQ(Anode.getNode()->contents()->maxind(), 0) << "inner nodes hold nothing";
            return;
        }
        ++leaves;
        const std::vector<std::pair<double, double>> centres = centresIn(Anode);
        EXPECT_LE(centres.size(), 101u) << Anode.name();
        // Dereferencing the result needs at least one centre, which holds because only sub-cells
        // with data become nodes. Pairs compare by x first, so this finds the x range alone and y
        // needs the loop below.
        const auto [minX, maxX] = std::minmax_element(centres.begin(), centres.end());
        EXPECT_LE(maxX->first - minX->first, 100.0) << Anode.name();
        double minY = 1e9, maxY = -1e9;
        for (const auto& c : centres)
            minY = std::min(minY, c.second), maxY = std::max(maxY, c.second);
        EXPECT_LE(maxY - minY, 100.0) << Anode.name();
    });
    // Halving 1000 units three times gives 64 cells of about 125 units, still too wide to be
    // leaves, so a fourth round has to follow and the count must pass 64.
    EXPECT_GT(leaves, 64);
    EXPECT_NE(tree->getChildName("Buildings20", true), nullptr);
    EXPECT_NE(tree->getChildName("Buildings0000", true), nullptr) << "the dense patch splits down";
}

// All cases stay below 60 by 60 units, so size never forces a split and the number of contents
// alone decides. The limit lies one above MAX_CONTENTS: 101 contents stay together.
TEST_F(QTCells, SmallScenesAndSplitsAsTheirCountsSay) {
    struct TCase {
        const char* label;
        int count;
        int children;
        int ownContents;
    };
    for (const TCase& c : {TCase{"80 in 60 by 60: one node", 80, 0, 80}, TCase{"101 still fit", 101, 0, 101},
                           TCase{"150 in 60 by 60: one split", 150, 4, 0}}) {
        SCOPED_TRACE(c.label);
        ToglSceneNode node(&objects, "Block", 0);
        // Twelve to a row, 5 units apart, with the rows spread over 58 units: 150 contents make 13
        // rows about 4.46 apart, so the last row lies near y = 54.5.
        for (int i = 0; i < c.count; ++i)
            place(node, 1 + (i % 12) * 5.0, 1 + (i / 12) * 58.0 / ((c.count - 1) / 12 + 1));
        const std::unique_ptr<ToglSceneNode> tree = TQTContents::convertScene(node);
        EXPECT_EQ(tree->getChildCount(), c.children);
        EXPECT_EQ(tree->getNode()->contents()->maxind(), c.ownContents);
        EXPECT_EQ(centresIn(*tree).size(), size_t(c.count));
        // Child i is quarter i - 1 only because each of the four quarters has contents here; an
        // empty one would make no node and shift the positions.
        for (int32_t i = 1; i <= tree->getChildCount(); ++i)
            EXPECT_EQ(tree->getSceneChild(i)->name(), "Block" + std::to_string(i - 1));
    }
}

// A centre on the line between quarters goes to the lower index; empty quarters make no node.
TEST_F(QTCells, ACentreOnADividingLineGoesToTheLowerQuarter) {
    TBBox2d box;
    // At 200 units the root has to split for its size, while its quarters of 100 are not wider
    // than the limit and stay whole. The point (100, 100) touches all four, and the first match
    // wins.
    box.init(0, 0, 200, 200);
    TQTContents root(box, 0);
    ToglSceneNode node(&objects, "N", 0);
    ToglContentInterface* onLine = place(node, 100, 100);
    ToglContentInterface* upperRight = place(node, 150, 150);
    root.add(onLine);
    root.add(upperRight);
    ASSERT_TRUE(root.hasSubs());
    const auto& quarter = [&](int Ai) { return static_cast<const TQTContents&>(*root.sub(Ai)).contents(); };
    EXPECT_EQ(quarter(0), std::vector<ToglContentInterface*>{onLine});
    EXPECT_EQ(quarter(3), std::vector<ToglContentInterface*>{upperRight});
    EXPECT_FALSE(root.sub(1)->hasData());
    ToglSceneNode out(&objects, "Out", 0);
    root.copyToSceneNode(out);
    // The names carry the quarter's digit and not the child's position, so the second child is
    // Out3.
    EXPECT_EQ(out.getChildCount(), 2);
    EXPECT_EQ(out.getSceneChild(1)->name(), "Out0");
    EXPECT_EQ(out.getSceneChild(2)->name(), "Out3");
}

// Contents no split can separate stop the splitting at the depth bound, told once; a centre
// outside every quarter is kept in the nearest one, told each time.
TEST_F(QTCells, CoincidentCentresAndStrayCentresAreKeptAndReported) {
    test::TApplicationLogScope logScope;
    test::TRecordingProcessLog& log = logScope.log;
    TBBox2d box;
    // 80 units is below the size limit, so only the number of contents can drive the splitting.
    box.init(0, 0, 80, 80);
    TQTContents root(box, 0);
    ToglSceneNode node(&objects, "N", 0);
    for (int i = 0; i < 150; ++i)
        root.add(place(node, 20, 20));
    EXPECT_EQ(log.getCount(PROCESSLOG_WARNING), 1);
    const TQTCell* cell = &root;
    // Follows the point down by the same search that insert uses. On a dividing line, as at 20
    // within the quarter from 0 to 40, it takes the lower quarter again.
    while (cell->hasSubs())
        cell = cell->findSub(makeFloat2d(20, 20));
    EXPECT_EQ(cell->level(), TQTCell::MAX_LEVEL);
    EXPECT_EQ(static_cast<const TQTContents*>(cell)->contents().size(), 150u);

    // x = 500 lies far beyond the root's edge at 80, while y = 70 is in the upper half, so the
    // nearest quarter is number 3.
    ToglContentInterface* stray = place(node, 500, 70);
    root.add(stray);
    EXPECT_EQ(log.getCount(PROCESSLOG_WARNING), 2);
    EXPECT_NE(log.lines.back().second.find("500.00, 70.00"), std::string::npos) << log.lines.back().second;
    const auto& upperRight = static_cast<const TQTContents&>(*root.sub(3)).contents();
    EXPECT_NE(std::find(upperRight.begin(), upperRight.end(), stray), upperRight.end());
}

} // namespace
} // namespace vx
