/*
 * Drives labels against an engine that records its drawing calls and checks what reaches it: the
 * matrix, the drawing state, the leader line and the measured bounds. The layout table is not
 * compared with numbers kept here; every case is rendered, written out as a row with its inputs,
 * and judged by a Python script that works out the rules on its own. The remaining tests pass
 * labels through clone, the binary stream, XML and DXF, and compare them field by field or read
 * the output with outside tools. The engine keeps its recordings from one render to the next, so
 * the tests compare counts or look at the last entry, and the order of steps within a test
 * matters.
 */
#include "scene/graph/UoglContentText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "RecordingOglEngine.h"
#include "SceneRegistryTest.h"
#include "SceneTestPlacements.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "formats/dxf/UDXFFile.h"
#include "geometry/UStyleParams.h"
#include "scene/graph/UoglContents.h"

namespace vx {
namespace {

using oglContentText = test::SceneRegistryTest;

// Points are compared as text with nine significant digits, so rounding noise beyond that does not
// fail a test and a failure shows all three coordinates. Negative zero prints as "-0" and would
// differ from "0".
std::string xyz(const TFloat3d& Ap) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%.9g, %.9g, %.9g)", Ap.x, Ap.y, Ap.z);
    return buffer;
}

// The two perspective views take their first points on opposite sides of the origin in x and y, so
// that rules depending on the viewer's side are met from both.
enum class TView { Ortho, Perspective, PerspectiveBack, HeightPlan };

// Sets the camera type as well as the frustum on every call, because one engine serves many cases:
// without it, a case following a height plan would still be drawn as one.
void setView(test::TRecordingOglEngine& Aengine, TView Aview) {
    ToglEngineFrustum& frustum = Aengine.m_frustum;
    frustum.setAspect(800, 600);
    frustum.setZ(0.1, 1000);
    Aengine.camera.typ = Aview == TView::HeightPlan ? CAMERA_HEIGHTPLAN : CAMERA_ORBIT;
    switch (Aview) {
    // Both use the same 80 by 60 window, which fits the 800 by 600 aspect; the camera type alone
    // separates the height plan from the plain orthogonal view.
    case TView::Ortho:
    case TView::HeightPlan:
        frustum.setOrtho({-40, -30}, {40, 30});
        break;
    case TView::Perspective:
        frustum.set3d(45, {-30, -40, 25}, {10, 5, 0});
        break;
    case TView::PerspectiveBack:
        frustum.set3d(45, {40, 30, 10}, {0, 0, 0});
        break;
    }
}

// The rows of the tables fill this by position, so the order of the fields must stay. Those from
// alpha onward have defaults and can be left off the end of a row, but a row that sets the size
// must also spell out everything before it.
struct TLayoutCase {
    const char* name;
    int32_t flags;
    TFloat3d a, b;
    TView view;
    double alpha = 0;
    double shift = 0;
    const char* text = "Bridge";
    TFloat2d dxy{0, 0};
    double dz = 0;
    double size = 1;
};

// Seventeen significant digits bring a double back exactly when it is read again, so the script
// calculates with the very values the label had. The longest such number takes 24 characters,
// which with the comma and the terminator stays below 40.
std::string join(const double* Avalues, int Acount) {
    std::string result;
    for (int i = 0; i < Acount; ++i) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%s%.17g", i ? "," : "", Avalues[i]);
        result += buffer;
    }
    return result;
}

std::string join(const TFloat3d& Ap) {
    const double v[] = {Ap.x, Ap.y, Ap.z};
    return join(v, 3);
}

std::string join(const TFloat2d& Ap) {
    const double v[] = {Ap.x, Ap.y};
    return join(v, 2);
}

std::string join(const TMatrix& Am) {
    double v[16];
    for (int i = 0; i < 16; ++i)
        v[i] = Am[i];
    return join(v, 16);
}

// Uses the two-point constructor for every layout, anchored ones included, and then replaces the
// flags as a whole, so a label has exactly the bits of its case and no default ones.
ToglContentText makeText(const TLayoutCase& Acase) {
    ToglContentText text(Acase.text, Acase.a, Acase.b);
    text.setFlags(Acase.flags);
    text.setAlphaXY(Acase.alpha);
    text.setShift(Acase.shift);
    text.setDeltaXY(Acase.dxy);
    text.setDeltaZ(Acase.dz);
    text.setSize(Acase.size);
    return text;
}

// The matrix the label was drawn with; false when it was not drawn.
bool drawnMatrix(test::TRecordingOglEngine& Aengine, const TLayoutCase& Acase, TMatrix& matrix) {
    // The view has to be in place before rendering, since the layout and the camera-following size
    // depend on it. Callers that read the frustum afterwards get the one this case was drawn with.
    setView(Aengine, Acase.view);
    ToglContentText text = makeText(Acase);
    // Draws of earlier cases are still in the list, so only a grown count proves that this label
    // was drawn. Otherwise back() would return the matrix of an earlier label.
    const size_t before = Aengine.primitiveText.draws.size();
    text.render(3);
    if (Aengine.primitiveText.draws.size() == before)
        return false;
    matrix = Aengine.primitiveText.draws.back().matrix;
    return true;
}

