// Route geometry against an independent implementation of docs/route-geometry.md in
// Python: clothoids through scipy's Fresnel integrals, other elements through the closed
// forms of straights and arcs or scipy's quadrature of the heading.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "engine/UMorvexTransformers.h"
#include "engine/binding/object_model.h"
#include "engine/binding/projects.h"
#include "engine/binding/referenced.h"
#include "engine/binding/route.h"
#include "engine/binding/stations.h"
#include "morvex/route/Route.h"
#include "morvex/transformers/Transformers.h"

namespace vx {
namespace {

using test::runPython;
using test::TTempDir;

// The referee. Element lines "el x y h L k0 k1", then its queries:
//   "pt u px py t1x t1y t2x t2y t3x t3y kappa theta" (point, derivatives 1 to 3, curvature,
//   tangent angle at parameter u), "box minx maxx miny maxy n" (the box and n points that
//   must lie in it), "proj qx qy found station offset" (an orthogonal projection).
// Prints the largest error of each kind, and the projection cases it disagrees with.
const char* REFEREE = R"(
import sys
import numpy as np
from scipy.special import fresnel
from scipy.integrate import quad
from scipy.optimize import minimize_scalar
import warnings
from scipy.integrate import IntegrationWarning
warnings.simplefilter("ignore", IntegrationWarning)

class El:
    def __init__(s, v):
        s.x, s.y, s.h, s.L, s.k0, s.k1 = v
        s.c = (s.k1 - s.k0) / s.L
    def heading(s, u): return s.h + s.k0 * u + s.c * u * u / 2
    def kappa(s, u): return s.k0 + s.c * u
    def point(s, u):
        if s.k0 == s.k1:
            if s.k0 == 0:
                return np.array([s.x + u * np.cos(s.h), s.y + u * np.sin(s.h)])
            r = 1 / s.k0
            return np.array([s.x + r * (np.sin(s.heading(u)) - np.sin(s.h)),
                             s.y - r * (np.cos(s.heading(u)) - np.cos(s.h))])
        if s.k0 == 0:
            return s.fresnel_point(u)
        fx = quad(lambda t: np.cos(s.heading(t)), 0, u, epsabs=1e-13, epsrel=1e-14, limit=500)[0]
        fy = quad(lambda t: np.sin(s.heading(t)), 0, u, epsabs=1e-13, epsrel=1e-14, limit=500)[0]
        return np.array([s.x + fx, s.y + fy])
    # Any clothoid as a stretch of the one whose curvature is c v, v = u - u0.
    def fresnel_point(s, u):
        u = np.asarray(u, dtype=float)
        if s.k0 == s.k1:
            return np.array([s.point(v) for v in np.atleast_1d(u)]).T.reshape((2,) + u.shape)
        u0 = -s.k0 / s.c
        a = np.sqrt(np.pi / abs(s.c))
        def F(v):
            S, C = fresnel(v / a)
            return a * C, np.sign(s.c) * a * S
        base = s.h - s.c * u0 * u0 / 2
        x1, y1 = F(u - u0)
        x0, y0 = F(-u0)
        dx, dy = x1 - x0, y1 - y0
        return np.array([s.x + np.cos(base) * dx - np.sin(base) * dy,
                         s.y + np.sin(base) * dx + np.cos(base) * dy])

err = {"point": 0.0, "d1": 0.0, "d2": 0.0, "d3": 0.0, "kappa": 0.0, "theta": 0.0, "box": 0.0,
       "outside": 0.0, "proj": 0.0}
bad = []
el = None
for line in open(sys.argv[1]):
    w = line.split()
    if not w: continue
    v = [float(t) for t in w[1:]]
    if w[0] == "el":
        el = El(v)
    elif w[0] == "pt":
        u = v[0]
        th, k = el.heading(u), el.kappa(u)
        T, N = np.array([np.cos(th), np.sin(th)]), np.array([-np.sin(th), np.cos(th)])
        err["point"] = max(err["point"], np.max(np.abs(el.point(u) - v[1:3])))
        err["d1"] = max(err["d1"], np.max(np.abs(T - v[3:5])))
        err["d2"] = max(err["d2"], np.max(np.abs(k * N - v[5:7])))
        err["d3"] = max(err["d3"], np.max(np.abs(el.c * N - k * k * T - v[7:9])))
        err["kappa"] = max(err["kappa"], abs(k - v[9]))
        err["theta"] = max(err["theta"], abs(th - v[10]))
    elif w[0] == "box":
        us = np.linspace(0, el.L, 10000)
        p = el.fresnel_point(us)
        # Each extreme of the samples refined to the element's own.
        ref = []
        for axis, sign in ((0, 1), (0, -1), (1, 1), (1, -1)):
            i = int(np.argmin(sign * p[axis]))
            lo, hi = us[max(i - 1, 0)], us[min(i + 1, len(us) - 1)]
            r = minimize_scalar(lambda t: sign * el.fresnel_point(t)[axis], bounds=(lo, hi), method="bounded",
                                options={"xatol": 1e-12})
            ref.append(min(sign * el.fresnel_point(r.x)[axis], sign * p[axis][i]) * sign)
        box = [v[0], v[1], v[2], v[3]]
        err["box"] = max(err["box"], abs(box[0] - ref[0]), abs(box[1] - ref[1]), abs(box[2] - ref[2]),
                         abs(box[3] - ref[3]))
        outside = max(box[0] - p[0].min(), p[0].max() - box[1], box[2] - p[1].min(), p[1].max() - box[3], 0)
        err["outside"] = max(err["outside"], outside)
    elif w[0] == "proj":
        q = np.array(v[0:2])
        us = np.linspace(0, el.L, 20001)
        d = np.hypot(*(el.fresnel_point(us) - q[:, None]))
        i = int(np.argmin(d))
        lo, hi = us[max(i - 1, 0)], us[min(i + 1, len(us) - 1)]
        r = minimize_scalar(lambda t: np.hypot(*(el.fresnel_point(t) - q)), bounds=(lo, hi), method="bounded",
                            options={"xatol": 1e-12})
        u = r.x
        ends = min(d[0], d[-1])
        interior = r.fun < ends - 1e-9
        foot = el.fresnel_point(u)
        th = el.heading(u)
        offset = -(q[0] - foot[0]) * np.sin(th) + (q[1] - foot[1]) * np.cos(th)
        if interior != (v[2] == 1):
            bad.append(line.strip())
        elif interior:
            err["proj"] = max(err["proj"], abs(offset - v[4]), abs(u - v[3]) * 1e-3)
for k in err:
    print(k, err[k])
for b in bad:
    print("bad", b)
)";

// Reads what a referee script prints, one "key value" pair a line. rfind with position 0 tests
// only for the prefix "bad"; such lines go to aimBad whole, for the failure message. A line
// without a number after its key adds nothing to the map, so callers check the map's size or fetch
// with at(), which throws on a missing key.
std::map<std::string, double> parseErrors(const std::string& Aoutput, std::vector<std::string>& aimBad) {
    std::map<std::string, double> errors;
    std::istringstream in(Aoutput);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("bad", 0) == 0) {
            aimBad.push_back(line);
            continue;
        }
        std::istringstream words(line);
        std::string key;
        double value = 0;
        if (words >> key >> value)
            errors[key] = value;
    }
    return errors;
}

// Wraps the handle that the C function returns, so the unique_ptr owns the element and releases it
// at the end of the test. The definition is passed by address and need not outlive the call's
// statement, which is why the tests can hand in braced temporaries.
std::unique_ptr<TRouteElement2D> makeElement(const MvxPlanElement& Ae, double AstartStation = 0) {
    return adoptRef<TRouteElement2D>(mvx_RouteElement2D_Create(&Ae, AstartStation));
}

// AstartStation belongs to the first element, and the later stations follow from the lengths. Each
// element brings its own start point and heading, so nothing here makes them join; the tests of
// kinks and gaps depend on that.
std::unique_ptr<TCurve2D> makeCurve(const std::vector<MvxPlanElement>& Aelements, double AstartStation) {
    return adoptRef<TCurve2D>(
        mvx_Curve2D_Create(Aelements.data(), static_cast<int32_t>(Aelements.size()), AstartStation));
}

// Elements joined end to start: a straight, a clothoid into an arc, the arc and a clothoid
// out of it, a reverse arc.
std::vector<MvxPlanElement> joinedElements(double Ax, double Ay, double Aheading) {
    // Columns are length, curvature at the start and curvature at the end; positive curvature
    // turns left. The lengths add up to 490, with boundaries at 0, 120, 200, 350, 430 and 490.
    // Many tests below state these numbers plus their own start station, so a change here has to
    // be carried through to them.
    const std::vector<std::array<double, 3>> shape = {{120, 0, 0},
                                                      {80, 0, 1.0 / 300},
                                                      {150, 1.0 / 300, 1.0 / 300},
                                                      {80, 1.0 / 300, 0},
                                                      {60, -1.0 / 200, -1.0 / 200}};
    std::vector<MvxPlanElement> elements;
    double x = Ax, y = Ay, h = Aheading;
    for (const auto& [length, k0, k1] : shape) {
        elements.push_back({x, y, h, length, k0, k1});
        // The element just added is built for a moment to ask it where and in which direction it
        // ends, and the next one starts there. The joints are therefore as exact as the engine's
        // own end points. Only position and heading run on: the curvature jumps from 0 to -1/200
        // before the last arc.
        auto element = makeElement(elements.back());
        TFloat2d end{};
        element->GetEndPosition(end);
        x = end.x;
        y = end.y;
        // The parameter runs from 0 to the length, so the length gives the heading at the end. The
        // first clothoid, for instance, adds 80 / 300 / 2 = 0.133 rad and the arc after it 150 /
        // 300 = 0.5 rad.
        h = element->GetTangentAngleParameter(length);
    }
    return elements;
}

