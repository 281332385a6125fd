/*
 * Renders each kind of length, height, coordinate and area measurement into a recording engine and
 * checks the texts, shapes and polygons that come out. The recorded lists grow with every render,
 * so a test that renders again clears them or counts on the sum. Label positions are worked back
 * from the text matrix, in the plan view and in perspective. Further tests send one content of
 * each kind through stream, clone and XML, and compare a text description of what went in with
 * what came back. Two tests edit the stream's bytes by hand to fix the record layout and the
 * handling of unknown outlines.
 */
#include "scene/graph/UoglContentMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <vector>

#include "OglRegistriesTest.h"
#include "RecordingOglEngine.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UProjectInterface.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "scene/graph/UoglContents.h"
#include "scene/objects/UoglMaterial.h"

namespace vx {
namespace {

using TTextDraw = test::TRecordingPrimitiveText::TTextDraw;

// The matrix is stored column by column: column 0 is elements 0 to 2 and column 3, the origin, is
// elements 12 to 14. The fourth element of each column is left out.
TFloat3d column(const TMatrix& Am, int Acol) {
    return {Am[4 * Acol], Am[4 * Acol + 1], Am[4 * Acol + 2]};
}

double dot(const TFloat3d& Aa, const TFloat3d& Ab) {
    return Aa.x * Ab.x + Aa.y * Ab.y + Aa.z * Ab.z;
}

// Av must have a length: a zero vector would divide by zero and make later comparisons
// meaningless.
TFloat3d unit(const TFloat3d& Av) {
    const double l = std::sqrt(dot(Av, Av));
    return {Av.x / l, Av.y / l, Av.z / l};
}

// Where a label along A-B stands, read back from its text matrix.
struct TLabelPlace {
    bool reversed; // runs from B towards A
    double along;  // its centre's distance from the middle of A-B along the run
    double level;  // 1 above the line, 2 below it, 0 anything else
    TFloat3d run;  // unit direction of the baseline
};

// Undoes the label's matrix: column 0 gives the run, column 1 the up vector and column 3 the start
// of the baseline. The baseline's middle is then compared with the middle of A-B, once along the
// run and once along the up vector. Asize must be the text size the label was drawn with, since it
// is divided out again.
TLabelPlace placeOf(const TTextDraw& Adraw, const TFloat3d& Aa, const TFloat3d& Ab, double Asize) {
    const TFloat3d e = unit(column(Adraw.matrix, 0));
    // The up column is the text size times an up vector that is not normalised (it shrinks
    // as the run steepens); the shift is measured in that vector.
    const TFloat3d su = column(Adraw.matrix, 1);
    const TFloat3d u{su.x / Asize, su.y / Asize, su.z / Asize};
    const TFloat3d origin = column(Adraw.matrix, 3);
    // The recorded width is in units of the text size, so a width of 3 at size 2 is 6 long, and
    // the centre lies 3 along the run from the origin.
    const double half = Adraw.width * Asize / 2;
    const TFloat3d offset{origin.x + half * e.x - (Aa.x + Ab.x) / 2,
                          origin.y + half * e.y - (Aa.y + Ab.y) / 2,
                          origin.z + half * e.z - (Aa.z + Ab.z) / 2};
    TLabelPlace place{};
    place.run = e;
    // A negative product means that the baseline points from B to A. For a run square to A-B the
    // product is 0, which counts as not reversed.
    place.reversed = dot(e, {Ab.x - Aa.x, Ab.y - Aa.y, Ab.z - Aa.z}) < 0;
    place.along = dot(offset, e);
    // A turned-round run keeps its text on the same side by shifting it -0.75 further.
    const double shift = dot(offset, u) / dot(u, u) / Asize;
    // The shift counts in text sizes. Turned round, a label above the line is at -0.9, and -0.75 +
    // 0.9 = 0.15 gives level 1; one below it is at 0, which gives -0.75 and level 2.
    const double levelShift = place.reversed ? -0.75 - shift : shift;
    // Anything but these two heights becomes level 0, which no test expects, so a misplaced label
    // fails instead of being taken for the nearer level.
    place.level = std::fabs(levelShift - 0.15) < 1e-5 ? 1 : std::fabs(levelShift + 0.75) < 1e-5 ? 2 : 0;
    return place;
}

// Every test gets its own engine, with text size 2 and a plan view 200 wide and high, so expected
// positions can be written as plain numbers.
class oglContentMeasurement : public test::OglRegistriesTest {
protected:
    void SetUp() override {
        test::OglRegistriesTest::SetUp();
        engine.textSize = 2;
        engine.m_frustum.setOrtho({-100, -100}, {100, 100});
    }
    // Replaces the plan view by a perspective one for the rest of the test. Nothing switches back,
    // which is why the loops over both views take the orthographic one first.
    void lookFrom(const TFloat3d& Aeye, const TFloat3d& Atarget) {
        engine.m_frustum.setAspect(800, 600);
        engine.m_frustum.setZ(1, 1000);
        engine.m_frustum.set3d(60, Aeye, Atarget);
    }
    const std::vector<TTextDraw>& texts() const { return engine.primitiveText.draws; }
    std::vector<std::string> labels() const {
        std::vector<std::string> result;
        for (const TTextDraw& d : texts())
            result.push_back(d.text);
        return result;
    }