// Short forms for the tables. A row without B0 is sized in model units, and one without READ may
// come out upside down.
constexpr int32_t B0 = TEXT_FLAG_CAMERASIZE, READ = TEXT_FLAG_READABLE;

// Every layout mode, both view kinds and the height plan, with the bit combinations whose
// precedence matters; the matrices are judged by an independent evaluation of the rules.
TEST_F(oglContentText, LayoutMatricesFollowTheRules) {
    // Anchored rows use p as the anchor, away from the origin in all three axes, so a lost
    // translation shows in the matrix. Most line rows start at o, so their second point is also
    // their direction.
    const TFloat3d o{0, 0, 0};
    const TFloat3d p{12, 5, 2};
    const TLayoutCase cases[] = {
        {"billboard ortho", TEXT_FLAGS_DEFAULT, p, o, TView::Ortho},
        {"billboard persp", TEXT_FLAGS_DEFAULT, p, o, TView::Perspective},
        {"billboard model size",
         TEXT_FLAG_BILLBOARD,
         p,
         o,
         TView::PerspectiveBack,
         0,
         0,
         "ab#cdefg",
         {},
         0,
         1.5},
        {"flat", 0, p, o, TView::Ortho, 0.7},
        {"flat persp offsets", B0, p, o, TView::Perspective, 2.5, 0, "Bridge", {1, -2}, 3},
        {"direction ends", B0 | TEXT_FLAG_DIR_END, p, o, TView::Ortho, 0.4},
        {"direction begins", B0 | TEXT_FLAG_DIR_START, p, o, TView::Ortho, 0.4},
        {"direction both bits", B0 | TEXT_FLAG_DIR_END | TEXT_FLAG_DIR_START, p, o, TView::Perspective, 1.1},
        {"direction readable", B0 | TEXT_FLAG_DIR_END | READ, p, o, TView::Ortho, 3.0},
        {"direction readable persp", B0 | TEXT_FLAG_DIR_START | READ | TEXT_FLAG_BELOW, p, o,
         TView::PerspectiveBack, 0.3},
        {"direction shifted", TEXT_FLAG_DIR_END | TEXT_FLAG_SHIFTED, p, o, TView::Ortho, 5.0, 0.6},
        {"direction over billboard", B0 | TEXT_FLAG_DIR_END | TEXT_FLAG_BILLBOARD, p, o, TView::Perspective,
         0.9},
        {"line centre", B0 | TEXT_FLAG_LINE_CENTER, o, {10, 4, 0}, TView::Ortho},
        {"line start", B0 | TEXT_FLAG_LINE_START, o, {10, 4, 1}, TView::Ortho},
        {"line end", B0 | TEXT_FLAG_LINE_END, o, {10, 4, 1}, TView::Perspective},
        {"line start and end", B0 | TEXT_FLAG_LINE_START | TEXT_FLAG_LINE_END, o, {10, 4, 1}, TView::Ortho},
        {"line over direction",
         B0 | TEXT_FLAG_LINE_CENTER | TEXT_FLAG_DIR_START | TEXT_FLAG_BILLBOARD,
         o,
         {10, 4, 0},
         TView::Ortho,
         0.5},
        {"line readable swapped", B0 | TEXT_FLAG_LINE_CENTER | READ, o, {-10, -4, 0}, TView::Ortho},
        {"line readable unswapped", B0 | TEXT_FLAG_LINE_CENTER | READ, o, {10, 4, 0}, TView::Ortho},
        {"line readable persp", B0 | TEXT_FLAG_LINE_START | READ, o, {10, 4, 0}, TView::Perspective},
        {"line readable persp back", B0 | TEXT_FLAG_LINE_START | READ, o, {10, 4, 0}, TView::PerspectiveBack},
        {"line below", B0 | TEXT_FLAG_LINE_CENTER | TEXT_FLAG_BELOW, o, {10, 4, 0}, TView::Ortho},
        {"line shifted",
         B0 | TEXT_FLAG_LINE_CENTER | TEXT_FLAG_SHIFTED,
         o,
         {10, 4, 0},
         TView::Perspective,
         0,
         0.5},
        {"line below over shifted",
         B0 | TEXT_FLAG_LINE_CENTER | TEXT_FLAG_BELOW | TEXT_FLAG_SHIFTED,
         o,
         {10, 4, 0},
         TView::Ortho,
         0,
         0.5},
        {"line reversed shifted",
         B0 | TEXT_FLAG_LINE_START | READ | TEXT_FLAG_SHIFTED,
         o,
         {-10, 4, 0},
         TView::Ortho,
         0,
         0.3},
        {"steep ortho", B0 | TEXT_FLAG_LINE_CENTER | READ, o, {0.1, 0, 8}, TView::Ortho},
        {"steep persp", B0 | TEXT_FLAG_LINE_CENTER | READ, o, {0.1, 0, 8}, TView::Perspective},
        {"steep down persp", B0 | TEXT_FLAG_LINE_END | READ, o, {0.1, 0, -8}, TView::Perspective},
        {"steep unread ortho", B0 | TEXT_FLAG_LINE_CENTER, o, {0, 0.1, 8}, TView::Ortho},
        {"line offsets",
         B0 | TEXT_FLAG_LINE_CENTER | TEXT_FLAG_LEADER,
         {1, 1, 1},
         {9, -3, 2},
         TView::Ortho,
         0,
         0,
         "Bridge",
         {1, 2},
         3},
        {"line model size",
         TEXT_FLAG_LINE_END,
         o,
         {10, 4, 0},
         TView::Perspective,
         0,
         0,
         "Bridge",
         {},
         0,
         0.8},
        {"height plan", TEXT_FLAGS_DEFAULT, p, o, TView::HeightPlan, 0, 0, "ab#cdef", {}, 0.5},
        {"height plan two points",
         B0 | TEXT_FLAG_LINE_CENTER,
         p,
         o,
         TView::HeightPlan,
         0,
         0,
         "Bridge",
         {},
         0.25,
         2},
        {"coinciding points", B0 | TEXT_FLAG_LINE_CENTER | READ, p, p, TView::Ortho},
    };
    test::TRecordingOglEngine engine;
    // None of the sizes in the table (1, 1.5, 0.8 and 2) equals 1.25, so a label that took its own
    // size where it should follow the camera, or the reverse, gives a different matrix.
    engine.textSize = 1.25;
    test::TTempDir dir;
    const std::string path = dir.file("cases.txt");
    {
        // The stream lives in a block of its own so that it is closed, and its rows are on disk,
        // before the script opens the file.
        std::ofstream out(path);
        for (const TLayoutCase& test : cases) {
            TMatrix matrix;
            // Has to come before the frustum is read below, because this call sets the view of the
            // case.
            const bool drawn = drawnMatrix(engine, test, matrix);
            const ToglEngineFrustum& frustum = engine.m_frustum;
            const double scale[] = {frustum.getScaleX(), frustum.getScaleY()};
            // One row has 17 fields parted by '|', so neither a name nor a text may contain that
            // character. The matrix comes last, or "none" when nothing was drawn, which lets the
            // script judge the case of coinciding points too.
            out << test.name << '|' << test.flags << '|' << join(test.a) << '|' << join(test.b) << '|'
                << join(test.dxy) << '|' << join(&test.dz, 1) << '|' << join(&test.size, 1) << '|'
                << join(&test.alpha, 1) << '|' << join(&test.shift, 1) << '|' << test.text << '|'
                << engine.camera.getTyp() << '|' << frustum.getMode() << '|' << join(frustum.getAP()) << '|'
                << join(frustum.getZP()) << '|' << join(scale, 2) << '|' << engine.textSize << '|'
                << (drawn ? join(matrix) : std::string("none")) << '\n';
        }
    }
    const std::string judged =
        test::runPython(test::readFile(std::string(VX_FIXTURES_DIR) + "/scene/text_layout.py"), {path});
    // The expected number of cases makes the test fail when the script stops early or skips a row,
    // not only when it reports a wrong matrix.
    EXPECT_EQ(judged, "checked " + std::to_string(std::size(cases)) + "\n");
}

