/*
 * Checks how an importer's frame turns source points into scene points, and which options and
 * colours it starts with. TFrame supplies an importer used for its frame alone; TShiftPlan and
 * TRaise are small transformers with known results that can count their own deletions, so
 * ownership is tested as well as arithmetic. The local transform is compared with an independent
 * numpy model run as a Python program. The later tests build on it: transformVertex takes the
 * local point, subtracts a zero and then applies the transformer pair, if one was accepted.
 */
#include "exchange/import/UoglImportAbstract.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "TestSupport.h"
#include "core/URandom.h"
#include "exchange/import/UoglImportREB.h"
#include "geodesy/transform/UTransformer.h"

namespace vx {
namespace {

using test::runPython;

// An importer of no file: the frame alone, with its protected colour drawing reachable.
class TFrame : public ToglImportREB {
public:
    TFrame(const TFloat3d& Azero, const TFloat3d& Apan, const TFloat3d& Ascale, double Aalpha)
        : ToglImportREB({.filename = "none.txt",
                         .importZero = Azero,
                         .pan = Apan,
                         .scale = Ascale,
                         .alphaxy = Aalpha}) {}
    using ToglImportInterface::makeColor;
    int32_t materialFlags() const { return defaultMaterialFlags(); }
    int32_t blendFlags() const { return defaultMaterialBlendFlags(); }
};

// Plan transformer shifting by (1000, 2000) and refusing negative eastings; counts deletions.
class TShiftPlan : public TTransformerInterface {
public:
    // The counter is optional: with a null pointer the deletion goes uncounted, as for the
    // instance on a test's stack. Avalid false makes getValid report an unusable transformer,
    // which is how a refused pair is produced.
    explicit TShiftPlan(int* Adeleted = nullptr, bool Avalid = true) : m_deleted(Adeleted), m_valid(Avalid) {}
    ~TShiftPlan() override {
        if (m_deleted)
            ++*m_deleted;
    }
    bool getValid() const override { return m_valid; }
    bool transformxyxy(double Axx, double Ayy, TFloat2d& point) const override {
        // A refusal leaves the point as it came. The easting is tested as it arrives here, after
        // the frame has taken off its zero.
        if (Axx < 0)
            return false;
        point.init(Axx + 1000, Ayy + 2000);
        return true;
    }
    bool isGeographicTransform() const override { return false; }
    bool isCartesianTransform() const override { return true; }
    bool isKZTransform() const override { return false; }
    bool transformblbl(double, double, double&, double&) const override { return false; }
    bool transformblxy(double, double, TFloat2d&) const override { return false; }
    bool transformxybl(double, double, double&, double&) const override { return false; }
    std::unique_ptr<TTransformerInterface> getInverseTransformer() const override { return nullptr; }

private:
    int* m_deleted;
    bool m_valid;
};

// Heights raised by 100, refused above 1e6.
class TRaise : public THeightTransformerInterface {
public:
    explicit TRaise(int* Adeleted = nullptr) : m_deleted(Adeleted) {}
    ~TRaise() override {
        if (m_deleted)
            ++*m_deleted;
    }
    bool getValid() const override { return true; }
    bool transform(double Azz, double& zz) const override {
        // The height is written before the refusal is decided: for 2e6 zz already holds 2000100
        // when false is returned. A caller that used the output without looking at the result
        // would show that number.
        zz = Azz + 100;
        return Azz <= 1e6;
    }

private:
    int* m_deleted;
};

// The local transform written as numpy matrices: scale, axis permutation, rotation in plan,
// then the pans permuted alike and the import zero.
constexpr const char* NUMPY_FRAME = R"(
import sys, numpy as np
for line in sys.stdin.read().strip().split('\n'):
    seq, sx, sy, sz, px, py, pz, alpha, zx, zy, zz, x, y, z = map(float, line.split())
    perm = {0: [0, 1, 2], 1: [0, 2, 1]}.get(int(seq), [1, 0, 2])
    P = np.eye(3)[perm]
    S = np.diag([sx, sy, sz])
    a = alpha if abs(alpha) > 1e-8 else 0.0
    R = np.array([[np.cos(a), -np.sin(a), 0], [np.sin(a), np.cos(a), 0], [0, 0, 1]])
    v = R @ (P @ (S @ np.array([x, y, z]) + np.array([px, py, pz]))) + np.array([zx, zy, zz])
    print('%.9f %.9f %.9f' % tuple(v))
)";

// The cases below fill this by position, scale before pan and zero before point. All four are
// TFloat3d, so two swapped members would still compile; the constructor of TFrame takes its
// arguments in another order.
struct TFrameCase {
    int32_t sequence;
    TFloat3d scale, pan;
    double alpha;
    TFloat3d zero, point;
};

TEST(ImportFrame, LocalTransformMatchesNumpyForAxisOrdersScalesAndRotations) {
    // Sequences 0 and 1 have orders of their own, while 2 and other values such as 7 swap the
    // first two axes: (5, -6, 7) becomes (-6, 5, 7). The angles 1e-9 and 1e-7 lie on either side
    // of the 1e-8 threshold; the second must turn x = 1000000 into y = 0.1, far above the
    // tolerance.
    const std::vector<TFrameCase> cases = {
        {1, {2, 3, 4}, {10, 20, 30}, 0.0, {0, 0, 0}, {1, 1, 1}},
        {0, {2, 3, 4}, {10, 20, 30}, 0.0, {0, 0, 0}, {1, 1, 1}},
        {2, {2, 3, 4}, {10, 20, 30}, 0.0, {0, 0, 0}, {1, 1, 1}},
        {7, {1, 1, 1}, {0, 0, 0}, 0.0, {0, 0, 0}, {5, -6, 7}},
        {0, {1, 1, 1}, {0, 0, 0}, 1e-9, {0, 0, 0}, {1000, 0, 0}},
        {0, {1, 1, 1}, {0, 0, 0}, 1e-7, {0, 0, 0}, {1000000, 0, 0}},
        {1, {0.5, 2, -1}, {3, -4, 5}, 0.7, {100, 200, 300}, {-2, 8, 1.5}},
        {2, {1, 2, 3}, {0, 0, 0}, -1.2, {5, 5, 5}, {3, 4, 5}},
    };
    std::ostringstream input;
    // One line per case, its fourteen numbers in the order in which the Python loop unpacks them.
    // The stream's default of six significant digits is enough for these values; a case with more
    // digits would reach numpy rounded.
    for (const TFrameCase& c : cases)
        input << c.sequence << ' ' << c.scale.x << ' ' << c.scale.y << ' ' << c.scale.z << ' ' << c.pan.x
              << ' ' << c.pan.y << ' ' << c.pan.z << ' ' << c.alpha << ' ' << c.zero.x << ' ' << c.zero.y
              << ' ' << c.zero.z << ' ' << c.point.x << ' ' << c.point.y << ' ' << c.point.z << '\n';
    // The input is embedded as a triple-quoted string that replaces sys.stdin, since runPython is
    // given nothing but the program text. The replacement has to come before NUMPY_FRAME, which
    // reads its lines at once.
    const std::string program = std::string("import io, sys\nsys.stdin = io.StringIO(") + "'''" +
                                input.str() + "''')\n" + NUMPY_FRAME;
    std::istringstream expected(runPython(program));
    for (const TFrameCase& c : cases) {
        TFrame frame(c.zero, c.pan, c.scale, c.alpha);
        frame.setSequence(c.sequence);
        TFloat3d p = c.point;
        EXPECT_TRUE(frame.transformVertexLocal(p));
        TFloat3d e{};
        // Python prints one line per case in input order, so reading three numbers per turn keeps
        // both sides in step.
        expected >> e.x >> e.y >> e.z;
        EXPECT_NEAR(p.x, e.x, 1e-6) << c.sequence << " " << c.alpha;
        EXPECT_NEAR(p.y, e.y, 1e-6) << c.sequence << " " << c.alpha;
        EXPECT_NEAR(p.z, e.z, 1e-6) << c.sequence << " " << c.alpha;
    }
    // The case the frame is known by, and the rotation threshold seen directly.
    TFrame xzy({0, 0, 0}, {10, 20, 30}, {2, 3, 4}, 0.0);
    xzy.setSequence(1);
    TFloat3d p{1, 1, 1};
    xzy.transformVertexLocal(p);
    // Scaling gives (2, 3, 4), the pan makes it (12, 23, 34) and sequence 1 swaps the last two, so
    // the pan is permuted along with the point.
    EXPECT_TRUE(p.isEqual(makeFloat3d(12, 34, 23)));
    TFrame tiny({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 1e-9);
    // At this distance a rotation of 1e-9 would move y by 0.001, which the exact comparison sees.
    // In the table the same angle at x = 1000 yields only about 1e-6, the size of the tolerance.
    TFloat3d q{1e6, 0, 0};
    tiny.transformVertexLocal(q);
    EXPECT_EQ(q.y, 0.0) << "a rotation of 1e-9 is none";
}

TEST(ImportFrame, AxisOrderOnlyReordersAndGlobalSubtractsTheTargetZero) {
    // Pan, scale and angle all differ from their neutral values, so a transformAxisOrder that
    // applied one of them would miss the plain permutations expected below.
    TFrame frame({1, 2, 3}, {10, 20, 30}, {2, 2, 2}, 0.3);
    for (const auto& [sequence, expected] : std::vector<std::pair<int32_t, TFloat3d>>{
             {0, {1, 2, 3}}, {1, {1, 3, 2}}, {2, {2, 1, 3}}, {5, {2, 1, 3}}}) {
        frame.setSequence(sequence);
        TFloat3d p{1, 2, 3};
        EXPECT_TRUE(frame.transformAxisOrder(p));
        EXPECT_TRUE(p.isEqual(expected)) << sequence;
    }
    // The loop leaves sequence 5 set, so both calls below swap the first two axes. The local
    // result serves as the reference from which the zero is subtracted.
    frame.setZero({100, 200, 300});
    TFloat3d local{4, 5, 6};
    TFloat3d global = local;
    frame.transformVertexLocal(local);
    EXPECT_TRUE(frame.transformVertex(global));
    EXPECT_TRUE(global.isEqual(makeFloat3d(local.x - 100, local.y - 200, local.z - 300)));
}

TEST(ImportFrame, TransformersActTogetherAndAFailureKeepsTheLocalPoint) {
    TFrame frame({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0);
    TShiftPlan plan;
    TRaise height;
    // False leaves ownership with the test, since both transformers are locals. The zero (1, 1, 1)
    // comes off first, so (5, 6, 7) reaches them as (4, 5, 6) and returns as (1004, 2005, 106).
    frame.setTransform(&plan, &height, {1, 1, 1}, false);
    TFloat3d p{5, 6, 7};
    EXPECT_TRUE(frame.transformVertex(p));
    EXPECT_TRUE(p.isEqual(makeFloat3d(1004, 2005, 106)));
    TFloat3d refusedPlan{-5, 6, 7};
    EXPECT_FALSE(frame.transformVertex(refusedPlan));
    EXPECT_TRUE(refusedPlan.isEqual(makeFloat3d(-6, 5, 6)));
    TFloat3d refusedHeight{5, 6, 2e6};
    EXPECT_FALSE(frame.transformVertex(refusedHeight));
    // The plan has no objection to (4, 5); only the height 1999999 is refused. Unshifted x and y
    // show that no plan result is kept when its partner fails.
    EXPECT_TRUE(refusedHeight.isEqual(makeFloat3d(4, 5, 2e6 - 1)));
    // One of the pair alone is not taken.
    frame.setTransform(&plan, nullptr, {0, 0, 0}, false);
    TFloat3d alone{5, 6, 7};
    EXPECT_TRUE(frame.transformVertex(alone));
    EXPECT_TRUE(alone.isEqual(makeFloat3d(5, 6, 7)));
}

TEST(ImportFrame, SetTransformFreesOnlyWhatItReplaces) {
    int planDeleted = 0;
    int heightDeleted = 0;
    {
        TFrame frame({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0);
        auto* plan = new TShiftPlan(&planDeleted);
        auto* height = new TRaise(&heightDeleted);
        frame.setTransform(plan, height, {0, 0, 0}, true);
        // Handing the owned pair in again keeps it alive and working.
        frame.setTransform(plan, height, {0, 0, 0}, true);
        EXPECT_EQ(planDeleted + heightDeleted, 0);
        TFloat3d p{1, 1, 1};
        EXPECT_TRUE(frame.transformVertex(p));
        EXPECT_TRUE(p.isEqual(makeFloat3d(1001, 2001, 101)));
        // An owned pair that is refused (invalid) is freed rather than lost; the old pair too.
        frame.setTransform(new TShiftPlan(&planDeleted, false), new TRaise(&heightDeleted), {0, 0, 0}, true);
        // Two of each: the pair in use until now and the refused one. Only the new plan is
        // invalid, but its height is freed with it because a pair is taken or refused as a whole.
        EXPECT_EQ(planDeleted, 2);
        EXPECT_EQ(heightDeleted, 2);
        frame.setTransform(new TShiftPlan(&planDeleted), new TRaise(&heightDeleted), {0, 0, 0}, true);
    }
    EXPECT_EQ(planDeleted, 3) << "the importer frees the pair it owns when it goes";
    EXPECT_EQ(heightDeleted, 3);
}

TEST(ImportFrame, OptionsDefaultsDirfacesAndCulling) {
    TFrame frame({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0);
    EXPECT_EQ(frame.sequence(), 0);
    EXPECT_EQ(frame.dirfaces(), 3);
    EXPECT_TRUE(frame.extnormals() && frame.fullexpand() && frame.optimize());
    EXPECT_EQ(frame.sharpEdges(), 30.0);
    EXPECT_EQ(frame.materialFlags(), 0x1A1);
    EXPECT_EQ(frame.blendFlags(), 0x84);
    for (const auto& [dirfaces, keeps] :
         std::vector<std::pair<int32_t, bool>>{{1, false}, {2, true}, {3, true}}) {
        // Set anew in each turn, because dirfaces 1 clears the flag and would spoil the turns for
        // 2 and 3.
        frame.setDirnormals(true);
        frame.setDirfaces(dirfaces);
        EXPECT_EQ(frame.dirfaces(), dirfaces);
        EXPECT_EQ(frame.dirnormals(), keeps) << dirfaces;
    }
    frame.setCull();
    // Compared with the defaults above, both flag words gain the bit 0x200 and keep the rest.
    EXPECT_EQ(frame.materialFlags(), 0x3A1);
    EXPECT_EQ(frame.blendFlags(), 0x284);
}

TEST(ImportFrame, RandomColoursComeFromThePaletteWithoutAlpha) {
    TFrame frame({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0);
    // The draws 0.08 and 0.09 lie on either side of the first palette boundary, and 0.999999
    // checks that a draw just below 1 still hits an entry.
    const std::vector<std::pair<double, uint32_t>> draws = {
        {0.0, 0x66CC66}, {0.08, 0x66CC66}, {0.09, 0xCC6666}, {0.5, 0xCCAA33}, {0.999999, 0xBB6699}};
    for (const auto& [draw, rgb] : draws) {
        TRandomSourceGuard random([draw] { return draw; });
        const ToglColor c = frame.makeColor();
        EXPECT_EQ(c.a, 0.0f);
        EXPECT_NEAR(c.r * 255, (rgb >> 16) & 0xFF, 0.5) << draw;
        EXPECT_NEAR(c.g * 255, (rgb >> 8) & 0xFF, 0.5) << draw;
        EXPECT_NEAR(c.b * 255, rgb & 0xFF, 0.5) << draw;
    }
    frame.setOnMakeColor([](ToglColor& color) { color.a = 0.5f; });
    // No guard is active here, so the colour itself is random and only the alpha set by the
    // handler can be checked.
    EXPECT_EQ(frame.makeColor().a, 0.5f);
}

} // namespace
} // namespace vx
