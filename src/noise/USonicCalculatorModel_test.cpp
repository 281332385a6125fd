#include "noise/USonicCalculatorModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "RecordingProcessLog.h"
#include "SceneRegistryTest.h"
#include "SonicTestWorld.h"
#include "core/UDBObject.h"
#include "noise/UDBSonicResult.h"
#include "noise/USonicAnalyzerIntersection.h"
#include "noise/USonicImmission.h"
#include "noise/USonicSection.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {
namespace {

using test::TSonicTestMeshes;

// Two roads along x, 100 long, the second 50 to the north and 3 higher; a sloped ground
// (rising 1 % to the east from -2) under them; a wall across x = 50 at y = 20 in the world.
class SonicCalculatorModel : public test::SceneRegistryTest {
protected:
    void SetUp() override {
        test::SceneRegistryTest::SetUp();
        world = std::make_unique<test::TSonicTestWorld>(objects, -2, makeFloat2d(0.01, 0));
        south = road(makeFloat2d(0, 0), 0);
        north = road(makeFloat2d(0, 50), 3);
        wall = TSonicTestMeshes::addWall(*world->world, makeFloat2d(40, 20), makeFloat2d(60, 20), -2, 5);
        southModel = world->getOrCreateVirtualModel(south.get());
        northModel = world->getOrCreateVirtualModel(north.get());
    }
    void TearDown() override {
        world.reset();
        south.reset();
        north.reset();
        test::SceneRegistryTest::TearDown();
    }

    std::unique_ptr<test::TSonicTestTrack> road(const TFloat2d& Aorigin, double Alift) {
        auto axis = std::make_unique<test::TStraightAxis>();
        axis->m_origin = Aorigin;
        auto track = std::make_unique<test::TSonicTestTrack>(objects, std::move(axis));
        TSonicTestMeshes::addRoad(*track->planningScene, *track->axis, 0, 100, 3, 10, Alift);
        TSonicTestMeshes::addRoad(*track->groundScene, *track->axis, 0, 100, 8, 10, Alift - 1);
        return track;
    }