// Bits that lose to another give exactly the winner's matrix; readable runs keep their
// direction when the points are swapped, unreadable ones turn round.
TEST_F(oglContentText, BitPrecedenceAndReadableDirection) {
    test::TRecordingOglEngine engine;
    const TFloat3d o{0, 0, 0}, b{10, 4, 1};
    // The label is drawn once with all the bits and once with only those that should decide.
    struct Pair {
        int32_t both, winner;
    };
    const Pair pairs[] = {
        {TEXT_FLAG_LINE_START | TEXT_FLAG_LINE_END, TEXT_FLAG_LINE_END},
        {TEXT_FLAG_DIR_END | TEXT_FLAG_DIR_START, TEXT_FLAG_DIR_START},
        {TEXT_FLAG_LINE_CENTER | TEXT_FLAG_BELOW | TEXT_FLAG_SHIFTED,
         TEXT_FLAG_LINE_CENTER | TEXT_FLAG_BELOW},
        {TEXT_FLAG_LINE_CENTER | TEXT_FLAG_DIR_END | TEXT_FLAG_BILLBOARD, TEXT_FLAG_LINE_CENTER},
        {TEXT_FLAG_DIR_END | TEXT_FLAG_BILLBOARD, TEXT_FLAG_DIR_END},
    };
    for (TView view : {TView::Ortho, TView::Perspective}) {
        for (const Pair& pair : pairs) {
            SCOPED_TRACE(pair.both);
            TMatrix both, winner;
            // The angle 0.6 and the shift 0.4 are not zero on purpose: with zeros, a losing
            // direction or shift bit that still had an effect could leave the matrix unchanged and
            // pass unnoticed.
            ASSERT_TRUE(drawnMatrix(engine, {"", pair.both, o, b, view, 0.6, 0.4}, both));
            ASSERT_TRUE(drawnMatrix(engine, {"", pair.winner, o, b, view, 0.6, 0.4}, winner));
            // Compared exactly, with no tolerance, because a bit that loses must not enter the
            // calculation at all.
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(both[i], winner[i]) << i;
        }
        TMatrix forward, backward;
        const int32_t readable = TEXT_FLAG_LINE_CENTER | READ;
        ASSERT_TRUE(drawnMatrix(engine, {"", readable, o, b, view}, forward));
        ASSERT_TRUE(drawnMatrix(engine, {"", readable, b, o, view}, backward));
        // Elements 0 to 2 hold the axis along which the letters run. With the readable bit it must
        // be the same whichever point comes first; the tolerance allows for rounding when the
        // points are subtracted the other way round.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(forward[i], backward[i], 1e-6) << i;
        ASSERT_TRUE(drawnMatrix(engine, {"", TEXT_FLAG_LINE_CENTER, o, b, view}, forward));
        ASSERT_TRUE(drawnMatrix(engine, {"", TEXT_FLAG_LINE_CENTER, b, o, view}, backward));
        // Without the readable bit one label runs towards (10, 4, 1) and the other away from it,
        // so each component changes only its sign.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(forward[i], -backward[i], 1e-6) << i;
    }
}

