/*
 * Checks which material each colour form selects and when two segments count as crossing. A
 * recording engine notes each material handed to it, so the tests compare pointers to see whether
 * two colours share one. The intersection cases run through a table and need no engine.
 */
#include "scene/objects/drawing/UoglEnginePrimitiveInterface.h"

#include <gtest/gtest.h>

#include "OglRegistriesTest.h"
#include "RecordingOglEngine.h"
#include "core/UoglColor.h"
#include "scene/objects/UoglMaterial.h"

namespace vx {
namespace {

// The colour operations are the interface's own; the builder's drawing is the engine's.
class TNoBuilder : public ToglEnginePrimitiveInterface {};

class PrimitiveMaterials : public test::OglRegistriesTest {
protected:
    test::TRecordingOglEngine engine;
    TNoBuilder builder;
};

TEST_F(PrimitiveMaterials, ColoursSelectRegisteredMaterials) {
    builder.setColor(0x336699, false, 3);
    builder.setColor(0x336699, false, 3);
    // Both calls are recorded: selecting the same colour again still reaches the engine, though no
    // second material is made.
    ASSERT_EQ(engine.materials.size(), 2u);
    ToglMaterial* first = engine.materials[0].material;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(engine.materials[1].material, first) << "the same colour and flags select one material";
    EXPECT_EQ(engine.materials[0].levelmin, 0);
    EXPECT_EQ(engine.materials[0].levelmax, -1);
    EXPECT_FALSE(first->hasTexture());
    EXPECT_EQ(first->flags(), 3);
    EXPECT_EQ(first->blendmode(), 1);
    EXPECT_EQ(first->linewidth(), 1.0f);
    EXPECT_EQ(first->color().a, 0) << "integer colours have no alpha";
    EXPECT_NEAR(first->color().r, 0x33 / 255.0, 1e-6) << "red in bits 16-23 without the reverse flag";

    builder.setColorAlpha(0x336699, 0.5f, false, 3);
    ToglMaterial* translucent = engine.materials.back().material;
    // Alpha is part of what identifies a material, so the same red, green and blue with 0.5 gives
    // another one.
    EXPECT_NE(translucent, first);
    EXPECT_EQ(translucent->color().a, 0.5f);

    // Read from the other end, 0x996633 has the bytes of 0x336699, so it must find the first
    // material again.
    builder.setColor(0x996633, true, 3);
    EXPECT_EQ(engine.materials.back().material, first) << "the reverse flag reads the bytes the other way";
    // These fractions are 0x33, 0x66 and 0x99 divided by 255, nearly the first colour, so only the
    // alpha is checked and not which material comes back.
    builder.setColor(0.2f, 0.4f, 0.6f, 3);
    EXPECT_EQ(engine.materials.back().material->color().a, 0);
    // Red is 0.1 instead of 0.2, which keeps this colour apart from the translucent one with the
    // same alpha.
    builder.setColorAlpha(0.1f, 0.4f, 0.6f, 0.5f, 3);
    EXPECT_EQ(engine.materials.back().material->color().a, 0.5f);
    EXPECT_NE(engine.materials.back().material, first);
    EXPECT_NE(engine.materials.back().material, translucent);

    builder.setPointMaterial(ToglColor{1, 0, 0, 1}, 4);
    ASSERT_EQ(engine.pointTypes.size(), 1u);
    EXPECT_EQ(engine.pointTypes[0], 4);
    EXPECT_EQ(engine.materials.back().material->flags(), 44);
}

TEST(ToglEnginePrimitiveInterface2D, SegmentIntersections) {
    struct Case {
        const char* what;
        TFloat2d a, b, c, d;
        bool crosses;
        bool written;
        TFloat2d point;
    };
    // In the second case the lines y = x and y = 3 - x meet at (1.5, 1.5), beyond the ends of both
    // segments: the point is written but the result is false.
    const Case cases[] = {
        {"crossing inside both", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, true, {1, 1}},
        {"meeting on the extensions", {0, 0}, {1, 1}, {3, 0}, {4, -1}, false, true, {1.5, 1.5}},
        {"touching at an end point", {0, 0}, {2, 2}, {2, 2}, {4, 0}, false, true, {2, 2}},
        {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false, false, {-7, -7}},
        {"collinear", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, false, {-7, -7}},
    };
    for (const Case& test : cases) {
        // The point starts at a value that no case can produce, so parallel and collinear segments
        // show that it was left untouched.
        TFloat2d p{-7, -7};
        EXPECT_EQ(ToglEnginePrimitiveInterface2D::getIntersection(test.a, test.b, test.c, test.d, p),
                  test.crosses)
            << test.what;
        EXPECT_NEAR(p.x, test.point.x, 1e-12) << test.what;
        EXPECT_NEAR(p.y, test.point.y, 1e-12) << test.what;
    }
}

} // namespace
} // namespace vx
