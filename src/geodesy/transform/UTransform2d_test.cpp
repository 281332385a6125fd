/*
 * Checks the plane transformation fitted from matching point pairs: one pair gives a shift, two a
 * rotation with scale, three a full affine map. The first test fits each kind and compares mapped
 * points with hand-computed ones, then runs points through a map and its inverse. The second test
 * covers fits that cannot be solved and maps that cannot be inverted, where the valid flag and the
 * returned values are what callers rely on.
 */
#include <gtest/gtest.h>

#include "geodesy/transform/UTransform2d.h"

namespace vx {
namespace {

// The return value is checked along with the coordinates, because an invalid transformation also
// fills the result, with the input point.
void expectPoint(const TTransform2d& Atransform, TFloat2d Afrom, TFloat2d Ato) {
    TFloat2d result{};
    EXPECT_TRUE(Atransform.transform(Afrom, result));
    EXPECT_NEAR(result.x, Ato.x, 1e-9);
    EXPECT_NEAR(result.y, Ato.y, 1e-9);
}

TEST(TTransform2d, FitsFromOneTwoAndThreePairsAndInverts) {
    TTransform2d shift;
    // The single pair gives the offset (10, 20), so (5, 5) lands on (15, 25).
    ASSERT_TRUE(shift.setTransform(makeFloat2d(1, 2), makeFloat2d(11, 22)));
    expectPoint(shift, makeFloat2d(5, 5), makeFloat2d(15, 25));

    // A quarter turn with scale 2: the fitted matrix must be a rotation, not a shear.
    TTransform2d similar;
    ASSERT_TRUE(
        similar.setTransform(makeFloat2d(0, 0), makeFloat2d(1, 0), makeFloat2d(10, 10), makeFloat2d(10, 12)));
    // The source direction (1, 0) becomes (0, 2), so (0, 1) becomes (-2, 0), and added to the
    // origin's image (10, 10) that gives (8, 10).
    expectPoint(similar, makeFloat2d(0, 1), makeFloat2d(8, 10));
    expectPoint(*similar.getInverseTransform2d(), makeFloat2d(8, 10), makeFloat2d(0, 1));

    TTransform2d affine;
    ASSERT_TRUE(affine.setTransform(makeFloat2d(0, 0), makeFloat2d(1, 0), makeFloat2d(0, 1),
                                    makeFloat2d(0, 0), makeFloat2d(2, 0), makeFloat2d(0, 3)));
    expectPoint(affine, makeFloat2d(1, 1), makeFloat2d(2, 3));

    // A general map with shear and offset: the inverse must return every point.
    TTransform2d general;
    ASSERT_TRUE(general.setTransform(makeFloat2d(3500000, 5400000), makeFloat2d(3501000, 5400100),
                                     makeFloat2d(3500200, 5401000), makeFloat2d(500000, 5390000),
                                     makeFloat2d(501010, 5390080), makeFloat2d(500150, 5391020)));
    const auto inverse = general.getInverseTransform2d();
    ASSERT_TRUE(inverse->getValid());
    // The second point lies well outside the three fitted ones, so errors in the matrix would show
    // up enlarged. The tolerance is wider than in expectPoint because the coordinates run into the
    // millions.
    for (const TFloat2d& p : {makeFloat2d(3500000, 5400000), makeFloat2d(3512345.6, 5398765.4)}) {
        TFloat2d there{}, back{};
        ASSERT_TRUE(general.transform(p, there));
        ASSERT_TRUE(inverse->transform(there, back));
        EXPECT_NEAR(back.x, p.x, 1e-6);
        EXPECT_NEAR(back.y, p.y, 1e-6);
    }
}

TEST(TTransform2d, DegenerateFitsAreInvalidAndPassPointsThrough) {
    TTransform2d collinear;
    ASSERT_TRUE(collinear.setTransform()); // valid first: a failed fit must clear it
    // The source points all lie on the line x = y, so they say nothing about the direction across
    // it, although the targets do span a plane.
    EXPECT_FALSE(collinear.setTransform(makeFloat2d(0, 0), makeFloat2d(1, 1), makeFloat2d(2, 2),
                                        makeFloat2d(0, 0), makeFloat2d(1, 0), makeFloat2d(0, 1)));
    EXPECT_FALSE(collinear.getValid());
    TFloat2d out{};
    EXPECT_FALSE(collinear.transform(4, 7, out));
    EXPECT_EQ(out.x, 4);
    EXPECT_EQ(out.y, 7);

    TTransform2d samePoints;
    // Two equal source points have no distance between them from which a scale or an angle could
    // be taken.
    EXPECT_FALSE(
        samePoints.setTransform(makeFloat2d(5, 5), makeFloat2d(5, 5), makeFloat2d(0, 0), makeFloat2d(1, 1)));
    EXPECT_FALSE(samePoints.getValid());

    // Invalid in, invalid out; the translation is carried negated.
    TTransform2d shifted;
    shifted.setTransform(makeFloat2d(0, 0), makeFloat2d(3, 4));
    shifted.m_valid = false;
    const auto inverse = shifted.getInverseTransform2d();
    EXPECT_FALSE(inverse->getValid());
    EXPECT_EQ(inverse->m_translation.x, -3);
    EXPECT_EQ(inverse->m_translation.y, -4);

    // Target points on one line: the map is valid but has no inverse.
    TTransform2d flat;
    // The fit sends (x, y) to (x + 2y, x + 2y). The determinant is 1 * 2 - 2 * 1 = 0, so many
    // points share one image.
    ASSERT_TRUE(flat.setTransform(makeFloat2d(0, 0), makeFloat2d(1, 0), makeFloat2d(0, 1), makeFloat2d(0, 0),
                                  makeFloat2d(1, 1), makeFloat2d(2, 2)));
    EXPECT_FALSE(flat.getInverseTransform2d()->getValid());
}

} // namespace
} // namespace vx