// A two-point label on one point has no direction: nothing is drawn, neither with the
// matrix another label left in the primitive nor its leader.
TEST_F(oglContentText, CoincidingPointsDrawNothing) {
    test::TRecordingOglEngine engine;
    setView(engine, TView::Ortho);
    // This label is drawn first so that the primitive holds a valid matrix, which the labels below
    // could wrongly reuse.
    ToglContentText before("first", {0, 0, 0}, {5, 0, 0});
    before.setFlags(TEXT_FLAG_LINE_CENTER);
    before.render(1);
    ASSERT_EQ(engine.primitiveText.draws.size(), 1u);
    for (int32_t flags : {TEXT_FLAG_LINE_CENTER, TEXT_FLAG_LINE_END | READ | TEXT_FLAG_LEADER}) {
        // The ends are given 1e-9 apart in z and not as equal, so the rule must also cover points
        // that nearly coincide.
        ToglContentText text("second", {3, 3, 3}, {3, 3, 3 + 1e-9});
        text.setFlags(flags);
        // The reference lies well away from the label, so a leader would have a real length and
        // would be recorded if it were drawn.
        text.setReference({0, 0, 0});
        text.render(1);
    }
    // The one draw is that of the first label; neither flag set may add to it.
    EXPECT_EQ(engine.primitiveText.draws.size(), 1u);
    EXPECT_TRUE(engine.primitive3D.shapes.empty());
}

// One label is taken through all the steps, and its flags, reference and colours carry over from
// each step to the next, so the blocks cannot be reordered.
TEST_F(oglContentText, DrawingStateLeaderAndCulling) {
    test::TRecordingOglEngine engine;
    setView(engine, TView::Ortho);
    engine.textSize = 2;
    ToglContentText label("Gate", {10, 0, 0});
    // The constructor with a single point leaves the default flags: camera-sized, facing the
    // viewer and readable.
    EXPECT_EQ(label.flags(), TEXT_FLAGS_DEFAULT);
    label.setTextcolor({1, 0, 0, 0});
    label.render(4);
    ASSERT_EQ(engine.primitiveText.draws.size(), 1u);
    {
        const auto& draw = engine.primitiveText.draws.back();
        EXPECT_EQ(draw.layer, 4);
        EXPECT_EQ(draw.text, "Gate");
        EXPECT_FALSE(draw.background);
        EXPECT_FALSE(draw.rect);
        // A label facing the viewer is drawn with -0.15, while the one along a direction further
        // down gets 0.15.
        EXPECT_EQ(draw.depth, -0.15);
        // With no material passed, the label's own text colour decides. The comparison relies on
        // the engine handing out the same material again for the same arguments.
        EXPECT_EQ(draw.material, engine.getTextMaterial({1, 0, 0, 0}, 2432));
        // The first matrix element carries the scale, here the engine's text size of 2, and the
        // same size is kept by the label for its bounds.
        EXPECT_EQ(draw.matrix[0], 2.0f);
        EXPECT_EQ(label.actualSize(), 2.0);
    }

    // A run along a direction draws its leader from the reference through both ends.
    label.setFlags(TEXT_FLAG_DIR_START | TEXT_FLAG_LEADER | TEXT_FLAG_BACKGROUND | TEXT_FLAG_RECT);
    label.setReference({0, -5, 0});
    label.setBackcolor({0, 0, 1, 0.5f});
    label.setRectcolor({0, 1, 0, 1});
    // Its colour differs from the label's red, so the checks below can tell that a material passed
    // to render replaces the label's own, for the letters and for the leader alike.
    ToglMaterial* material = engine.getTextMaterial({0, 1, 1, 0}, 2048);
    label.render(6, material);
    {
        const auto& draw = engine.primitiveText.draws.back();
        EXPECT_TRUE(draw.background);
        EXPECT_TRUE(draw.rect);
        EXPECT_EQ(draw.depth, 0.15);
        EXPECT_TRUE(draw.backgroundColor.isColorRGBA({0, 0, 1, 0.5f}, 1e-6));
        EXPECT_TRUE(draw.rectColor.isColorRGBA({0, 1, 0, 1}, 1e-6));
        EXPECT_EQ(draw.material, material);
    }
    ASSERT_EQ(engine.primitive3D.shapes.size(), 1u);
    const auto& leader = engine.primitive3D.shapes[0];
    EXPECT_EQ(leader.layer, 6);
    EXPECT_EQ(leader.kind, PRIMITIVE_LINE_STRIP);
    EXPECT_EQ(leader.material, material);
    // Model-sized: S = 2, w = 2 units (four characters), so the run is 4 long along +x.
    label.setFlags(TEXT_FLAG_DIR_START | TEXT_FLAG_LEADER);
    // Removes the leader of the previous render, so that index 0 is the one drawn next.
    engine.primitive3D.shapes.clear();
    label.render(6, material);
    ASSERT_EQ(engine.primitive3D.shapes.size(), 1u);
    const std::vector<TFloat3d>& v = engine.primitive3D.shapes[0].vertices;
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(xyz(v[0]), xyz({0, -5, 0}));
    // The strip goes from the reference to the free end of the run and then back to the anchor.
    // The free end is at x = 10 + 2 * 2 = 14, the anchor at x = 10.
    EXPECT_EQ(xyz(v[1]), xyz({14, 0, 0}));
    EXPECT_EQ(xyz(v[2]), xyz({10, 0, 0}));

    // Beyond its cull distance the label is left out; distance 0 never culls.
    const size_t drawn = engine.primitiveText.draws.size();
    // The eye is straight above the anchor at a distance of 100, between the two limits tried
    // next: 99 leaves the label out and 101 lets it through.
    engine.camera.eye = {10, 0, 100};
    label.setCullAtDistance(99);
    label.render(1);
    EXPECT_EQ(engine.primitiveText.draws.size(), drawn);
    label.setCullAtDistance(101);
    label.render(1);
    EXPECT_EQ(engine.primitiveText.draws.size(), drawn + 1);
    label.setCullAtDistance(0);
    engine.camera.eye = {1e9, 0, 0};
    label.render(1);
    EXPECT_EQ(engine.primitiveText.draws.size(), drawn + 2);

    // Without a context the engine has no primitives and nothing is drawn.
    engine.context = false;
    label.render(1);
    EXPECT_EQ(engine.primitiveText.draws.size(), drawn + 2);
}