    test::TRecordingOglEngine engine;
};

// Rounding to two decimals, then trailing zeros dropped: 12.05 must not become 12.5 or 12.50.
TEST_F(oglContentMeasurement, DistanceLabelsRoundToTwoDecimals) {
    // 12.0449 tells rounding once from rounding in steps: going through 12.045 would end at 12.05
    // instead of 12.04. 7.999 carries over to a whole number, and 0.0011 is still long enough for
    // a label although it rounds to 0.
    const struct {
        double length;
        const char* label;
    } cases[] = {{12.5, "12.5 m"},     {12.05, "12.05 m"}, {300, "300 m"}, {12.049, "12.05 m"},
                 {12.0449, "12.04 m"}, {7.999, "8 m"},     {0.5, "0.5 m"}, {1234.567, "1234.57 m"},
                 {0.0011, "0 m"},      {100.1, "100.1 m"}};
    for (const auto& c : cases) {
        // The line runs along x at a constant height, so plan and space distance agree and a
        // single label is expected.
        ToglContentMeasurement3d distance({3, 7, 1}, {3 + c.length, 7, 1}, true);
        engine.primitiveText.draws.clear();
        distance.render(0);
        EXPECT_EQ(labels(), std::vector<std::string>{c.label}) << c.length;
    }
}

// Which labels a distance gets and at which level: the plan distance above the line, the
// distance in space below it, or above when it stands alone.
TEST_F(oglContentMeasurement, DistanceLevelRules) {
    struct TLabel {
        std::string text;
        int level;
    };
    // The sloped case has whole-number lengths: 3 and 4 in plan give 5, and with a rise of 12 the
    // distance in space is 13. With 0.0005 in plan and a rise of 1 the plan label is dropped and
    // the space label moves up to level 1. Without 3-D, a vertical distance has nothing left to
    // show.
    const struct {
        const char* name;
        TFloat3d a, b;
        bool show3d;
        std::vector<TLabel> expected;
    } cases[] = {
        {"horizontal", {0, 0, 5}, {12.5, 0, 5}, true, {{"12.5 m", 1}}},
        {"horizontal westwards", {12.5, 3, 5}, {0, 3, 5}, true, {{"12.5 m", 1}}},
        {"vertical", {1, 1, 0}, {1, 1, 2.5}, true, {{"2.5 m", 1}}},
        {"vertical without 3-D", {1, 1, 0}, {1, 1, 2.5}, false, {}},
        {"sloped", {0, 0, 0}, {3, 4, 12}, true, {{"5 m", 1}, {"13 m", 2}}},
        {"sloped without 3-D", {0, 0, 0}, {3, 4, 12}, false, {{"5 m", 1}}},
        {"short in plan, long in space", {0, 0, 0}, {0.0005, 0, 1}, true, {{"1 m", 1}}},
        {"too short", {0, 0, 0}, {0.0005, 0, 0}, true, {}},
        {"one point", {2, 2, 2}, {2, 2, 2}, true, {}},
    };
    for (const bool ortho : {true, false}) {
        if (!ortho)
            lookFrom({-30, -60, 40}, {5, 5, 0});
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (ortho ? " (orthographic)" : " (perspective)"));
            engine.primitiveText.draws.clear();
            engine.primitive3D.shapes.clear();
            ToglContentMeasurement3d distance(c.a, c.b, c.show3d);
            distance.render(4);

            // Points and line are drawn whatever the labels.
            ASSERT_EQ(engine.primitive3D.shapes.size(), 2u);
            // The order of drawing is part of what is checked: the two end points come first, then
            // the line.
            const auto& points = engine.primitive3D.shapes[0];
            EXPECT_EQ(points.kind, 6);
            EXPECT_EQ(points.layer, 4);
            EXPECT_EQ(points.sizes, (std::vector<double>{8, 8}));
            const auto& line = engine.primitive3D.shapes[1];
            EXPECT_EQ(line.kind, 1);
            ASSERT_EQ(line.vertices.size(), 2u);
            EXPECT_EQ(line.vertices[1].z, c.b.z);

            ASSERT_EQ(texts().size(), c.expected.size());
            for (size_t i = 0; i < c.expected.size(); ++i) {
                EXPECT_EQ(texts()[i].text, c.expected[i].text);
                EXPECT_EQ(texts()[i].layer, 4);
                // The same material object is expected, not just an equal colour, so labels and
                // line change together.
                EXPECT_EQ(texts()[i].material, line.material);
                const TLabelPlace place = placeOf(texts()[i], c.a, c.b, engine.textSize);
                EXPECT_EQ(place.level, c.expected[i].level) << texts()[i].text;
                EXPECT_NEAR(place.along, 0, 1e-5) << "centred";
                // In the plan view every level run reads from west to east.
                if (ortho && std::fabs(place.run.z) < 0.5) {
                    // Steep runs are left out because a baseline going straight up has x = 0 and
                    // no west-to-east sense. The westward case is the one that needs turning round
                    // to pass.
                    EXPECT_GT(place.run.x, 0);
                }
            }
        }
    }
}

