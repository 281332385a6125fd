/*
 * Checks the viewing volume with numbers that can be worked out by hand: cone and scale from a
 * camera, sphere visibility, pixel sizes, the placement matrix and texture levels. Most
 * perspective cases start from one helper camera whose scale is 100 and whose axis is y, so depth
 * is simply the y coordinate. The texture tests at the end need the registries of their fixture,
 * while the others build plain frustum objects.
 */
#include "scene/objects/types/UoglEngineFrustum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OglRegistriesTest.h"
#include "scene/objects/UoglMaterial.h"

namespace vx {
namespace {

// 200 x 100 pixels, near 1, far 1000, looking along y from the origin.
ToglEngineFrustum perspectiveAlongY() {
    ToglEngineFrustum frustum;
    frustum.setAspect(200, 100);
    // Size and depth range must precede set3d, which reads width, height and near distance and
    // returns without effect when the near distance or height is 0.
    frustum.setZ(1, 1000);
    frustum.set3d(90, {0, 0, 0}, {0, 10, 0});
    return frustum;
}

TEST(ToglEngineFrustum, PerspectiveFromFieldOfView) {
    const ToglEngineFrustum frustum = perspectiveAlongY();
    EXPECT_EQ(frustum.getMode(), ToglEngineFrustumData::MODE_PERSPECTIVE);
    // Half of 90 degrees has tangent 1, so the scale is 200 / (2 * 1).
    EXPECT_NEAR(frustum.getLevelm(), 100, 1e-9);
    // With tangent 1 and aspect 2 the corner of the picture lies sqrt(2 * 2 + 1) off the axis at
    // depth 1.
    const double halfAngle = std::atan(std::sqrt(5.0));
    EXPECT_NEAR(frustum.data().m_talpha, std::tan(halfAngle), 1e-12);
    EXPECT_NEAR(frustum.data().m_calpha, std::cos(halfAngle), 1e-12);
    EXPECT_DOUBLE_EQ(frustum.getDZAN().y, 1);
    EXPECT_DOUBLE_EQ(frustum.getDZAN().x, 0);
    EXPECT_DOUBLE_EQ(frustum.getAspect(), 2);
}

TEST(ToglEngineFrustum, VisibilityOfSpheres) {
    const ToglEngineFrustum frustum = perspectiveAlongY();
    struct Case {
        const char* what;
        TFloat3d center;
        double radius;
        bool visible;
    };
    // The cone's half-angle is atan(sqrt 5) = 65.9 degrees; at distance 10 along the axis
    // its surface is 22.36 off the axis.
    const Case cases[] = {
        {"behind the eye", {0, -5, 0}, 1, false},
        {"on the axis, just before the near plane", {0, 0.5, 0}, 1, true},
        {"on the axis, tiny", {0, 500, 0}, 1e-6, true},
        {"beyond far plus radius", {0, 1002, 0}, 1, false},
        {"just inside far plus radius", {0, 1000.5, 0}, 1, true},
        {"inside the cone", {20, 10, 0}, 0.1, true},
        {"outside the cone", {30, 10, 0}, 1, false},
        {"outside the cone, radius reaching in", {30, 10, 0}, 4, true},
        {"outside above", {0, 10, 30}, 1, false},
    };
    // Depth is tested first, widened by the radius. A depth of 0.5 with radius 1 passes because it
    // exceeds 1 - 1, while 1002 fails against 1000 + 1. The tiny sphere on the axis takes the
    // early return that skips the cone's surface.
    for (const Case& test : cases)
        EXPECT_EQ(frustum.isVisible({test.center, test.radius}), test.visible) << test.what;

    // Until a camera sets it, every sphere with a radius counts as visible.
    const ToglEngineFrustum unset;
    // All fields are still zero here, so the depth is 0 and lies between -0.5 and 0.5. The zero
    // cosine then makes the distance to the cone 0, which any positive radius exceeds.
    EXPECT_TRUE(unset.isVisible({{123, -456, 789}, 0.5}));
}

TEST(ToglEngineFrustum, OrthographicRectangle) {
    ToglEngineFrustum frustum;
    // The viewport comes first because setOrtho computes the scale from it at once.
    frustum.setAspect(400, 200);
    frustum.setOrtho({0, 0}, {100, 100});
    EXPECT_EQ(frustum.getMode(), ToglEngineFrustumData::MODE_ORTHO);
    EXPECT_DOUBLE_EQ(frustum.getLevelm(), 8); // 2 * max(400 / 100, 200 / 100)
    EXPECT_DOUBLE_EQ(frustum.getScaleX(), 0.25);
    EXPECT_DOUBLE_EQ(frustum.getScaleY(), 0.5);
    // getX packs a range into a 2d point, so its y member is the upper x limit, not a y
    // coordinate.
    EXPECT_DOUBLE_EQ(frustum.getX().y, 100);
    struct Case {
        TFloat3d center;
        double radius;
        bool visible;
    };
    // The pairs sit on both sides of an edge: -1 + 1 just reaches the lower limit 0, while -1.01 +
    // 1 falls short of it. The first case is far below the plan to show that height does not
    // matter.
    const Case cases[] = {{{50, 50, -1e9}, 1, true}, {{101, 50, 0}, 1, true},    {{101.5, 50, 0}, 1, false},
                          {{50, -1, 0}, 1, true},    {{50, -1.01, 0}, 1, false}, {{-1, 101, 0}, 1, true}};
    for (const Case& test : cases)
        EXPECT_EQ(frustum.isVisible({test.center, test.radius}), test.visible)
            << test.center.x << "," << test.center.y;

    // The width is 0, which fails the EPS test although the height of 45 would pass it.
    frustum.setOrtho({5, 5}, {5, 50});
    EXPECT_DOUBLE_EQ(frustum.getLevelm(), 1) << "a rectangle without width";

    ToglEngineFrustum two;
    two.setAspect(2, 2);
    two.setOrtho({0, 0}, {2, 2});
    EXPECT_EQ(two.calcPixelSize({{1, 1, 0}, 1}, 1), 2);
    // Pixel counts round halves to even.
    frustum.setOrtho({0, 0}, {100, 100});
    // The scale is 8 again, so 0.3125 becomes exactly 2.5; these lengths are binary fractions,
    // which keeps the ties exact. The remote centre must not change the result.
    EXPECT_EQ(frustum.calcPixelSize({{1e6, 0, 0}, 1}, 0.3125), 2) << "2.5";
    EXPECT_EQ(frustum.calcPixelSize({{0, 0, 0}, 1}, 0.4375), 4) << "3.5";
    EXPECT_EQ(frustum.calcPixelSize({{0, 0, 0}, 1}, 1.5625), 12) << "12.5";
}

TEST(ToglEngineFrustum, PixelSizes) {
    const ToglEngineFrustum frustum = perspectiveAlongY();
    EXPECT_EQ(frustum.calcPixelSize({{0, 0, 0}, 1}, 1), std::numeric_limits<int32_t>::max()) << "at the eye";
    // Scale 100 times length 1 over depth 10 gives 10 pixels.
    EXPECT_EQ(frustum.calcPixelSize({{0, 10, 0}, 1}, 1), 10);
    EXPECT_EQ(frustum.calcPixelSize({{0, -10, 0}, 1}, 1), 10) << "distance along the axis is absolute";
    EXPECT_EQ(frustum.calcPixelSize({{0, 30, 0}, 1}, 1), 3);
    // The view direction is (0, 1, 0), so 5 and -7 drop out of the dot product and 100 / 30 rounds
    // to 3.
    EXPECT_EQ(frustum.calcPixelSize({{5, 30, -7}, 1}, 1), 3) << "only the distance along the axis counts";
    // The depth is practically zero and the length huge, so the answer has to be the largest
    // integer and not an overflowed conversion.
    EXPECT_EQ(frustum.calcPixelSize({{0, 1e-12, 0}, 1}, 1e9), std::numeric_limits<int32_t>::max());
}

// Without a near distance or a viewport height there is no cone: the camera's call changes
// nothing instead of filling the frustum with undefined values that hide everything.
TEST(ToglEngineFrustum, SetWithoutNearOrHeightKeepsTheFrustum) {
    ToglEngineFrustum frustum = perspectiveAlongY();
    // Near distance 0 makes the next set3d return early, so scale and direction must still be
    // those of the helper camera.
    frustum.setZ(0, 1000);
    frustum.set3d(60, {5, 5, 5}, {5, 5, 0});
    EXPECT_NEAR(frustum.getLevelm(), 100, 1e-9);
    EXPECT_DOUBLE_EQ(frustum.getDZAN().y, 1);
    EXPECT_FALSE(std::isnan(frustum.data().m_talpha));

    ToglEngineFrustum flat;
    // Here the height is the missing value, on a frustum that never had a camera, so the defaults
    // of 0 must remain.
    flat.setAspect(200, 0);
    flat.setZ(1, 100);
    flat.set3d(60, {0, 0, 0}, {0, 10, 0});
    EXPECT_EQ(flat.getLevelm(), 0);
    EXPECT_EQ(flat.data().m_talpha, 0);
    EXPECT_EQ(flat.getDZAN().y, 0);
}

TEST(ToglEngineFrustum, LookAtMatrixTurnsAcrossTheView) {
    ToglEngineFrustum frustum;
    frustum.setAspect(100, 100);
    frustum.setZ(1, 100);
    frustum.set3d(60, {0, 0, 10}, {10, 10, 10}); // looking north-east in plan
    TMatrix m{};
    frustum.getLookAtMatrix({1, 2, 3}, 2, m);
    // The plan direction is (0.707, 0.707); turned by a quarter it is (-0.707, 0.707), and size 2
    // scales that to -s and s with s about 1.414.
    const float s = static_cast<float>(std::sqrt(0.5) * 2);
    const TMatrix expected = {-s, s, 0, 0, -s, -s, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6) << i;

    // The plan part of this direction is (0, 0), so the x axis of the matrix vanishes. The
    // comparison with 0 also accepts the negative zero that negating dy produces.
    frustum.set3d(60, {0, 0, 10}, {0, 0, 0}); // straight down: no plan direction
    frustum.getLookAtMatrix({0, 0, 0}, 1, m);
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[10], 1);