// The bounds are measured when asked for and then kept. The test follows what must make the label
// measure again (a new drawn size, other flags, a moved point) and what must not.
TEST_F(oglContentText, BoundsFollowModeAndDrawnSize) {
    test::TRecordingOglEngine engine;
    setView(engine, TView::Ortho);
    engine.textSize = 3;
    ToglContentText label("abcd", {10, 20, 30});
    // With the offsets the anchor becomes (11, 22, 33), the centre of the boxes expected below.
    label.setDeltaXY({1, 2});
    label.setDeltaZ(3);
    // Not yet drawn: the size of 100 assumed at creation, w = 2, h = 1.
    TBBox3d box = *label.getBoundBox();
    // The half width, 100 * 2 / 2 = 100, is taken in x and in y; the half height, 100 * 1 / 2 =
    // 50, in z.
    EXPECT_EQ(xyz(box.min), xyz({11 - 100, 22 - 100, 33 - 50}));
    EXPECT_EQ(xyz(box.max), xyz({11 + 100, 22 + 100, 33 + 50}));
    EXPECT_GT(engine.primitiveText.validated, 0);
    // Drawing changes the size from the assumed 100 to the engine's 3, which must discard the
    // measured box: the half extents become 3 * 2 / 2 = 3 and 3 * 1 / 2 = 1.5.
    label.render(1);
    box = *label.getBoundBox();
    EXPECT_EQ(xyz(box.min), xyz({11 - 3, 22 - 3, 33 - 1.5}));
    const TBoundingSphere& sphere = *label.getBoundSphere();
    // Half the diagonal of the box: the square root of 9 + 9 + 2.25 is 4.5.
    EXPECT_NEAR(sphere.radius, std::sqrt(3 * 3 + 3 * 3 + 1.5 * 1.5), 1e-12);
    // Drawing again at the same size keeps the bounds measured.
    const int validated = engine.primitiveText.validated;
    label.render(1);
    label.getBoundBox();
    EXPECT_EQ(engine.primitiveText.validated, validated);

    // A direction text takes its reference point in; a two-point text spans its points only.
    label.setFlags(TEXT_FLAG_DIR_END);
    label.setReference({-50, 0, 0});
    // Exactly -50: the reference enters the box as it stands, without the offsets that move the
    // anchor.
    EXPECT_EQ(label.getBoundBox()->min.x, -50);
    label.setFlags(TEXT_FLAG_LINE_START);
    label.setPositionB({0, 0, 0});
    // The offsets (1, 2, 3) and the reference at x = -50 are still set, so these corners also show
    // that neither of them enters the bounds of a two-point label.
    box = *label.getBoundBox();
    EXPECT_EQ(xyz(box.min), xyz({0, 0, 0}));
    EXPECT_EQ(xyz(box.max), xyz({10, 20, 30}));

    // Without a primitive the extent is assumed and measured again next time.
    engine.context = false;
    ToglContentText unmeasured("x", {0, 0, 0});
    // An assumed width of 100 times the assumed size of 100, halved, gives 5000.
    EXPECT_EQ(unmeasured.getBoundBox()->max.x, 100 * 100 / 2);
    engine.context = true;
    unmeasured.render(1);
    // The assumed extent must not be kept once the engine can measure. One character is 0.5 wide,
    // so half of it at size 3 gives 0.75.
    EXPECT_EQ(unmeasured.getBoundBox()->max.x, 0.25 * 3);
}

