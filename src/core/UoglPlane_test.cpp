/*
 * Checks the plane against known answers: hand-computed frames, distances, feet and boxes, and,
 * for the line intersections, the solutions that numpy finds for the same random systems. Each
 * test builds its own planes through the two kinds of init and then queries them; no state passes
 * from one test to the next. Failing solves are given outputs preset to recognisable values, so
 * that a write on failure shows up. The numpy test needs a working Python with numpy, and it
 * exchanges its data through a temporary file and the script's printed output.
 */
#include "core/UoglPlane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "core/UBBox.h"
#include "core/UXMLTag.h"

namespace vx {
namespace {

// Compares by component with an absolute tolerance, so callers with large values must scale Aeps
// themselves. The checks do not stop the test, and a deviation in x still lets y and z report.
void expectNear3d(const TFloat3d& Aa, const TFloat3d& Ab, double Aeps = 1e-9) {
    EXPECT_NEAR(Aa.x, Ab.x, Aeps);
    EXPECT_NEAR(Aa.y, Ab.y, Aeps);
    EXPECT_NEAR(Aa.z, Ab.z, Aeps);
}

// Seventeen significant digits bring a double back unchanged, so Python solves the same system as
// the plane. A number takes at most 24 characters, which makes 3 * 24 + 3 spaces + 1 terminator =
// 76 of the 96 bytes. The trailing space lets several calls be joined into one line.
std::string text(const TFloat3d& Ap) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.17g %.17g %.17g ", Ap.x, Ap.y, Ap.z);
    return buffer;
}

TEST(oglPlane, SolvesAgreeWithNumpy) {
    // Random planes against random lines (through a point along a direction, and through
    // two points), each solved here and by numpy.linalg.solve.
    std::mt19937 random(28);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    // C++ leaves open in which order the three arguments are drawn, so the same seed can give
    // other points under another compiler. The comparison does not depend on it, because the drawn
    // values themselves are passed to Python.
    auto point = [&] { return makeFloat3d(coordinate(random), coordinate(random), coordinate(random)); };
    struct Case {
        ToglPlane plane;
        TFloat3d a, b;
    };
    std::vector<Case> cases(40);
    std::ostringstream lines;
    for (Case& c : cases) {
        c.plane.initGenerally(point(), point(), point());
        c.a = point();
        c.b = point();
        // Fifteen numbers per line, in the order the script unpacks them: zero, right, up, a, b.
        // The frame is read back from the plane, so both sides start from what the plane really
        // holds.
        lines << text(c.plane.m_zero) << text(c.plane.m_right) << text(c.plane.m_up) << text(c.a) << text(c.b)
              << "\n";
    }
    test::TTempDir dir;
    // The plane equation zero + B right + C up = a + G d becomes the columns right, up, -d with
    // the right side a - zero. For the direction case d is b; for the two-point case d is b - a,
    // hence the column a - b. The script prints two lines per case in that order, and the loop
    // below must read them in the same order.
    const std::string out = test::runPython(
        "import sys, numpy as np\n"
        "for line in open(sys.argv[1]):\n"
        "    z, r, u, a, b = np.array([float(v) for v in line.split()]).reshape(5, 3)\n"
        "    # along b as a direction, then from a to b\n"
        "    for m, rhs in ((np.column_stack([r, u, -b]), a - z), (np.column_stack([r, u, a - b]), a - z)):\n"
        "        print(' '.join(repr(v) for v in np.linalg.solve(m, rhs)))\n",
        {dir.write("cases.txt", lines.str())});
    std::istringstream expected(out);
    for (const Case& c : cases) {
        double tB = 0, tC = 0, tG = 0;
        ASSERT_TRUE(c.plane.getIntersectionrr(c.a, c.b, tB, tC, tG));
        TFloat3d want;
        ASSERT_TRUE(expected >> want.x >> want.y >> want.z);
        // A nearly parallel line gives a large solution with a larger rounding error, so the
        // tolerance grows with it: a solution of length 999 is allowed 1e-6.
        expectNear3d(makeFloat3d(tB, tC, tG), want, 1e-9 * (1 + getLength3d(want)));
        ASSERT_TRUE(c.plane.getIntersectionra(c.a, c.b, tB, tC, tG));
        ASSERT_TRUE(expected >> want.x >> want.y >> want.z);
        expectNear3d(makeFloat3d(tB, tC, tG), want, 1e-9 * (1 + getLength3d(want)));
        // Both solutions name the same point in space.
        TFloat3d onLine;
        // tG runs from 0 at a to 1 at b. The wider tolerance of 1e-7 leaves room for axes up to
        // about 173 long, which multiply the errors of tB and tC.
        interpolate3d(c.a, c.b, tG, onLine);
        expectNear3d(c.plane.getVertex(tB, tC), onLine, 1e-7);
    }
}

TEST(oglPlane, SingularSystemsAnswerFalseAndLeaveTheOutputsAlone) {
    ToglPlane horizontal;
    horizontal.initNormally(makeFloat3d(0, 0, 5), UP_VECTOR_3D);
    ToglPlane vertical;
    vertical.initNormally(makeFloat3d(0, 0, 0), makeFloat3d(1, 0, 0));
    ToglPlane flat; // both axes along x: no normal
    flat.initGenerally(makeFloat3d(0, 0, 0), makeFloat3d(1, 0, 0), makeFloat3d(2, 0, 0));
    EXPECT_FALSE(flat.isValid());

    struct Case {
        const char* name;
        const ToglPlane* plane;
        TFloat3d start, dir;
    };
    const Case cases[] = {
        {"line parallel to the plane", &horizontal, makeFloat3d(1, 2, 3), makeFloat3d(1, 1, 0)},
        {"no direction", &horizontal, makeFloat3d(1, 2, 3), makeFloat3d(0, 0, 0)},
        {"plane without normal", &flat, makeFloat3d(1, 2, 3), makeFloat3d(0, 0, 1)},
        {"vertical line along a vertical plane", &vertical, makeFloat3d(0, 2, 3), UP_VECTOR_3D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Values that no solve here would leave by chance; the text comparison after both calls
        // shows that neither of them wrote an output.
        double tB = 7, tC = 8, tG = 9;
        EXPECT_FALSE(c.plane->getIntersectionrr(c.start, c.dir, tB, tC, tG));
        // The second point is start + dir, so the two-point solve meets the same singular system.
        // With no direction both points coincide.
        TFloat3d end;
        add3d(c.start, c.dir, end);
        EXPECT_FALSE(c.plane->getIntersectionra(c.start, end, tB, tC, tG));
        EXPECT_EQ(makeFloat3d(tB, tC, tG).getText(3), "7, 8, 9");
    }
    double distance = 42;
    EXPECT_FALSE(vertical.getDistanceZ(makeFloat3d(1, 2, 3), distance));
    EXPECT_EQ(distance, 42);
    // One foot serves both failing calls, the first for want of a normal, the second because a
    // vertical plane has no point straight above or below.
    TFloat3d foot = makeFloat3d(4, 4, 4);
    EXPECT_FALSE(flat.getFoot(makeFloat3d(1, 1, 1), foot));
    EXPECT_FALSE(vertical.getFootZ(makeFloat3d(1, 1, 1), foot));
    EXPECT_EQ(foot.getText(3), "4, 4, 4");
}

TEST(oglPlane, InitialisingFromAxesAndNormals) {
    ToglPlane p;
    p.initNormally(makeFloat3d(1, 2, 3), UP_VECTOR_3D);
    ASSERT_TRUE(p.isValid());
    expectNear3d(p.m_right, makeFloat3d(1, 0, 0));
    expectNear3d(p.m_up, makeFloat3d(0, 1, 0));
    // The offset is the origin's dot product with the normal: 1 * 0 + 2 * 0 + 3 * 1 = 3.
    EXPECT_DOUBLE_EQ(p.m_ih, 3);

    // A tilted unit normal gives perpendicular unit axes whose cross product is the normal.
    const TFloat3d n = makeFloat3d(0.48, -0.6, 0.64);
    // The normal counts as a unit vector because 0.2304 + 0.36 + 0.4096 = 1.
    p.initNormally(makeFloat3d(0, 0, 0), n);
    ASSERT_TRUE(p.isValid());
    EXPECT_NEAR(getDotProduct3d(p.m_right, p.m_up), 0, 1e-12);
    expectNear3d(p.m_normal, n);

    ToglPlane invalid;
    // A normal of length 2 is refused, not scaled down. The plane is new, so its stored normal is
    // still zero.
    invalid.initNormally(makeFloat3d(0, 0, 0), makeFloat3d(0, 0, 2));
    EXPECT_FALSE(invalid.isValid());
    EXPECT_TRUE(invalid.m_normal.isZero());

    // One unit axis suffices; the normal then has the other axis's length.
    ToglPlane scaled;
    scaled.initNormally(makeFloat3d(0, 0, 0), makeFloat3d(2, 0, 0), makeFloat3d(0, 1, 0));
    ASSERT_TRUE(scaled.isValid());
    // (2, 0, 0) x (0, 1, 0) = (0, 0, 2).
    EXPECT_DOUBLE_EQ(getLength3d(scaled.m_normal), 2);
    // Neither: only the mark changes.
    scaled.initNormally(makeFloat3d(9, 9, 9), makeFloat3d(2, 0, 0), makeFloat3d(0, 3, 0));
    EXPECT_FALSE(scaled.isValid());
    // The refused origin (9, 9, 9) has not replaced the one from the successful call before.
    EXPECT_EQ(scaled.m_zero.getText(3), "0, 0, 0");

    scaled.initGenerally(makeFloat3d(0, 0, 1), makeFloat3d(1, 0, 0), makeFloat3d(0, 1, 0));
    scaled.setZero(makeFloat3d(0, 0, 4));
    // Moving the origin from height 1 to height 4 must carry the offset along, or distances would
    // still refer to the old plane.
    EXPECT_DOUBLE_EQ(scaled.m_ih, 4);
    // The right axis has z = 0 already, so clearing x and y leaves a zero vector and with it no
    // normal.
    scaled.setRight(makeFloat2d(0, 0));
    EXPECT_FALSE(scaled.isValid());
}

TEST(oglPlane, DistancesFeetAndPlaneCoordinates) {
    ToglPlane p;
    p.initNormally(makeFloat3d(0, 0, 5), UP_VECTOR_3D);
    double dz = 0;
    ASSERT_TRUE(p.getDistanceZ(makeFloat3d(7, 8, 9), dz));
    EXPECT_DOUBLE_EQ(dz, 4);
    EXPECT_DOUBLE_EQ(p.getDistance(7, 8, 9), 4);
    EXPECT_DOUBLE_EQ(p.getDistance(makeFloat3d(0, 0, 1)), -4);

    TFloat2d local;
    // The point is 0.001 above the plane: too far to lie on it, yet its foot (3, 4) is still
    // delivered.
    EXPECT_FALSE(p.getLocal(makeFloat3d(3, 4, 5.001), local));
    EXPECT_NEAR(local.x, 3, 1e-12);
    EXPECT_NEAR(local.y, 4, 1e-12);
    EXPECT_TRUE(p.getLocal(makeFloat3d(-1, 2, 5), local));

    // A sloped plane z = x: the vertical foot and the perpendicular foot differ.
    ToglPlane slope;
    // The normal is (-1, 0, 1), of length sqrt(2), so this also shows that feet come out right for
    // a normal that is not a unit vector. For (2, 3, 0) the dot product is -2; divided by the
    // squared length 2 it gives -1, and the foot is (2, 3, 0) + (-1, 0, 1) = (1, 3, 1).
    slope.initGenerally(makeFloat3d(0, 0, 0), makeFloat3d(1, 0, 1), makeFloat3d(0, 1, 0));
    TFloat3d foot;
    ASSERT_TRUE(slope.getFootZ(makeFloat3d(2, 3, 0), foot));
    expectNear3d(foot, makeFloat3d(2, 3, 2));
    ASSERT_TRUE(slope.getFoot(makeFloat3d(2, 3, 0), foot));
    expectNear3d(foot, makeFloat3d(1, 3, 1));
    ASSERT_TRUE(slope.getFoot(makeFloat3d(2, 3, 0), local));
    expectNear3d(slope.getVertex(local), makeFloat3d(1, 3, 1));
}

TEST(oglPlane, BoxesTouchingCrossingOrBesideThePlane) {
    ToglPlane p;
    p.initNormally(makeFloat3d(0, 0, 1), UP_VECTOR_3D);
    struct Case {
        const char* name;
        double minZ, maxZ;
        bool meets;
    };
    // The plane is z = 1, and a face lying exactly in it counts as meeting it.
    const Case cases[] = {{"touching with its lower face", 1, 2, true},
                          {"touching with its upper face", 0, 1, true},
                          {"crossed", 0.5, 1.5, true},
                          {"entirely above", 1.5, 3, false},
                          {"entirely below", -3, 0.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBBox3d box;
        box.init(-1, -1, c.minZ, 1, 1, c.maxZ);
        EXPECT_EQ(p.isBoxIntersection(box), c.meets);
    }
    // A box above the plane moved down through it by the matrix.
    TBBox3d box;
    box.init(0, 0, 2, 1, 1, 3);
    TMatrix down;
    TMatrixHelper::translate(0, 0, -1.5, down);
    EXPECT_FALSE(p.isBoxIntersection(box));
    // The move takes the box from z 2..3 to 0.5..1.5, across the plane at 1.
    EXPECT_TRUE(p.isBoxIntersection(box, down));
}

TEST(oglPlane, XmlKeepsTheFrameAndRecomputesTheRest) {
    ToglPlane p;
    p.initGenerally(makeFloat3d(1, 2, 3), makeFloat3d(1, 0, 0), makeFloat3d(0, 0.5, 0.5));
    TXMLTag tag("plane");
    p.save(tag);
    EXPECT_FALSE(tag.getParam("zero").empty());
    // The normal is not stored but follows from the axes on loading: here (0, -0.5, 0.5), with the
    // offset 2 * -0.5 + 3 * 0.5 = 0.5.
    EXPECT_TRUE(tag.getParam("normal").empty());
    ToglPlane q;
    q.load(tag);
    EXPECT_TRUE(q.isValid());
    expectNear3d(q.m_normal, p.m_normal);
    EXPECT_DOUBLE_EQ(q.m_ih, p.m_ih);
}

} // namespace
} // namespace vx
