/*
 * Tests the matrix helpers without OpenGL, against values worked out by hand, round trips and
 * outputs filled beforehand with marker values. The markers show whether a refused call left its
 * output alone, which callers may rely on. Literal matrices are written in index order, column by
 * column, and pass through fromDoubles. The stream tests assemble their input byte by byte, so
 * they pin the stored layout as well as the round trip. The 3x3 and 2x2 rotation helpers are
 * covered here too, mainly for their turning direction and order of multiplication.
 */
#include "core/UUtilsMatrix.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/UDataStream.h"

namespace vx {
namespace {

constexpr double PI = std::numbers::pi;

// Avalues are in index order, so each group of four is a column. There must be no more than 16,
// the size of the array they are copied into; with fewer, the remaining elements are 0.
TMatrix fromDoubles(std::initializer_list<double> Avalues) {
    TDouble16 d{};
    std::copy(Avalues.begin(), Avalues.end(), d.begin());
    TMatrix m;
    TMatrixHelper::init(d, m);
    return m;
}

TEST(UUtilsMatrixProject, PointOnEyePlaneIsRefused) {
    TMatrix modelview, projection;
    TMatrixHelper::ident(modelview);
    TMatrixHelper::perspective(60, 1, 1, 10, projection);
    double wx = -1, wy = -1, wz = -1;
    // With an identity model-view the perspective matrix gives clip w = -z, so z = 0 makes w
    // exactly 0 whatever x and y are. The refusal must come before the outputs are written, hence
    // the check that wx is still -1.
    EXPECT_FALSE(TMatrixHelper::project(3, 4, 0, modelview, projection, {0, 0, 100, 100}, wx, wy, wz));
    EXPECT_EQ(wx, -1.0);
    TMatrix singular;
    // A zero projection makes the product with the model-view singular, so unproject fails at the
    // inversion and x keeps its 7.
    TMatrixHelper::zero(singular);
    double x = 7, y = 7, z = 7;
    EXPECT_FALSE(TMatrixHelper::unproject(50, 50, 0.5, modelview, singular, {0, 0, 100, 100}, x, y, z));
    EXPECT_EQ(x, 7.0);
    // A viewport without area (a minimised window) has no point to give back.
    for (const TglArrayi4& empty : {TglArrayi4{0, 0, 0, 100}, TglArrayi4{5, 5, 100, 0}}) {
        // Both matrices are invertible here, so only the viewport can cause the refusal. A zero
        // width or a zero height is enough by itself.
        EXPECT_FALSE(TMatrixHelper::unproject(5, 5, 0.5, modelview, projection, empty, x, y, z));
        EXPECT_EQ(x, 7.0);
    }
}

TEST(UUtilsMatrixInvert, InverseTimesMatrixIsIdentity) {
    // The fixed seed draws the same matrices on each run, so a failure reported with its number n
    // can be reproduced.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> dist(-10, 10);
    for (int n = 0; n < 200; ++n) {
        TMatrix m;
        for (float& e : m)
            e = static_cast<float>(dist(rng));
        // This looks only at the upper-left 3x3, as a cheap filter; matrices it rejects are
        // skipped, so fewer than 200 may be tested.
        if (std::fabs(TMatrixHelper::getDet3D(m)) < 1.0)
            continue; // keep the conditioning reasonable for single precision
        TMatrix inv;
        ASSERT_TRUE(TMatrixHelper::invert(m, inv));
        const TMatrix p = TMatrixHelper::multiply(inv, m);
        TMatrix id;
        TMatrixHelper::ident(id);
        for (int i = 0; i < 16; ++i)
            ASSERT_NEAR(p[i], id[i], 1e-3) << "matrix " << n << " element " << i;
    }
    // A placement needs exactly its own reverse.
    TMatrix placement, inv;
    TMatrixHelper::orthoLPAlpha(makeFloat3d(100, 200, 30), 0.7, 2, 2, 2, 0, placement);
    ASSERT_TRUE(TMatrixHelper::invert(placement, inv));
    TFloat3d back;
    TFloat3d there;
    // Takes a point out and back. Near 200 neighbouring singles lie about 1.5e-5 apart, and the
    // inverse scales by a half, so 1e-4 leaves room for rounding.
    TMatrixHelper::multiply(placement, makeFloat3d(1, 2, 3), there);
    TMatrixHelper::multiply(inv, there, back);
    EXPECT_TRUE(back.isEqual(makeFloat3d(1, 2, 3), 1e-4));
}

TEST(UUtilsMatrixInvert, SpecialAndSingularMatrices) {
    TMatrix id, inv;
    TMatrixHelper::ident(id);
    ASSERT_TRUE(TMatrixHelper::invert(id, inv));
    EXPECT_TRUE(TMatrixHelper::isIdent(inv));

    TMatrix t;
    TMatrixHelper::translate(1, 2, 3, t);
    ASSERT_TRUE(TMatrixHelper::invert(t, inv));
    TMatrix expected;
    TMatrixHelper::translate(-1, -2, -3, expected);
    EXPECT_TRUE(TMatrixHelper::isEqual(inv, expected));

    // A permutation needs the row swaps of the pivoting.
    const TMatrix perm = fromDoubles({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    // Elements 0, 5 and 10 are all 0, so elimination without row swaps would already meet a zero
    // pivot in the first column.
    ASSERT_TRUE(TMatrixHelper::invert(perm, inv));
    EXPECT_TRUE(TMatrixHelper::isIdent(TMatrixHelper::multiply(perm, inv)));

    const TMatrix singular[] = {
        fromDoubles({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 1, 1, 1, 1}), // zero column
        fromDoubles({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 1}), // equal columns up to scale
        fromDoubles({1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}), // third axis in the plane
        fromDoubles({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}), // no homogeneous part
    };
    for (const TMatrix& s : singular) {
        TMatrix out;
        // The marker fills the whole output, so even a partly written inverse would show.
        out.fill(42.0f);
        EXPECT_FALSE(TMatrixHelper::invert(s, out));
        for (float e : out)
            EXPECT_EQ(e, 42.0f); // not written
    }
    TMatrix out;
    // With an identity model-view the product is the singular matrix itself, and the failed
    // inversion must reach the caller.
    EXPECT_FALSE(TMatrixHelper::unprojectionMatrix(id, singular[0], out));
}

TEST(UUtilsMatrixBuild, ProjectionGuardsAndKnownValues) {
    TMatrix m;
    TMatrixHelper::frustum(-1, 1, -1, 1, 1, 10, m); // usual order: refused
    EXPECT_TRUE(TMatrixHelper::isIdent(m));
    // The mirrored order is respected here, so the equal near and far planes are the only reason
    // for the identity.
    TMatrixHelper::frustum(1, -1, 1, -1, 5, 5, m); // empty depth range
    EXPECT_TRUE(TMatrixHelper::isIdent(m));
    // Half of 90 degrees has cotangent 1, which gives m[0] and m[5]. The depth elements follow
    // from near 1 and far 100: -(100 + 1) / (100 - 1) and -2 * 100 * 1 / (100 - 1).
    TMatrixHelper::perspective(90, 1, 1, 100, m);
    EXPECT_NEAR(m[0], 1.0, 1e-6);
    EXPECT_NEAR(m[5], 1.0, 1e-6);
    EXPECT_FLOAT_EQ(m[10], float(-101.0 / 99.0));
    EXPECT_EQ(m[11], -1.0f);
    EXPECT_FLOAT_EQ(m[14], float(-200.0 / 99.0));
    TMatrixHelper::bias(m);
    TFloat3d v;
    // Each coordinate becomes half of itself plus 0.5, so -1, 1 and 0 turn into 0, 1 and 0.5.
    TMatrixHelper::multiply(m, makeFloat3d(-1, 1, 0), v);
    EXPECT_TRUE(v.isEqual(makeFloat3d(0, 1, 0.5)));
}

// Sends one local point through each placement builder. The scales mostly differ per axis, so
// mixed-up axes show. For orthoLP, local x scaled by 2 along q gives (1.2, 1.6), and Adz lifts z
// from 30 to 31. Local y scaled by 3 runs along (-0.8, 0.6), q turned counter-clockwise, and gives
// (-2.4, 1.8).
TEST(UUtilsMatrixBuild, PlacementsMapTheLocalAxes) {
    const TFloat3d np = makeFloat3d(10, 20, 30);
    const TFloat2d q = makeFloat2d(0.6, 0.8);
    struct Case {
        const char* what;
        TMatrix m;
        TFloat3d local;
        TFloat3d expected;
    };
    // Lets each table row build its matrix in place. The matrix starts uninitialised, which works
    // because the builders write all 16 elements.
    auto build = [](auto Af) {
        TMatrix m;
        Af(m);
        return m;
    };
    const Case cases[] = {
        {"orthoLP x", build([&](TMatrix& m) { TMatrixHelper::orthoLP(np, q, 2, 3, 4, 1, m); }),
         makeFloat3d(1, 0, 0), makeFloat3d(11.2, 21.6, 31)},
        {"orthoLP y", build([&](TMatrix& m) { TMatrixHelper::orthoLP(np, q, 2, 3, 4, 1, m); }),
         makeFloat3d(0, 1, 1), makeFloat3d(10 - 2.4, 20 + 1.8, 35)},
        {"orthoLPAlpha", build([&](TMatrix& m) { TMatrixHelper::orthoLPAlpha(np, PI / 2, 1, 1, 1, 0, m); }),
         makeFloat3d(1, 0, 0), makeFloat3d(10, 21, 30)},
        {"orthoLPAxy turns q on",
         build([&](TMatrix& m) { TMatrixHelper::orthoLPAxy(np, makeFloat2d(1, 0), 2, 1, 1, 0, PI / 2, m); }),
         makeFloat3d(1, 0, 0), makeFloat3d(10, 22, 30)},
        {"orthoLPAxyAyz tilts x up", build([&](TMatrix& m) {
             // The quarter tilt turns the local x axis from Aq to straight up, so the point ends 1
             // above np.
             TMatrixHelper::orthoLPAxyAyz(np, makeFloat2d(1, 0), 1, 1, 1, 0, 0, PI / 2, m);
         }),
         makeFloat3d(1, 0, 0), makeFloat3d(10, 20, 31)},
        {"orthoLPAxyAxzAyz about z", build([&](TMatrix& m) {
             // The three angles are passed in the order XY, XZ, YZ; this case and the next two
             // each set just one of them to a quarter turn.
             TMatrixHelper::orthoLPAxyAxzAyz(np, makeFloat2d(1, 0), 1, 1, 1, 0, PI / 2, 0, 0, m);
         }),
         makeFloat3d(1, 0, 0), makeFloat3d(10, 21, 30)},
        {"orthoLPAxyAxzAyz about y", build([&](TMatrix& m) {
             // A positive turn about y takes z to x and therefore x to -z, which is why the height
             // is 29 and not 31.
             TMatrixHelper::orthoLPAxyAxzAyz(np, makeFloat2d(1, 0), 1, 1, 1, 0, 0, PI / 2, 0, m);
         }),
         makeFloat3d(1, 0, 0), makeFloat3d(10, 20, 29)},
        {"orthoLPAxyAxzAyz about x", build([&](TMatrix& m) {
             TMatrixHelper::orthoLPAxyAxzAyz(np, makeFloat2d(1, 0), 1, 1, 1, 0, 0, 0, PI / 2, m);
         }),
         makeFloat3d(0, 1, 0), makeFloat3d(10, 20, 31)},
        {"orthoPQU", build([&](TMatrix& m) {
             // The scales belong to the local axes, not the world ones: 1 along p gives y + 1, 2
             // along q gives z + 2, and 3 along up gives x + 3.
             TMatrixHelper::orthoPQU(np, makeFloat3d(0, 1, 0), makeFloat3d(0, 0, 1), makeFloat3d(1, 0, 0), 1,
                                     2, 3, 0, m);
         }),
         makeFloat3d(1, 1, 1), makeFloat3d(13, 21, 32)},
        {"orthoPQ up is p x q", build([&](TMatrix& m) {
             TMatrixHelper::orthoPQ(np, makeFloat3d(0, 1, 0), makeFloat3d(0, 0, 1), 1, 1, 1, 0, m);
         }),
         makeFloat3d(0, 0, 1), makeFloat3d(11, 20, 30)},
        {"orthoP", build([&](TMatrix& m) { TMatrixHelper::orthoP(np, makeFloat3d(0, 1, 0), 1, 1, 1, 0, m); }),
         makeFloat3d(0, 1, 1), makeFloat3d(9, 20, 31)},
        {"orthoPQUAxy", build([&](TMatrix& m) {
             // Local x turns from world x to world y, while the up part lies on the turning axis
             // and stays: z = 30 + 1.
             TMatrixHelper::orthoPQUAxy(np, makeFloat3d(1, 0, 0), makeFloat3d(0, 1, 0), makeFloat3d(0, 0, 1),
                                        1, 1, 1, 0, PI / 2, m);
         }),
         makeFloat3d(1, 0, 1), makeFloat3d(10, 21, 31)},
        {"orthoPQAxy", build([&](TMatrix& m) {
             // Half a turn negates x and y, giving 10 - 1 and 20 - 1. The height is 30 + 2 from
             // Adz + 1 from the point.
             TMatrixHelper::orthoPQAxy(np, makeFloat3d(1, 0, 0), makeFloat3d(0, 1, 0), 1, 1, 1, 2, PI, m);
         }),
         makeFloat3d(1, 1, 1), makeFloat3d(9, 19, 33)},
        {"orthoZ",
         build([&](TMatrix& m) { TMatrixHelper::orthoZ(np, makeFloat2d(0.6, 0.8), 1, 2, 3, 0, m); }),
         makeFloat3d(1, 1, 1), makeFloat3d(10 - 1.8, 20 + 0.8 + 2 + 2.4, 30 + 0.6)},
        {"define", build([&](TMatrix& m) {
             // The columns send x to z, y to x and z to y, so (1, 2, 3) becomes (2, 3, 1) before
             // np is added.
             TMatrixHelper::define(makeFloat3d(0, 0, 1), makeFloat3d(1, 0, 0), makeFloat3d(0, 1, 0), np, m);
         }),
         makeFloat3d(1, 2, 3), makeFloat3d(12, 23, 31)},
    };
    for (const Case& c : cases) {
        TFloat3d r;
        TMatrixHelper::multiply(c.m, c.local, r);
        EXPECT_TRUE(r.isEqual(c.expected, 1e-5)) << c.what << ": got " << r.x << ", " << r.y << ", " << r.z;
        // The point product ignores w, so a wrong bottom row would pass the check above; it must
        // be 0 0 0 1.
        EXPECT_EQ(c.m[3], 0.0f) << c.what;
        EXPECT_EQ(c.m[7], 0.0f) << c.what;
        EXPECT_EQ(c.m[11], 0.0f) << c.what;
        EXPECT_EQ(c.m[15], 1.0f) << c.what;
    }
}

// Uses one matrix a, scale 2 with translation (1, 2, 3), to tell apart the operations that apply
// the translation, the scale or both. The edits further down change a, so the checks on its first
// state have to come before them.
TEST(UUtilsMatrixApply, PartialProductsAndEdits) {
    TMatrix a, b;
    TMatrixHelper::transScale(makeFloat3d(1, 2, 3), 2, 2, 2, 0, a);
    TMatrixHelper::rotate(PI / 2, 0, 0, 1, b);
    TMatrix out;
    // The 9s mark the seven elements outside the 3x3 block, which multiplyaffin must not touch.
    out.fill(9.0f);
    TMatrixHelper::multiplyaffin(a, b, out);
    const TMatrix full = TMatrixHelper::multiply(a, b);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(out[r + 4 * c], r < 3 && c < 3 ? full[r + 4 * c] : 9.0f) << r << "," << c;

    // The output may be an input: the 3x3 block is the product's, the rest stays a's.
    TMatrix alias = a;
    // Elements are compared exactly, so reading an input that was already overwritten would show.
    // The translation in 12 to 14 must remain that of a, since only the block is replaced.
    TMatrixHelper::multiplyaffin(alias, b, alias);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(alias[i], i % 4 < 3 && i < 12 ? full[i] : a[i]) << i;

    TFloat3d v;
    TMatrixHelper::multiplyaffin(a, 1, 0, 0, v);
    EXPECT_TRUE(v.isEqual(makeFloat3d(2, 0, 0)));
    // Only the translation is added: (1, 1, 1) + (1, 2, 3), without the factor 2.
    TMatrixHelper::transValue(a, makeFloat3d(1, 1, 1), v);
    EXPECT_TRUE(v.isEqual(makeFloat3d(2, 3, 4)));
    TFloat2d p2;
    // Scale and translation both act here: 2 * 1 + 1 = 3 and 2 * 1 + 2 = 4.
    TMatrixHelper::multiply(a, makeFloat2d(1, 1), p2);
    EXPECT_TRUE(p2.isEqual(makeFloat2d(3, 4)));
    double x, y, z, w;
    // With w = 0 the translation drops out, so a direction is scaled to 2 and keeps w = 0.
    TMatrixHelper::multiply(a, 1, 1, 1, 0, x, y, z, w);
    EXPECT_EQ(x, 2.0);
    EXPECT_EQ(z, 2.0);
    EXPECT_EQ(w, 0.0);
    float fx, fy, fz;
    TMatrixHelper::multiply(a, 1.0f, 1.0f, 1.0f, fx, fy, fz);
    EXPECT_EQ(fz, 5.0f);
    // Each row sum of the block is 2, and the sign of the value is dropped: 1.5 * 2 = 3.
    EXPECT_DOUBLE_EQ(TMatrixHelper::scaleValue(a, -1.5), 3.0);
    EXPECT_DOUBLE_EQ(TMatrixHelper::getDet3D(a), 8.0);

    // pan adds its offset unscaled, as addGlobalTranslate does: x is 1 + 1 + 1 = 3, y is 2 + 1 + 0
    // = 3 and z is 3 + 1 - 4 = 0. Had the scale of 2 been applied to the pan, y would be 4.
    TMatrixHelper::pan(a, 1, 1, 1);
    TMatrixHelper::addGlobalTranslate(makeFloat3d(1, 0, -4), a);
    EXPECT_EQ(a[12], 3.0f);
    EXPECT_EQ(a[13], 3.0f);
    EXPECT_EQ(a[14], 0.0f);

    const TMatrix orig = fromDoubles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    TMatrix t = orig;
    // Elements 4 to 6 change places with 8 to 10, so t[4] is the former element 8. Element 7 is in
    // row 3 and stays. A second call restores the original.
    TMatrixHelper::transposeYZ(t);
    EXPECT_EQ(t[4], 9.0f);
    EXPECT_EQ(t[10], 7.0f);
    EXPECT_EQ(t[7], 8.0f);
    TMatrixHelper::transposeYZ(t);
    EXPECT_EQ(t, orig);
    TDouble16 d;
    TMatrixHelper::copy(d, orig);
    EXPECT_EQ(d[15], 16.0);
}

TEST(UUtilsMatrixCompare, TolerancesAndValidity) {
    TMatrix m;
    TMatrixHelper::ident(m);
    EXPECT_TRUE(TMatrixHelper::isIdent(m));
    // The deviation goes into an element that should be 0, because 1 + 2e-8 rounds back to 1 in
    // single precision and could not be seen on the diagonal.
    m[13] = 2e-8f;
    EXPECT_FALSE(TMatrixHelper::isIdent(m));
    TMatrix z;
    TMatrixHelper::zero(z);
    EXPECT_TRUE(TMatrixHelper::isZero(z));
    z[7] = 1e-8f; // the zero and equality tests include the bound
    EXPECT_TRUE(TMatrixHelper::isZero(z));
    z[7] = 1e-7f;
    EXPECT_FALSE(TMatrixHelper::isZero(z));
    TMatrix e = m;
    EXPECT_TRUE(TMatrixHelper::isEqual(e, m));
    e[0] = 1.0001f;
    EXPECT_FALSE(TMatrixHelper::isEqual(e, m));
    EXPECT_TRUE(TMatrixHelper::isValid(m));
    // Both NaN and infinity make a matrix invalid, even in a single element.
    m[3] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(TMatrixHelper::isValid(m));
    m[3] = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(TMatrixHelper::isValid(m));
    TMatrix d;
    TMatrixHelper::diag(makeFloat3d(2, 3, 4), d);
    EXPECT_DOUBLE_EQ(TMatrixHelper::getDet3D(d), 24.0);
}

TEST(UUtilsMatrix33, RotationsAndProduct) {
    // Applies the matrix column-major, element (r, c) at v[r + 3c], so the expected points below
    // fix the storage order along with the turning direction.
    auto apply = [](const TFloatMatrix33& Am, const TFloat3d& Ap) {
        return makeFloat3d(Am.v[0] * Ap.x + Am.v[3] * Ap.y + Am.v[6] * Ap.z,
                           Am.v[1] * Ap.x + Am.v[4] * Ap.y + Am.v[7] * Ap.z,
                           Am.v[2] * Ap.x + Am.v[5] * Ap.y + Am.v[8] * Ap.z);
    };
    TFloatMatrix33 m;
    rotateZMatrix33(m, PI / 2);
    EXPECT_TRUE(apply(m, makeFloat3d(1, 0, 0)).isEqual(makeFloat3d(0, 1, 0)));
    rotateYMatrix33(m, PI / 2);
    EXPECT_TRUE(apply(m, makeFloat3d(0, 0, 1)).isEqual(makeFloat3d(1, 0, 0)));
    rotateXMatrix33(m, PI / 2);
    EXPECT_TRUE(apply(m, makeFloat3d(0, 1, 0)).isEqual(makeFloat3d(0, 0, 1)));
    EXPECT_EQ(m.m[1][2], m.v[5]); // m[c][r] is v[r + 3c]
    TFloatMatrix33 axis;
    // m still holds the x rotation from above, so the general axis form must reproduce it.
    rotateAxisMatrix33(axis, PI / 2, 1, 0, 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(axis.v[i], m.v[i], 1e-15);
    // Aa := Aa * Ab applies Ab first.
    TFloatMatrix33 zr, yr;
    rotateZMatrix33(zr, PI / 2);
    rotateYMatrix33(yr, PI / 2);
    // The product lands in zr. The y rotation first takes (0, 0, 1) to (1, 0, 0), then the z
    // rotation takes that to (0, 1, 0). In the opposite order the result would be (1, 0, 0).
    multiplyMatrix33(zr, yr);
    EXPECT_TRUE(apply(zr, makeFloat3d(0, 0, 1)).isEqual(makeFloat3d(0, 1, 0)));
    zeroMatrix33(zr);
    for (double e : zr.v)
        EXPECT_EQ(e, 0.0);
}

TEST(UUtilsMatrix22, RotationDirections) {
    TFloatMatrix22 m;
    // makeRotation2d turns clockwise, taking (1, 0) to (0, -1), whereas makeRotation2dInverse
    // turns counter-clockwise. This is the reverse of what rotateZMatrix33 does with a positive
    // angle.
    makeRotation2d(m, PI / 2);
    EXPECT_TRUE(transformXY(m, 1, 0).isEqual(makeFloat2d(0, -1)));
    makeRotation2dInverse(m, PI / 2);
    TFloat2d p = makeFloat2d(1, 0);
    transform2dInPlace(m, p);
    EXPECT_TRUE(p.isEqual(makeFloat2d(0, 1)));
    TFloat2d r;
    transform2d(m, makeFloat2d(0, 1), r);
    EXPECT_TRUE(r.isEqual(makeFloat2d(-1, 0)));
    transform2dXY(m, 2, 0, r);
    EXPECT_TRUE(r.isEqual(makeFloat2d(0, 2)));
}

// Supplies a sample matrix and two helpers for assembling stream contents: raw copies a value's
// bytes in memory order, and bytes joins several pieces into one block.
class UUtilsMatrixStream : public ::testing::Test {
protected:
    const TMatrix m_sample = fromDoubles({1.5, -2, 3.25, 0, 4, 5e-3, 6, 0, -7, 8, 9e6, 0, 10, 11, 12, 1});
    static std::vector<uint8_t> bytes(std::initializer_list<std::vector<uint8_t>> Aparts) {
        std::vector<uint8_t> all;
        for (const auto& p : Aparts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    static std::vector<uint8_t> raw(const void* Adata, size_t Asize) {
        const auto* p = static_cast<const uint8_t*>(Adata);
        return std::vector<uint8_t>(p, p + Asize);
    }
};

TEST_F(UUtilsMatrixStream, WritesRawSinglesAndReadsThemBack) {
    TDataStreamHeap out;
    TMatrixHelper::writeToStream(out, m_sample);
    ASSERT_EQ(out.error(), 0);
    ASSERT_EQ(out.getSize(), 64);
    // Compares memory directly, so the stored form has to be the 16 singles with no header or flag
    // byte in front.
    EXPECT_EQ(std::memcmp(out.stream(), m_sample.data(), 64), 0);

    TDataStreamHeap in(out.stream(), out.getSize(), 0);
    TMatrix back;
    TMatrixHelper::loadFromStream(in, back);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(back, m_sample);

    // A stream that takes nothing (here one reading the caller's block) reports the
    // lost write.
    TMatrixHelper::writeToStream(in, m_sample);
    EXPECT_EQ(in.error(), RESULT_WRITE_SHORT);
}

// Runs the loader on blocks with a good flag byte, a refused one, none at all, and a good one
// followed by only 40 of the 64 bytes. All three failures must report the same read error.
TEST_F(UUtilsMatrixStream, ValueFlagByteGuardsTheBlock) {
    const std::vector<uint8_t> block = raw(m_sample.data(), 64);
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        bool ok;
    };
    const Case cases[] = {
        {"zero flag", bytes({{0}, block}), true},
        {"refused flag", bytes({{1}, block}), false},
        {"no flag byte", {}, false},
        {"short block", bytes({{0}, std::vector<uint8_t>(block.begin(), block.begin() + 40)}), false},
    };
    for (const Case& c : cases) {
        TDataStreamHeap in(c.data.data(), int64_t(c.data.size()), 0);
        // The bit is added to the flags the stream already has, so its other settings survive.
        in.setFlags(in.flags() | STREAM_FLAG_VALUEFLAGS);
        TMatrix m;
        // The identity differs from m_sample, so a failed load that wrote anything from the block
        // would be noticed.
        TMatrixHelper::ident(m);
        TMatrixHelper::loadFromStream(in, m);
        if (c.ok) {
            EXPECT_EQ(in.error(), 0) << c.what;
            EXPECT_EQ(m, m_sample) << c.what;
        } else {
            EXPECT_EQ(in.error(), RESULT_READ_SHORT) << c.what;
            EXPECT_TRUE(TMatrixHelper::isIdent(m)) << c.what << ": matrix changed";
        }
    }
    // Without value flags a short block is refused too.
    TDataStreamHeap shortIn(block.data(), 63, 0);
    TMatrix m;
    // The block above is 63 bytes long, one short of a matrix, and must not be loaded in part.
    TMatrixHelper::zero(m);
    TMatrixHelper::loadFromStream(shortIn, m);
    EXPECT_EQ(shortIn.error(), RESULT_READ_SHORT);
    EXPECT_TRUE(TMatrixHelper::isZero(m));
}

// Builds the same matrix in both old layouts. The plain one is the tag and 16 doubles, 4 + 128 =
// 132 bytes; the flagged one puts a 0 byte before the tag and before each double, 5 + 16 * 9 = 149
// bytes.
TEST_F(UUtilsMatrixStream, OldStreamsHoldDoubles) {
    const std::vector<uint8_t> tag = {'S', 'T', 'R', 'M'};
    std::vector<uint8_t> plain = tag;
    std::vector<uint8_t> flagged = bytes({{0}, tag});
    for (int i = 0; i < 16; ++i) {
        const double d = m_sample[i];
        const std::vector<uint8_t> v = raw(&d, 8);
        plain.insert(plain.end(), v.begin(), v.end());
        flagged.push_back(0);
        flagged.insert(flagged.end(), v.begin(), v.end());
    }
    for (const auto* data : {&plain, &flagged}) {
        // Both layouts are opened with the same flags, so the presence of flag bytes has to be
        // recognised from the data itself.
        TDataStreamHeap in(data->data(), int64_t(data->size()), STREAM_FLAG_HEADER);
        ASSERT_EQ(in.error(), 0);
        ASSERT_EQ(in.version(), STREAM_VERSION_STRM);
        TMatrix m;
        TMatrixHelper::loadFromStream(in, m);
        EXPECT_EQ(in.error(), 0);
        // Exact equality is justified, because widening a single to a double and narrowing it
        // again loses nothing.
        EXPECT_EQ(m, m_sample);
        // Nothing may be left over, or whatever follows the matrix in a real stream would be read
        // from the wrong position.
        EXPECT_EQ(in.getRemaining(), 0);
    }
    // A refused flag byte in the middle or a stream ending inside the last value: the
    // read error, and no half-loaded matrix.
    std::vector<uint8_t> refused = flagged;
    // Five bytes of flag and tag come first, then 9 per value, so after five values the next flag
    // byte is at 5 + 45 = 50.
    refused[5 + 9 * 5] = 7; // the flag byte of the sixth value
    // Without its last 3 bytes the final double has only 5 of 8, while the fifteen before it are
    // complete. They must not reach the matrix either.
    std::vector<uint8_t> cut(plain.begin(), plain.end() - 3);
    for (const auto* data : {&refused, &cut}) {
        TDataStreamHeap in(data->data(), int64_t(data->size()), STREAM_FLAG_HEADER);
        ASSERT_EQ(in.version(), STREAM_VERSION_STRM);
        TMatrix m;
        TMatrixHelper::zero(m);
        TMatrixHelper::loadFromStream(in, m);
        EXPECT_EQ(in.error(), RESULT_READ_SHORT);
        EXPECT_TRUE(TMatrixHelper::isZero(m)) << "matrix changed";
    }
}

TEST(UUtilsMatrixText, WritesAndReadsElements) {
    TMatrix id;
    TMatrixHelper::ident(id);
    EXPECT_EQ(TMatrixHelper::makeString(id), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
    TMatrix m;
    // The marker value shows that the parser writes the zeros too, not only the ones.
    m.fill(5.0f);
    TMatrixHelper::makeMatrix(m, "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
    EXPECT_EQ(m, id);

    const TMatrix sample =
        fromDoubles({0.1, -2.5, 1e-4, 0, 123456.7, 0.3333333, 7, 0, 0, 0, 1, 0, -3, 4, 5, 1});
    const std::string text = TMatrixHelper::makeString(sample);
    // A comma would mean a decimal sign other than the point.
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    TMatrixHelper::makeMatrix(m, text);
    // The tolerance grows with the element. For 123456.7 it is about 0.012, where neighbouring
    // singles are about 0.008 apart; for values up to 1 it is 1e-7, well above the rounding to 8
    // decimals.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], sample[i], 1e-7 * std::max(1.0f, std::fabs(sample[i]))) << i;

    // Missing and invalid parts read as 0.
    TMatrixHelper::makeMatrix(m, "2 x 3");
    EXPECT_EQ(m[0], 2.0f);
    // The unreadable x still takes up a position, so the 3 lands in element 2 instead of moving
    // forward.
    EXPECT_EQ(m[1], 0.0f);
    EXPECT_EQ(m[2], 3.0f);
    for (int i = 3; i < 16; ++i)
        EXPECT_EQ(m[i], 0.0f) << i;
}

} // namespace
} // namespace vx