// Versions before a field was added leave it at the value of a new label.
TEST_F(oglContentText, StreamVersionsReadTheirFields) {
    test::TTempDir dir;
    const std::string folder = dir.file("records");
    // The script writes two files for each version: the record as bytes and the expected fields as
    // lines of text.
    test::runPython(test::readFile(std::string(VX_FIXTURES_DIR) + "/scene/text_records.py"),
                    {VX_FIXTURES_DIR, folder});
    for (const char* version : {"X", "_", "a", "b", "d"}) {
        SCOPED_TRACE(version);
        const std::string bytes = test::readFile(folder + "/" + version + ".bin");
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
        auto content = ToglContents::loadContentFromStream(&objects, in, nullptr);
        EXPECT_EQ(in.error(), 0);
        // Nothing may remain: a version that reads a field too few leaves bytes behind even though
        // the stream reports no error.
        EXPECT_EQ(in.getRemaining(), 0);
        auto* text = dynamic_cast<ToglContentText*>(content.get());
        ASSERT_NE(text, nullptr);
        auto line = [](const char* Aname, std::vector<double> Avalues) {
            std::string result = Aname;
            for (double value : Avalues) {
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, " %.6g", value);
                result += buffer;
            }
            return result;
        };
        auto point = [](const TFloat3d& Ap) { return std::vector<double>{Ap.x, Ap.y, Ap.z}; };
        auto color = [](const ToglColor& Ac) { return std::vector<double>{Ac.r, Ac.g, Ac.b, Ac.a}; };
        // All 13 lines are compared for every version, also those of fields its record lacks,
        // which is how their defaults are checked. Names, order and the six-digit format must
        // match the text file. The plan offset is absent because the record does not hold it.
        const std::vector<std::string> read = {
            "text " + text->text(),
            line("positiona", point(text->positionA())),
            line("deltaz", {text->deltaz()}),
            line("size", {text->size()}),
            line("textcolor", color(text->textcolor())),
            line("flags", {static_cast<double>(text->flags())}),
            line("alpha", {text->alphaXY()}),
            line("backcolor", color(text->backcolor())),
            line("reference", point(text->reference())),
            line("positionb", point(text->positionB())),
            line("shift", {text->shift()}),
            line("rectcolor", color(text->rectcolor())),
            line("cull", {text->cullAtDistance()}),
        };
        EXPECT_EQ(read, test::textLines(test::readFile(folder + "/" + version + ".txt")));
    }
}

// Gives every field a value other than that of a new label, so a field lost in copying or saving
// shows up. The numbers have exact binary fractions, which lets them be compared without a
// tolerance. A new field of the label belongs here and in expectSameLabel.
ToglContentText fullText() {
    ToglContentText text("Span 3#left", {1.5, -2, 3}, {8, 9, 10});
    text.setFlags(TEXT_FLAG_LINE_END | TEXT_FLAG_RECT | TEXT_FLAG_SHIFTED);
    text.setReference({4, 5, 6});
    text.setDeltaXY({0.5, -0.25});
    text.setDeltaZ(1.25);
    text.setSize(2.5);
    text.setAlphaXY(0.75);
    text.setShift(-0.5);
    text.setTextcolor({0.25, 0.5, 0.75, 1});
    text.setBackcolor({0, 0, 0, 0.25f});
    text.setRectcolor({1, 0, 0, 0.5f});
    text.setCullAtDistance(300);
    return text;
}

// Points are compared to nine digits and colours to 1e-6, everything else exactly. AwithCull is
// false for labels read from XML, which does not keep the cull distance.
void expectSameLabel(const ToglContentText& Aa, const ToglContentText& Ab, bool AwithCull) {
    EXPECT_EQ(Aa.flags(), Ab.flags());
    EXPECT_EQ(Aa.text(), Ab.text());
    EXPECT_EQ(xyz(Aa.positionA()), xyz(Ab.positionA()));
    EXPECT_EQ(xyz(Aa.positionB()), xyz(Ab.positionB()));
    EXPECT_EQ(xyz(Aa.reference()), xyz(Ab.reference()));
    EXPECT_EQ(Aa.deltaxy().x, Ab.deltaxy().x);
    EXPECT_EQ(Aa.deltaxy().y, Ab.deltaxy().y);
    EXPECT_EQ(Aa.deltaz(), Ab.deltaz());
    EXPECT_EQ(Aa.size(), Ab.size());
    EXPECT_EQ(Aa.alphaXY(), Ab.alphaXY());
    EXPECT_EQ(Aa.shift(), Ab.shift());
    EXPECT_TRUE(Aa.textcolor().isColorRGBA(Ab.textcolor(), 1e-6));
    EXPECT_TRUE(Aa.backcolor().isColorRGBA(Ab.backcolor(), 1e-6));
    EXPECT_TRUE(Aa.rectcolor().isColorRGBA(Ab.rectcolor(), 1e-6));
    if (AwithCull) {
        EXPECT_EQ(Aa.cullAtDistance(), Ab.cullAtDistance());
    }
}