TEST_F(oglContentMeasurement, CloneKeepsWhatIsShown) {
    // The 3-D switch is off, against its default, so a clone that forgot to copy it would show a
    // second label of 13 m.
    ToglContentMeasurement3d sloped({0, 0, 0}, {3, 4, 12}, false);
    sloped.setColor({1, 0.5f, 0, 1});
    std::unique_ptr<ToglContentInterface> copy = sloped.clone(nullptr, 0, false);
    copy->render(0);
    EXPECT_EQ(labels(), std::vector<std::string>{"5 m"});
    auto* c = dynamic_cast<ToglContentMeasurement3d*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->show3d());
    EXPECT_EQ(c->vertexB().z, 12);
    EXPECT_TRUE(c->color().isColorRGBA(sloped.color(), 1e-6));
    // The box spans both points; the sphere is around its middle.
    EXPECT_EQ(c->getBoundBox()->max.y, 4);
    // The box from (0, 0, 0) to (3, 4, 12) has a diagonal of 13, so the sphere around its middle
    // has radius 6.5.
    EXPECT_NEAR(c->getBoundSphere()->radius, 6.5, 1e-12);
    // The bounds were already computed and cached above. Moving B must mark them invalid, or the
    // box would still end at z = 12.
    c->setVertexB({0, 0, 2});
    EXPECT_EQ(c->getBoundBox()->max.z, 2);
}

TEST_F(oglContentMeasurement, ProjectionShowsStationAndDistanceAlongTheLine) {
    TInternExternStation station;
    station.init(1234.5, 0);
    // From east to west: the labels run that way too, never turned round.
    const TFloat3d a{10, 0, 0}, b{0, 0, 0};
    // The distance passed in, 7.25, differs from the 10 between A and B, so the label shows
    // whether the given value or the line's own length is used.
    ToglContentMeasurementProjection projection(a, b, station, 7.25);
    EXPECT_FALSE(projection.show3d());
    projection.render(2);
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(texts()[0].text, station.getText());
    // Without this, the comparison above would also pass if both texts were empty.
    EXPECT_FALSE(texts()[0].text.empty());
    EXPECT_EQ(texts()[1].text, "7.25 m");
    for (int i = 0; i < 2; ++i) {
        const TLabelPlace place = placeOf(texts()[i], a, b, engine.textSize);
        EXPECT_FALSE(place.reversed);
        // The station stands above the line and the distance below it, in the order they are
        // drawn.
        EXPECT_EQ(place.level, i + 1);
        EXPECT_NEAR(place.along, 0, 1e-5);
    }
    engine.primitiveText.draws.clear();
    ToglContentMeasurementProjection none(a, a, station, 7.25);
    none.render(2);
    EXPECT_TRUE(texts().empty());
    // The shapes were not cleared before the second render, so 4 is the sum of both. Coinciding
    // points suppress the labels but not the points and the line.
    EXPECT_EQ(engine.primitive3D.shapes.size(), 4u);
}

TEST_F(oglContentMeasurement, PointHeightLiesFlatAboveItsTriangle) {
    const TFloat3d v{5, 6, 300};
    ToglContentMeasurementPointHeight height(v);
    height.render(3);
    ASSERT_EQ(engine.primitive3D.shapes.size(), 1u);
    const auto& triangle = engine.primitive3D.shapes[0];
    EXPECT_EQ(triangle.kind, 4);
    EXPECT_EQ(triangle.layer, 3);
    ASSERT_EQ(triangle.vertices.size(), 3u);
    // At text size 2 the triangle reaches 1.5 to either side of the point's x of 5, with the left
    // corner 0.5 further north than the point.
    EXPECT_EQ(triangle.vertices[0].x, 3.5);
    EXPECT_EQ(triangle.vertices[0].y, 6.5);
    EXPECT_EQ(triangle.vertices[1].x, 5);
    EXPECT_EQ(triangle.vertices[2].x, 6.5);
    ASSERT_EQ(texts().size(), 1u);
    const TTextDraw& label = texts()[0];
    EXPECT_EQ(label.text, "300 m");
    // The text goes to layer 9999 whatever layer is passed to render, while the triangle keeps the
    // 3 it was given.
    EXPECT_EQ(label.layer, 9999);
    const double s = engine.textSize;
    // The baseline runs along x and the letters' up direction along y, both scaled by the text
    // size, so the text lies in the horizontal plane.
    EXPECT_NEAR(label.matrix[0], s, 1e-6);
    EXPECT_NEAR(label.matrix[5], s, 1e-6);
    EXPECT_NEAR(label.matrix[10], -1, 1e-6);
    // The origin is the start of the baseline, so centring the text over the point moves it west
    // by half the text's length. In height it is raised by 0.3 text sizes, here from 300 to 300.6.
    EXPECT_NEAR(label.matrix[12], v.x - label.width * s / 2, 1e-5);
    EXPECT_NEAR(label.matrix[14], v.z + 0.3 * s, 1e-4);
    // The box is the point itself.
    EXPECT_EQ(height.getBoundBox()->min.z, 300);
    EXPECT_EQ(height.getBoundSphere()->radius, 0);

    engine.primitiveText.draws.clear();
    ToglContentMeasurementPointHeight low({0, 0, 12.3456});
    low.render(0);
    // Heights keep three decimals where distances keep two: 12.3456 becomes 12.346.
    EXPECT_EQ(labels(), std::vector<std::string>{"12.346 m"});
}

