/*
 * Checks how texts are measured and placed in the world, using a stub font whose sizes can be
 * worked out by hand. The first two tests need only a text; the TextPlacement ones also set up a
 * recording engine, whose frustum and text size steer the camera-dependent forms. The placement
 * tests set a matrix, then map glyph points through it or read its columns. The last test instead
 * compares automatic orientation with a second text that is placed explicitly.
 */
#include "scene/objects/drawing/UoglEnginePrimitiveTextInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "RecordingOglEngine.h"

namespace vx {
namespace {

// Glyph metrics of a fixed-width font: one unit a character, one unit a line.
class TFixedText : public ToglEnginePrimitiveTextInterface3D {
public:
    // Every byte counts as one unit, so "abc" is 3 wide and covers 6 in the world at size 2.
    double getTextWidth(const std::string& Astr) override { return static_cast<double>(Astr.size()); }
    // One more than the number of separators: "" gives 1 and "ab#cdef" gives 2.
    double getTextHeight(const std::string& Astr) override {
        return 1.0 + static_cast<double>(std::count(Astr.begin(), Astr.end(), '#'));
    }
    void dText(int32_t, bool, bool) override {}
};

// Maps a point from glyph units to the world, so a test can ask where a spot of the text lands:
// (1.5, 0) is the middle of the baseline of "abc".
TFloat3d apply(const TMatrix& Am, double Ax, double Ay, double Az = 0) {
    TFloat3d p;
    TMatrixHelper::multiply(Am, Ax, Ay, Az, p);
    return p;
}

// The matrix is stored column by column, four numbers each: column 2 starts at index 8, and index
// 10 is its z.
TFloat3d column(const TMatrix& Am, int Ac) {
    return {Am[4 * Ac], Am[4 * Ac + 1], Am[4 * Ac + 2]};
}

void expectPoint(const TFloat3d& Aactual, const TFloat3d& Aexpected, const std::string& Awhat) {
    EXPECT_NEAR(Aactual.x, Aexpected.x, 1e-5) << Awhat;
    EXPECT_NEAR(Aactual.y, Aexpected.y, 1e-5) << Awhat;
    EXPECT_NEAR(Aactual.z, Aexpected.z, 1e-5) << Awhat;
}

TEST(ToglEnginePrimitiveTextInterface, LinesAndSizes) {
    struct Case {
        const char* text;
        int32_t lines;
        double width, height;
    };
    // A separator at the start or end still makes a line: "#x##" has three breaks and four lines,
    // the widest being "x".
    const Case cases[] = {
        {"", 0, 0, 1}, {"abc", 0, 3, 1}, {"ab#cdef", 1, 4, 2}, {"abcd#", 1, 4, 2}, {"#x##", 3, 1, 4}};
    for (const Case& test : cases) {
        TFixedText text;
        text.setText(test.text);
        EXPECT_EQ(text.text(), test.text);
        EXPECT_EQ(text.lines(), test.lines) << test.text;
        EXPECT_EQ(text.width(), test.width) << test.text;
        EXPECT_EQ(text.height(), test.height) << test.text;
    }
    // Level 1 is the one moved up; 0 and 2 stand for the other levels, which share the downward
    // shift.
    EXPECT_EQ(ToglEnginePrimitiveTextInterface::getLevelShift(1), 0.15);
    EXPECT_EQ(ToglEnginePrimitiveTextInterface::getLevelShift(0), -0.75);
    EXPECT_EQ(ToglEnginePrimitiveTextInterface::getLevelShift(2), -0.75);
}

TEST(ToglEnginePrimitiveTextInterface, ColoursFromIntegersHaveNoAlpha) {
    TFixedText text;
    text.setBackgroundColor(0xFF8000, 0.25);
    EXPECT_EQ(text.backgroundColor().r, 1.0f) << "red in bits 16-23";
    EXPECT_NEAR(text.backgroundColor().g, 128 / 255.0, 1e-6);
    EXPECT_EQ(text.backgroundColor().a, 0);
    EXPECT_EQ(text.depth(), 0.25);
    text.setRectColor(0x0000FF);
    EXPECT_EQ(text.rectColor().b, 1.0f);
    EXPECT_EQ(text.rectColor().a, 0);
    text.setMaterial(nullptr);
    EXPECT_EQ(text.material(), nullptr);
}

// Gives each test a fresh engine and the text "abc". The projection is left to the test, which
// calls ortho or lookFrom before using a form that depends on the camera.
class TextPlacement : public ::testing::Test {
protected:
    test::TRecordingOglEngine engine;
    TFixedText text;
    void SetUp() override {
        engine.m_frustum.setAspect(100, 100);
        engine.m_frustum.setZ(1, 1000);
        text.setText("abc"); // width 3, height 1
    }
    void ortho() { engine.m_frustum.setOrtho({-100, -100}, {100, 100}); }
    void lookFrom(const TFloat3d& Aeye, const TFloat3d& Atarget) {
        engine.m_frustum.set3d(60, Aeye, Atarget);
    }
};

TEST_F(TextPlacement, FlatForms) {
    text.setTextPosition(5, 6, 2);
    expectPoint(apply(text.matrix(), 0, 0), {5, 6, 0}, "origin");
    // At size 2 the glyph point (3, 1) lies 6 right of and 2 above the origin: 5 + 6 = 11 and 6 +
    // 2 = 8.
    expectPoint(apply(text.matrix(), 3, 1), {11, 8, 0}, "far corner");

    engine.textSize = 3;
    text.setTextMatrix({1, 2, 3}, TFloat2d{0, 1});
    expectPoint(apply(text.matrix(), 0, 0), {1, 2, 3}, "at the position");
    expectPoint(column(text.matrix(), 0), {0, 3, 0}, "baseline along q at the engine's size");
    expectPoint(column(text.matrix(), 1), {-3, 0, 0}, "up to the left of q");

    const double a = std::numbers::pi / 6;
    // The height offset is added to z, 30 + 4 = 34. Centring is along the baseline only: its
    // middle meets the position, while the glyphs rise from there.
    text.setTextMatrix({10, 20, 30}, 4, 2, a);
    expectPoint(apply(text.matrix(), 1.5, 0), {10, 20, 34}, "the middle of the baseline on the position");
    expectPoint(column(text.matrix(), 0), {2 * std::cos(a), 2 * std::sin(a), 0}, "turned in plan");
    // The third axis keeps length 1 here although the other two are scaled by 2.
    EXPECT_EQ(text.matrix()[10], -1);
}

TEST_F(TextPlacement, FacingTheCamera) {
    ortho();
    text.setTextMatrix({10, 20, 30}, 5, 2);
    expectPoint(apply(text.matrix(), 1.5, 0), {10, 20, 35}, "orthographic: centred above the position");
    expectPoint(column(text.matrix(), 0), {2, 0, 0}, "orthographic: along x");

    lookFrom({0, -100, 50}, {10, 0, 0});
    text.setTextMatrix({10, 20, 30}, 5, 2);
    // The direction in which the camera looks; the baseline and the glyphs' up axis must both be
    // perpendicular to it for the text to face the viewer.
    const TFloat3d v = engine.m_frustum.getDZAN();
    const TFloat3d right = column(text.matrix(), 0), up = column(text.matrix(), 1),
                   third = column(text.matrix(), 2);
    EXPECT_NEAR(getDotProduct3d(right, v), 0, 1e-6) << "the baseline lies across the view";
    EXPECT_NEAR(getDotProduct3d(up, v), 0, 1e-6);
    EXPECT_NEAR(right.z, 0, 1e-6) << "and level";
    EXPECT_GT(up.z, 0) << "the glyphs stand upright";
    // Unlike in the flat forms, this axis is scaled by the text size too, hence the factor 2.
    expectPoint(third, {-2 * v.x, -2 * v.y, -2 * v.z}, "the third axis towards the viewer");
    expectPoint(apply(text.matrix(), 1.5, 0), {10, 20, 35}, "perspective: centred above the position");
}

// Along a segment: where the text starts, ends or is centred, and how far off it lies.
TEST_F(TextPlacement, AlongASegmentByModes) {
    ortho();
    const TFloat3d a{10, 0, 0}, b{0, 0, 0};
    const double s = 2; // the text is 6 long and 2 high
    struct Case {
        int32_t modeX, modeY;
        double shift;
        double startX;  // where the baseline starts along the segment
        double offsetY; // how far the baseline lies off it
    };
    // The segment is 10 long, so a text of 6 starts at 10 - 6 = 4 to end with it and at (10 - 6) /
    // 2 = 2 to be centred. Above leaves a gap of a quarter of the height, 0.5; below needs the
    // height as well, -2.5. A shift counts in text heights: 1.5 * 2 = 3. The unlisted mode 7
    // starts at the middle, 5, and the unlisted mode 9 lies on the segment.
    const Case cases[] = {
        {TEXT_X_START, TEXT_Y_ABOVE, 0, 0, 0.5},
        {TEXT_X_END, TEXT_Y_BELOW, 0, 4, -2.5},
        {TEXT_X_CENTER, TEXT_Y_CENTER, 0, 2, -1},
        {7, TEXT_Y_SHIFT, 1.5, 5, 3},
        {TEXT_X_START, 9, 0, 0, 0},
    };
    for (const Case& test : cases) {
        ASSERT_TRUE(text.setTextMatrix(a, b, s, test.modeX, test.modeY, test.shift));
        const std::string what = std::to_string(test.modeX) + "/" + std::to_string(test.modeY);
        expectPoint(apply(text.matrix(), 0, 0), {test.startX, test.offsetY, 0}, what);
        expectPoint(column(text.matrix(), 0), {2, 0, 0}, what + ": from b towards a");
        expectPoint(column(text.matrix(), 1), {0, 2, 0}, what);
        expectPoint(column(text.matrix(), 2), {0, 0, -1}, what);
    }

    // The plan form runs from a towards b.
    for (const Case& test : cases) {
        // The ends are given in the opposite order to the form above, so both run towards +x and
        // share the expected values.
        ASSERT_TRUE(
            text.setTextMatrix(TFloat2d{0, 0}, TFloat2d{10, 0}, s, s, test.modeX, test.modeY, test.shift));
        expectPoint(apply(text.matrix(), 0, 0), {test.startX, test.offsetY, 0}, "plan form");
    }

    // Ends only 1e-9 apart count as coinciding. A caller that ignores the false result would go on
    // drawing at the previous place.
    const TMatrix before = text.matrix();
    EXPECT_FALSE(text.setTextMatrix(TFloat3d{1, 1, 1}, TFloat3d{1, 1, 1 + 1e-9}, s, 0, 0, 0));
    EXPECT_FALSE(text.setTextMatrix(TFloat2d{1, 1}, TFloat2d{1, 1}, s, s, 0, 0, 0));
    EXPECT_EQ(text.matrix(), before) << "a segment without length keeps the matrix";
}

TEST_F(TextPlacement, AlongASteepSegmentInPlanViews) {
    ortho();
    // A vertical segment has no direction in plan from which to derive the up axis, so the
    // expected one is the fixed x axis.
    ASSERT_TRUE(text.setTextMatrix(TFloat3d{0, 0, 10}, TFloat3d{0, 0, 0}, 1, TEXT_X_START, TEXT_Y_ABOVE, 0));
    expectPoint(column(text.matrix(), 0), {0, 0, 1}, "up the segment");
    expectPoint(column(text.matrix(), 1), {1, 0, 0}, "glyphs stand across it in plan");
}

// Automatic orientation keeps the text readable: towards +x in plan views, to the
// viewer's right in perspective, downwards along steep segments.
TEST_F(TextPlacement, AutoOrientation) {
    struct View {
        const char* what;
        bool perspective;
        TFloat3d eye, target;
        TFloat3d right; // the readable direction of a level baseline
    };
    // The last column follows from the view: looking south the viewer's right is -x, looking east
    // it is -y.
    const View views[] = {
        {"plan", false, {}, {}, {1, 0, 0}},
        {"looking north", true, {5, -100, 0}, {5, 0, 0}, {1, 0, 0}},
        {"looking south", true, {5, 100, 0}, {5, 0, 0}, {-1, 0, 0}},
        {"looking east", true, {-100, 0, 0}, {0, 0, 0}, {0, -1, 0}},
    };
    const TFloat3d p{0, 0, 0}, q{10, 0, 0}, r{0, 10, 0};
    for (const View& view : views) {
        if (view.perspective)
            lookFrom(view.eye, view.target);
        else
            ortho();
        // Each segment is tried with its ends both ways round, since the reading direction must
        // not depend on their order.
        for (const auto& [a, b] : {std::pair{p, q}, std::pair{q, p}, std::pair{p, r}, std::pair{r, p}}) {
            ASSERT_TRUE(text.setTextMatrixAutoOrientated(a, b, 1, TEXT_X_START, TEXT_Y_ABOVE, 0));
            const TFloat3d baseline = column(text.matrix(), 0);
            // Segments across the readable direction may run either way.
            if (std::fabs(getDotProduct3d(baseline, view.right)) > 0.5) {
                // At size 1 the baseline has unit length and these segments follow the axes, so
                // the product is 1, -1 or 0; the limit 0.5 tells the last apart.
                EXPECT_GT(getDotProduct3d(baseline, view.right), 0) << view.what;
            }
        }
    }

    lookFrom({100, 100, 50}, {0, 0, 0});
    // Rises 10 over a run of 0.1, given upwards and downwards: both must come out with a falling
    // baseline.
    for (const auto& [a, b] : {std::pair{TFloat3d{0, 0, 0}, TFloat3d{0.1, 0, 10}},
                               std::pair{TFloat3d{0.1, 0, 10}, TFloat3d{0, 0, 0}}}) {
        ASSERT_TRUE(text.setTextMatrixAutoOrientated(a, b, 1, TEXT_X_START, TEXT_Y_ABOVE, 0));
        EXPECT_LT(column(text.matrix(), 0).z, 0) << "steep segments read downwards";
    }
}

// When the ends are exchanged, the placement modes and the shift follow them.
TEST_F(TextPlacement, ExchangedEndsSwapModesAndShift) {
    ortho();
    const TFloat3d a{0, 0, 0}, b{10, 0, 0};
    // Needs the same text as the fixture, because the placement depends on its measured width and
    // height.
    TFixedText expected;
    expected.setText("abc");
    ASSERT_TRUE(text.setTextMatrixAutoOrientated(a, b, 2, TEXT_X_START, TEXT_Y_SHIFT, 0.5));
    // Start becomes end, and the shift is negated and lowered by another 0.75: -0.5 - 0.75 =
    // -1.25.
    ASSERT_TRUE(expected.setTextMatrix(b, a, 2, TEXT_X_END, TEXT_Y_SHIFT, -1.25));
    EXPECT_EQ(text.matrix(), expected.matrix());
    ASSERT_TRUE(text.setTextMatrix(true, a, b, 2, TEXT_X_CENTER, TEXT_Y_BELOW, 0));
    // Below turns into above because the up axis is reversed with the baseline; centred along the
    // segment stays centred.
    ASSERT_TRUE(expected.setTextMatrix(b, a, 2, TEXT_X_CENTER, TEXT_Y_ABOVE, -0.75));
    EXPECT_EQ(text.matrix(), expected.matrix());
    // With the flag off the ends are taken as given, even though this text runs towards -x.
    ASSERT_TRUE(text.setTextMatrix(false, a, b, 2, TEXT_X_CENTER, TEXT_Y_BELOW, 0));
    ASSERT_TRUE(expected.setTextMatrix(a, b, 2, TEXT_X_CENTER, TEXT_Y_BELOW, 0));
    EXPECT_EQ(text.matrix(), expected.matrix());

    // The plan form takes the same test on b - a, so there the ends of a segment running
    // towards +x are exchanged; the shift is only negated.
    const TFloat2d p0{0, 0}, p1{10, 0};
    ASSERT_TRUE(text.setTextMatrixAutoOrientated(p0, p1, 2, 2, TEXT_X_START, TEXT_Y_SHIFT, 0.5));
    ASSERT_TRUE(expected.setTextMatrix(p1, p0, 2, 2, TEXT_X_END, TEXT_Y_SHIFT, -0.5));
    EXPECT_EQ(text.matrix(), expected.matrix());
    // Running towards -x, the plan form leaves ends, modes and shift as they are.
    ASSERT_TRUE(text.setTextMatrixAutoOrientated(p1, p0, 2, 2, TEXT_X_START, TEXT_Y_SHIFT, 0.5));
    ASSERT_TRUE(expected.setTextMatrix(p1, p0, 2, 2, TEXT_X_START, TEXT_Y_SHIFT, 0.5));
    EXPECT_EQ(text.matrix(), expected.matrix());
}

} // namespace
} // namespace vx