TEST_F(oglContentText, CopiesAndStreamKeepEveryField) {
    ToglContentText source = fullText();
    auto copy = source.clone(&objects, 0, true);
    auto* text = dynamic_cast<ToglContentText*>(copy.get());
    ASSERT_NE(text, nullptr);
    expectSameLabel(source, *text, true);
    // The clone was asked to copy the id, so both labels carry the same one.
    EXPECT_TRUE(text->getId() == source.getId());

    auto read = test::streamRoundTrip(objects, source);
    auto* streamed = dynamic_cast<ToglContentText*>(read.get());
    ASSERT_NE(streamed, nullptr);
    // The plan offset is not part of the record.
    streamed->setDeltaXY(source.deltaxy());
    expectSameLabel(source, *streamed, true);

    EXPECT_TRUE(source.hasData());
    EXPECT_FALSE(ToglContentText().hasData());
    ToglContents list;
    ToglContentInterface* added = list.addText({7, 8, 9}, "Mast");
    ASSERT_EQ(list.getContentCount(), 1);
    // Contents are numbered from 1. The pointer must be the very object that addText returned, not
    // a copy of it.
    auto* listed = dynamic_cast<ToglContentText*>(list.getContent(1));
    ASSERT_EQ(listed, added);
    EXPECT_EQ(listed->text(), "Mast");
    EXPECT_EQ(xyz(listed->positionA()), xyz({7, 8, 9}));
}

// A new label writes only its anchor and its three colours, and reading them gives a new
// label back; a full one keeps everything but its cull distance, its label included
// although the document reader drops the text of elements with children.
TEST_F(oglContentText, XmlWritesOnlyWhatDiffersFromNew) {
    test::TTempDir dir;
    const std::string path = dir.file("texts.xml");
    {
        TXMLFile file;
        file.setRoot(std::make_unique<TXMLTag>("contents"));
        ToglContents list;
        // The three labels are a new one without text, one with characters that XML must escape,
        // and one with every field changed.
        list.addContent(std::make_unique<ToglContentText>());
        list.addContent(std::make_unique<ToglContentText>("Plain & <simple>"));
        list.addContent(std::make_unique<ToglContentText>(fullText()));
        list.writeToXML(&objects, *file.getRoot());
        ASSERT_EQ(file.write(path, DECODING_UTF8, ENCODING_WESTERN), 0);
    }
    auto xpath = [&](const std::string& Aexpression) {
        // Reads the file with an outside tool, so a mistake shared by the writer and the reader of
        // the library cannot hide. The tool ends each result with a line break, hence the "\n" in
        // the expected strings.
        return test::runCommand("xmllint --xpath " + test::shellQuote(Aexpression) + " " +
                                test::shellQuote(path));
    };
    // Besides the list's class name and the base's id, only the anchor.
    EXPECT_EQ(xpath("count(//content[1]/@*)"), "3\n");
    // One of each, with the total of three above, leaves room for no other attribute.
    EXPECT_EQ(xpath("count(//content[1]/@id)") + xpath("count(//content[1]/@contenttype)") +
                  xpath("count(//content[1]/@positiona)"),
              "1\n1\n1\n");
    EXPECT_EQ(xpath("count(//content[1]/*)"), "3\n");
    EXPECT_EQ(xpath("name(//content[1]/*[1])") + xpath("name(//content[1]/*[2])") +
                  xpath("name(//content[1]/*[3])"),
              "textcolor\nbackcolor\nrectcolor\n");
    // White: alpha 0 for letters and frame and 0.5 behind are the defaults and not written.
    EXPECT_EQ(xpath("count(//content[1]/*/@a)"), "0\n");
    EXPECT_EQ(xpath("count(//content[1]/*/@r)"), "3\n");
    EXPECT_EQ(xpath("normalize-space(//content[2]/text()[1])"), "Plain & <simple>\n");
    // The label is written twice, as element text and as an attribute; the attribute is what
    // survives reading, since the colours are children of the element.
    EXPECT_EQ(xpath("string(//content[2]/@text)"), "Plain & <simple>\n");
    // The three attributes of a new label and one for each of the nine fields besides the colours
    // that fullText changes; the cull distance is not among them.
    EXPECT_EQ(xpath("count(//content[3]/@*)"), "12\n");

    TXMLFile file;
    ASSERT_TRUE(file.load(path, DECODING_UTF8, ENCODING_WESTERN));
    TXMLTag& root = *file.getRoot();
    ASSERT_EQ(root.getChildCount(), 3);
    ToglContentText fresh;
    // Starts with other values everywhere the new label's element is silent, so loading has to
    // reset absent fields to their defaults and not merely leave them alone.
    ToglContentText defaults("anything", {1, 2, 3}, {4, 5, 6});
    defaults.setFlags(0);
    defaults.setSize(7);
    defaults.setTextcolor({0, 0, 0, 1});
    defaults.loadFromXML(&objects, *root.getChildAt(0));
    expectSameLabel(fresh, defaults, true);

    ToglContents back;
    back.loadFromXML(&objects, root);
    // Three elements were written but two labels come back: the first has no text and so no data,
    // and the list drops it on loading. The plain label therefore moves up to number 1.
    ASSERT_EQ(back.getContentCount(), 2);
    auto* plain = dynamic_cast<ToglContentText*>(back.getContent(1));
    auto* full = dynamic_cast<ToglContentText*>(back.getContent(2));
    ASSERT_TRUE(plain && full);
    EXPECT_EQ(plain->text(), "Plain & <simple>");
    ToglContentText expected = fullText();
    expectSameLabel(expected, *full, false);
    EXPECT_EQ(full->cullAtDistance(), 0);
}