// Restores the project's model zero point when a test ends.
struct TModelZero {
    // The zero point is static state shared by all tests. The old value is saved in the
    // initialiser, before the body overwrites it.
    explicit TModelZero(const TFloat3d& Azero) : m_saved(TProjectInterface::getModelVector()) {
        TProjectInterface::setModelVector(Azero);
    }
    // Running in the destructor, the restore also happens when a failed ASSERT leaves the test
    // early.
    ~TModelZero() { TProjectInterface::setModelVector(m_saved); }
    TFloat3d m_saved;
};

TEST_F(oglContentMeasurement, PointShowsProjectCoordinatesOnADarkBox) {
    // Must live to the end of the test, because the labels drawn in the loop are compared with
    // text computed from this zero point.
    TModelZero zero({500000, 5400000, 100});
    const TFloat3d v{12.344, 1.5, 2.25};
    ToglContentMeasurementPoint point(v);
    // Each coordinate is the zero point plus the model value, then rounded: 500000 + 12.344 gives
    // 500012.34 and 100 + 2.25 gives 102.25. Only the last line carries the unit.
    EXPECT_EQ(point.getLabel(), "X: 500012.34#Y: 5400001.5#Z: 102.25m");
    for (const bool ortho : {true, false}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        if (!ortho)
            lookFrom({-50, -80, 60}, v);
        engine.primitiveText.draws.clear();
        engine.primitive3D.shapes.clear();
        point.render(1);
        ASSERT_EQ(texts().size(), 1u);
        const TTextDraw& label = texts()[0];
        EXPECT_EQ(label.text, point.getLabel());
        EXPECT_EQ(label.layer, 9999);
        EXPECT_TRUE(label.background);
        EXPECT_FALSE(label.rect);
        EXPECT_EQ(label.depth, -0.15);
        EXPECT_TRUE(label.backgroundColor.isColorRGBA({0, 0, 0, 0.5f}, 1e-6));
        ASSERT_NE(label.material, nullptr);
        EXPECT_TRUE(label.material->color().isWhite(1e-6));
        const TFloat3d r = column(label.matrix, 0);
        const TFloat3d origin = column(label.matrix, 3);
        // The label is centred over the point, 15 above it, its baseline level.
        const double s = engine.textSize;
        EXPECT_NEAR(r.z, 0, 1e-6);
        EXPECT_NEAR(std::sqrt(dot(r, r)), s, 1e-5);
        // Column 0 already contains the text size, so half the width times this column is half the
        // label's length in model units.
        EXPECT_NEAR(origin.x + label.width / 2 * r.x, v.x, 1e-4);
        EXPECT_NEAR(origin.y + label.width / 2 * r.y, v.y, 1e-4);
        EXPECT_NEAR(origin.z, v.z + 15, 1e-4);
        if (!ortho) { // it faces the viewer: its baseline is across the view
            // The view direction has no part along the baseline, so the text is not foreshortened.
            EXPECT_NEAR(dot(unit(r), engine.m_frustum.getDZAN()), 0, 1e-6);
        }

        // A red leader from just outside the label's corner down to the point.
        ASSERT_EQ(engine.primitive3D.shapes.size(), 1u);
        const auto& leader = engine.primitive3D.shapes[0];
        EXPECT_EQ(leader.kind, 0);
        EXPECT_EQ(leader.layer, 9999);
        ASSERT_NE(leader.material, nullptr);
        EXPECT_TRUE(leader.material->color().isColorRGBA({1, 0, 0, 1}, 1e-6));
        ASSERT_EQ(leader.vertices.size(), 2u);
        const TFloat3d u = column(label.matrix, 1), w = column(label.matrix, 2);
        // The leader starts 0.35 text sizes before the baseline's start and as much below it. The
        // 0.15 along the third column is the same figure as the label's depth.
        EXPECT_NEAR(leader.vertices[0].x, origin.x - 0.35 * r.x - 0.35 * u.x - 0.15 * w.x, 1e-4);
        EXPECT_NEAR(leader.vertices[0].z, origin.z - 0.35 * r.z - 0.35 * u.z - 0.15 * w.z, 1e-4);
        EXPECT_EQ(leader.vertices[1].x, v.x);
        EXPECT_EQ(leader.vertices[1].z, v.z);
    }
}