    ToglEngineFrustum ortho;
    ortho.setAspect(10, 10);
    ortho.setOrtho({0, 0}, {1, 1});
    // Without perspective the axes are not turned, so the size 3 appears unmixed on the diagonal.
    ortho.getLookAtMatrix({0, 0, 0}, 3, m);
    EXPECT_EQ(m[0], 3);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[5], 3);
}

class FrustumTextures : public test::OglRegistriesTest {};

TEST_F(FrustumTextures, TextureLevelFollowsScreenSize) {
    const ToglEngineFrustum frustum = perspectiveAlongY();
    ToglMaterial* plain = oglMaterials->addC(0xFF0000u, 0, 0, 1);
    ToglMaterial* single = oglMaterials->addR("TEX_A", 1, 0, 1);
    ToglMaterial* mip = oglMaterials->addT(oglTextures->addRMIP("ROOF", 512, 512, 4), 1, 0, 1);
    // The same sphere covers 10 pixels, for which the texture with several levels would give level
    // 4. The zeros in these three checks therefore come from the early return, not from the size.
    EXPECT_EQ(frustum.calcTextureLevel(nullptr, {{0, 10, 0}, 1}), 0);
    EXPECT_EQ(frustum.calcTextureLevel(plain, {{0, 10, 0}, 1}), 0);
    EXPECT_EQ(frustum.calcTextureLevel(single, {{0, 10, 0}, 1}), 0);
    struct Case {
        double distance, radius;
        int32_t level;
    };
    // Radius r at distance d covers 100 r / d pixels; 512 >> level must still cover them.
    const Case cases[] = {{10, 60, 0}, {10, 20, 1}, {10, 10, 2}, {100, 10, 4}, {100, 100, 2}};
    // 600 pixels exceed even the full 512, so level 0 is the best there is; 200 fit into 256 at
    // level 1 and 100 into 128 at level 2. 10 pixels would fit a smaller image still, but level 4
    // is the last one.
    for (const Case& test : cases)
        EXPECT_EQ(frustum.calcTextureLevel(mip, {{0, test.distance, 0}, test.radius}), test.level)
            << test.distance << " " << test.radius;

    // A placed object: scaled by 10 and moved 90 further away it looks as the sphere of
    // radius 10 at distance 100.
    TMatrix placed{};
    // The centre moves from y 1 to 1 * 10 + 90 = 100 and the length grows to 10, which again makes
    // 100 * 10 / 100 = 10 pixels.
    TMatrixHelper::transScale(0, 90, 0, 10, 10, 10, 0, placed);
    EXPECT_EQ(frustum.calcTextureLevel(mip, {{0, 1, 0}, 1}, placed), 4);
}

} // namespace
} // namespace vx