    std::unique_ptr<test::TSonicTestWorld> world;
    std::unique_ptr<test::TSonicTestTrack> south;
    std::unique_ptr<test::TSonicTestTrack> north;
    ToglContentInterface* wall = nullptr;
    TSonicVirtualModelInterface* southModel = nullptr;
    TSonicVirtualModelInterface* northModel = nullptr;
};

TEST_F(SonicCalculatorModel, VirtualModelsAreMadeOncePerTrack) {
    EXPECT_EQ(world->created, 2);
    EXPECT_EQ(world->getVirtualModelCount(), 2);
    EXPECT_EQ(world->getOrCreateVirtualModel(south.get()), southModel);
    EXPECT_EQ(world->getOrCreateVirtualModel(north.get()), northModel);
    EXPECT_EQ(world->created, 2);
    EXPECT_EQ(world->getVirtualModel(1), southModel);
    EXPECT_EQ(world->getVirtualModel(2), northModel);
    EXPECT_EQ(world->getVirtualModel(0), nullptr);
    EXPECT_EQ(world->getVirtualModel(3), nullptr);
    // A track the application makes no model for is not remembered.
    TObject notATrack;
    EXPECT_EQ(world->getOrCreateVirtualModel(&notATrack), nullptr);
    EXPECT_EQ(world->getVirtualModelCount(), 2);
    // The model owns its junction points.
    world->getJunctionPoints().add(new test::TSonicTestJunctionPoint);
    EXPECT_EQ(world->getJunctionPoints().maxind(), 1);
}

TEST_F(SonicCalculatorModel, ContentsMapToTheirElements) {
    TObject building;
    TObject river;
    EXPECT_EQ(world->world->tryGetElementFromContent(wall), nullptr);
    world->world->add(wall, &building);
    EXPECT_EQ(world->world->tryGetElementFromContent(wall), &building);
    // Mapped again, the content stands for the newer element.
    world->world->add(wall, &river);
    EXPECT_EQ(world->world->tryGetElementFromContent(wall), &river);

    TDBObject contents(false);
    contents.add(TSonicTestMeshes::addBox(*world->world, makeFloat3d(0, 30, -2), makeFloat3d(10, 40, 8)));
    contents.add(TSonicTestMeshes::addBox(*world->world, makeFloat3d(20, 30, -2), makeFloat3d(30, 40, 8)));
    world->world->add(contents, &building);
    for (int32_t i = 1; i <= contents.maxind(); ++i)
        EXPECT_EQ(
            world->world->tryGetElementFromContent(static_cast<ToglContentInterface*>(contents.getObject(i))),
            &building);
    world->world->add(TDBObject(false), &river);
    EXPECT_EQ(world->world->tryGetElementFromContent(nullptr), nullptr);
}

TEST_F(SonicCalculatorModel, PlanningsPlaceOnTheirAxisAndReportWhereItFails) {
    TSonicCalculatorModel model(*world);
    TSonicPlanningInterface* planning = model.getPlanning(northModel);
    ASSERT_NE(planning, nullptr);
    EXPECT_NE(planning, model.getPlanning(southModel));
    EXPECT_EQ(model.getPlanning(nullptr), nullptr);
    // Each calculator model has its own copy of the axis.
    EXPECT_NE(planning->km(), north->axis.get());
    EXPECT_EQ(planning->planningScene(), north->planningScene.get());
    TFloat2d position{};
    ASSERT_TRUE(planning->getRelative(makeFloat2d(30, 4), position));
    EXPECT_DOUBLE_EQ(position.x, 30);
    EXPECT_DOUBLE_EQ(position.y, 46);

    test::TApplicationLogScope scope;
    TSonicPlanningInterface lost(std::make_unique<test::TNoGeometry>(), nullptr, nullptr);
    EXPECT_FALSE(lost.getRelative(12.3456, 1, position));
    ASSERT_EQ(scope.log.lines.size(), 1u);
    EXPECT_EQ(scope.log.lines[0].first, PROCESSLOG_ERROR);
    EXPECT_EQ(scope.log.lines[0].second, resourceText(TEXT_SONIC_NO_AXIS_POSITION, {"0+012.346"}));
}

TEST_F(SonicCalculatorModel, HeightsAreTheHighestRoadOrElseTheGround) {
    TSonicCalculatorModel model(*world);
    // A patch of the north road's scene reaches over the south road at x = 20..30.
    TSonicTestMeshes::addFlat(*north->planningScene, makeFloat2d(20, -1), makeFloat2d(30, 1), 6);
    struct TCase {
        TFloat2d position;
        double planning;
        double ground;
    };
    const TCase cases[] = {
        // On the south road: its surface (axis rising 2 %), its ground 1 lower.
        {makeFloat2d(10, 1), 0.2, -0.8},
        // Where both lie, the higher one.
        {makeFloat2d(25, 0), 6, 0.5 - 1},
        {makeFloat2d(75, 50), 1.5 + 3, 1.5 + 2},
        // Off every road: the sloped ground.
        {makeFloat2d(50, 25), -2 + 0.5, -2 + 0.5},
        {makeFloat2d(-30, -30), -2 - 0.3, -2 - 0.3},
    };
    for (const TCase& c : cases) {
        double height = 99;
        EXPECT_TRUE(model.getPlanningModelHeight(c.position, height));
        EXPECT_NEAR(height, c.planning, 1e-5) << c.position.x << " " << c.position.y;
        EXPECT_TRUE(model.getGroundModelHeight(c.position, height));
        EXPECT_NEAR(height, c.ground, 1e-5) << c.position.x << " " << c.position.y;
    }
    double height = 99;
    EXPECT_FALSE(model.getPlanning(southModel)->getProjectedPlanningHeight(makeFloat2d(50, 25), height));
    EXPECT_EQ(height, 0);
    // A surface below the model zero is found too.
    TSonicTestMeshes::addFlat(*north->planningScene, makeFloat2d(85, 45), makeFloat2d(95, 55), -20);
    EXPECT_TRUE(model.getPlanning(northModel)->getProjectedPlanningHeight(makeFloat2d(90, 54), height));
    EXPECT_NEAR(height, -20, 1e-5);
}

TEST_F(SonicCalculatorModel, SectionsTakeTheOwnRoadWholeAndCullTheRestBeyondTheReceiver) {
    // A waterway between the wall and the north road, and a building straddling the
    // receiver.
    ToglContentInterface* water =
        TSonicTestMeshes::addFlat(*world->world, makeFloat2d(45, 30), makeFloat2d(55, 35), -1);
    world->world->waterways.insert(water);
    TSonicTestMeshes::addBox(*world->world, makeFloat3d(45, 48, -2), makeFloat3d(55, 52, 6));
    TSonicCalculatorModel model(*world);
    TSonicSection section;
    // From the south road's axis at x = 50 to a receiver on the north road's axis.
    const auto obstacles = [&](TSonicVirtualModelInterface* Asource) {
        section.reset(makeFloat2d(50, 0), makeFloat2d(50, 50), 0, 50);
        model.makeSonicSection(model.getPlanning(Asource), section);
        std::vector<int32_t> types;
        for (int32_t i = 1; i <= section.intersections().maxind(); ++i)
            types.push_back(section.intersections().getItemData(i)->intersections->intersectionType());
        return types;
    };
    // The south road (behind and under the source), the wall and the waterway; the north
    // road and the building reach beyond the receiver.
    EXPECT_EQ(obstacles(southModel),
              (std::vector<int32_t>{SONIC_INTERSECTION_OBSTACLE, SONIC_INTERSECTION_OBSTACLE,
                                    SONIC_INTERSECTION_WATER}));
    // As the source's own road the north road is kept; the south road is another road now,
    // but it does not reach beyond the receiver.
    EXPECT_EQ(obstacles(northModel),
              (std::vector<int32_t>{SONIC_INTERSECTION_OBSTACLE, SONIC_INTERSECTION_OBSTACLE,
                                    SONIC_INTERSECTION_OBSTACLE, SONIC_INTERSECTION_WATER}));
    // Without a source planning every road is culled like any other.
    EXPECT_EQ(obstacles(nullptr),
              (std::vector<int32_t>{SONIC_INTERSECTION_OBSTACLE, SONIC_INTERSECTION_OBSTACLE,
                                    SONIC_INTERSECTION_WATER}));
}

TEST_F(SonicCalculatorModel, ReceiverPointsGiveOneNodeOnceTheyHaveALevel) {
    TSonicImmission point;
    point.position = makeFloat3d(12, 34, 5.5);
    point.h = 4;
    test::TSonicTestReceiver receiver(southModel, point);
    TSonicCalculatorModel model(*world);
    EXPECT_EQ(receiver.getImmissionsCount(), 1);
    EXPECT_EQ(receiver.virtualModel(), southModel);
    TFloat2d position{};
    ASSERT_TRUE(receiver.getImmissionPosition(model.getPlanning(southModel), 1, position));
    EXPECT_EQ(position.x, 12);
    EXPECT_EQ(position.y, 34);
    double height = 0;
    ASSERT_TRUE(receiver.getImmissionHeight(&model, position, height));
    EXPECT_EQ(height, 5.5);
    EXPECT_EQ(receiver.createResult(world.get()), nullptr);

    receiver.setImmission(1, 61.25);
    EXPECT_TRUE(receiver.immissionIsValid());
    EXPECT_EQ(receiver.getImmission(1), 61.25);
    std::unique_ptr<TDBSonicResult> result = receiver.createResult(world.get());
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->maxind(), 1);
    EXPECT_EQ(result->getImmission(1, 1), 61.25);
    EXPECT_EQ(result->getItemData(1)->position.x, 12);
    EXPECT_EQ(result->getItemData(1)->position.z, 5.5);

    receiver.known = false;
    EXPECT_EQ(receiver.createResult(world.get()), nullptr);
    EXPECT_FALSE(receiver.getImmissionPosition(nullptr, 1, position));
    EXPECT_FALSE(receiver.getImmissionHeight(&model, position, height));
    // The engine receiver stands on the ground below the point.
    EXPECT_NE(point.asImmissionPoint(), nullptr);

    TDBSonicImmissions receivers;
    auto* owned = new test::TSonicTestReceiver(nullptr, point);
    receivers.add(owned);
    EXPECT_EQ(receivers.getImmission(1), owned);
}

} // namespace
} // namespace vx