// The ring is left open and its flags are 0; callers that need the first point repeated pass the
// result through closed().
std::unique_ptr<TDBOutlineAbstract> planOutline(const std::vector<TFloat2d>& Apoints) {
    auto outline = std::make_unique<TDBOutline2d>();
    for (const TFloat2d& p : Apoints)
        outline->add(p.x, p.y, 0);
    return outline;
}

// Areas are kept as closed rings: the first point again at the end.
std::unique_ptr<TDBOutlineAbstract> closed(std::unique_ptr<TDBOutlineAbstract> Aoutline) {
    Aoutline->close();
    return Aoutline;
}

// The area label against GEOS's area of the same ring, whichever way the ring turns and
// whether it carries heights.
TEST_F(oglContentMeasurement, AreaLabelMatchesShapely) {
    const std::vector<TFloat2d> ring{{0, 0}, {40.5, 3.25}, {52, 30.125}, {18.75, 44}, {-6.5, 21}};
    std::ostringstream wkt;
    // 17 digits carry a double through text unchanged, so both sides measure the same ring.
    wkt.precision(17);
    wkt << "POLYGON((";
    for (const TFloat2d& p : ring)
        wkt << p.x << ' ' << p.y << ',';
    wkt << ring[0].x << ' ' << ring[0].y << "))";
    // For this ring the cross products add up to 3453.96875, so the area is 1726.984375 and the
    // script prints 1726.984.
    const std::string expected = test::runPython("import sys\nfrom shapely import wkt\n"
                                                 "print('%.3f' % wkt.loads(sys.argv[1]).area)",
                                                 {wkt.str()});
    double area = 0;
    ASSERT_TRUE(std::istringstream(expected) >> area) << expected;

    std::vector<std::unique_ptr<TDBOutlineAbstract>> outlines;
    outlines.push_back(closed(planOutline(ring)));
    // Turned the other way, the ring's signed area is negative; the label must still show the
    // positive value.
    outlines.push_back(closed(planOutline({ring.rbegin(), ring.rend()})));
    auto raised = std::make_unique<TDBOutline3d>();
    for (size_t i = 0; i < ring.size(); ++i)
        raised->add(ring[i].x, ring[i].y, 10.0 + static_cast<double>(i), 0);
    outlines.push_back(closed(std::move(raised)));

    for (auto& outline : outlines) {
        SCOPED_TRACE(outline->className());
        // Has to be found out before the outline is moved into the content, after which this
        // pointer is null.
        const bool is3d = dynamic_cast<TDBOutline3d*>(outline.get()) != nullptr;
        engine.primitiveText.draws.clear();
        engine.polygons.clear();
        ToglContentMeasurementArea measured(std::move(outline));
        measured.setColor({0, 0.5f, 1, 1});
        measured.render(0);
        ASSERT_EQ(texts().size(), 1u);
        const std::string& label = texts()[0].text;
        const std::string unit = " m\u00b2";
        ASSERT_GT(label.size(), unit.size());
        EXPECT_EQ(label.substr(label.size() - unit.size()), unit);
        // stod stops at the blank before the unit. The tolerance is half of the third decimal, so
        // a label rounded to two, 1726.98, would fail.
        EXPECT_NEAR(std::stod(label), area, 0.0005) << label;
        EXPECT_EQ(texts()[0].layer, 9999);

        // Filled see-through and outlined, both in the label layer.
        ASSERT_EQ(engine.polygons.size(), 2u);
        EXPECT_TRUE(engine.polygons[0].filled);
        EXPECT_FALSE(engine.polygons[1].filled);
        EXPECT_EQ(engine.polygons[0].layer, 9999);
        ASSERT_NE(engine.polygons[0].material, nullptr);
        // The colour was set with alpha 1; the fill keeps its blue but replaces the alpha by 0.25.
        EXPECT_NEAR(engine.polygons[0].material->color().a, 0.25, 1e-6);
        EXPECT_NEAR(engine.polygons[0].material->color().b, 1, 1e-6);
        // The closed ring holds six points, but the polygon gets five: the repeated first corner
        // is not passed on.
        ASSERT_EQ(engine.polygons[0].points.size(), ring.size());
        // The label stands over the mean of the corners.
        const double meanZ = is3d ? 12 : 0;
        // The corner heights 10 to 14 average 12. Counting the closing corner twice would give 70
        // / 6, about 11.67, and put the label too low.
        EXPECT_NEAR(texts()[0].matrix[14], meanZ + 0.3 * engine.textSize, 1e-4);
        EXPECT_NEAR(measured.getBoundBox()->max.z, is3d ? 14 : 0, 1e-12);
    }
}