// Random elements of four kinds, six of each. The engine's answers are written to one text
// together with the questions, and the script judges them all in a single run at the end. The
// fixed seed brings a failing element back on the next run of the same build.
TEST(RouteElements, PointsDerivativesBoxesAndProjectionsAgreeWithTheReferee) {
    std::mt19937_64 random(6917);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    TTempDir dir;
    std::ostringstream queries;
    // 17 significant digits carry a double through text without loss. With the stream's default of
    // 6 the rounding alone would exceed the tolerances below, which go down to 1e-14.
    queries.precision(17);
    int elements = 0;
    for (int kind = 0; kind < 4; ++kind)
        for (int n = 0; n < 6; ++n) {
            // Lengths run from 50 to 1000 m and radii from 150 to 3150 m, to either side. The
            // sharpest long arc turns by 1000 / 150 = 6.7 rad, a little more than a full circle,
            // so extremes in x and y also fall inside elements and not just at their ends.
            const double length = 50 + 950 * unit(random);
            const double k = (unit(random) < 0.5 ? -1 : 1) / (150 + 3000 * unit(random));
            MvxPlanElement e{-500 + 1000 * unit(random),
                             -500 + 1000 * unit(random),
                             2 * std::numbers::pi * unit(random),
                             length,
                             0,
                             0};
            if (kind == 1)
                e.k0 = e.k1 = k; // an arc
            else if (kind == 2)
                e.k1 = k; // a clothoid out of a straight
            else if (kind == 3) {
                e.k0 = k; // a clothoid between two curvatures
                // With k = 1/500 the end curvature is -0.001 + 0.0002 = -0.0008, so the curve
                // passes an inflection. Start and end would be equal only for k = 1/7500, which is
                // flatter than the flattest radius drawn, so this kind stays a clothoid and the
                // type check below holds.
                e.k1 = -k / 2 + 1.0 / 5000;
            }
            // A start station other than 0 keeps station and parameter apart; with 0, a mix-up of
            // the two would go unnoticed.
            const double station = -200 + 400 * unit(random);
            auto element = makeElement(e, station);
            ASSERT_NE(element, nullptr);
            // The type codes are 1 for a straight, 2 for an arc and 3 for a clothoid, whether or
            // not the clothoid begins with curvature 0. A whole curve answers 4, as a later test
            // shows.
            EXPECT_EQ(element->GetElementType(), kind == 0 ? 1 : kind == 1 ? 2 : 3);
            EXPECT_DOUBLE_EQ(element->GetStartStation(), station);
            EXPECT_NEAR(element->GetEndStation(), station + length, 1e-9);
            ++elements;
            queries << "el " << e.x << ' ' << e.y << ' ' << e.heading << ' ' << e.length << ' ' << e.k0 << ' '
                    << e.k1 << '\n';
            for (int i = 0; i < 12; ++i) {
                // The first two queries pin both ends exactly, where clamping and the end formulas
                // matter; the other ten fall anywhere between.
                const double u = i == 0 ? 0 : i == 1 ? length : length * unit(random);
                TFloat2d p{}, d1{}, d2{}, d3{}, byStation{};
                element->EvaluateParameter(p, u);
                element->EvaluateStation(byStation, station + u);
                EXPECT_NEAR(byStation.x, p.x, 1e-9);
                EXPECT_NEAR(byStation.y, p.y, 1e-9);
                // Orders 1 and 3 are asked by parameter and order 2 by station. Station is start
                // plus parameter, so both forms have the same derivatives, and the referee's one
                // formula checks either entry point.
                element->DeriveParameter(d1, u, 1);
                element->DeriveStation(d2, station + u, 2);
                element->DeriveParameter(d3, u, 3);
                // The order of the columns is the order in which the referee indexes them, so both
                // sides have to change together. The tangent angle is compared without taking out
                // full turns: a heading of 6 followed by a left turn of 2 rad has to answer 8, not
                // 1.72.
                queries << "pt " << u << ' ' << p.x << ' ' << p.y << ' ' << d1.x << ' ' << d1.y << ' ' << d2.x
                        << ' ' << d2.y << ' ' << d3.x << ' ' << d3.y << ' '
                        << element->GetCurvatureParameter(u) << ' ' << element->GetTangentAngleParameter(u)
                        << '\n';
                EXPECT_NEAR(element->GetCurvatureStation(station + u), element->GetCurvatureParameter(u),
                            1e-15);
            }
            // The referee tests the box twice. Its sides must match the refined extremes of the
            // element, which rules out a box that is too large, and 10000 sample points must lie
            // within it, which rules out one that is too small.
            const TBBox2d box = element->GetBBox();
            EXPECT_EQ(box.m_state, BBOX_DEFINED);
            queries << "box " << box.minX() << ' ' << box.maxX() << ' ' << box.minY() << ' ' << box.maxY()
                    << '\n';
            // Points near the element: where the nearest point is inside, the orthogonal foot
            // is that point; beyond the start, along the start tangent, there is none.
            TFloat2d start{}, tangent{};
            element->GetStartPosition(start);
            element->DeriveParameter(tangent, 0, 1);
            for (int i = 0; i < 8; ++i) {
                TFloat2d q{};
                // Six points lie up to 30 m in x and y from a spot between 5 % and 95 % of the
                // length. The last two lie 2 to 42 m behind the start and up to 5 m to the side.
                if (i < 6) {
                    TFloat2d on{};
                    element->EvaluateParameter(on, length * (0.05 + 0.9 * unit(random)));
                    q = {on.x + 60 * (unit(random) - 0.5), on.y + 60 * (unit(random) - 0.5)};
                } else {
                    const double back = 2 + 40 * unit(random), side = 10 * (unit(random) - 0.5);
                    // The left normal of a tangent (tx, ty) is (-ty, tx), so a positive side puts
                    // the point to the left of the backward extension of the start tangent.
                    q = {start.x - back * tangent.x - side * tangent.y,
                         start.y - back * tangent.y + side * tangent.x};
                }
                // Both outputs begin at -1, so the zeros expected after a miss show that the call
                // wrote them and did not leave them alone.
                double offset = -1, at = -1;
                const bool found = element->TryProjectToCrossSection(offset, at, q, true);
                // The answer is an absolute station, while the referee counts from the element's
                // start, hence the subtraction. After a miss the last two columns mean nothing:
                // the referee compares only the flag there, and lists the line as bad if it finds
                // a nearest point inside the element that is closer than both ends.
                queries << "proj " << q.x << ' ' << q.y << ' ' << (found ? 1 : 0) << ' ' << (at - station)
                        << ' ' << offset << '\n';
                if (!found) {
                    EXPECT_EQ(offset, 0);
                    EXPECT_EQ(at, 0);
                }
            }
        }
    // The referee's errors start at 0 and are printed even if no query arrived, so small errors
    // alone would not show that anything was tested. This count does.
    ASSERT_EQ(elements, 24);
    std::vector<std::string> bad;
    const auto errors = parseErrors(runPython(REFEREE, {dir.write("queries.txt", queries.str())}), bad);
    ASSERT_EQ(errors.size(), 9u);
    EXPECT_LE(errors.at("point"), 1e-9);
    EXPECT_LE(errors.at("d1"), 1e-12);
    EXPECT_LE(errors.at("d2"), 1e-12);
    EXPECT_LE(errors.at("d3"), 1e-12);
    EXPECT_LE(errors.at("kappa"), 1e-14);
    EXPECT_LE(errors.at("theta"), 1e-11);
    EXPECT_LE(errors.at("box"), 1e-9);
    EXPECT_LE(errors.at("outside"), 1e-9);
    // The referee scales the station's error by 1e-3 before it joins this figure, so the offset
    // must agree to 1e-8 but the station only to 1e-5. Near its minimum the distance hardly
    // changes with the station, so a numeric search finds the foot less sharply than the offset.
    EXPECT_LE(errors.at("proj"), 1e-8);
    // The streamed text is evaluated only if the check fails, and then the list has a first entry;
    // on success front() is not called on the empty vector.
    EXPECT_TRUE(bad.empty()) << bad.front();
}

TEST(RouteElements, KindsRadiiAndClothoidParameter) {
    // The fields are x, y, heading, length, start curvature and end curvature. A negative
    // curvature turns right, and the radius keeps that sign: 1 / (-1/250) = -250.
    auto arc = makeElement({10, 20, 0.3, 100, -1.0 / 250, -1.0 / 250}, 5);
    ASSERT_TRUE(arc->IsType_RouteCircularArc());
    EXPECT_FALSE(arc->IsType_RouteTransition2D());
    auto asArc = arc->AsType_RouteCircularArc();
    ASSERT_NE(asArc, nullptr);
    EXPECT_DOUBLE_EQ(asArc->GetRadius(), -250);
    EXPECT_DOUBLE_EQ(asArc->GetStartRadius(), -250);
    // The centre lies one radius to the right of the start, at the right of every point.
    const TFloat2d centre = asArc->GetCenter();
    // The centre is the start plus radius times the left normal (-sin h, cos h). With the radius
    // -250 both signs flip, which gives x = 10 + 250 sin 0.3 and y = 20 - 250 cos 0.3.
    EXPECT_NEAR(centre.x, 10 + 250 * std::sin(0.3), 1e-9);
    EXPECT_NEAR(centre.y, 20 - 250 * std::cos(0.3), 1e-9);
    TFloat2d p{};
    arc->EvaluateParameter(p, 77);
    EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), 250, 1e-9);

    auto clothoid = makeElement({0, 0, 0, 120, 1.0 / 600, 1.0 / 200});
    auto transition = clothoid->AsType_RouteTransition2D();
    ASSERT_NE(transition, nullptr);
    // The parameter is the root of length over change of curvature: 1/200 - 1/600 = 1/300, so
    // sqrt(120 * 300) = sqrt(36000), about 189.7. The radii at the ends are the reciprocals of the
    // two curvatures.
    EXPECT_NEAR(transition->Clothoide_GetParameter(), std::sqrt(120 / (1.0 / 200 - 1.0 / 600)), 1e-9);
    EXPECT_NEAR(transition->GetStartRadius(), 600, 1e-9);
    EXPECT_NEAR(transition->GetEndRadius(), 200, 1e-9);

    auto line = makeElement({0, 0, 1, 30, 0, 0});
    EXPECT_TRUE(line->IsType_RouteLine2D());
    // A straight has no finite radius and answers 0 for it, so a caller has to treat 0 as "no
    // radius" and not as a very tight curve. Asking for a type that the element is not gives null.
    EXPECT_EQ(line->GetStartRadius(), 0);
    EXPECT_EQ(line->AsType_Curve2D(), nullptr);
    // Invalid definitions make nothing.
    MvxPlanElement bad{0, 0, 0, 0, 0, 0};
    EXPECT_EQ(mvx_RouteElement2D_Create(&bad, 0), 0);
    bad.length = NAN;
    EXPECT_EQ(mvx_RouteElement2D_Create(&bad, 0), 0);
}

