// Transformers change points in place: the event transformer through its handlers, the
// matrix transformer by its matrix; geo systems keep a code and an origin whose matrices
// follow it.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "engine/UMorvexTransformers.h"

namespace vx {
namespace {

// A handler that moves every point of a job by a fixed step and counts its jobs.
struct TShift {
    double dx, dy, dz;
    int jobs = 0;
    // AnumPoints counts points, not doubles: the buffer holds x, y, z triples, so point i sits at
    // indices 3i to 3i + 2 and two points use indices 0 to 5. Writing into the buffer is what
    // moves the caller's points, as no result is returned.
    void onTransform(int32_t AnumPoints, double* Axyz) {
        ++jobs;
        for (int32_t i = 0; i < AnumPoints; ++i) {
            Axyz[3 * i] += dx;
            Axyz[3 * i + 1] += dy;
            Axyz[3 * i + 2] += dz;
        }
    }
};

// Gives a matrix a known content before a call, so a test can tell "wrote zeros" from "left the
// argument alone".
TMatrix filled(float Av) {
    TMatrix m;
    m.fill(Av);
    return m;
}

TEST(EventTransformer, HandlersTransformPointsAndArraysInPlace) {
    auto transformer = TEventTransformer::Factory::Get();
    ASSERT_NE(transformer, nullptr);
    TShift shift{1, 2, 3};
    // The handler is bound to the address of shift, so shift has to outlive its registration.
    // Removing it later takes the same pair of method and object.
    transformer->OnTransform_AddHandler(methodOf<&TShift::onTransform>(&shift));

    MvxPoint3 point{100, 200, 300};
    transformer->TransformPoint3D(point);
    EXPECT_EQ(point.x, 101);
    EXPECT_EQ(point.y, 202);
    EXPECT_EQ(point.z, 303);
    // A plan point has no z, so just dx and dy show: -5 + 1 = -4 and 7 + 2 = 9.
    MvxPoint2 plan{-5, 7};
    transformer->TransformPoint2D(plan);
    EXPECT_EQ(plan.x, -4);
    EXPECT_EQ(plan.y, 9);

    // More points than one block of the library's triples.
    const int32_t n = 10000;
    std::vector<double> xs(n), ys(n), zs(n);
    for (int32_t i = 0; i < n; ++i) {
        xs[i] = i;
        ys[i] = 2.0 * i;
        zs[i] = -i;
    }
    // The single-point calls above have already raised the counter, so the test compares with a
    // snapshot. It asks for growth alone and leaves open how many jobs the library splits the
    // array into.
    const int jobsBefore = shift.jobs;
    transformer->TransformFloats(xs.data(), ys.data(), zs.data(), n);
    EXPECT_GT(shift.jobs, jobsBefore);
    for (int32_t i = 0; i < n; ++i) {
        // Exact comparison is fine here, since whole numbers of this size have no rounding in a
        // double. The last point, i = 9999, goes from (9999, 19998, -9999) to (10000, 20000,
        // -9996).
        ASSERT_EQ(xs[i], i + 1.0) << i;
        ASSERT_EQ(ys[i], 2.0 * i + 2) << i;
        ASSERT_EQ(zs[i], -i + 3.0) << i;
    }

    // The transformer facet is what the engine's importers get; it reaches the same handler.
    ASSERT_TRUE(transformer->IsType_Transformer());
    auto facet = transformer->AsType_Transformer();
    ASSERT_NE(facet, nullptr);
    EXPECT_FALSE(facet->IsType_MatrixD44Transformer());
    EXPECT_TRUE(facet->IsType_EventTransformer());
    facet->TransformPoint3D(point);
    EXPECT_EQ(point.x, 102);

    // Removing a handler never added changes nothing; removing the added one stops it.
    TShift other{50, 50, 50};
    // Same method, different object: the lookup has to compare the object too. The next transform
    // therefore still moves x from 102 to 103 and leaves other.jobs at 0.
    transformer->OnTransform_RemHandler(methodOf<&TShift::onTransform>(&other));
    transformer->TransformPoint3D(point);
    EXPECT_EQ(point.x, 103);
    transformer->OnTransform_RemHandler(methodOf<&TShift::onTransform>(&shift));
    transformer->TransformPoint3D(point);
    EXPECT_EQ(point.x, 103);
    EXPECT_EQ(other.jobs, 0);

    // No matrix form: both answers false, with the empty placeholder matrix.
    TMatrix m = filled(7);
    EXPECT_FALSE(transformer->TryGetMatrix44_SourceToTarget(m));
    EXPECT_EQ(m, filled(0));
    m = filled(7);
    EXPECT_FALSE(facet->TryGetMatrix44_TargetToSource(m));
    EXPECT_EQ(m, filled(0));
}

// Seventeen significant digits let a double survive the trip through text unchanged, so Python
// computes with the very values used here. The longest such text has 24 characters, which fits the
// buffer with its terminator.
std::string joined(const double* Avalues, size_t Acount) {
    std::string s;
    char buffer[32];
    for (size_t i = 0; i < Acount; ++i) {
        std::snprintf(buffer, sizeof buffer, "%.17g", Avalues[i]);
        s += (i ? " " : "") + std::string(buffer);
    }
    return s;
}

// Seeded matrices, some with a perspective row and one singular, against numpy: the
// transformed points, the matrix and its inverse.
TEST(MatrixD44Transformer, PointsMatrixAndInverseAgreeWithNumpy) {
    // The fixed seed repeats the same draws on each run with a given standard library, so a
    // failing case number can be looked at again.
    std::mt19937 rng(3164);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::string cases;
    struct Result {
        std::vector<double> points, matrix, inverse;
        bool invertible;
    };
    std::vector<Result> results;
    for (int k = 0; k < 8; ++k) {
        std::array<double, 16> m{};
        for (double& v : m)
            v = unit(rng) * 3;
        if (k % 2 == 0) // affine: no perspective row
            m[3] = m[7] = m[11] = 0, m[15] = 1;
        // The translation sits in elements 12 to 14, so each run of four values is one column of
        // the matrix. These large whole numbers stay below 2^24 and are exact in single precision
        // as well.
        m[12] = 3500000 + k, m[13] = 5500000, m[14] = 120;
        if (k == 7) // third column repeats the first
            m[8] = m[0], m[9] = m[1], m[10] = m[2], m[11] = m[3];
        auto transformer = makeMatrixD44Transformer(m);
        ASSERT_NE(transformer, nullptr);
        std::vector<double> xs, ys, zs;
        for (int i = 0; i < 5; ++i) {
            xs.push_back(unit(rng) * 100);
            ys.push_back(unit(rng) * 100);
            zs.push_back(unit(rng) * 10);
        }
        // The case has to be written out before TransformFloats runs, because that call overwrites
        // xs, ys and zs with the results.
        cases += joined(m.data(), 16) + ";" + joined(xs.data(), 5) + ";" + joined(ys.data(), 5) + ";" +
                 joined(zs.data(), 5) + "\n";
        transformer->TransformFloats(xs.data(), ys.data(), zs.data(), 5);
        Result r;
        for (int i = 0; i < 5; ++i)
            r.points.insert(r.points.end(), {xs[i], ys[i], zs[i]});
        // The 9s make a refused inverse visible: the zeros expected for the singular case can only
        // come from the call itself.
        TMatrix forward{}, backward = filled(9);
        EXPECT_TRUE(transformer->TryGetMatrix44_SourceToTarget(forward));
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(forward[i], static_cast<float>(m[i])) << i;
        r.invertible = transformer->TryGetMatrix44_TargetToSource(backward);
        r.matrix.assign(forward.begin(), forward.end());
        r.inverse.assign(backward.begin(), backward.end());
        results.push_back(r);
    }
    // Reads one case per line. The reshape followed by .T puts the translation in the last column,
    // and dividing by Q[3] applies the perspective row. The inverse is transposed back, so its
    // values come out in the same order as the input matrix.
    static const char* const JUDGE = R"(
import sys
import numpy as np
for line in open(sys.argv[1]):
    m, xs, ys, zs = ([float(v) for v in part.split()] for part in line.split(';'))
    M = np.array(m).reshape(4, 4).T
    P = np.vstack([xs, ys, zs, np.ones(len(xs))])
    Q = M @ P
    Q = Q[:3] / Q[3]
    singular = np.linalg.matrix_rank(M) < 4
    inv = np.zeros(16) if singular else np.linalg.inv(M).T.reshape(16)
    print(' '.join('%.17g' % v for v in Q.T.reshape(-1)), ';', 0 if singular else 1, ';',
          ' '.join('%.17g' % v for v in inv))
)";
    test::TTempDir dir;
    std::istringstream judged(test::runPython(JUDGE, {dir.write("matrices.txt", cases)}));
    std::string line;
    for (size_t k = 0; k < results.size() && std::getline(judged, line); ++k) {
        SCOPED_TRACE(k);
        std::istringstream parts(line);
        std::vector<double> expected(15), inverse(16);
        std::string sep;
        int invertible = 0;
        for (double& v : expected)
            parts >> v;
        // The judge prints spaces around each semicolon, so reading a string takes exactly the
        // separator.
        parts >> sep >> invertible >> sep;
        for (double& v : inverse)
            parts >> v;
        // The tolerance grows with the value: near 5500000 it is about 0.0055, while below 1 it
        // stays at 1e-9.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(results[k].points[i], expected[i], 1e-9 * std::max(1.0, std::fabs(expected[i])));
        EXPECT_EQ(results[k].invertible, invertible == 1);
        // Matrices reach the program as singles.
        if (invertible)
            for (size_t i = 0; i < 16; ++i)
                EXPECT_NEAR(results[k].inverse[i], inverse[i], 1e-6 * std::max(1.0, std::fabs(inverse[i])));
        else
            EXPECT_EQ(results[k].inverse, std::vector<double>(16, 0.0))
                << "a refused inverse gives the placeholder";
    }
    EXPECT_EQ(results.size(), 8u);
}

// Geo systems: the matrices follow the origin and copies are independent; judged by numpy.
TEST(GeoSystem, CodeOriginAndMatricesAgreeWithNumpy) {
    // These fractions are quarters and halves, which binary floating point holds exactly, so the
    // origin can be compared without a tolerance.
    const TFloat3d origin = makeFloat3d(3500123.25, 5500456.5, 98.75);
    auto system = TGeoSystem::Factory::Get(-1, origin);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetEpsgCode(), -1);
    EXPECT_EQ(system->GetLocalOrigin().x, origin.x);
    EXPECT_TRUE(system->IsType_CompProperties());