// A plan outline stores no heights: its bounds stand at height 0. Its records hold a flag
// where a 3-D record holds the height, so reading them as 3-D points would give heights
// made of the flags' bits.
TEST_F(oglContentMeasurement, PlanOutlineBoundsAtHeightZero) {
    auto outline = std::make_unique<TDBOutline2d>();
    const TFloat2d points[] = {{1, 2}, {3, 4}, {5, 6}, {7, 8.5}};
    for (int32_t i = 0; i < 4; ++i)
        outline->add(points[i].x, points[i].y, 0x7FF00001 - i);
    // Every point has a different non-zero flag, so a flag taken for a height could not pass as
    // the expected 0.
    ToglContentMeasurementArea measured(std::move(outline));
    const TBBox3d& box = *measured.getBoundBox();
    EXPECT_EQ(box.min.x, 1);
    EXPECT_EQ(box.min.y, 2);
    EXPECT_EQ(box.max.x, 7);
    EXPECT_EQ(box.max.y, 8.5);
    EXPECT_EQ(box.min.z, 0);
    EXPECT_EQ(box.max.z, 0);
}

TEST_F(oglContentMeasurement, AreaWithoutOutline) {
    ToglContentMeasurementArea empty;
    empty.render(0);
    EXPECT_TRUE(texts().empty());
    EXPECT_TRUE(engine.polygons.empty());
    // An area counts as having data even without an outline, so hasData does not tell whether
    // anything will be drawn.
    EXPECT_TRUE(empty.hasData());
    const TBBox3d& box = *empty.getBoundBox();
    EXPECT_TRUE(box.min.x == 0 && box.max.x == 0 && box.min.z == 0 && box.max.z == 0);

    // An outline without points neither draws nor travels; assigning from it keeps ours.
    ToglContentMeasurementArea pointless(std::make_unique<TDBOutline2d>());
    pointless.render(0);
    EXPECT_TRUE(engine.polygons.empty());
    ToglContentMeasurementArea own(planOutline({{0, 0}, {1, 0}, {1, 1}}));
    own.assign(nullptr, &pointless, false, 0);
    ASSERT_NE(own.outline(), nullptr);
    // The source has 0 points, so 3 shows that the outline is neither replaced by an empty one nor
    // removed.
    EXPECT_EQ(own.outline()->count(), 3);
}

TEST_F(oglContentMeasurement, NothingIsDrawnWithoutAContext) {
    // Between them the three kinds use all the recorders checked below: texts, shapes and
    // polygons.
    engine.setContext(false);
    ToglContentMeasurement3d distance({0, 0, 0}, {10, 0, 0}, true);
    ToglContentMeasurementPoint point({1, 1, 1});
    ToglContentMeasurementArea area(planOutline({{0, 0}, {1, 0}, {1, 1}}));
    for (ToglContentInterface* c : std::initializer_list<ToglContentInterface*>{&distance, &point, &area})
        c->render(0);
    EXPECT_TRUE(texts().empty());
    EXPECT_TRUE(engine.primitive3D.shapes.empty());
    EXPECT_TRUE(engine.polygons.empty());
}

// One of each kind, filled with values other than the defaults.
std::vector<std::unique_ptr<ToglContentInterface>> everyKind() {
    // The list has seven entries because the area appears three times: with a plan outline, with a
    // 3-D outline and with none. The order matters, as contents read back are compared by
    // position.
    std::vector<std::unique_ptr<ToglContentInterface>> kinds;
    auto distance =
        std::make_unique<ToglContentMeasurement3d>(TFloat3d{1.5, -2, 3}, TFloat3d{40, 50.25, -6}, false);
    distance->setColor({0.2f, 0.4f, 0.6f, 0.8f});
    kinds.push_back(std::move(distance));
    TInternExternStation station;
    station.init(1200.125, 1300.5);
    kinds.push_back(std::make_unique<ToglContentMeasurementProjection>(TFloat3d{0, 0, 1}, TFloat3d{7, 8, 9},
                                                                       station, 12.05));
    kinds.push_back(std::make_unique<ToglContentMeasurementPointHeight>(TFloat3d{3, 4, 299.995}));
    auto point = std::make_unique<ToglContentMeasurementPoint>(TFloat3d{-1, 2.5, 1e3});
    point->setColor({1, 0, 0, 0});
    kinds.push_back(std::move(point));
    kinds.push_back(std::make_unique<ToglContentMeasurementArea>(planOutline({{0, 0}, {10, 0}, {10, 5}})));
    auto raised = std::make_unique<TDBOutline3d>();
    raised->add(0, 0, 1, 0);
    raised->add(4, 0, 2, 0);
    raised->add(4, 4, 3, 0);
    kinds.push_back(std::make_unique<ToglContentMeasurementArea>(std::move(raised)));
    kinds.push_back(std::make_unique<ToglContentMeasurementArea>());
    // describe prints the id, so the ids must be settled before anything is saved or cloned.
    for (auto& kind : kinds)
        kind->setReId();
    return kinds;
}