// The straight runs from (3, 4) along x for 100 m at stations 1000 to 1100. With heading 0 the
// coordinates come out exactly, which allows plain equality.
TEST(RouteElements, StationsAreClampedAndNonFiniteOnesAnswerNothing) {
    auto element = makeElement({3, 4, 0, 100, 0, 0}, 1000);
    TFloat2d p{9, 9};
    // Station 900 is moved up to 1000 and gives x = 3; station 1500 is moved down to 1100 and
    // gives x = 3 + 100.
    element->EvaluateStation(p, 900);
    EXPECT_EQ(p.x, 3);
    element->EvaluateStation(p, 1500);
    EXPECT_EQ(p.x, 103);
    EXPECT_EQ(element->StationToParameter(2000), 100);
    EXPECT_EQ(element->ParameterToStation(-5), 1000);
    // The point is set to 9 again because 0 is the expected answer. The start of the line is (3,
    // 4), so zeros also tell this answer apart from one clamped to the start.
    p = {9, 9};
    element->EvaluateStation(p, NAN);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    // Infinity is not clamped to the end, unlike the finite station 2000 above; it gives the same
    // 0 as other input that is not finite.
    EXPECT_EQ(element->StationToParameter(INFINITY), 0);
    double offset = 7, station = 7;
    EXPECT_FALSE(element->TryProjectToCrossSection(offset, station, TFloat2d{NAN, 0}, true));
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(station, 0);
    // Beyond the end: no orthogonal foot, but the end is the nearest point.
    EXPECT_FALSE(element->TryProjectToCrossSection(offset, station, TFloat2d{110, 5}, true));
    // The last argument decides whether an orthogonal foot is required. Without it the end (103,
    // 4) is accepted, at station 1100. The offset is measured square to the end tangent, so (110,
    // 5) gives 5 - 4 = 1 and not the distance sqrt(49 + 1) = 7.07.
    EXPECT_TRUE(element->TryProjectToCrossSection(offset, station, TFloat2d{110, 5}, false));
    EXPECT_EQ(station, 1100);
    EXPECT_EQ(offset, 1);
}

TEST(RouteCurves, StationLookUpsAtBoundaries) {
    auto curve = makeCurve(joinedElements(0, 0, 0), 100);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->GetNumElements(), 5);
    EXPECT_EQ(curve->GetElementType(), 4);
    EXPECT_NEAR(curve->GetEndStation(), 100 + 490, 1e-9);
    // A station on a boundary belongs to the element that begins there, so 220 gives 1 while
    // 219.999 gives 0. The curve's end at 590 has no successor and stays with element 4. Stations
    // outside are clamped to the first or last element, and only NaN answers -1.
    struct {
        double station;
        int index;
    } const cases[] = {{50, 0},  {100, 0}, {219.999, 0}, {220, 1},  {300, 2}, {449.99, 2},
                       {450, 3}, {530, 4}, {590, 4},     {1000, 4}, {NAN, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(curve->GetElementIndexAtStation(c.station), c.index) << c.station;
    double start = -1, end = -1;
    curve->GetElementStationRangeAt(start, end, 2);
    EXPECT_DOUBLE_EQ(start, 300);
    EXPECT_DOUBLE_EQ(end, 450);
    // There are five elements, so index 5 is one past the end. Index errors give zeros, also where
    // a single value is returned.
    curve->GetElementStationRangeAt(start, end, 5);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(curve->GetStartStationAt(-1), 0);
    EXPECT_DOUBLE_EQ(curve->GetEndStationAt(4), 590);
    int first = -9, last = -9;
    // The end of the range follows the same boundary rule: 450 is where element 3 begins, so the
    // answer is 1 to 3 although element 3 is only touched.
    EXPECT_TRUE(curve->TryGetElementRangeFromStationRange(first, last, 220, 450));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    // A range wholly beyond the end at 590 finds nothing and sets both indices to -1. It is not
    // clamped, unlike the look-up of a single station above.
    EXPECT_FALSE(curve->TryGetElementRangeFromStationRange(first, last, 600, 700));
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(curve->GetElementAt(5), nullptr);
    EXPECT_EQ(curve->GetElementAt(-1), nullptr);
    // An element handed out keeps its place on the curve.
    auto element = curve->GetElementAt(3);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->IsType_RouteTransition2D());
    EXPECT_DOUBLE_EQ(element->GetStartStation(), 450);
    TFloat2d a{}, b{};
    element->EvaluateStation(a, 480);
    curve->EvaluateStation(b, 480);
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    // The side is false for the arc that turns left (element 2) and true for the one that turns
    // right (element 4). An index outside answers false as well, so false alone does not show that
    // the element exists.
    EXPECT_FALSE(curve->GetDrawSide(2));
    EXPECT_TRUE(curve->GetDrawSide(4));
    EXPECT_FALSE(curve->GetDrawSide(7));
}