    auto copy = TGeoSystem::Factory::Copy(system.get());
    system->SetLocalOrigin(makeFloat3d(10, 20, 30));
    system->SetEpsgCode(25832);
    EXPECT_EQ(copy->GetEpsgCode(), -1);
    EXPECT_EQ(copy->GetLocalOrigin().z, origin.z);

    TMatrix toWorld{}, toSystem{};
    // Both matrices are read after the origin became (10, 20, 30), so they must show the new
    // origin and not the one given at creation.
    system->GetSystemToWorld(toWorld);
    system->GetWorldToSystem(toSystem);
    // Moves (1, 2, 3) to world, which should give (11, 22, 33), then prints the largest difference
    // between the inverse of the first matrix and the second.
    static const char* const JUDGE = R"(
import sys
import numpy as np
w = np.array([float(v) for v in sys.argv[1].split()]).reshape(4, 4).T
s = np.array([float(v) for v in sys.argv[2].split()]).reshape(4, 4).T
p = w @ np.array([1.0, 2.0, 3.0, 1.0])
print('%g %g %g %g' % (p[0], p[1], p[2], np.abs(np.linalg.inv(w) - s).max()))
)";
    std::vector<double> w(toWorld.begin(), toWorld.end()), s(toSystem.begin(), toSystem.end());
    std::istringstream judged(test::runPython(JUDGE, {joined(w.data(), 16), joined(s.data(), 16)}));
    // The start values differ from the expected ones, so missing output from the judge fails the
    // test.
    double x = 0, y = 0, z = 0, worst = 1;
    judged >> x >> y >> z >> worst;
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 22);
    EXPECT_EQ(z, 33);
    EXPECT_EQ(worst, 0);

    auto empty = TGeoSystem::Factory::GetEmpty();
    EXPECT_EQ(empty->GetEpsgCode(), 0);
    auto absolute = TGeoSystem::Factory::GetAbsolute(25833);
    EXPECT_EQ(absolute->GetEpsgCode(), 25833);
    EXPECT_EQ(absolute->GetLocalOrigin().x, 0);
}

} // namespace
} // namespace vx