// Everything a kind keeps, as text, to compare a content with what came back.
std::string describe(ToglContentInterface& Acontent) {
    std::ostringstream out;
    out.precision(17);
    out << Acontent.className() << ' ' << guidToStr(Acontent.getId());
    // The cast is not checked for null, so only measurements may be passed in.
    auto* m = dynamic_cast<ToglContentMeasurementInterface*>(&Acontent);
    const ToglColor& c = m->color();
    out << " colour " << c.r << ' ' << c.g << ' ' << c.b << ' ' << c.a;
    const auto xyz = [&](const TFloat3d& Ap) { out << ' ' << Ap.x << ' ' << Ap.y << ' ' << Ap.z; };
    // The casts are not alternatives: a projection matches this one and the next, and so prints
    // its two points as well as its station.
    if (auto* two = dynamic_cast<ToglContentMeasurement*>(&Acontent)) {
        xyz(two->vertexA());
        xyz(two->vertexB());
        out << " show3d " << two->show3d();
    }
    if (auto* p = dynamic_cast<ToglContentMeasurementProjection*>(&Acontent))
        out << " station " << p->station().m_internalStation << ' ' << p->station().m_externalStation << " t "
            << p->t();
    if (auto* v = dynamic_cast<ToglContentMeasurementVertex*>(&Acontent))
        xyz(v->vertex());
    if (auto* a = dynamic_cast<ToglContentMeasurementArea*>(&Acontent)) {
        if (TDBOutlineAbstract* o = a->outline()) {
            out << ' ' << o->className();
            auto* o3 = dynamic_cast<TDBOutline3d*>(o);
            // Outline points are numbered from 1, so the loop includes count itself.
            for (int32_t i = 1; i <= o->count(); ++i) {
                out << " (" << o->item2d(i).x << ' ' << o->item2d(i).y;
                if (o3)
                    out << ' ' << o3->item3d(i).z;
                out << ')';
            }
        }
    }
    return out.str();
}