TEST(RouteCurves, DiscretizationKeepsBoundariesAndTheDeviation) {
    auto curve = makeCurve(joinedElements(10, -20, 0.4), 0);
    for (double deviation : {0.5, 0.01}) {
        // The range asked for reaches beyond both ends of the curve; the list has to be cut back
        // to 0 and 490.
        auto list = curve->TryCreateDiscretization(-50, 1000, deviation);
        ASSERT_NE(list, nullptr);
        std::vector<double> stations;
        for (int32_t i = 0; i < list->GetNumStations(); ++i)
            stations.push_back(list->GetStationAt(i));
        // Five element starts and the end of the curve are the least a valid list can hold. The
        // loops below also read stations[k - 1] and stations[k], which needs at least two entries.
        ASSERT_GE(stations.size(), 6u);
        EXPECT_EQ(stations.front(), 0);
        EXPECT_NEAR(stations.back(), 490, 1e-9);
        for (size_t i = 1; i < stations.size(); ++i)
            ASSERT_LT(stations[i - 1], stations[i]);
        for (int e = 0; e < 5; ++e) {
            const double boundary = curve->GetStartStationAt(e);
            EXPECT_TRUE(std::any_of(stations.begin(), stations.end(), [&](double As) {
                return std::abs(As - boundary) < 1e-9;
            })) << boundary;
        }
        // Dense samples lie within the deviation of the chord of their interval.
        double worst = 0;
        size_t k = 1;
        for (double s = 0; s <= 490; s += 0.05) {
            // k is the right end of the interval that holds s. s only grows, so k moves forward
            // and does not start over. The test on k + 1 keeps it on the last interval if the
            // final station lies a rounding error below s.
            while (k + 1 < stations.size() && stations[k] < s)
                ++k;
            TFloat2d a{}, b{}, p{};
            curve->EvaluateStation(a, stations[k - 1]);
            curve->EvaluateStation(b, stations[k]);
            curve->EvaluateStation(p, s);
            const double dx = b.x - a.x, dy = b.y - a.y;
            // t is the foot of the sample on the chord, as a fraction of it, clamped so that the
            // distance is to the chord and not to its extension. The strictly growing stations
            // checked above rule out intervals of no length, whose chord would make the divisor 0.
            const double t =
                std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            worst = std::max(worst, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
        }
        EXPECT_LE(worst, deviation) << deviation;
        // On an arc the height over the chord goes with the square of the step, so steps half as
        // long as allowed still reach a quarter of the deviation. The check therefore leaves room
        // for steps down to about half the longest possible and fails for much finer ones.
        EXPECT_GT(worst, deviation / 4) << "the steps are far finer than needed";
    }
    // Without a positive, finite deviation no finite list could be promised, and a range that runs
    // backwards holds no stations; each of these gives null instead of a list.
    EXPECT_EQ(curve->TryCreateDiscretization(0, 100, 0), nullptr);
    EXPECT_EQ(curve->TryCreateDiscretization(0, 100, NAN), nullptr);
    EXPECT_EQ(curve->TryCreateDiscretization(100, 50, 0.1), nullptr);
}

TEST(RouteCurves, TransformedExactlyUnderSimilaritiesAndNilUnderAShear) {
    auto curve = makeCurve(joinedElements(0, 0, 0.2), 50);
    // The matrix turns and scales the plan evenly and leaves z alone, so the axes of the plan keep
    // equal lengths and a right angle. That is what lets straights, arcs and clothoids remain of
    // their kind.
    const double angle = 0.7, scale = 1.5;
    // Column by column: x axis, y axis, z axis, translation.
    const double similarity[16] = {scale * std::cos(angle),
                                   scale * std::sin(angle),
                                   0,
                                   0,
                                   -scale * std::sin(angle),
                                   scale * std::cos(angle),
                                   0,
                                   0,
                                   0,
                                   0,
                                   1,
                                   0,
                                   1000,
                                   -300,
                                   0,
                                   1};
    auto transformer = adoptRef<TMatrixD44Transformer>(mvx_MatrixD44Transformer_Create(similarity));
    auto moved = curve->GetTransformed(transformer->AsType_Transformer().get());
    ASSERT_NE(moved, nullptr);
    ASSERT_TRUE(moved->IsType_Curve2D());
    auto movedCurve = moved->AsType_Curve2D();
    EXPECT_EQ(movedCurve->GetNumElements(), 5);
    // Lengths grow by the scale, so parameter u of the old curve corresponds to 1.5 u on the new
    // one, and curvatures shrink by the same factor. The arc of radius 300 ends up with 450.
    EXPECT_NEAR(moved->GetStationLength(), scale * curve->GetStationLength(), 1e-9);
    for (double u = 0; u <= 490; u += 7) {
        TFloat2d p{}, q{};
        curve->EvaluateParameter(p, u);
        moved->EvaluateParameter(q, scale * u);
        EXPECT_NEAR(q.x, similarity[0] * p.x + similarity[4] * p.y + 1000, 1e-9);
        EXPECT_NEAR(q.y, similarity[1] * p.x + similarity[5] * p.y - 300, 1e-9);
        EXPECT_NEAR(moved->GetCurvatureParameter(scale * u), curve->GetCurvatureParameter(u) / scale, 1e-15);
    }
    // An element stays its kind.
    auto arc = curve->GetElementAt(2);
    auto movedArc = arc->GetTransformed(transformer->AsType_Transformer().get());
    ASSERT_NE(movedArc, nullptr);
    EXPECT_TRUE(movedArc->IsType_RouteCircularArc());
    EXPECT_NEAR(movedArc->GetStartRadius(), 300 * scale, 1e-9);

    // The second column (0.3, 1) adds 0.3 y to x. A circle would become an ellipse, which none of
    // the element kinds can represent, so the answer is null and not an approximation.
    const double shear[16] = {1, 0, 0, 0, 0.3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto shearing = adoptRef<TMatrixD44Transformer>(mvx_MatrixD44Transformer_Create(shear));
    EXPECT_EQ(curve->GetTransformed(shearing->AsType_Transformer().get()), nullptr);
    EXPECT_EQ(curve->GetTransformed(nullptr), nullptr);
    auto events = TEventTransformer::Factory::Get();
    EXPECT_EQ(curve->GetTransformed(events->AsType_Transformer().get()), nullptr);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// The gradient's referee: the tangent polyline with, within T of each vertex, the parabola's
// rise d^2 dg / 4T (d = T - |s - station|) over it. Lines "v station height T", then
// "q s height slope curvature". Prints the largest error of each.
const char* GRADIENT_REFEREE = R"(
import sys
import numpy as np
v, q = [], []
for line in open(sys.argv[1]):
    w = line.split()
    (v if w[0] == "v" else q).append([float(t) for t in w[1:]])
v, q = np.array(v), np.array(q)
s, h, T = v[:, 0], v[:, 1], v[:, 2]
g = np.diff(h) / np.diff(s)
dg = np.concatenate([[0], np.diff(g), [0]])
x = q[:, 0]
seg = np.clip(np.searchsorted(s, x, side="right") - 1, 0, len(g) - 1)
height = h[seg] + g[seg] * (x - s[seg])
slope = g[seg].copy()
curv = np.zeros_like(x)
for i in range(1, len(s) - 1):
    if T[i] == 0: continue
    d = T[i] - np.abs(x - s[i])
    inside = d >= 0
    height[inside] += d[inside] ** 2 * dg[i] / (4 * T[i])
    slope[inside] -= np.sign(x[inside] - s[i]) * d[inside] * dg[i] / (2 * T[i])
    curv[inside] = dg[i] / (2 * T[i])
print("height", np.max(np.abs(height - q[:, 1])))
print("slope", np.max(np.abs(slope - q[:, 2])))
# Curvature only away from the tangent points, where it jumps.
away = np.ones_like(x, dtype=bool)
for i in range(1, len(s) - 1):
    away &= np.abs(np.abs(x - s[i]) - T[i]) > 1e-6
print("curvature", np.max(np.abs(curv - q[:, 3])[away]))
)";

std::unique_ptr<TGradientePolyline> makeGradient() {
    return adoptRef<TGradientePolyline>(mvx_Object_Create(MVX_CLASS_TGradientePolyline));
}

// Ten vertices with random heights and tangent lengths, checked in three ways: the vertices as
// stored, 2000 random stations against the referee, and the joints between neighbouring elements.
TEST(RouteGradients, HeightsSlopesAndCurvatureAgreeWithTheReferee) {
    std::mt19937_64 random(6918);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto gradient = makeGradient();
    ASSERT_NE(gradient, nullptr);
    std::vector<double> stations{1000};
    for (int i = 0; i < 9; ++i)
        stations.push_back(stations.back() + 120 + 400 * unit(random));
    // Added out of order: the gradient keeps them in station order.
    std::vector<double> heights(stations.size());
    // The test i-- > 0 compares first and then decrements, so the loop visits 9 down to 0 without
    // the unsigned index wrapping. Every vertex thus arrives in front of the ones already there,
    // and afterwards index i has to mean stations[i] again.
    for (size_t i = stations.size(); i-- > 0;) {
        heights[i] = 300 + 40 * unit(random);
        gradient->AddVertex(stations[i], heights[i]);
    }
    ASSERT_EQ(gradient->GetNumVertices(), 10);
    TTempDir dir;
    std::ostringstream out;
    out.precision(17);
    for (int32_t i = 0; i < 10; ++i) {
        TFloat2d position{};
        gradient->GetVertexPositionAt(position, i);
        EXPECT_EQ(position.x, stations[i]);
        EXPECT_EQ(position.y, heights[i]);
        double tangent = 0;
        if (i > 0 && i < 9) {
            // A tangent takes at most 45 % of the shorter neighbouring gap. Two neighbours then
            // use at most 90 % of the gap between them, so their curves cannot overlap and a piece
            // of straight remains. The first and last vertex keep tangent 0.
            const double room = std::min(stations[i] - stations[i - 1], stations[i + 1] - stations[i]);
            tangent = 0.45 * room * unit(random);
            gradient->SetTangentialLength(i, tangent);
        }
        EXPECT_EQ(gradient->GetTangentialLength(i), tangent);
        out << "v " << stations[i] << ' ' << heights[i] << ' ' << tangent << '\n';
    }
    auto curve = gradient->GetCurve();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetStartStation(), stations.front());
    EXPECT_NEAR(curve->GetEndStation(), stations.back(), 1e-9);
    for (int k = 0; k < 2000; ++k) {
        const double s = stations.front() + (stations.back() - stations.front()) * unit(random);
        out << "q " << s << ' ' << curve->EvaluateStation(s) << ' ' << curve->GetSlope(s) << ' '
            << curve->DeriveStation(s, 2) << '\n';
        // Order 0 is the height, 1 the slope and 2 the curvature. Straights and parabolas have no
        // third derivative, so order 3 is exactly 0. The first two are compared for equality,
        // since both calls should arrive at the very same value.
        ASSERT_EQ(curve->DeriveStation(s, 1), curve->GetSlope(s));
        ASSERT_EQ(curve->DeriveStation(s, 0), curve->EvaluateStation(s));
        ASSERT_EQ(curve->DeriveStation(s, 3), 0);
    }
    std::vector<std::string> bad;
    const auto errors = parseErrors(runPython(GRADIENT_REFEREE, {dir.write("gradient.txt", out.str())}), bad);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_LE(errors.at("height"), 1e-9);
    EXPECT_LE(errors.at("slope"), 1e-12);
    EXPECT_LE(errors.at("curvature"), 1e-12);

    // Heights and slopes run on across every tangent point.
    ASSERT_GE(curve->GetNumElements(), 17);
    for (int32_t i = 0; i + 1 < curve->GetNumElements(); ++i) {
        auto a = curve->GetElementAt(i);
        auto b = curve->GetElementAt(i + 1);
        double aStart = 0, aEnd = 0, bStart = 0, bEnd = 0;
        curve->GetElementStationDomain(aStart, aEnd, i);
        curve->GetElementStationDomain(bStart, bEnd, i + 1);
        ASSERT_NEAR(aEnd, bStart, 1e-9);
        EXPECT_NEAR(a->EvaluateStation(aEnd), b->EvaluateStation(bStart), 1e-9) << i;
        EXPECT_NEAR(a->GetSlope(aEnd), b->GetSlope(bStart), 1e-12) << i;
        // Exactly one of two neighbours is a parabola: with the tangents kept apart above,
        // straights and parabolas alternate along the whole gradient.
        EXPECT_NE(a->IsType_RouteParabel(), b->IsType_RouteParabel()) << i;
    }
}

TEST(RouteGradients, RadiusTangentAndVertexDistanceRelations) {
    auto gradient = makeGradient();
    // A sag from -2 % to +3 % and a crest from +3 % to -1 %.
    gradient->AddVertex(0, 100);
    // The slopes are -10 / 500 = -0.02, 15 / 500 = 0.03 and -6 / 600 = -0.01. The changes at the
    // inner vertices are therefore +0.05 and -0.04, and the checks below rest on these two.
    gradient->AddVertex(500, 90);
    gradient->AddVertex(1000, 105);
    gradient->AddVertex(1600, 99);
    gradient->SetTangentialLength(1, 100);
    gradient->SetTangentialLength(2, 80);
    // The radius is twice the tangent length over the change of slope: 200 / 0.05 = 4000 for the
    // sag and 160 / -0.04 = -4000 for the crest, so its sign tells one from the other. The
    // distance from vertex to curve is T squared over 2 R: 1.25 and 0.8.
    EXPECT_NEAR(gradient->GetOrientedHalbmesser(1), 2 * 100 / 0.05, 1e-9);
    EXPECT_NEAR(gradient->GetOrientedHalbmesser(2), -2 * 80 / 0.04, 1e-9);
    EXPECT_NEAR(gradient->GetVertexToParabelDistance(1), 100.0 * 100 / (2 * 4000), 1e-12);
    EXPECT_NEAR(gradient->GetVertexToParabelDistance(2), 80.0 * 80 / (2 * 4000), 1e-12);
    // The first vertex has no change of slope and index 4 does not exist; both answer 0.
    EXPECT_EQ(gradient->GetOrientedHalbmesser(0), 0);
    EXPECT_EQ(gradient->GetOrientedHalbmesser(4), 0);
    // The curve passes the vertex at the distance, above a sag and below a crest.
    auto curve = gradient->GetCurve();
    EXPECT_NEAR(curve->EvaluateStation(500), 90 + 1.25, 1e-12);
    EXPECT_NEAR(curve->EvaluateStation(1000), 105 - 0.8, 1e-12);
    double radius = 0;
    // The sag's curve covers 500 +- 100, so station 450 lies on it. Station 700 lies on the
    // straight between 600 and 920, where there is no radius: the call returns false and sets the
    // output to 0.
    EXPECT_TRUE(gradient->TryGetHalbmesser(radius, 450));
    EXPECT_NEAR(radius, 4000, 1e-9);
    EXPECT_FALSE(gradient->TryGetHalbmesser(radius, 700));
    EXPECT_EQ(radius, 0);
    EXPECT_FALSE(gradient->TryGetHalbmesser(radius, NAN));
    // The sag's parabola: its lowest point where the slope -2 % + t / R is 0.
    const int32_t sag = curve->TryGetElementIndexAtStation(450);
    auto parabola = curve->GetElementAt(sag)->AsType_RouteParabel();
    ASSERT_NE(parabola, nullptr);
    EXPECT_NEAR(parabola->GetHalbmesser(), 4000, 1e-9);
    const double t = 0.02 * 4000;
    // The curve starts at station 400 with height 100 - 0.02 * 400 = 92. Its slope reaches 0 after
    // 80 m, at station 480, with the height 92 - 1.6 + 0.8 = 91.2. So this vertex is the
    // parabola's own lowest point, not the vertex of the polyline at 500.
    EXPECT_NEAR(parabola->GetVertexHeight(), 92 - 0.02 * t + t * t / (2 * 4000), 1e-9);
    EXPECT_NEAR(parabola->GetSlope(400 + t), 0, 1e-15);
    double start = 0, end = 0;
    EXPECT_TRUE(gradient->TryGetStationDomain(start, end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1600);
    int first = 0, last = 0;
    // Only vertices whose own station lies in the range count: 500 and 1000, though the curve
    // around the first one begins at 400.
    EXPECT_TRUE(gradient->TryGetVertexRangeForStationRange(first, last, 400, 1200));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    EXPECT_FALSE(gradient->TryGetVertexRangeForStationRange(first, last, 1700, 1800));
    EXPECT_EQ(first, -1);
    // Before the start this look-up answers -1, where the one on plan curves clamps to the first
    // element. The end station itself still belongs to the last element.
    EXPECT_EQ(curve->TryGetElementIndexAtStation(-1), -1);
    EXPECT_EQ(curve->TryGetElementIndexAtStation(1600), curve->GetNumElements() - 1);
    // Refused values change nothing.
    EXPECT_EQ(gradient->AddVertex(NAN, 1), -1);
    gradient->SetTangentialLength(1, -5);
    gradient->SetTangentialLength(9, 5);
    EXPECT_EQ(gradient->GetTangentialLength(1), 100);
    EXPECT_EQ(gradient->GetNumVertices(), 4);
    TFloat2d position{7, 7};
    gradient->GetVertexPositionAt(position, 4);
    EXPECT_EQ(position.x, 0);
    EXPECT_EQ(position.y, 0);
}

// Each row sets the four tangent lengths and states the five answers for one vertex. In these rows
// the element flag is true exactly when the other four are: room to the left, room to the right,
// tangent length and radius.
TEST(RouteGradients, VertexChecksAsATable) {
    struct {
        // Between vertices 1 and 2 lie 500 m, so tangents of 300 and 250 overlap. A sag tangent of
        // 10 gives the radius 20 / 0.05 = 400, below 1000, and is itself below 30. A crest tangent
        // of 450 fits its neighbours but gives 900 / 0.04 = 22500, above 20000. A tangent of 0
        // means no curve, so the least length of 30 does not apply.
        const char* what;
        int32_t vertex;
        double tangents[4];
        bool left, right, element, tangent, radius;
    } const cases[] = {
        {"a fitting sag", 1, {0, 100, 80, 0}, true, true, true, true, true},
        {"a fitting crest", 2, {0, 100, 80, 0}, true, true, true, true, true},
        {"tangents overlapping to the right", 1, {0, 300, 250, 0}, true, false, false, true, true},
        {"the overlapping neighbour", 2, {0, 300, 250, 0}, false, true, false, true, true},
        {"sag radius below the least", 1, {0, 10, 0, 0}, true, true, false, false, false},
        {"crest radius above the largest", 2, {0, 0, 450, 0}, true, true, false, true, false},
        {"no curve at all", 1, {0, 0, 0, 0}, true, true, true, true, true},
        {"a curve at the first vertex", 0, {20, 0, 0, 0}, false, false, false, false, false},
        {"a plain last vertex", 3, {0, 0, 0, 0}, true, true, true, true, true},
        {"outside", 4, {0, 0, 0, 0}, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        auto gradient = makeGradient();
        gradient->AddVertex(0, 100);
        gradient->AddVertex(500, 90);
        gradient->AddVertex(1000, 105);
        gradient->AddVertex(1600, 99);
        auto settings = gradient->GetSettings();
        ASSERT_NE(settings, nullptr);
        // Sags from 1000 m, crests from 1000 to 20000 m; tangents of sags from 30 m.
        settings->SetValidHalbmesser(1000, 1e6, 1000, 20000);
        settings->SetValidTangentLengths(30, 0);
        for (int32_t i = 0; i < 4; ++i)
            gradient->SetTangentialLength(i, c.tangents[i]);
        // The outputs start as the opposite of what is expected, so a flag that the call fails to
        // write shows up as an error.
        bool left = !c.left, right = !c.right, element = !c.element, tangent = !c.tangent, radius = !c.radius;
        gradient->IsVertexValid(left, right, element, tangent, radius, c.vertex);
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(right, c.right) << c.what;
        EXPECT_EQ(element, c.element) << c.what;
        EXPECT_EQ(tangent, c.tangent) << c.what;
        EXPECT_EQ(radius, c.radius) << c.what;
    }
    // The settings are the gradient's own: a second look sees the first one's change.
    auto gradient = makeGradient();
    gradient->GetSettings()->SetValidTangentLengths(12, 34);
    double sag = 0, crest = 0;
    gradient->GetSettings()->GetValidTangentLengths(sag, crest);
    EXPECT_EQ(sag, 12);
    EXPECT_EQ(crest, 34);
}

// Raises every height by 1 m and notes the axis it was given.
struct TRaise {
    int calls = 0;
    double axisLength = 0;
    // Station and height come as pointers, so what the handler writes becomes the vertex's new
    // value. This one leaves the station as it is.
    void onTransform(double* Astation, double* Aheight, const TRouteElement2D& Aachse) {
        ++calls;
        *Aheight += 1;
        axisLength = Aachse.GetStationLength();
        (void)Astation;
    }
};

TEST(RouteGradients, EventTransformerHandlersChangeEveryVertex) {
    auto gradient = makeGradient();
    gradient->AddVertex(0, 100);
    gradient->AddVertex(500, 90);
    gradient->AddVertex(1000, 105);
    auto events =
        adoptRef<TGradienteEventTransformer>(mvx_Object_Create(MVX_CLASS_TGradienteEventTransformer));
    ASSERT_NE(events, nullptr);
    auto transformer = events->AsType_GradienteTransformer();
    ASSERT_NE(transformer, nullptr);
    EXPECT_TRUE(transformer->IsType_GradienteEventTransformer());
    auto axis = makeElement({0, 0, 0, 1200, 0, 0});
    TRaise raise;
    // The same handler is registered twice and is then called twice for each vertex: 3 vertices
    // make 6 calls and raise every height by 2.
    events->OnTransform_AddHandler(methodOf<&TRaise::onTransform>(&raise));
    events->OnTransform_AddHandler(methodOf<&TRaise::onTransform>(&raise));
    gradient->Transform(axis.get(), transformer.get());
    EXPECT_EQ(raise.calls, 6);
    EXPECT_EQ(raise.axisLength, 1200);
    // One removal takes away one registration, so the next pass makes 3 calls, 9 in all, and adds
    // 1 more: 100 ends at 103. The freshly built methodOf value matches the registered one, so no
    // handle needs to be kept.
    events->OnTransform_RemHandler(methodOf<&TRaise::onTransform>(&raise));
    gradient->Transform(axis.get(), transformer.get());
    EXPECT_EQ(raise.calls, 9);
    const double expected[] = {103, 93, 108};
    for (int32_t i = 0; i < 3; ++i) {
        TFloat2d position{};
        gradient->GetVertexPositionAt(position, i);
        EXPECT_EQ(position.y, expected[i]) << i;
    }
    // A gradient transformer that hands out no events maps nothing.
    events->OnTransform_RemHandler(methodOf<&TRaise::onTransform>(&raise));
    auto plain = adoptRef<TGradienteTransformer>(mvx_Object_Create(MVX_CLASS_TGradienteTransformer));
    gradient->Transform(axis.get(), plain.get());
    EXPECT_EQ(raise.calls, 9);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// Station equations, modelled independently: each line "e intern incoming outgoing" or
// "x internal external" (GetExternal) or "i external found internal" (TryGetInternal).
// Prints the number of disagreements and the largest error.
const char* EQUATION_REFEREE = R"(
import sys
E, X, I = [], [], []
for line in open(sys.argv[1]):
    w = line.split()
    v = [float(t) for t in w[1:]]
    {"e": E, "x": X, "i": I}[w[0]].append(v)
E.sort()
def external(s):
    best = None
    for i, (a, inc, out) in enumerate(E):
        if s >= a: best = out + (s - a)
    return best if best is not None else E[0][1] - (E[0][0] - s)
def internal(x):
    hits = []
    if x < E[0][1]: hits.append(E[0][0] - (E[0][1] - x))
    for k, (a, inc, out) in enumerate(E):
        end = E[k + 1][0] if k + 1 < len(E) else float("inf")
        if out <= x < out + (end - a): hits.append(a + (x - out))
    return min(hits) if hits else None
wrong, err, gaps, overlaps = 0, 0.0, 0, 0
for s, e in X:
    err = max(err, abs(external(s) - e))
for x, found, s in I:
    ref = internal(x)
    if (ref is None) != (found == 0):
        wrong += 1
    elif ref is not None:
        err = max(err, abs(ref - s))
        overlaps += sum(1 for a, inc, out in E if out <= x < inc)
    else:
        gaps += 1
print("wrong", wrong)
print("error", err)
print("gaps", gaps)
print("overlaps", overlaps)
)";

// Builds five random tables of six equations and asks each for 300 stations in both directions.
// Every table gets its own run of the referee, so a failure names the table.
TEST(RouteStations, StationEquationsAgreeWithTheModel) {
    std::mt19937_64 random(6919);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    TTempDir dir;
    for (int table = 0; table < 5; ++table) {
        auto equations =
            adoptRef<TExternalStationContainer>(mvx_Object_Create(MVX_CLASS_TExternalStationContainer));
        std::ostringstream lines;
        lines.precision(17);
        // The variable external holds the difference between external and internal station on the
        // current stretch, not a station. It starts at 1000 times the table's number, and each
        // equation replaces it.
        double intern = 0, external = 1000 * table;
        for (int k = 0; k < 6; ++k) {
            intern += 100 + 500 * unit(random);
            // The incoming value continues the stretch before. With table 0 and a first equation
            // at 300, incoming is 300; an outgoing value of 340 makes the difference 40, and a
            // next equation at 700 then comes in with 740. Steps are at most 85 while stretches
            // are at least 100 long, so an overlap reaches back only into the stretch just before.
            const double incoming = external + intern;
            // Alternately a gap (the stationing jumps ahead) and an overlap (it steps back).
            const double outgoing = incoming + (k % 2 == 0 ? 1 : -1) * (5 + 80 * unit(random));
            EXPECT_GE(equations->Add(intern, incoming, outgoing), 0);
            external = outgoing - intern;
            lines << "e " << intern << ' ' << incoming << ' ' << outgoing << '\n';
        }
        ASSERT_EQ(equations->GetNumEntries(), 6);
        for (int q = 0; q < 300; ++q) {
            // The queries reach 200 m beyond the first start and past the last equation, so the
            // continuation of the outer stretches is tested as well.
            const double s = -200 + (intern + 400) * unit(random);
            lines << "x " << s << ' ' << equations->GetExternal(s) << '\n';
            const double x = 1000 * table - 200 + (intern + 600) * unit(random);
            double internal = -1;
            const bool found = equations->TryGetInternal(internal, x);
            lines << "i " << x << ' ' << (found ? 1 : 0) << ' ' << internal << '\n';
            if (!found) {
                EXPECT_EQ(internal, 0);
            }
        }
        const auto errors = [&] {
            std::vector<std::string> bad;
            return parseErrors(runPython(EQUATION_REFEREE, {dir.write("equations.txt", lines.str())}), bad);
        }();
        // An external station in an overlap occurs twice, and the smaller internal one is
        // expected. If an equation at internal station a steps back from 500 to 450, then 470 lies
        // at a - 30 and at a + 20, and the answer is a - 30.
        EXPECT_EQ(errors.at("wrong"), 0) << table;
        EXPECT_LE(errors.at("error"), 1e-9) << table;
        // Agreement would mean little if the random stations had missed the special cases. These
        // two counts make sure that at least one query fell into a gap, where nothing may be
        // found, and one into an overlap.
        EXPECT_GT(errors.at("gaps"), 0) << "the table has no queried gap";
        EXPECT_GT(errors.at("overlaps"), 0) << "the table has no queried overlap";
    }
}

TEST(RouteStations, EquationEntriesAndIndices) {
    auto equations =
        adoptRef<TExternalStationContainer>(mvx_Object_Create(MVX_CLASS_TExternalStationContainer));
    // Add returns the index at which the entry was placed. The second entry lies before the first
    // and so also gets index 0, which moves the entry for 500 to index 1. A station that is not a
    // number is refused with -1.
    EXPECT_EQ(equations->Add(500, 500, 520), 0);
    EXPECT_EQ(equations->Add(200, 200, 190), 0);
    EXPECT_EQ(equations->Add(NAN, 0, 0), -1);
    EXPECT_EQ(equations->TryFindInternal(500), 1);
    EXPECT_EQ(equations->TryFindInternal(501), -1);
    // Entries stay sorted by their internal station, so moving the first one from 200 to 800 puts
    // it behind 500 and returns its new index 1. Indices obtained earlier are no longer good after
    // such a call.
    EXPECT_EQ(equations->SetInternalAt(0, 800), 1);
    EXPECT_EQ(equations->SetInternalAt(5, 800), -1);
    double a = 9, b = 9, c = 9;
    equations->GetAt(a, b, c, 1);
    EXPECT_EQ(a, 800);
    EXPECT_EQ(b, 200);
    EXPECT_EQ(c, 190);
    equations->GetAt(a, b, c, 2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    equations->SetOutgoingAt(1, 800);
    equations->RemoveAt(0);
    EXPECT_EQ(equations->GetNumEntries(), 1);
    // The remaining entry sits at 800 and goes out with 800, so 900 gives 800 + (900 - 800) = 900;
    // its incoming value of 200 plays no part beyond it. Without entries, internal and external
    // stations are the same.
    EXPECT_DOUBLE_EQ(equations->GetExternal(900), 900);
    equations->Clear();
    EXPECT_EQ(equations->GetNumEntries(), 0);
    EXPECT_EQ(equations->GetExternal(123), 123);
}

std::unique_ptr<TStationItem> makeItem(double Astation) {
    auto item = adoptRef<TStationItem>(mvx_Object_Create(MVX_CLASS_TStationItem));
    item->SetStation(Astation);
    return item;
}

// An axis of a straight, a left arc and a straight, and the axis 5 m to its left.
std::vector<MvxPlanElement> lineArcLine(double Aoffset) {
    // An axis offset to the left lies nearer to the centre of a left arc, so the radius falls from
    // 200 to 195 for an offset of 5. Centre (300, 200) and turn stay the same, and the arc's
    // length becomes 195 * 0.8 = 156 instead of 160.
    const double r = 200 - Aoffset;
    const double turn = 0.8;
    const double x1 = 300, y1 = Aoffset;
    const double cx = 300, cy = 200;
    // Seen from the centre, the arc starts straight below, so after the turn its end is the centre
    // plus r (sin turn, -cos turn). The second straight leaves from there with the turn as its
    // heading.
    const double x2 = cx + r * std::sin(turn), y2 = cy - r * std::cos(turn);
    return {{0, Aoffset, 0, 300, 0, 0}, {x1, y1, 0, r * turn, 1 / r, 1 / r}, {x2, y2, turn, 250, 0, 0}};
}

TEST(RouteStations, ContainersFollowTheStartStationAndRigidTransforms) {
    auto curve = makeCurve(joinedElements(0, 0, 0.3), 1000);
    auto route = adoptRef<TRoutePas>(mvx_RoutePas_Create(refOf(curve.get())));
    ASSERT_NE(route, nullptr);
    auto axis = route->GetAchse();
    ASSERT_NE(axis, nullptr);
    auto container = adoptRef<TStationContainer>(mvx_Object_Create(MVX_CLASS_TStationContainer));
    std::vector<std::unique_ptr<TStationItem>> items;
    for (double s : {1000.0, 1100.0, 1237.5, 1450.0, 1490.0}) {
        items.push_back(makeItem(s));
        // The container refers to the same items that the vector keeps, so the stations it moves
        // can be read through the vector. The null added after the loop is ignored and the count
        // stays 5.
        container->Add(items.back().get());
    }
    container->Add(nullptr);
    ASSERT_EQ(container->GetNumStations(), 5);
    axis->AttachStationContainer(container.get());
    axis->GetExternalStations()->Add(1200, 1200, 1250);
    // Fetches the curve anew on each call, since the axis is changed between calls, and places
    // each item by its current station. Comparing the points tells whether items and axis moved
    // together.
    auto positions = [&] {
        std::vector<TFloat2d> points;
        auto now = axis->GetCurve();
        for (const auto& item : items) {
            TFloat2d p{};
            now->EvaluateStation(p, item->GetStation());
            points.push_back(p);
        }
        return points;
    };
    const std::vector<TFloat2d> before = positions();

    // Every station moves by 3000 - 1000 = 2000, in the attached container and in the table of
    // station equations alike: 1237.5 becomes 3237.5 and 1200 becomes 3200. The points on the
    // ground must not move.
    axis->SetStartStation(3000);
    EXPECT_EQ(axis->GetStartStation(), 3000);
    EXPECT_NEAR(axis->GetEndStation(), 3490, 1e-9);
    EXPECT_DOUBLE_EQ(items[2]->GetStation(), 3237.5);
    double intern = 0, incoming = 0, outgoing = 0;
    axis->GetExternalStations()->GetAt(intern, incoming, outgoing, 0);
    EXPECT_DOUBLE_EQ(intern, 3200);
    const std::vector<TFloat2d> shifted = positions();
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_NEAR(shifted[i].x, before[i].x, 1e-9);
        EXPECT_NEAR(shifted[i].y, before[i].y, 1e-9);
    }

    // A turn and a shift: stations stay, positions turn with the axis.
    const double angle = -1.1;
    const double rigid[16] = {std::cos(angle),
                              std::sin(angle),
                              0,
                              0,
                              -std::sin(angle),
                              std::cos(angle),
                              0,
                              0,
                              0,
                              0,
                              1,
                              0,
                              5000,
                              7000,
                              0,
                              1};
    auto transformer = adoptRef<TMatrixD44Transformer>(mvx_MatrixD44Transformer_Create(rigid));
    route->Transform(transformer->AsType_Transformer().get(), true);
    EXPECT_DOUBLE_EQ(items[2]->GetStation(), 3237.5);
    const std::vector<TFloat2d> turned = positions();
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_NEAR(turned[i].x, rigid[0] * before[i].x + rigid[4] * before[i].y + 5000, 1e-9);
        EXPECT_NEAR(turned[i].y, rigid[1] * before[i].x + rigid[5] * before[i].y + 7000, 1e-9);
    }
    // A detached container stays where it is.
    axis->DetachStationContainer(container.get());
    // The axis goes back to 0 while the item keeps 3237.5, since the container no longer follows.
    // Its five stations are still those from 3000 on, so removing the first leaves 3100 in front.
    axis->SetStartStation(0);
    EXPECT_DOUBLE_EQ(items[2]->GetStation(), 3237.5);
    container->RemoveAt(0);
    EXPECT_EQ(container->GetNumStations(), 4);
    EXPECT_EQ(container->GetStationAt(4), nullptr);
    EXPECT_DOUBLE_EQ(container->GetStationAt(0)->GetStation(), 3100);
}

// numpy's foot points of points on the parallel axis: lines "l x y heading length" or
// "a cx cy r start_angle turn" (a left arc) in order, then "p x y"; prints each station.
const char* FOOT_REFEREE = R"(
import sys
import numpy as np
parts, points = [], []
for line in open(sys.argv[1]):
    w = line.split()
    (points if w[0] == "p" else parts).append((w[0], np.array([float(t) for t in w[1:]])))
for _, p in points:
    best, station, start = np.inf, 0.0, 0.0
    for kind, v in parts:
        if kind == "l":
            o, d = v[0:2], np.array([np.cos(v[2]), np.sin(v[2])])
            t = np.clip(np.dot(p - o, d), 0, v[3])
            dist, length = np.linalg.norm(p - (o + t * d)), v[3]
        else:
            c, r, a0, turn = v[0:2], v[2], v[3], v[4]
            a = np.clip(np.arctan2(p[1] - c[1], p[0] - c[0]) - a0, 0, turn)
            foot = c + r * np.array([np.cos(a0 + a), np.sin(a0 + a)])
            dist, t, length = np.linalg.norm(p - foot), r * a, r * turn
        if dist < best:
            best, station = dist, start + t
        start += length
    print(repr(station))
)";

TEST(RouteStations, ATransformToAParallelAxisUsesFootPoints) {
    auto oldAxis = makeCurve(lineArcLine(0), 100);
    const std::vector<MvxPlanElement> parallel = lineArcLine(5);
    auto newAxis = makeCurve(parallel, 100);
    auto container = adoptRef<TStationContainer>(mvx_Object_Create(MVX_CLASS_TStationContainer));
    std::vector<std::unique_ptr<TStationItem>> items;
    std::ostringstream lines;
    lines.precision(17);
    // The parallel axis once more in the referee's terms: the arc by centre, radius 195, start
    // angle (straight below the centre, -pi / 2) and turn. These numbers repeat lineArcLine(5) and
    // have to change with it.
    lines << "l 0 5 0 300\na 300 200 195 " << -std::numbers::pi / 2 << " 0.8\nl " << parallel[2].x << ' '
          << parallel[2].y << " 0.8 250\n";
    // Items every 23.7 m along the old axis, whose length is 300 + 160 + 250 = 710. The referee
    // gets the old position of each, taken before the transform, and answers in the same order.
    for (double s = 100; s <= 100 + 300 + 160 + 250; s += 23.7) {
        items.push_back(makeItem(s));
        container->Add(items.back().get());
        TFloat2d p{};
        oldAxis->EvaluateStation(p, s);
        lines << "p " << p.x << ' ' << p.y << '\n';
    }
    container->Transform(oldAxis->AsType_RouteElement2D().get(), newAxis->AsType_RouteElement2D().get(),
                         nullptr);
    TTempDir dir;
    std::istringstream expected(runPython(FOOT_REFEREE, {dir.write("axes.txt", lines.str())}));
    for (const auto& item : items) {
        double station = 0;
        ASSERT_TRUE(expected >> station);
        // The referee counts from the beginning of the new axis, which has start station 100.
        EXPECT_NEAR(item->GetStation(), 100 + station, 1e-9);
    }
    // On the arc, 5 m inside, the stations close up by 195 / 200.
    EXPECT_NEAR(items[13]->GetStation() - 400, (100 + 13 * 23.7 - 400) * 195 / 200, 1e-9);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// The local curve is released when this returns, and the tests go on using the route, so the route
// has to hold on to what it needs of the curve by itself.
std::unique_ptr<TRoutePas> makeRoute(const std::vector<MvxPlanElement>& Aelements, double AstartStation) {
    auto curve = makeCurve(Aelements, AstartStation);
    return adoptRef<TRoutePas>(mvx_RoutePas_Create(refOf(curve.get())));
}

TEST(RouteAxes, C1ConnectionOfJoinedAndKinkedCurves) {
    // The route is a temporary that is gone after this statement; the axis taken from it stays
    // usable on its own.
    auto joined = makeRoute(joinedElements(0, 0, 0.5), 0)->GetAchse();
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(joined->IsC1Connected(i)) << i;
    EXPECT_FALSE(joined->IsC1Connected(5));
    EXPECT_FALSE(joined->IsC1Connected(-1));
    std::vector<MvxPlanElement> kinked = joinedElements(0, 0, 0.5);
    kinked[2].heading += 0.01; // kinks where the arc starts and so where it ends
    kinked[4].x += 0.5;        // a gap before the reverse arc
    auto axis = makeRoute(kinked, 0)->GetAchse();
    // Index i stands for the joint between element i and the next one. Turning the arc breaks
    // joints 1 and 2 and shifting the reverse arc breaks joint 3. The last element has no
    // successor and counts as connected. A jump in curvature alone, as at joint 3 of the unchanged
    // curve, is no break.
    const bool expected[] = {true, false, false, false, true};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(axis->IsC1Connected(i), expected[i]) << i;
    EXPECT_FALSE(axis->HasReadonlySegments());
    // The text starts with content, so the empty result shows that the call clears it when there
    // is nothing to convert.
    std::string changes = "old";
    axis->ConvertReadonlyToPolylineSegments(changes);
    EXPECT_EQ(changes, "");
}

TEST(RouteAxes, InvalidScopeOverDesignedCases) {
    // The scope is one span from the first to the last element that breaks a rule, so it can
    // include sound ones between: a least radius of 350 reports 2 to 4, although element 3 is a
    // clothoid. Clothoid 1 ends at radius 300 and is still not reported. At 100 km/h, 6 s take
    // 166.7 m, longer than any element; at 60 km/h, 3 s take 50 m, shorter than all of them.
    struct {
        const char* what;
        bool kink;
        double minRadius, velocity, passage;
        int32_t start, end;
        bool entirely;
    } const cases[] = {
        {"every rule kept", false, 0, 0, 0, -1, -1, false},
        {"kinks at both ends of the arc", true, 0, 0, 0, 1, 2, false},
        {"the reverse arc tighter than allowed", false, 250, 0, 0, 4, 4, false},
        {"both arcs tighter than allowed", false, 350, 0, 0, 2, 4, false},
        {"kinks and arcs", true, 350, 0, 0, 1, 4, false},
        {"too short to pass at 100 km/h in 6 s", false, 0, 100, 6, 0, 4, true},
        {"long enough at 60 km/h in 3 s", false, 0, 60, 3, -1, -1, false},
    };
    for (const auto& c : cases) {
        std::vector<MvxPlanElement> elements = joinedElements(0, 0, 0);
        if (c.kink)
            elements[2].heading += 0.01;
        auto route = makeRoute(elements, 0);
        // The settings belong to the axis, so values set through this object take effect on the
        // route without being handed back.
        auto settings = route->GetAchse()->GetSettings();
        settings->SetValidRadii(c.minRadius, 1e5);
        settings->SetVelocity(c.velocity);
        settings->SetMinElementPassageTime(c.passage);
        auto scope = route->GetInvalidScope();
        ASSERT_NE(scope, nullptr);
        EXPECT_EQ(scope->IsEmpty(), c.start < 0) << c.what;
        EXPECT_EQ(scope->GetStartIndex(), c.start) << c.what;
        EXPECT_EQ(scope->GetEndIndex(), c.end) << c.what;
        EXPECT_EQ(scope->IsEntirely(), c.entirely) << c.what;
        // Reset: empty until the route changes.
        route->ResetInvalidScope();
        EXPECT_TRUE(route->GetInvalidScope()->IsEmpty()) << c.what;
        route->InvertParametrization();
        // Only emptiness is compared after the inversion, since it reverses the order of the
        // elements: the reverse arc at index 4, for example, becomes index 0.
        EXPECT_EQ(route->GetInvalidScope()->IsEmpty(), c.start < 0) << c.what;
    }
    EXPECT_EQ(TAchseSettings::Road_ClothoideParameter(300), 0);
}

// The inversion mirrors stations about the middle of the axis, s becoming 500 + 990 - s. Doing it
// twice must give back plan, heights and item station alike, so all of them are sampled before and
// after.
TEST(RouteAxes, InvertingTwiceGivesBackEveryPoint) {
    auto route = makeRoute(joinedElements(20, 30, 1.2), 500);
    auto axis = route->GetAchse();
    auto container = adoptRef<TStationContainer>(mvx_Object_Create(MVX_CLASS_TStationContainer));
    auto item = makeItem(620);
    container->Add(item.get());
    axis->AttachStationContainer(container.get());
    auto gradient = makeGradient();
    gradient->AddVertex(500, 10);
    gradient->AddVertex(700, 14);
    gradient->AddVertex(990, 9);
    gradient->SetTangentialLength(1, 60);
    route->AddGradiente(gradient.get());
    route->AddGradiente(nullptr);
    ASSERT_EQ(route->GetNumGradients(), 1);
    // Curve and gradient are fetched anew on each call because the inversion changes the route in
    // between. 141 stations with x, y and height plus the item's station make 424 values.
    auto sample = [&] {
        std::vector<double> values;
        auto curve = axis->GetCurve();
        auto heights = route->GetGradienteAt(0)->GetCurve();
        for (double s = 500; s <= 990; s += 3.5) {
            TFloat2d p{};
            curve->EvaluateStation(p, s);
            values.insert(values.end(), {p.x, p.y, heights->EvaluateStation(s)});
        }
        values.push_back(item->GetStation());
        return values;
    };
    const std::vector<double> before = sample();
    TFloat2d start{}, end{};
    axis->GetCurve()->GetStartPosition(start);
    axis->GetCurve()->GetEndPosition(end);
    route->InvertParametrization();
    TFloat2d newStart{};
    axis->GetCurve()->GetStartPosition(newStart);
    EXPECT_NEAR(newStart.x, end.x, 1e-9);
    EXPECT_NEAR(newStart.y, end.y, 1e-9);
    // The axis keeps its start station and only its direction changes. The item goes from 620 to
    // 870 and the middle vertex from 700 to 790; as the middle one of three, that vertex keeps
    // index 1 and its tangent length.
    EXPECT_EQ(axis->GetStartStation(), 500);
    EXPECT_NEAR(item->GetStation(), 500 + 990 - 620, 1e-9);
    TFloat2d vertex{};
    route->GetGradienteAt(0)->GetVertexPositionAt(vertex, 1);
    EXPECT_NEAR(vertex.x, 790, 1e-9);
    EXPECT_EQ(route->GetGradienteAt(0)->GetTangentialLength(1), 60);
    route->InvertParametrization();
    const std::vector<double> after = sample();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_NEAR(after[i], before[i], 1e-9) << i;
    // An index that does not exist is ignored; the gradient goes only with the second call.
    route->RemoveGradienteAt(3);
    route->RemoveGradienteAt(0);
    EXPECT_EQ(route->GetNumGradients(), 0);
}

TEST(RouteAxes, RefinedDiscretizationMeetsBothDeviations) {
    auto route = makeRoute(joinedElements(0, 0, 0), 0);
    auto gradient = makeGradient();
    gradient->AddVertex(0, 50);
    gradient->AddVertex(200, 54);
    gradient->AddVertex(380, 47);
    gradient->AddVertex(490, 49);
    gradient->SetTangentialLength(1, 70);
    gradient->SetTangentialLength(2, 40);
    route->AddGradiente(gradient.get());
    // Starts from a deliberately coarse list, so that the refinement has work to do in plan and in
    // height.
    auto list = route->GetAchse()->GetCurve()->TryCreateDiscretization(0, 490, 5.0);
    ASSERT_NE(list, nullptr);
    const int32_t coarse = list->GetNumStations();
    const double plan = 0.01, height = 0.001;
    // Changes the list in place. A chord c on the arc of radius 300 rises c squared over 2400, so
    // 0.01 allows steps of about 4.9 m. The crest has the radius 140 / 0.0589 = 2377, where 0.001
    // allows about 4.4 m. Either limit can thus be the one that decides.
    route->RefineDiscretization(list.get(), plan, height);
    ASSERT_GT(list->GetNumStations(), coarse);
    std::vector<double> stations;
    for (int32_t i = 0; i < list->GetNumStations(); ++i)
        stations.push_back(list->GetStationAt(i));
    EXPECT_EQ(stations.front(), 0);
    EXPECT_NEAR(stations.back(), 490, 1e-9);
    auto curve = route->GetAchse()->GetCurve();
    auto heights = gradient->GetCurve();
    double worstPlan = 0, worstHeight = 0;
    size_t k = 1;
    for (double s = 0; s <= 490; s += 0.05) {
        while (k + 1 < stations.size() && stations[k] < s)
            ++k;
        // New stations must be inserted in order and without duplicates. An empty interval would
        // also make the division by its length below meaningless.
        ASSERT_LT(stations[k - 1], stations[k]);
        TFloat2d a{}, b{}, p{};
        curve->EvaluateStation(a, stations[k - 1]);
        curve->EvaluateStation(b, stations[k]);
        curve->EvaluateStation(p, s);
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        worstPlan = std::max(worstPlan, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
        // Heights are compared at the same station, against a straight line between the two ends
        // of the interval. The plan deviation above is a distance to the chord, so the two limits
        // are measured differently.
        const double f = (s - stations[k - 1]) / (stations[k] - stations[k - 1]);
        const double chord =
            heights->EvaluateStation(stations[k - 1]) * (1 - f) + heights->EvaluateStation(stations[k]) * f;
        worstHeight = std::max(worstHeight, std::abs(heights->EvaluateStation(s) - chord));
    }
    EXPECT_LE(worstPlan, plan);
    EXPECT_LE(worstHeight, height);
}

TEST(RouteAxes, SettingsSlopesAndCopies) {
    auto route = makeRoute(joinedElements(0, 0, 0), 0);
    route->SetValidSlope(-0.06, 0.04);
    route->SetMaxIncline(0.08);
    route->GetAchse()->GetSettings()->SetValidRadii(300, 9000);
    route->GetAchse()->GetSettings()->SetAutomaticType(TAchseAutomaticType_Rail);
    auto copy = adoptRef<TRoutePas>(mvx_Object_Create(MVX_CLASS_TRoutePas));
    ASSERT_NE(copy, nullptr);
    // A new route allows every radius, from 0 to infinity. Both outputs start at 1 to show that
    // the defaults really are written.
    double lo = 1, hi = 1;
    copy->GetAchse()->GetSettings()->GetValidRadii(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, INFINITY);
    // Copies the route's own slope limits and also the settings of its axis, but not the geometry:
    // the copy's curve still has no elements afterwards. Copying from null leaves everything as it
    // was.
    copy->CopySettings(route.get());
    copy->CopySettings(nullptr);
    copy->GetValidSlope(lo, hi);
    EXPECT_EQ(lo, -0.06);
    EXPECT_EQ(hi, 0.04);
    EXPECT_EQ(copy->GetMaxIncline(), 0.08);
    copy->GetAchse()->GetSettings()->GetValidRadii(lo, hi);
    EXPECT_EQ(lo, 300);
    EXPECT_EQ(hi, 9000);
    EXPECT_EQ(copy->GetAchse()->GetSettings()->GetAutomaticType(), TAchseAutomaticType_Rail);
    // An empty route has an empty axis.
    EXPECT_EQ(copy->GetAchse()->GetCurve()->GetNumElements(), 0);
    EXPECT_EQ(copy->GetAchse()->GetEndStation(), 0);
    // A shear leaves the route as it was.
    const double shear[16] = {1, 0, 0, 0, 0.3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto shearing = adoptRef<TMatrixD44Transformer>(mvx_MatrixD44Transformer_Create(shear));
    TFloat2d before{}, after{};
    route->GetAchse()->GetCurve()->GetEndPosition(before);
    // A transform that cannot keep the elements exact is refused as a whole, so the end point is
    // compared for equality and not within a tolerance.
    route->Transform(shearing->AsType_Transformer().get(), true);
    route->GetAchse()->GetCurve()->GetEndPosition(after);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
}

TEST(RouteAxes, ProjectsListTheirRoutes) {
    auto project =
        adoptRef<TSpotlightAlgorithmProject>(mvx_Object_Create(MVX_CLASS_TSpotlightAlgorithmProject));
    auto top = TObjectID::GetEmpty();
    auto route = makeRoute(joinedElements(0, 0, 0), 0);
    route->SetName("Main line");
    auto folder = adoptRef<TFolderObject>(mvx_Object_Create(MVX_CLASS_TFolderObject));
    // A route and a folder are dropped in the same place, so the list of routes has to pick by
    // type: one entry, and the folder is left out.
    project->ObjectTree_Drop(top.get(), route->GetObjectID().get());
    project->ObjectTree_Drop(top.get(), folder->GetObjectID().get());
    std::unique_ptr<TArray_RoutePas> routes;
    project->AsType_CompObjects()->GetAll_RoutePas(routes);
    ASSERT_NE(routes, nullptr);
    ASSERT_EQ(routes->Size(), 1);
    EXPECT_EQ(routes->GetAt(0)->GetName(), "Main line");
    EXPECT_TRUE(route->IsType_DomainObject());
}

TEST(RouteAxes, RouteProtocolsRecordMessages) {
    auto protocol = adoptRef<TRouteProtocoll>(mvx_Object_Create(MVX_CLASS_TRouteProtocoll));
    ASSERT_NE(protocol, nullptr);
    auto route = makeRoute(joinedElements(0, 0, 0), 0);
    const double shear[16] = {1, 0, 0, 0, 0.3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto shearing = adoptRef<TMatrixD44Transformer>(mvx_MatrixD44Transformer_Create(shear));
    protocol->StartRecordLog();
    // The axis is not told about the protocol. Messages reach it only because this call lies
    // between StartRecordLog and EndRecordLog, and the refused shear is what produces one.
    route->GetAchse()->Transform(shearing->AsType_Transformer().get());
    protocol->EndRecordLog();
    EXPECT_TRUE(protocol->HasMessages());
    EXPECT_NE(protocol->Summarize().find("uniform scale"), std::string::npos);
    EXPECT_TRUE(protocol->IsType_Protocoll());
    // Ending the recording keeps the messages for reading; only the reset empties the protocol.
    protocol->Reset();
    EXPECT_FALSE(protocol->HasMessages());
}

} // namespace
} // namespace vx