// A colour component a float cannot hold once made the label write a value that read back as
// something else: a scene saved and reopened changed. Such a component keeps its default.
TEST_F(oglContentText, ColourBeyondFloatRangeKeepsItsDefault) {
    struct TCase {
        const char* attributes;
        ToglColor expected;
    };
    // A float reaches about 3.4e38, so 3e38 is kept while 1e39, -1e300 and 1e309, which is too
    // large even for a double, fall back to 0. Components missing from the element are 0 as well,
    // not the white of a new label: g="0.5" alone would leave r and b at 0.
    const TCase cases[] = {
        {R"(r="1" g="1" b="1e39")", {1, 1, 0, 0}},
        {R"(r="-1e300" g="0.5")", {0, 0.5f, 0, 0}},
        {R"(a="1e309")", {0, 0, 0, 0}},
        {R"(r="3e38" g="0.25")", {3e38f, 0.25f, 0, 0}},
    };
    const auto xmlOf = [&](ToglContentText& Alabel) {
        TXMLFile file;
        file.setRoot(std::make_unique<TXMLTag>("content"));
        Alabel.writeToXML(&objects, *file.getRoot());
        return file.writeToString();
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.attributes);
        TXMLFile input;
        ASSERT_TRUE(input.loadFromString(std::string(R"(<content text="A"><textcolor )") + test.attributes +
                                         "/></content>"));
        ToglContentText label;
        label.loadFromXML(&objects, *input.getRoot());
        EXPECT_TRUE(label.textcolor().isColorRGBA(test.expected, 1e-6));
        const std::string first = xmlOf(label);
        TXMLFile reread;
        ASSERT_TRUE(reread.loadFromString(first));
        ToglContentText again;
        again.loadFromXML(&objects, *reread.getRoot());
        // Writing, reading and writing again must give the same text, which shows that the first
        // output holds only values that can be read back.
        EXPECT_EQ(xmlOf(again), first);
    }
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// Only a label placed by exactly one end bit keeps that end in the drawing; every other
// label is centred. The drawing text takes the label's size for its own height.
TEST_F(oglContentText, DxfTextsKeepTheirJustification) {
    struct Case {
        int32_t flags;
        const char* expected; // horizontal alignment and the x of its point
    };
    // In DXF 0 stands for left, 1 for centred and 2 for right. The whole flag value decides, not a
    // single bit: LINE_END alone is right-aligned at x = 10, but with READABLE added it is centred
    // at (0 + 10) / 2 = 5. Labels with neither a line nor a direction are centred on the anchor at
    // x = 0.
    const Case cases[] = {
        {TEXT_FLAG_DIR_END, "0 0"},
        {TEXT_FLAG_LINE_START, "0 0"},
        {TEXT_FLAG_DIR_START, "2 10"},
        {TEXT_FLAG_LINE_END, "2 10"},
        {TEXT_FLAG_LINE_END | TEXT_FLAG_READABLE, "1 5"},
        {TEXT_FLAG_LINE_CENTER, "1 5"},
        {TEXT_FLAG_DIR_END | TEXT_FLAG_CAMERASIZE, "1 5"},
        {TEXT_FLAG_BILLBOARD, "1 0"},
        {0, "1 0"},
    };
    test::TTempDir dir;
    const std::string path = dir.file("texts.dxf");
    {
        TDXFFile dxf(path, false, *getResourceManager());
        dxf.setScale(1000);
        dxf.sectionEnter(DXF_SECTION_ENTITIES);
        for (const Case& test : cases) {
            ToglContentText text("Pier", {0, 0, 0}, {10, 0, 0});
            text.setFlags(test.flags);
            text.setSize(1.5);
            text.writeToDXF(dxf, TStyleBorderParams{}, TStyleFillParams{});
            // The drawing's own text size is still 1 after each label, so the height of one label
            // does not carry over to the next.
            EXPECT_EQ(dxf.txtsize(), 1.0);
        }
        dxf.sectionEnd();
        ASSERT_EQ(dxf.close(), 0);
    }
    // A left-aligned DXF text is placed by its insertion point, the others by their alignment
    // point, so the script picks by the alignment. Rounding to six places and "%g" make the
    // numbers print as plainly as in the table, 5 and not 5.0.
    const std::string judged = test::runPython(R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for t in doc.modelspace().query("TEXT"):
    point = t.dxf.align_point if t.dxf.halign else t.dxf.insert
    print(t.dxf.halign, "%g" % round(point[0], 6), "%g" % round(t.dxf.height, 6))
)",
                                               {path});
    std::string expected;
    for (const Case& test : cases) {
        // Model-sized labels are 2 x 1.5 high; the camera-sized one has no engine here.
        expected += std::string(test.expected) + ((test.flags & TEXT_FLAG_CAMERASIZE) ? " 1.5\n" : " 3\n");
    }
    // The texts are compared in the order they were written, one line for each case.
    EXPECT_EQ(judged, expected);
}

} // namespace
} // namespace vx