TEST_F(oglContentMeasurement, EveryKindSurvivesStreamAndXml) {
    std::vector<std::unique_ptr<ToglContentInterface>> kinds = everyKind();
    ToglContents list;
    for (auto& kind : kinds) {
        SCOPED_TRACE(describe(*kind));
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        ToglContents::saveContentToStream(kind.get(), nullptr, out, nullptr);
        TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
        std::unique_ptr<ToglContentInterface> back =
            ToglContents::loadContentFromStream(nullptr, in, nullptr);
        EXPECT_EQ(in.error(), 0);
        // A reader that took fewer bytes than were written would pass alone but misread whatever
        // follows it in a longer stream.
        EXPECT_EQ(in.getRemaining(), 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(describe(*back), describe(*kind));
        // The clone copies the id, so the list read back from XML can be compared with the
        // originals, and clone itself is tested on the way.
        list.addContent(kind->clone(nullptr, 0, true));
    }

    TXMLFile file;
    file.setRoot(std::make_unique<TXMLTag>("node"));
    list.writeToXML(nullptr, *file.getRoot());
    ToglContents again;
    again.loadFromXML(nullptr, *file.getRoot());
    ASSERT_EQ(again.getContentCount(), static_cast<int32_t>(kinds.size()));
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(describe(*again.getContent(static_cast<int32_t>(i + 1))), describe(*kinds[i]));

    // xmllint reads the document and finds the attributes where they belong.
    test::TTempDir dir;
    const std::string path = dir.file("measurements.xml");
    ASSERT_EQ(file.write(path, DECODING_UTF8, ENCODING_WESTERN), 0);
    const auto xpath = [&](const std::string& Aquery) {
        int exitCode = -1;
        // Error output is merged into the result, so a failed query shows its reason in the
        // message. The exit code starts at -1 and fails the check unless the command sets it to 0.
        const std::string result = test::runCommand("xmllint --xpath " + test::shellQuote(Aquery) + " " +
                                                        test::shellQuote(path) + " 2>&1",
                                                    &exitCode);
        EXPECT_EQ(exitCode, 0) << result;
        return std::string(trimView(result));
    };
    EXPECT_EQ(xpath("count(//content[starts-with(@contenttype,'ToglContentMeasurement')])"), "7");
    // "show3d" only where it is off, "oltype" only where there are points.
    EXPECT_EQ(xpath("count(//content[@show3d])"), "2");
    // The distance and the projection are the two with 3-D off; the plan and the 3-D outline are
    // the two areas with points, while the empty one writes no type.
    EXPECT_EQ(xpath("count(//content[@oltype])"), "2");
    EXPECT_EQ(xpath("string(//content[@contenttype='ToglContentMeasurementProjection']/@t)"), "12.05");
}

// The stream's own bytes: colour, points as doubles and the 3-D switch as one byte, where
// any value other than 0 reads as on.
TEST_F(oglContentMeasurement, DistanceRecordLayout) {
    ToglContentMeasurement3d distance({1, 2, 3}, {4, 5, 6}, true);
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    distance.writeToStream(nullptr, out, nullptr);
    const int64_t size = out.getSize();
    const uint8_t* bytes = out.stream();
    EXPECT_EQ(bytes[size - 1], 0xFF);
    double b = 0;
    // Counting back from the end, one byte is the switch and the 24 before it are B's three
    // doubles, so this reads B's x. Copying the bytes avoids reading a double from an address that
    // may not be aligned.
    std::memcpy(&b, bytes + size - 1 - 3 * 8, 8);
    EXPECT_EQ(b, 4);

    std::vector<uint8_t> edited(bytes, bytes + size);
    edited.back() = 7;
    TDataStreamHeap in(edited.data(), size, STREAM_FLAG_HEADER);
    ToglContentMeasurement3d back;
    back.loadFromStream(nullptr, in, nullptr);
    EXPECT_EQ(in.error(), 0);
    EXPECT_TRUE(back.show3d());
    EXPECT_EQ(back.vertexB().z, 6);
    edited.back() = 0;
    TDataStreamHeap off(edited.data(), size, STREAM_FLAG_HEADER);
    // The same content is loaded again while its switch is on, so the 0 byte has to overwrite the
    // earlier value.
    back.loadFromStream(nullptr, off, nullptr);
    EXPECT_FALSE(back.show3d());
}

TEST_F(oglContentMeasurement, AreaRecordWithoutOrWithUnknownOutline) {
    ToglContentMeasurementArea empty;
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    empty.writeToStream(nullptr, out, nullptr);
    // The empty area's record ends with a 0 byte meaning no outline. The tests below reuse the
    // record and swap that byte for other endings.
    const std::vector<uint8_t> record(out.stream(), out.stream() + out.getSize());
    ASSERT_EQ(record.back(), 0);

    // A record without outline leaves none behind from before.
    ToglContentMeasurementArea area(planOutline({{0, 0}, {2, 0}, {2, 2}}));
    TDataStreamHeap none(record.data(), static_cast<int64_t>(record.size()), STREAM_FLAG_HEADER);
    area.loadFromStream(nullptr, none, nullptr);
    EXPECT_EQ(none.error(), 0);
    EXPECT_EQ(area.outline(), nullptr);

    // An outline of a kind nobody can make stops the reading instead of leaving the stream
    // out of step.
    TDataStreamHeap tail(0);
    // The tail is built without the header flag because it is joined to a record that was written
    // with it. 0xFF takes the place of the dropped 0 and announces an outline, whose class name
    // follows.
    tail.writeByte(0xFF);
    tail.writeWideStr("TDBNoSuchOutline");
    tail.writeInt(3);
    std::vector<uint8_t> edited(record.begin(), record.end() - 1);
    edited.insert(edited.end(), tail.stream(), tail.stream() + tail.getSize());
    TDataStreamHeap in(edited.data(), static_cast<int64_t>(edited.size()), STREAM_FLAG_HEADER);
    ToglContentMeasurementArea back;
    back.loadFromStream(nullptr, in, nullptr);
    EXPECT_NE(in.error(), 0);
    EXPECT_EQ(back.outline(), nullptr);
}

TEST_F(oglContentMeasurement, XmlAreaWithoutTypeKeepsItsOutline) {
    ToglContentMeasurementArea area(planOutline({{0, 0}, {2, 0}, {2, 2}}));
    TXMLTag element("content");
    element.setParam("vertex", "1, 1, 1");
    // The vertex given here is ignored because no type says what to build from it, so the three
    // old points stay. The stream behaves differently: a record without outline removes the one
    // the content had.
    area.loadFromXML(nullptr, element);
    ASSERT_NE(area.outline(), nullptr);
    EXPECT_EQ(area.outline()->count(), 3);
    element.setParam("oltype", "TDBNoSuchOutline");
    area.loadFromXML(nullptr, element);
    ASSERT_NE(area.outline(), nullptr);
    EXPECT_EQ(area.outline()->count(), 3);
}

TEST_F(oglContentMeasurement, RecolourAndDefaults) {
    // A point made by the default constructor starts white and opaque.
    ToglContentMeasurementPoint point;
    EXPECT_TRUE(point.color().isColorRGBA({1, 1, 1, 1}, 1e-6));
    EXPECT_TRUE(point.hasData());
    point.setRecolor(nullptr, {0, 1, 0, 1});
    EXPECT_TRUE(point.color().isColorRGBA({0, 1, 0, 1}, 1e-6));
    // Drawing with a given material is not a measurement's business.
    point.render(0, nullptr);
    EXPECT_TRUE(texts().empty());
}

} // namespace
} // namespace vx
