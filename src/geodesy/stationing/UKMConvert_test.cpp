/*
 * Checks the station search between axes together with the axis interface it builds on: default
 * answers, offsets and directions, curvature, the zero point and use counting. Straight and
 * circular test axes have results that can be worked out by hand. The tests on parallel and
 * circular axes switch the target's m_absTorel on and off, so that both ways of starting the
 * search must give the same station.
 */
#include "geodesy/stationing/UKMConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "StationTestAxes.h"

namespace vx {
namespace {

using test::TCircleAxis;
using test::TNoGeometry;
using test::TStraightAxis;
using test::TTestAxis;

TEST(KMInterface, BaseAnswersNotAvailable) {
    TNoGeometry axis;
    TFloat2d p{};
    TFloat3d p3{};
    double v = 0;
    EXPECT_EQ(axis.get2dK(1, 0, p), -1);
    EXPECT_EQ(axis.get2dK(1, 0, 0, p), -1);
    EXPECT_EQ(axis.getH(1, 0, v), -1);
    EXPECT_EQ(axis.getH(1, 0, 0, v), -1);
    EXPECT_EQ(axis.get2dCurvature(1, v), -1);
    EXPECT_EQ(axis.getHDir(1, v), -1);
    EXPECT_EQ(axis.get2dDir(1, p), -1);
    EXPECT_EQ(axis.get3dK(1, 0, 0, p3), -1);
    EXPECT_EQ(axis.get3dDir(1, p3), -1);
    EXPECT_EQ(axis.get2dCurvatureDiscrete(1, v), -1);
    // The result is false, yet the station is copied to the output unchanged.
    EXPECT_FALSE(axis.getInternalStation(12.5, v));
    EXPECT_EQ(v, 12.5);
    EXPECT_FALSE(axis.getExternalStation(7.5, v));
    EXPECT_EQ(v, 7.5);
    EXPECT_FALSE(axis.absTorel(p, p, true));
    EXPECT_EQ(axis.mode(), 1);
}

TEST(KMInterface, OffsetsAndSkewedDirections) {
    TStraightAxis axis;
    TFloat2d p{};
    // (10, 0) plus 2 to the right of the direction passed in, not of the axis's own.
    EXPECT_EQ(axis.get2dK(10, 2, makeFloat2d(0, 1), p), 1);
    EXPECT_DOUBLE_EQ(p.x, 12); // right of a northward direction is east
    EXPECT_DOUBLE_EQ(p.y, 0);

    TFloat2d dir{};
    axis.get2dDir(10, 0.0, dir);
    EXPECT_DOUBLE_EQ(dir.x, 1);
    EXPECT_DOUBLE_EQ(dir.y, 0);
    // The length is 1 / cos of the skew, 2 at 60 degrees, so a perpendicular offset is kept. At 90
    // degrees no such length exists and the vector comes back almost zero.
    axis.get2dDir(10, std::numbers::pi / 3, dir);
    EXPECT_NEAR(getLength2d(dir), 2, 1e-12);
    EXPECT_NEAR(dir.x, 1, 1e-12); // turned clockwise
    EXPECT_NEAR(dir.y, -std::sqrt(3.0), 1e-12);
    axis.get2dDir(10, std::numbers::pi / 2, dir);
    EXPECT_LT(getLength2d(dir), 1e-8);

    // Along a skewed direction the offset keeps its perpendicular distance from the axis.
    EXPECT_EQ(axis.get2dKOptionalDirection(10, 3, makeFloat2d(0, 0), 0, p), 1);
    EXPECT_DOUBLE_EQ(p.y, -3);
    // The zero direction stands for the axis's own. A skew of 45 degrees moves the point back
    // along the axis by 3 * tan 45 = 3, from 10 to 7, while y stays at -3.
    EXPECT_EQ(axis.get2dKOptionalDirection(10, 3, makeFloat2d(0, 0), std::numbers::pi / 4, p), 1);
    EXPECT_NEAR(p.y, -3, 1e-12);
    EXPECT_NEAR(p.x, 7, 1e-12);
    // The direction is not normalised: right of (1, 1) is (1, -1), and 3 times that gives (13,
    // -3).
    EXPECT_EQ(axis.get2dKOptionalDirection(10, 3, makeFloat2d(1, 1), 0, p), 1);
    EXPECT_DOUBLE_EQ(p.x, 13);
    EXPECT_DOUBLE_EQ(p.y, -3);

    TFloat3d p3{};
    EXPECT_EQ(axis.get3dK(50, -1, 0, p3), 5);
    EXPECT_DOUBLE_EQ(p3.y, 1);
    EXPECT_DOUBLE_EQ(p3.z, 1);
    axis.get3dK(50, 0, 0, 4, p3);
    EXPECT_DOUBLE_EQ(p3.x, 54);
    axis.get3dDir(50, p3);
    EXPECT_DOUBLE_EQ(p3.z, 0.02);
}

TEST(KMInterface, DiscreteCurvature) {
    TCircleAxis left;
    TCircleAxis right;
    right.m_sense = -1;
    TStraightAxis straight;
    double k = 0;
    EXPECT_EQ(left.get2dCurvatureDiscrete(30, k), 1);
    EXPECT_NEAR(k, 0.01, 1e-6);
    right.get2dCurvatureDiscrete(30, k);
    EXPECT_NEAR(k, -0.01, 1e-6);
    straight.get2dCurvatureDiscrete(30, k);
    EXPECT_NEAR(k, 0, 1e-9);
    // The spatial curvature has no sign, so the right-hand circle gives +0.01 here and -0.01
    // above.
    EXPECT_EQ(right.get3dCurvatureDiscrete(30, k), 1);
    EXPECT_NEAR(k, 0.01, 1e-4);
}

TEST(KMInterface, ZeroPointAndAssign) {
    TStraightAxis axis;
    axis.setZero(makeFloat3d(1000, 2000, 300));
    TFloat3d p = makeFloat3d(1, 2, 3);
    axis.makeGlobal(p);
    EXPECT_DOUBLE_EQ(p.y, 2002);
    axis.makeLocal(p);
    EXPECT_DOUBLE_EQ(p.z, 3);
    double h = 1;
    // A plain height takes just the z of the zero point: 1 + 300.
    axis.makeGlobal(h);
    EXPECT_DOUBLE_EQ(h, 301);
    axis.setMode(2);
    axis.use();
    const auto copy = axis.clone();
    EXPECT_EQ(copy->mode(), 2);
    // The copy starts without users although the original has one.
    EXPECT_EQ(copy->references(), 0);
    EXPECT_DOUBLE_EQ(copy->getZero().x, 1000);
}

class TCountingManager : public TKMManagerInterface {
public:
    int32_t m_uses = 0;
    void use(TKMInterface*) override { ++m_uses; }
    void unuse(TKMInterface*) override { --m_uses; }
};

class TTrackedAxis : public TTestAxis<TTrackedAxis> {
public:
    using TTestAxis::TTestAxis;
    // Points outside the object, since the axis itself no longer exists when the test looks.
    bool* m_freed = nullptr;
    ~TTrackedAxis() override {
        if (m_freed)
            *m_freed = true;
    }
};

TEST(KMInterface, UseCounting) {
    TCountingManager manager;
    // With a manager the uses go to it and the axis does not delete itself, which it must not do
    // on the stack.
    TTrackedAxis owned(3, &manager);
    EXPECT_EQ(owned.typ(), 3);
    TKMInterface* ref = &owned;
    owned.use();
    EXPECT_EQ(manager.m_uses, 1);
    TKMInterface::unuse(ref);
    EXPECT_EQ(manager.m_uses, 0);
    EXPECT_EQ(ref, nullptr);

    // Without owner an axis goes with its last user, not before.
    bool freed = false;
    auto* loose = new TTrackedAxis;
    loose->m_freed = &freed;
    loose->use();
    loose->use();
    // Each unuse clears the pointer it is given, so two users need two pointers.
    TKMInterface* first = loose;
    TKMInterface* second = loose;
    TKMInterface::unuse(first);
    EXPECT_FALSE(freed);
    EXPECT_EQ(loose->references(), 1);
    TKMInterface::unuse(second);
    EXPECT_TRUE(freed);
}

TEST(KMConvert, StraightParallelAxes) {
    TStraightAxis source;
    TStraightAxis target; // 5 to the right, stationed 30 ahead
    // Target station 0 lies at x = -30, so source station s maps to s + 30.
    target.m_origin = makeFloat2d(-30, -5);
    target.m_defb = makeFloat2d(0, 200);
    TKMConvert convert;
    for (bool withRel : {true, false}) {
        target.m_absTorel = withRel;
        for (double s : {0.0, 12.3, 57.01, 99.9}) {
            double station = 0;
            double t = 0;
            ASSERT_TRUE(convert.relTorel(&source, target, s, 1.5, station, t)) << s;
            EXPECT_NEAR(station, s + 30, 1e-9) << s;
            EXPECT_EQ(t, 1.5);
        }
    }
    // Mode 2 searches along the target offset and gives the offset found.
    target.m_absTorel = true;
    convert.m_mode = 2;
    double station = 0;
    double t = 0;
    ASSERT_TRUE(convert.relTorel(&source, target, 40, 2.0, station, t));
    EXPECT_NEAR(station, 70, 1e-9);
    EXPECT_NEAR(t, 2.0, 1e-9);

    TFloat2d range{};
    // Still in mode 2, now at offset 0; each end moves by 30.
    ASSERT_TRUE(convert.relTorelDefB(&source, target, makeFloat2d(10, 20), range));
    EXPECT_NEAR(range.x, 40, 1e-9);
    EXPECT_NEAR(range.y, 50, 1e-9);

    // The same search from the target's side.
    target.setMode(1);
    ASSERT_TRUE(target.relTorel(&source, 20, 0, station, t));
    EXPECT_NEAR(station, 50, 1e-9);
}

TEST(KMConvert, CircularAxisMapsToTheFootPoint) {
    TCircleAxis source;
    TCircleAxis target;
    target.m_radius = 110;
    target.m_defb = makeFloat2d(0, 600);
    TKMConvert convert;
    for (double s : {5.0, 100.0, 250.0, 400.0}) {
        for (bool withRel : {true, false}) {
            target.m_absTorel = withRel;
            double station = 0;
            double t = 0;
            ASSERT_TRUE(convert.relTorel(&source, target, s, 0, station, t)) << s;
            // Equal angles on circles of radius 100 and 110 give arc lengths in that ratio, so 250
            // maps to 275.
            EXPECT_NEAR(station, s / 100 * 110, 1e-4) << s << (withRel ? " with a start" : " from an end");
        }
    }
}

TEST(KMConvert, MissesAndMissingAxes) {
    TStraightAxis source;
    TStraightAxis shortTarget;
    shortTarget.m_defb = makeFloat2d(0, 10);
    shortTarget.m_origin = makeFloat2d(0, -5);
    TKMConvert convert;
    double station = 0;
    double t = 0;
    EXPECT_FALSE(convert.relTorel(&source, shortTarget, 100, 0, station, t));
    EXPECT_TRUE(convert.relTorel(&source, shortTarget, 10.5, 0, station, t)); // inside the widened range

    EXPECT_TRUE(convert.relTorel(nullptr, shortTarget, 42, 1.5, station, t));
    EXPECT_EQ(station, 42.0);
    EXPECT_EQ(t, 1.5);

    TNoGeometry none;
    // An axis without geometry makes the search fail on either side, unlike a null source, which
    // counts as success.
    EXPECT_FALSE(convert.relTorel(&none, shortTarget, 5, 0, station, t));
    EXPECT_FALSE(convert.relTorel(&source, none, 5, 0, station, t));

    // External input stations go through the source axis first (a base axis copies them).
    convert.m_externalInputStations = true;
    // getInternalStation returns false on a base axis, but the conversion does not stop at that
    // and uses the copied 5.
    EXPECT_TRUE(convert.relTorel(&source, shortTarget, 5, station));
    EXPECT_NEAR(station, 5, 1e-9);
}

} // namespace
} // namespace vx
